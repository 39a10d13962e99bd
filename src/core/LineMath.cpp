#include "LineMath.h"

#include <cmath>

namespace lines {

bool longEnough(const Segment& s)
{
    const double d = std::fabs(s.x2 - s.x1) + std::fabs(s.y2 - s.y1);
    return d > kCullLength;
}

std::optional<Segment> clipToRect(const Segment& s, const Rect& r)
{
    for (double v : {s.x1, s.y1, s.x2, s.y2})
        if (!std::isfinite(v))
            return std::nullopt;

    // Liang-Barsky on halved coordinates: halving is exact (barring
    // subnormals) and keeps every difference finite even for ends at
    // +-DBL_MAX; clipping does not change under a common scale.
    const double x1 = s.x1 / 2, y1 = s.y1 / 2;
    const double dx = s.x2 / 2 - x1, dy = s.y2 / 2 - y1;
    double t0 = 0, t1 = 1;
    const auto clipEdge = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
        return true;
    };
    if (!clipEdge(-dx, x1 - r.left / 2) || !clipEdge(dx, r.right / 2 - x1)
        || !clipEdge(-dy, y1 - r.top / 2) || !clipEdge(dy, r.bottom / 2 - y1))
        return std::nullopt;

    Segment out = s;
    if (t0 > 0) {
        out.x1 = 2 * (x1 + t0 * dx);
        out.y1 = 2 * (y1 + t0 * dy);
    }
    if (t1 < 1) {
        out.x2 = 2 * (x1 + t1 * dx);
        out.y2 = 2 * (y1 + t1 * dy);
    }
    return out;
}

}  // namespace lines
