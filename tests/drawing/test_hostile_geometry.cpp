// Geometry at the edges of what a file can hold, as fuzzing first met it:
// each case once broke the drawing model (a read past the control points, an
// infinite extent, a NaN sort key).

#include "Drawing.h"
#include "Model.h"
#include "Spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace drawing;

namespace {

Props layerZero() { return Props{}; }

std::shared_ptr<const Drawing> build(const std::function<void(DrawingBuilder&)>& fill)
{
    DrawingBuilder b;
    Layer zero;
    zero.name = "0";
    b.addLayer(zero);
    fill(b);
    return b.finish();
}

}  // namespace

// A quadratic B-spline on the uniform knots 0..6 (not clamped at either end)
// over its domain [2, 4]: at each knot it passes through the midpoint of two
// neighbouring control points. Its last knot insertion once read past the
// control points (seen under the sanitizers).
TEST(HostileGeometry, UnclampedSplineEndsAtItsDomain)
{
    Spline s;
    s.degree = 2;
    s.control = {{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    s.knots = {0, 1, 2, 3, 4, 5, 6};
    const BezierSpline b = toBezier(s);
    ASSERT_EQ(b.pieces, 2u);
    const double* first = b.points.data();
    const double* second = first + 3 * (b.degree + 1);
    const Point2 start = bezierPoint(first, b.degree, 0);
    const Point2 middle = bezierPoint(second, b.degree, 0);
    const Point2 end = bezierPoint(second, b.degree, 1);
    EXPECT_NEAR(start.x, 0.5, 1e-12);
    EXPECT_NEAR(start.y, 0.5, 1e-12);
    EXPECT_NEAR(middle.x, 1.5, 1e-12);
    EXPECT_NEAR(middle.y, 0.5, 1e-12);
    EXPECT_NEAR(end.x, 2.5, 1e-12);
    EXPECT_NEAR(end.y, 0.5, 1e-12);
}

// What lies past double's range is left out; the rest keeps finite extents.
TEST(HostileGeometry, OverflowingBoxIsLeftOut)
{
    const auto d = build([](DrawingBuilder& b) {
        b.add(layerZero(), Circle{{1e308, 0}, 1e308});
        b.add(layerZero(), Line{{-1, -2}, {3, 4}});
    });
    ASSERT_TRUE(d->extents().has_value());
    EXPECT_EQ(d->extents()->x1, -1);
    EXPECT_EQ(d->extents()->y1, -2);
    EXPECT_EQ(d->extents()->x2, 3);
    EXPECT_EQ(d->extents()->y2, 4);
    EXPECT_EQ(d->entityCount(), 1u);
}

// Extents from -1e308 to 1e308 (wider than any double) and extents a few
// subnormals wide both keep every item.
TEST(HostileGeometry, ExtremeExtentsKeepEveryItem)
{
    const auto wide = build([](DrawingBuilder& b) {
        b.add(layerZero(), Line{{-1e308, 0}, {-1e308, 1}});
        b.add(layerZero(), Line{{1e308, 0}, {1e308, 1}});
        b.add(layerZero(), Line{{0, 0}, {1, 1}});
    });
    EXPECT_EQ(wide->entityCount(), 3u);
    EXPECT_EQ(wide->extents()->x1, -1e308);
    EXPECT_EQ(wide->extents()->x2, 1e308);

    const auto narrow = build([](DrawingBuilder& b) {
        b.add(layerZero(), Line{{0, 0}, {0, 0}});
        b.add(layerZero(), Line{{2.6e-313, 0}, {0, 0}});
    });
    EXPECT_EQ(narrow->entityCount(), 2u);
    EXPECT_EQ(narrow->extents()->x2, 2.6e-313);
}

// Start and end angles at opposite ends of double's range: their difference
// overflows, yet the arc keeps finite numbers.
TEST(HostileGeometry, ArcBetweenExtremeAnglesStaysFinite)
{
    const auto d = build([](DrawingBuilder& b) {
        b.add(layerZero(), Arc{{0, 0}, 1, 1.7976931348623157e308, -1.7976931348623157e308});
        b.add(layerZero(), Ellipse{{0, 0}, {2, 0}, 0.5, -1.7976931348623157e308, 1.7976931348623157e308});
    });
    EXPECT_EQ(d->entityCount(), 2u);
    for (const Item& it : d->model().modelSpace.items)
        for (std::size_t i = it.at; i < it.at + itemSize(d->model().modelSpace, it); ++i)
            EXPECT_TRUE(std::isfinite(d->model().modelSpace.data[i])) << int(it.kind) << " " << i;
    ASSERT_TRUE(d->extents().has_value());
    EXPECT_TRUE(std::isfinite(d->extents()->x1) && std::isfinite(d->extents()->x2));
}

// A rational line whose far control point times its weight passes double's
// range: the piece cannot be placed and is left out, never stored as
// infinities; a piece that fits beside it stays.
TEST(HostileGeometry, SplinePiecePastDoubleRangeIsLeftOut)
{
    Spline s;
    s.degree = 1;
    s.control = {{0, 0}, {1, 1}, {1e308, 0}};
    s.weights = {1, 1, 10};
    s.knots = {0, 0, 1, 2, 2};
    const BezierSpline b = toBezier(s);
    ASSERT_EQ(b.pieces, 1u);
    ASSERT_EQ(b.points.size(), 6u);
    EXPECT_EQ(b.points[0], 0);
    EXPECT_EQ(b.points[3], 1);
    EXPECT_EQ(b.points[4], 1);
}

// One evaluator for every degree: a point of the spline by its parameter,
// and no answer where the data does not make a spline.
TEST(HostileGeometry, SplinePointOfAnyDegree)
{
    std::vector<Point2> raised;   // degree 16: see SplineOfDegreeSixteenFollowsItsCurve
    for (int i = 0; i < 17; ++i)
        raised.push_back({100 + 10.0 * i, i == 8 ? 356.0 : 100.0});
    std::vector<double> bezier16(17, 0);
    bezier16.resize(34, 1);
    const double w = std::sqrt(0.5);
    struct Row {
        const char* name;
        int degree;
        std::vector<double> knots;
        std::vector<Point2> control;
        std::vector<double> weights;
        double t;
        std::optional<Point2> expected;
    };
    const Row rows[] = {
        {"degree 16, middle", 16, bezier16, raised, {}, 0.5, Point2{180, 150.2734375}},
        {"degree 16, past the end: the end", 16, bezier16, raised, {}, 7, Point2{260, 100}},
        {"rational quarter circle, middle", 2, {0, 0, 0, 1, 1, 1}, {{1, 0}, {1, 1}, {0, 1}}, {1, w, 1}, 0.5,
         Point2{w, w}},
        {"uniform cubic at its last knot", 3, {0, 1, 2, 3, 4, 5, 6, 7}, {{0, 0}, {6, 0}, {12, 6}, {18, 0}}, {}, 4,
         Point2{12, 4}},
        {"degree as high as the points", 4, {0, 0, 0, 0, 1, 1, 1, 1}, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {}, 0.5,
         std::nullopt},
        {"one knot short", 2, {0, 0, 0, 1, 1}, {{0, 0}, {1, 1}, {2, 0}}, {}, 0.5, std::nullopt},
        {"knots falling", 1, {0, 0, 1, 0.5}, {{0, 0}, {1, 1}}, {}, 0.5, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Point2> p = splinePoint(row.degree, row.knots, row.control, row.weights, row.t);
        ASSERT_EQ(p.has_value(), row.expected.has_value());
        if (p) {
            EXPECT_NEAR(p->x, row.expected->x, 1e-9);
            EXPECT_NEAR(p->y, row.expected->y, 1e-9);
        }
    }
}

// The pieces of a spline cost (points − degree)·(degree + 1)³: a spline that
// makes that far more than its points pay for has no pieces (and is drawn as
// its control points) instead of holding the reader for minutes.
TEST(HostileGeometry, SplineDegreeIsBoundByItsData)
{
    struct Row {
        const char* name;
        int degree;
        std::size_t points;
        std::size_t pieces;
    };
    const Row rows[] = {
        {"degree 16, one piece", 16, 17, 1},
        {"degree 15, many pieces", 15, 5000, 4985},
        {"degree 150, one piece", 150, 151, 1},
        {"degree 400, one piece: too dear", 400, 401, 0},
        {"degree 3000 over 6000 points: too dear", 3000, 6000, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Spline s;
        s.degree = row.degree;
        for (std::size_t i = 0; i < row.points; ++i)
            s.control.push_back({double(i), double(i % 2)});
        for (std::size_t i = 0; i < row.points + std::size_t(row.degree) + 1; ++i)
            s.knots.push_back(double(i));
        EXPECT_EQ(toBezier(s).pieces, row.pieces);
    }
}
