/*
 * Table-driven checks of two segment helpers: longEnough, which decides whether a segment is
 * drawn, and clipToRect, which cuts a segment to a box and gives nothing when no part of it lies
 * inside.
 */
#include "LineMath.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using lines::Rect;
using lines::Segment;

TEST(LineCull, StrictlyLongerThanTwoPixels)
{
    // The expectations match a test on |dx|+|dy| above 2 rather than on straight length: 1 and 1.5
    // sum to 2.5 and pass although the length is only about 1.8, while 1 and 1 sum to exactly 2
    // and fail.
    struct Row { const char* name; Segment s; bool drawn; };
    const Row rows[] = {
        {"two pixels across", {0, 0, 2, 0}, false},
        {"one by one", {0, 0, 1, 1}, false},
        {"one by one and a half", {0, 0, 1, 1.5}, true},
        {"zero length", {5, 5, 5, 5}, false},
        {"cross arm at scale 0.05", {2.5, 2.5, 3, 2}, false},
        {"not a number", {NAN, 0, 10, 10}, false},
        {"infinite", {0, 0, INFINITY, 0}, true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(lines::longEnough(r.s), r.drawn) << r.name;
}

TEST(LineClip, KeepsVisiblePartOfFarLines)
{
    const Rect box{0, 0, 100, 100};
    struct Row {
        const char* name;
        Segment s;
        bool visible;
        Segment expected;
    };
    // Ends at DBL_MAX make y2-y1 overflow to infinity, and rows with an infinite end or NaN expect
    // no result.
    const Row rows[] = {
        {"inside", {10, 20, 30, 40}, true, {10, 20, 30, 40}},
        {"horizontal through, ends at 1e300", {-1e300, 50, 1e300, 50}, true, {0, 50, 100, 50}},
        {"vertical through, ends at max double", {50, -DBL_MAX, 50, DBL_MAX}, true, {50, 0, 50, 100}},
        {"diagonal from far away", {-1e300, -1e300, 1e300, 1e300}, true, {0, 0, 100, 100}},
        {"entirely left", {-1e300, 0, -1, 100}, false, {}},
        {"entirely below, parallel", {-5, 200, 300, 200}, false, {}},
        {"infinite end", {-INFINITY, 50, 10, 50}, false, {}},
        {"not a number", {0, NAN, 10, 10}, false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto c = lines::clipToRect(r.s, box);
        ASSERT_EQ(c.has_value(), r.visible);
        if (!c)
            continue;
        const double tol = 1e-6;
        EXPECT_NEAR(c->x1, r.expected.x1, tol);
        EXPECT_NEAR(c->y1, r.expected.y1, tol);
        EXPECT_NEAR(c->x2, r.expected.x2, tol);
        EXPECT_NEAR(c->y2, r.expected.y2, tol);
    }
}
