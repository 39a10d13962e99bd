/*
 * Checks a spline once it is read and trims it to what can be drawn, using the helpers below to
 * test that every number is finite.
 */
#include "SplineCheck.h"

#include <algorithm>
#include <cmath>

namespace readers {

namespace {

bool finitePoints(const std::vector<drawing::Point2>& v)
{
    return std::all_of(v.begin(), v.end(),
                       [](const drawing::Point2& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

bool finiteNumbers(const std::vector<double>& v)
{
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

}  // namespace

bool checkSpline(drawing::Spline& s)
{
    if (!finiteNumbers(s.knots) || !finitePoints(s.control) || !finitePoints(s.fit))
        return false;
    // An empty weight list passes the positivity check below.
    if (s.weights.size() != s.control.size() ||
        std::all_of(s.weights.begin(), s.weights.end(), [](double w) { return w == 1; }))
        s.weights.clear();
    if (std::any_of(s.weights.begin(), s.weights.end(), [](double w) { return !(w > 0) || !std::isfinite(w); }))
        return false;
    // For example, degree 3 with 4 control points needs 8 knots.
    const bool control =
        !s.control.empty() && s.knots.size() == s.control.size() + std::size_t(s.degree) + 1;
    if (!control) {
        s.control.clear();
        s.knots.clear();
        s.weights.clear();
    }
    // With the control polygon dropped, only two or more fit points are left to draw.
    return control || s.fit.size() >= 2;
}

}  // namespace readers
