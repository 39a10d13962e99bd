#include "WideOutline.h"

#include "Flatten.h"

namespace drawing {

double widestPixels(const double* d, std::uint32_t n, const Affine& a)
{
    double w = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        w = std::max({w, d[5 * i + 3], d[5 * i + 4]});
    return w * std::sqrt(std::fabs(a.det()));
}

void wideOutline(const double* d, std::uint32_t n, bool closed, const Affine& a,
                 const std::function<void(const std::vector<PixelPoint>&)>& piece)
{
    const std::uint32_t segments = closed ? n : (n ? n - 1 : 0);
    const double pixelScale = std::sqrt(std::fabs(a.det()));
    // Ends of the band before the current vertex: left and right, world units.
    bool havePrev = false;
    Point2 prevLeft{}, prevRight{};
    Point2 firstLeft{}, firstRight{};
    std::vector<PixelPoint> band;
    auto px = [&](Point2 p) {
        const Point2 q = a.apply(p.x, p.y);
        return PixelPoint{q.x, q.y};
    };
    auto join = [&](Point2 v, Point2 l0, Point2 r0, Point2 l1, Point2 r1) {
        piece({px(v), px(l0), px(l1)});
        piece({px(v), px(r0), px(r1)});
    };
    for (std::uint32_t i = 0; i < segments; ++i) {
        const double* v = d + 5 * i;
        const double* w = d + 5 * ((i + 1) % n);
        const Point2 p{v[0], v[1]}, q{w[0], w[1]};
        const double w0 = v[3] / 2, w1 = v[4] / 2;
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        if (!(len > 0))
            continue;
        band.clear();
        Point2 startLeft, startRight, endLeft, endRight;
        if (std::fabs(v[2]) <= 1e-12) {
            const Point2 nrm{-(q.y - p.y) / len, (q.x - p.x) / len};
            startLeft = {p.x + nrm.x * w0, p.y + nrm.y * w0};
            startRight = {p.x - nrm.x * w0, p.y - nrm.y * w0};
            endLeft = {q.x + nrm.x * w1, q.y + nrm.y * w1};
            endRight = {q.x - nrm.x * w1, q.y - nrm.y * w1};
            band = {px(startLeft), px(endLeft), px(endRight), px(startRight)};
        } else {
            // Points of the arc c + r·(cos t, ±sin t) with the width
            // growing linearly along it, offset along the radius.
            const EllipseArc e = bulgeArc(p, q, v[2]);
            const double r = std::hypot(e.u.x, e.u.y);
            const double rPx = r * pixelScale;
            const double dt = rPx > kChord ? std::min(2 * std::acos(1 - kChord / rPx), kPi / 8) : kPi / 8;
            const int steps = int(std::min(std::ceil((e.t1 - e.t0) / dt), 4096.0));
            std::vector<PixelPoint> outer, inner;
            Point2 first[2], last[2];
            for (int k = 0; k <= steps; ++k) {
                const double f = double(k) / steps, t = e.t0 + (e.t1 - e.t0) * f;
                const Point2 radial{(e.u.x * std::cos(t) + e.v.x * std::sin(t)) / r,
                                    (e.u.y * std::cos(t) + e.v.y * std::sin(t)) / r};
                const double half = w0 + (w1 - w0) * f;
                const Point2 c{e.c.x + radial.x * r, e.c.y + radial.y * r};
                const Point2 o{c.x + radial.x * half, c.y + radial.y * half};
                const Point2 in{c.x - radial.x * half, c.y - radial.y * half};
                outer.push_back(px(o));
                inner.push_back(px(in));
                if (k == 0) {
                    first[0] = o;
                    first[1] = in;
                }
                last[0] = o;
                last[1] = in;
            }
            // Left of the travel direction is outside for a
            // counter-clockwise arc (positive bulge), inside otherwise.
            const bool ccw = v[2] > 0;
            startLeft = ccw ? first[1] : first[0];
            startRight = ccw ? first[0] : first[1];
            endLeft = ccw ? last[1] : last[0];
            endRight = ccw ? last[0] : last[1];
            band = outer;
            band.insert(band.end(), inner.rbegin(), inner.rend());
        }
        if (havePrev)
            join(p, prevLeft, prevRight, startLeft, startRight);
        else {
            firstLeft = startLeft;
            firstRight = startRight;
        }
        piece(band);
        havePrev = true;
        prevLeft = endLeft;
        prevRight = endRight;
    }
    if (closed && havePrev)
        join({d[0], d[1]}, prevLeft, prevRight, firstLeft, firstRight);
}

}  // namespace drawing
