#pragma once
// For both readers: a circle or arc drawn in its object coordinate system,
// seen from above. Facing up or down it stays a circle or arc (mirrored
// when seen from below); on a tilted plane it is seen as an ellipse, and
// edge-on as nothing at all.

#include "Ocs.h"

namespace readers {

// Hands the circle (`arc` false) or the arc from `a0` to `a1` (radians,
// counter-clockwise in the object) of radius `r` to the sink; `centre` is
// already placed in the world (Ocs::point). The numbers are finite and `r`
// positive: the reader has checked them.
void addPlacedCircle(drawing::Sink& sink, const drawing::Props& p, const Ocs& o, drawing::Point2 centre, double r,
                     bool arc, double a0, double a1);

}  // namespace readers
