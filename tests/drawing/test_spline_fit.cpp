// Splines given by fit points alone: the cubic through them, and at open
// ends the direction the file gives.

#include "Spline.h"

#include <gtest/gtest.h>

#include <vector>

using namespace drawing;

namespace {

TEST(SplineFit, EndTangentsShapeTheEndPieces)
{
    struct Row {
        const char* name;
        std::vector<Point2> fit;
        Point2 startTangent, endTangent;
        Point2 middleOfFirstPiece;
    };
    const Row rows[] = {
        // Bézier points (0,0) (0,10) (10,10) (10,0): an arch.
        {"two points, both tangents", {{0, 0}, {10, 0}}, {0, 30}, {0, -30}, {5, 7.5}},
        {"two points, no tangents: the chord", {{0, 0}, {10, 0}}, {0, 0}, {0, 0}, {5, 0}},
        // The first piece takes half the chord length: its own derivative
        // at the start is half the tangent, (0, 20); Bézier points (0,0)
        // (0,20/3) (20/3,0) (10,0).
        {"three points, start tangent only", {{0, 0}, {10, 0}, {20, 0}}, {0, 40}, {0, 0}, {3.75, 2.5}},
    };
    for (const Row& row : rows) {
        Spline s;
        s.fit = row.fit;
        s.startTangent = row.startTangent;
        s.endTangent = row.endTangent;
        const BezierSpline b = toBezier(s);
        ASSERT_EQ(b.pieces, row.fit.size() - 1) << row.name;
        const Point2 m = bezierPoint(b.points.data(), b.degree, 0.5);
        EXPECT_NEAR(m.x, row.middleOfFirstPiece.x, 1e-12) << row.name;
        EXPECT_NEAR(m.y, row.middleOfFirstPiece.y, 1e-12) << row.name;
    }
}

// The R2013 sample's spline: two fit points and the end tangents its DWG
// gives make the control points its DXF twin holds.
TEST(SplineFit, TheSampleSplineMatchesItsTwinsControlPoints)
{
    Spline s;
    s.fit = {{250.4587907832241, 17.42602418484477}, {259.2245511100041, 27.28750455247221}};
    s.startTangent = {12.764940978905884, 32.486871540440603};
    s.endTangent = {-0.49023893081925962, 29.353149111158189};
    const BezierSpline b = toBezier(s);
    ASSERT_EQ(b.pieces, 1u);
    const double expected[] = {250.4587907832241, 17.42602418484477, 254.7137711095261, 28.25498136499163,
                               259.3879640869438, 17.50312151541948, 259.2245511100041, 27.28750455247221};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(b.points[3 * i], expected[2 * i], 1e-9) << "point " << i;
        EXPECT_NEAR(b.points[3 * i + 1], expected[2 * i + 1], 1e-9) << "point " << i;
    }
}

}  // namespace
