#include "LineMath.h"

#include <cmath>

namespace lines {

bool longEnough(const Segment& s)
{
    const double d = std::fabs(s.x2 - s.x1) + std::fabs(s.y2 - s.y1);
    return d > kCullLength;
}

namespace {

// Moves end a of the segment a-b to where it crosses the line u = edge (u
// being x or y, v the other coordinate), with u set to the edge exactly. The
// crossing is interpolated from whichever end lies nearer the edge, which
// keeps the result accurate when the far end is astronomically far away.
// Differences are taken on halves so that ends up to the largest double never
// overflow, and the product is added twice instead of doubled for the same
// reason.
void moveToEdge(double& ua, double& va, double ub, double vb, double edge)
{
    const bool fromA = std::fabs(ua - edge) <= std::fabs(ub - edge);
    const double u0 = fromA ? ua : ub, v0 = fromA ? va : vb;
    const double u1 = fromA ? ub : ua, v1 = fromA ? vb : va;
    const double t = (edge / 2 - u0 / 2) / (u1 / 2 - u0 / 2);
    const double half = (v1 / 2 - v0 / 2) * t;
    va = v0 + half + half;
    ua = edge;
}

// Keeps the part of the segment with lo <= u <= hi; false when none is left.
bool clipAxis(double& u1, double& v1, double& u2, double& v2, double lo, double hi)
{
    if ((u1 < lo && u2 < lo) || (u1 > hi && u2 > hi))
        return false;
    if (u1 < lo) moveToEdge(u1, v1, u2, v2, lo);
    if (u2 < lo) moveToEdge(u2, v2, u1, v1, lo);
    if (u1 > hi) moveToEdge(u1, v1, u2, v2, hi);
    if (u2 > hi) moveToEdge(u2, v2, u1, v1, hi);
    return true;
}

}  // namespace

std::optional<Segment> clipToRect(const Segment& s, const Rect& r)
{
    for (double v : {s.x1, s.y1, s.x2, s.y2})
        if (!std::isfinite(v))
            return std::nullopt;
    // Each crossing is computed from the original direction with the clipped
    // coordinate set exactly, so a horizontal line keeps its y however far
    // away its ends lie.
    Segment c = s;
    if (!clipAxis(c.x1, c.y1, c.x2, c.y2, r.left, r.right))
        return std::nullopt;
    if (!clipAxis(c.y1, c.x1, c.y2, c.x2, r.top, r.bottom))
        return std::nullopt;
    for (double v : {c.x1, c.y1, c.x2, c.y2})
        if (!std::isfinite(v))
            return std::nullopt;
    return c;
}

}  // namespace lines
