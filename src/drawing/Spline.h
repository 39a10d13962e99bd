#pragma once
// Splines as Bézier pieces. A B-spline is exact as a chain of Bézier pieces
// of the same degree (knot insertion up to full multiplicity), and each piece
// can be bounded and flattened for any view without evaluating basis
// functions. Rational splines stay exact: the pieces are kept in homogeneous
// form (w·x, w·y, w).

#include "Entities.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace drawing {

struct BezierSpline {
    int degree = 0;
    std::size_t pieces = 0;
    // pieces × (degree + 1) points, each x y w with x, y NOT multiplied by w.
    std::vector<double> points;
};

// Empty (no pieces) when the spline cannot be evaluated: too few points
// for its degree, a knot vector that does not fit, numbers that are not
// finite, or a degree so high for its number of points that the pieces
// would cost far more than the file that holds them (see kSplineWork). A
// spline given only by fit points becomes the cubic through them whose
// tangent at each inner point is parallel to the chord of its neighbours;
// at an open end it follows the end tangent the file gives, if any.
BezierSpline toBezier(const Spline& s);

// The work of turning a spline of n control points and degree p into
// pieces, at most (n − p)·(p + 1)³, may reach kSplineWorkFloor plus
// kSplineWorkPerPoint per control point: every degree up to 15 always fits,
// higher ones while the file pays for them (one piece of degree 160 does).
inline constexpr double kSplineWorkFloor = 1 << 22;
inline constexpr double kSplineWorkPerPoint = 4096;

// The point at parameter t (clamped to the domain) of the B-spline of the
// given degree, knots, control points and weights (rational when there is
// one positive weight per point), by de Boor's algorithm; nothing when the
// data does not make a spline. Any degree; the work is degree² per point.
std::optional<Point2> splinePoint(int degree, const std::vector<double>& knots, const std::vector<Point2>& control,
                                  const std::vector<double>& weights, double t);

// The point of a piece at t in [0, 1]; `p` holds degree + 1 points x y w.
Point2 bezierPoint(const double* p, int degree, double t);
// Splits a piece at t = 1/2 (de Casteljau in homogeneous form) into two
// pieces of the same degree; points as in BezierSpline.
void halveBezier(const double* p, int degree, double* left, double* right);

// Room for one piece's points (x y w each): on the stack for the degrees
// drawings use, on the heap beyond, so that no degree overruns it.
class PieceBuffer {
public:
    explicit PieceBuffer(int degree)
    {
        if (degree > kStackDegree)
            heap_.resize(3 * (std::size_t(degree) + 1));
    }
    double* data() { return heap_.empty() ? stack_ : heap_.data(); }

private:
    static constexpr int kStackDegree = 15;
    double stack_[3 * (kStackDegree + 1)];
    std::vector<double> heap_;
};

}  // namespace drawing
