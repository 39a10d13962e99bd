#include "Flatten.h"

namespace drawing {

// The longest semi-axis is the largest singular value σ of [u v], with
// a = |u|², b = |v|², c = u·v:
// σ² = (a + b + √((a − b)² + 4c²)) / 2 ≤ (a + b + |a − b| + 2|c|) / 2
//    = max(a, b) + |c|.
double largestAxis(Point2 u, Point2 v)
{
    const double a = u.x * u.x + u.y * u.y, b = v.x * v.x + v.y * v.y;
    const double c = u.x * v.x + u.y * v.y;
    return std::sqrt(std::max(a, b) + std::fabs(c));
}

}  // namespace drawing
