// A hatch's boundary as both readers hand it over: each kind of edge as
// the model's segment, polyline paths as loops, the loops moved from the
// hatch's object coordinates to the world, and the numbers refused.

#include "Recorder.h"
#include "drawing/BoundaryPath.h"
#include "readers/HatchBoundary.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

std::string pt(drawing::Point2 p) { return Recorder::num(p.x) + "," + Recorder::num(p.y); }

// Joins the segments with "; " and writes each as its kind and numbers, so an empty vector gives
// "". A spline always writes "fit" after its control points, even with no fit points, as in
// "spline 1 0,0 1,1 fit".
std::string shown(const std::vector<drawing::PathSegment>& segments)
{
    std::string s;
    for (const drawing::PathSegment& seg : segments) {
        // The separator goes only between segments, so a single segment has none in front.
        if (!s.empty())
            s += "; ";
        switch (seg.type) {
        case drawing::PathSegment::Type::Line: s += "line " + pt(seg.line.a) + " " + pt(seg.line.b); break;
        case drawing::PathSegment::Type::Arc:
            // An arc is written as its centre, the vectors u and v and its parameter range. For
            // the centre 1,1 of radius 2 from 0 to a quarter turn, this is u 2,0 and v 0,2
            // counter-clockwise, and v 0,-2 clockwise.
            s += "arc " + pt(seg.arc.centre) + " u " + pt(seg.arc.u) + " v " + pt(seg.arc.v) + " t " +
                 Recorder::num(seg.arc.t0) + " " + Recorder::num(seg.arc.t1);
            break;
        case drawing::PathSegment::Type::Spline:
            s += "spline " + std::to_string(seg.spline.degree);
            for (const drawing::Point2& p : seg.spline.control)
                s += " " + pt(p);
            s += " fit";
            for (const drawing::Point2& p : seg.spline.fit)
                s += " " + pt(p);
            break;
        }
    }
    return s;
}

// In the rows, type 1 is a line from x0,y0 to x1,y1. Type 2 is a circular arc around x0,y0 with
// the radius field as its radius. Type 3 is an elliptic arc around x0,y0 with x1,y1 as its major
// axis and the radius field as the ratio. Example: centre 1,1, axis 0,2 and ratio 0.5 give u 0,2,
// and v is u turned a quarter and halved, -1,0.
readers::BoundaryEdge edge(int type, double x0, double y0, double x1, double y1, double radius = 0, double a0 = 0,
                           double a1 = 0, bool ccw = true)
{
    readers::BoundaryEdge e;
    e.type = type;
    e.x0 = x0, e.y0 = y0, e.x1 = x1, e.y1 = y1;
    e.radius = radius, e.a0 = a0, e.a1 = a1, e.ccw = ccw;
    return e;
}

// Builds a type 4 edge of degree 1. Only when control points are given does it get the knots 0 0 1
// 1, the count that two control points need at degree 1 (2 + 1 + 1). An edge of fit points alone
// has no knots.
readers::BoundaryEdge splineEdge(std::vector<drawing::Point2> control, std::vector<drawing::Point2> fit)
{
    readers::BoundaryEdge e;
    e.type = 4;
    e.degree = 1;
    e.knots = control.empty() ? std::vector<double>{} : std::vector<double>{0, 0, 1, 1};
    e.control = std::move(control);
    e.fit = std::move(fit);
    return e;
}

// Infinity and NaN make the rows that must be refused.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Half of pi, which Recorder::num shows as 1.5708.
constexpr double kQuarter = 1.5707963267948966;

}  // namespace

TEST(HatchBoundary, EdgeKindsAsSegmentsOrRefused)
{
    struct Row {
        const char* name;
        readers::BoundaryEdge edge;
        // What appendEdge returns. A row can be accepted and still append nothing, like the
        // unknown kind or the single fit point.
        bool accepted;
        const char* segments;   // what was appended
    };
    const Row rows[] = {
        {"line", edge(1, 0, 0, 2, 1), true, "line 0,0 2,1"},
        {"circular arc, counter-clockwise", edge(2, 1, 1, 0, 0, 2, 0, kQuarter), true,
         "arc 1,1 u 2,0 v 0,2 t 0 1.5708"},
        {"circular arc, clockwise: v turned round", edge(2, 1, 1, 0, 0, 2, 0, kQuarter, false), true,
         "arc 1,1 u 2,0 v 0,-2 t 0 1.5708"},
        {"elliptic arc: the minor axis by the ratio", edge(3, 1, 1, 0, 2, 0.5, 0, 2 * kQuarter), true,
         "arc 1,1 u 0,2 v -1,0 t 0 3.14159"},
        {"spline with control points", splineEdge({{0, 0}, {1, 1}}, {}), true, "spline 1 0,0 1,1 fit"},
        {"spline with two fit points", splineEdge({}, {{0, 0}, {3, 3}}), true, "spline 1 fit 0,0 3,3"},
        {"spline with one fit point: nothing", splineEdge({}, {{1, 1}}), true, ""},
        {"an edge of no known kind: nothing", edge(5, 0, 0, 1, 1), true, ""},
        {"elliptic arc of ratio zero", edge(3, 0, 0, 2, 0, 0, 0.5, 1), false, ""},
        {"elliptic arc without a major axis", edge(3, 0, 0, 0, 0, 0.5, 0, 1), false, ""},
        {"line to infinity", edge(1, 0, 0, kInf, 1), false, ""},
        {"circular arc of a radius that is no number", edge(2, 0, 0, 0, 0, kNaN, 0, 1), false, ""},
        {"spline with a control point at infinity", splineEdge({{0, 0}, {kInf, 1}}, {}), false, ""},
    };
    for (const Row& row : rows) {
        // Each row starts from an empty vector, so shown() holds only what this edge appended.
        SCOPED_TRACE(row.name);
        std::vector<drawing::PathSegment> edges;
        EXPECT_EQ(readers::appendEdge(row.edge, edges), row.accepted);
        EXPECT_EQ(shown(edges), row.segments);
    }
}

TEST(HatchBoundary, PolylineLoops)
{
    struct Row {
        const char* name;
        // The third number of a vertex is its bulge. In the half-circle row, bulge 1 from 0,0 to
        // 2,0 gives centre 1,0, u -1,0 and v 0,-1. Its middle, at a quarter turn, lies at 1,-1,
        // below the chord.
        std::vector<drawing::Vertex> vertices;
        bool accepted;
        const char* loop;   // "" for none
    };
    // The closing line from the last vertex back to the first is always added. The repeated first
    // vertex is dropped, so the second row gives the same three lines as the first.
    const Row rows[] = {
        {"closes by itself", {{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {2, 1, 0, 0, 0}}, true,
         "line 0,0 2,0; line 2,0 2,1; line 2,1 0,0"},
        {"a last vertex repeating the first dropped",
         {{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {2, 1, 0, 0, 0}, {0, 0, 0, 0, 0}}, true,
         "line 0,0 2,0; line 2,0 2,1; line 2,1 0,0"},
        {"a bulge: a half circle", {{0, 0, 1, 0, 0}, {2, 0, 0, 0, 0}}, true,
         "arc 1,0 u -1,0 v 0,-1 t 0 3.14159; line 2,0 0,0"},
        {"no vertices: no loop", {}, true, ""},
        {"a bulge that is no number", {{0, 0, kNaN, 0, 0}, {2, 0, 0, 0, 0}, {2, 1, 0, 0, 0}}, false, ""},
        {"a vertex at infinity", {{0, 0, 0, 0, 0}, {kInf, 0, 0, 0, 0}, {2, 1, 0, 0, 0}}, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<drawing::Path> loops;
        EXPECT_EQ(readers::appendPolylineLoop(row.vertices, loops), row.accepted);
        // One call adds at most one loop.
        ASSERT_LE(loops.size(), 1u);
        EXPECT_EQ(loops.empty() ? "" : shown(loops[0].segments), row.loop);
    }
}

TEST(HatchBoundary, LoopsSeenFromAbove)
{
    struct Row {
        const char* name;
        readers::Ocs ocs;
        double elevation;
        drawing::Point2 a, b;
        bool placed;
        const char* loops;
    };
    // The tilted plane (0.6, 0, 0.8) has the world's y as its x axis and
    // (-0.8, 0, 0.6) as its y axis: (x, y, z) is seen at (-0.8y + 0.6z, x).
    const Row rows[] = {
        {"plain: as given, the elevation unseen", readers::Ocs(), 5, {1, 2}, {3, 4}, true, "line 1,2 3,4"},
        {"seen from below: x mirrored", readers::Ocs(0, 0, -1), 5, {1, 2}, {3, 4}, true, "line -1,2 -3,4"},
        {"tilted: at the elevation", readers::Ocs(0.6, 0, 0.8), 5, {1, 2}, {3, 4}, true, "line 1.4,1 -0.2,3"},
        {"a point placed beyond double's range", readers::Ocs(0.6, 0, 0.8), 1.7e308, {0, -1.7e308}, {1, 1}, false,
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The single loop to place goes in, and placeLoops writes its result into placed, which
        // starts empty.
        std::vector<drawing::Path> loops(1), placed;
        loops[0].segments.push_back(drawing::boundary::lineSegment(row.a, row.b));
        EXPECT_EQ(readers::placeLoops(row.ocs, row.elevation, loops, placed), row.placed);
        EXPECT_EQ(placed.empty() ? "" : shown(placed[0].segments), row.loops);
    }
}
