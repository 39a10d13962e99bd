#pragma once
// SPLINE for both readers: which of a spline's numbers make a curve, once
// the file's knots, weights, control and fit points are read.

#include "drawing/Entities.h"

namespace readers {

// Keeps what can be drawn of `s` (its degree already set): weights that
// are all 1, or not one per control point, are dropped; control points
// whose knots do not number control points + degree + 1 are dropped, knots
// and weights with them, leaving the fit points. False when nothing can
// be drawn: a number that is not finite, a weight that is not positive, or
// neither a control polygon nor two fit points.
bool checkSpline(drawing::Spline& s);

}  // namespace readers
