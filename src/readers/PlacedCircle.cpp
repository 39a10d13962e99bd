#include "PlacedCircle.h"

#include "core/Angles.h"

#include <cmath>

namespace readers {

using angles::kPi;

void addPlacedCircle(drawing::Sink& sink, const drawing::Props& p, const Ocs& o, drawing::Point2 centre, double r,
                     bool arc, double a0, double a1)
{
    if (o.kind() == Ocs::Kind::Plain) {
        if (arc)
            sink.add(p, drawing::Arc{centre, r, a0, a1});
        else
            sink.add(p, drawing::Circle{centre, r});
        return;
    }
    if (o.kind() == Ocs::Kind::Mirror) {
        // Seen from below: x mirrored, so an angle a turns to π − a and the
        // arc runs the other way round.
        if (arc)
            sink.add(p, drawing::Arc{centre, r, kPi - a1, kPi - a0});
        else
            sink.add(p, drawing::Circle{centre, r});
        return;
    }
    // Tilted: the object's axes scaled by the radius are two conjugate
    // semi-diameters of the ellipse it is seen as.
    const drawing::Point2 px = o.xAxis(), py = o.yAxis();
    if (!arc)
        a1 = a0 + 2 * kPi;
    else if (a1 <= a0)
        a1 += 2 * kPi * std::ceil((a0 - a1) / (2 * kPi) + 1e-12);
    const drawing::Ellipse e = ellipseFromConjugate(centre, {px.x * r, px.y * r}, {py.x * r, py.y * r}, a0, a1);
    const bool seen = std::isfinite(e.major.x) && std::isfinite(e.major.y) &&
                      std::hypot(e.major.x, e.major.y) > 0 && e.ratio > 1e-9;
    if (seen)   // else edge-on: nothing to draw
        sink.add(p, e);
}

}  // namespace readers
