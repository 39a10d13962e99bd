#pragma once
// A bulged polyline edge as both readers and the model see it: the edge
// from p to q with bulge b is a circular arc of sweep θ = 4·atan(b),
// counter-clockwise for b > 0 (b = tan(θ/4)). Header-only, so the readers
// share it without the model's library.

#include "Entities.h"

#include <cmath>

namespace drawing {

struct BulgeCircle {
    Point2 centre;
    double sweep = 0;   // signed: positive counter-clockwise
};

// The centre lies on the chord's perpendicular bisector, (1 − b²)/(4b)
// chords to the left of its midpoint (from tan(θ/4) = b and the half-chord
// over tan(θ/2)). Not finite for a bulge so large or so small that the arc
// cannot be placed; the caller keeps the chord then.
inline BulgeCircle bulgeCircle(Point2 p, Point2 q, double bulge)
{
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double k = (1 - bulge * bulge) / (4 * bulge);
    return {{(p.x + q.x) / 2 - dy * k, (p.y + q.y) / 2 + dx * k}, 4 * std::atan(bulge)};
}

}  // namespace drawing
