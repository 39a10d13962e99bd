#include "ViewportClip.h"

#include "Angles.h"
#include "Flatten.h"
#include "Spline.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>

namespace drawing {

namespace {

using angles::kTwoPi;

// A spline outline of more corners than this is flattened again more
// coarsely: each corner costs every segment the viewport shows.
constexpr std::size_t kMostCorners = 4096;

bool allFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The points a flattener gives, as corners.
struct Corners {
    std::vector<Vertex> out;
    void to(double x, double y)
    {
        if (out.empty() || out.back().x != x || out.back().y != y)
            out.push_back({x, y, 0, 0, 0});
    }
    void end() {}
};

// A closed run repeats its first point at its end; three corners at least
// enclose something.
std::vector<Vertex> closedLoop(std::vector<Vertex> v)
{
    if (v.size() > 1 && v.front().x == v.back().x && v.front().y == v.back().y)
        v.pop_back();
    if (v.size() < 3)
        v.clear();
    return v;
}

}  // namespace

std::vector<Vertex> ellipseClip(const Ellipse& e)
{
    if (!allFinite({e.centre.x, e.centre.y, e.major.x, e.major.y, e.ratio, e.t0, e.t1}) || !(e.ratio > 0))
        return {};
    // A whole ellipse only: the file gives it from 0 to 2π (or any turn).
    const double sweep = std::fabs(e.t1 - e.t0);
    if (!(std::fabs(sweep - kTwoPi) < 1e-9) && !(sweep == 0))
        return {};
    const double a = std::hypot(e.major.x, e.major.y);
    const double b = a * e.ratio;
    const double r = std::max(a, b);
    if (!(r > 0) || !std::isfinite(r) || !(b > 0))
        return {};
    // Chords over a parameter step dt deviate by at most r·(1 − cos(dt/2)).
    const double tol = 2 * r * kClipChord;
    const double dt = 2 * std::acos(1 - tol / r);
    const int n = int(std::ceil(kTwoPi / dt));
    const Point2 u = e.major, v{-e.major.y * e.ratio, e.major.x * e.ratio};
    Corners c;
    for (int k = 0; k < n; ++k) {
        const double t = kTwoPi * k / n;
        c.to(e.centre.x + u.x * std::cos(t) + v.x * std::sin(t), e.centre.y + u.y * std::cos(t) + v.y * std::sin(t));
    }
    return closedLoop(std::move(c.out));
}

std::vector<Vertex> splineClip(const Spline& s)
{
    if (!s.closed)
        return {};
    const BezierSpline b = toBezier(s);
    if (b.pieces == 0 || b.pieces > std::numeric_limits<std::uint32_t>::max())
        return {};
    std::optional<Bounds> box;
    for (std::size_t i = 0; i + 2 < b.points.size(); i += 3)
        include(box, b.points[i], b.points[i + 1]);
    if (!box)
        return {};
    const double size = std::hypot(box->x2 - box->x1, box->y2 - box->y1);
    if (!(size > 0) || !std::isfinite(size))
        return {};
    const double inf = std::numeric_limits<double>::infinity();
    const lines::Rect everywhere{-inf, -inf, inf, inf};
    double tol = size * kClipChord;
    Corners c;
    for (int tries = 0; tries < 8; ++tries, tol *= 4) {
        c.out.clear();
        flattenPieces(c, b.points.data(), b.degree, std::uint32_t(b.pieces), Affine{}, everywhere, tol);
        if (c.out.size() <= kMostCorners)
            break;
    }
    for (const Vertex& x : c.out)
        if (!allFinite({x.x, x.y}))
            return {};
    return closedLoop(std::move(c.out));
}

}  // namespace drawing
