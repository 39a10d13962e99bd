#pragma once
// Splines as Bézier pieces. A B-spline is exact as a chain of Bézier pieces
// of the same degree (knot insertion up to full multiplicity), and each piece
// can be bounded and flattened for any view without evaluating basis
// functions. Rational splines stay exact: the pieces are kept in homogeneous
// form (w·x, w·y, w).

#include "Entities.h"

#include <cstddef>
#include <vector>

namespace drawing {

struct BezierSpline {
    int degree = 0;
    std::size_t pieces = 0;
    // pieces × (degree + 1) points, each x y w with x, y NOT multiplied by w.
    std::vector<double> points;
};

// Empty (no pieces) when the spline cannot be evaluated: too few points, a
// knot vector that does not fit, or numbers that are not finite. A spline
// given only by fit points becomes the cubic through them whose tangent at
// each inner point is parallel to the chord of its neighbours.
BezierSpline toBezier(const Spline& s);

// The point of a piece at t in [0, 1]; `p` holds degree + 1 points x y w.
Point2 bezierPoint(const double* p, int degree, double t);
// Splits a piece at t = 1/2 (de Casteljau in homogeneous form) into two
// pieces of the same degree; points as in BezierSpline. Degree at most 15.
void halveBezier(const double* p, int degree, double* left, double* right);

}  // namespace drawing
