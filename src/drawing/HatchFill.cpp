#include "HatchFill.h"

#include "Flatten.h"

namespace drawing {

std::vector<std::vector<PixelPoint>> hatchOutlines(const double* d, std::uint32_t loops, const Affine& a)
{
    struct Collect {
        std::vector<PixelPoint>* pts;
        void to(double x, double y) { pts->push_back({x, y}); }
        void end() {}
    };
    std::vector<std::vector<PixelPoint>> out;
    const double* q = d;
    for (std::uint32_t l = 0; l < loops; ++l) {
        const auto n = std::uint32_t(q[0]);
        std::vector<PixelPoint> pts;
        Collect sink{&pts};
        for (std::uint32_t i = 0; i < n; ++i) {
            const double* v = q + 1 + 3 * i;
            const double* w = q + 1 + 3 * ((i + 1) % n);
            const Point2 p = a.apply(v[0], v[1]);
            pts.push_back({p.x, p.y});
            if (std::fabs(v[2]) > 1e-12) {
                const EllipseArc e = bulgeArc({v[0], v[1]}, {w[0], w[1]}, v[2]);
                flattenArcForFill(sink, {a.apply(e.c.x, e.c.y), a.linear(e.u.x, e.u.y), a.linear(e.v.x, e.v.y),
                                         e.t0, e.t1});
            }
        }
        out.push_back(std::move(pts));
        q += 1 + 3 * std::size_t(n);
    }
    return out;
}

}  // namespace drawing
