// SPLINE as both readers check it: which weights, knots and points are
// kept, and the splines that cannot be drawn.

#include "Recorder.h"
#include "readers/SplineCheck.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Prints a spline as four labelled lists in a fixed order (knots, control, weights, fit), so each
// row's expectation is one string; an empty list still shows its label, as in "weights | fit" when
// both are empty.
std::string shown(const drawing::Spline& s)
{
    std::string out = "knots";
    for (double k : s.knots)
        out += " " + Recorder::num(k);
    out += " | control";
    for (const drawing::Point2& p : s.control)
        out += " " + Recorder::num(p.x) + "," + Recorder::num(p.y);
    out += " | weights";
    for (double w : s.weights)
        out += " " + Recorder::num(w);
    out += " | fit";
    for (const drawing::Point2& p : s.fit)
        out += " " + Recorder::num(p.x) + "," + Recorder::num(p.y);
    return out;
}

// Builds a spline from its parts in one call so each table row stays a single expression; the
// vectors are moved in.
drawing::Spline spline(int degree, std::vector<double> knots, std::vector<drawing::Point2> control,
                       std::vector<double> weights, std::vector<drawing::Point2> fit)
{
    drawing::Spline s;
    s.degree = degree;
    s.knots = std::move(knots);
    s.control = std::move(control);
    s.weights = std::move(weights);
    s.fit = std::move(fit);
    return s;
}

}  // namespace

TEST(SplineCheck, WhatIsKeptOrRefused)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<drawing::Point2> line{{0, 0}, {2, 2}};
    const std::vector<double> knots{0, 0, 1, 1};
    struct Row {
        const char* name;
        drawing::Spline in;
        const char* expected;   // what is kept, or "" when refused
    };
    // Degree 1 with two control points needs 2 + 1 + 1 = 4 knots, so {0,0,1,1} fits; degree 2
    // would need 5, so its control data goes and the fit points stay; three knots with no fit
    // points leave nothing to draw, so that row expects "".
    const Row rows[] = {
        {"control polygon with its knots", spline(1, knots, line, {}, {}),
         "knots 0 0 1 1 | control 0,0 2,2 | weights | fit"},
        {"weights that vary kept", spline(1, knots, line, {1, 2}, {}),
         "knots 0 0 1 1 | control 0,0 2,2 | weights 1 2 | fit"},
        {"weights all 1 dropped", spline(1, knots, line, {1, 1}, {}), "knots 0 0 1 1 | control 0,0 2,2 | weights | fit"},
        {"weights not one per control point dropped", spline(1, knots, line, {2}, {}),
         "knots 0 0 1 1 | control 0,0 2,2 | weights | fit"},
        {"degree 2 wants one knot more: the fit points drawn", spline(2, knots, line, {1, 2}, line),
         "knots | control | weights | fit 0,0 2,2"},
        {"a knot short and no fit points", spline(1, {0, 0, 1}, line, {}, {}), ""},
        {"knots but no control points and one fit point", spline(1, {0, 1}, {}, {}, {{1, 1}}), ""},
        {"fit points alone", spline(3, {}, {}, {}, line), "knots | control | weights | fit 0,0 2,2"},
        {"a zero weight", spline(1, knots, line, {1, 0}, {}), ""},
        {"a weight that is no number", spline(1, knots, line, {1, kNaN}, {}), ""},
        {"an infinite weight", spline(1, knots, line, {1, kInf}, {}), ""},
        {"a knot that is no number", spline(1, {0, 0, kNaN, 1}, line, {}, {}), ""},
        {"a control point at infinity", spline(1, knots, {{0, 0}, {kInf, 2}}, {}, {}), ""},
        {"a fit point that is no number, beside good control points", spline(1, knots, line, {}, {{kNaN, 0}, {1, 1}}),
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy, because checkSpline changes the spline it is given (weights all 1 are cleared,
        // for example), and shown() prints what it left.
        drawing::Spline s = row.in;
        // shown() always starts with "knots", so an expected "" can only match when checkSpline
        // returned false.
        EXPECT_EQ(readers::checkSpline(s) ? shown(s) : "", row.expected);
    }
}
