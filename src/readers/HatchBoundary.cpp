/*
 * Turns a hatch's boundary data into model paths. appendEdge builds one segment per file edge
 * through the drawing::boundary helpers, and appendPolylineLoop builds one path per polyline loop.
 * placeLoops then maps each collected loop into the world and moves it across. Each step checks
 * the numbers of what it built, so a false return means the hatch's geometry cannot be used.
 */
#include "HatchBoundary.h"

#include "drawing/BoundaryPath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace readers {

namespace {

bool finite(drawing::Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool finitePoints(const std::vector<drawing::Point2>& v)
{
    return std::all_of(v.begin(), v.end(), [](const drawing::Point2& p) { return finite(p); });
}

bool finiteNumbers(const std::vector<double>& v)
{
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// all_of over an empty vector is true, so a spline without fit points or weights passes; a segment
// type outside the three listed reaches the final false.
bool finiteSegment(const drawing::PathSegment& s)
{
    switch (s.type) {
    case drawing::PathSegment::Type::Line: return finite(s.line.a) && finite(s.line.b);
    case drawing::PathSegment::Type::Arc:
        return finite(s.arc.centre) && finite(s.arc.u) && finite(s.arc.v) && std::isfinite(s.arc.t0) &&
               std::isfinite(s.arc.t1);
    case drawing::PathSegment::Type::Spline:
        return finitePoints(s.spline.control) && finitePoints(s.spline.fit) && finiteNumbers(s.spline.knots) &&
               finiteNumbers(s.spline.weights);
    }
    return false;
}

}  // namespace

// The edge is taken by value so its spline vectors can be moved into the segment; the check on the
// built segment catches anything non-finite the helpers produce from the file's numbers.
bool appendEdge(BoundaryEdge e, std::vector<drawing::PathSegment>& edges)
{
    using namespace drawing::boundary;
    drawing::PathSegment segment;
    switch (e.type) {
    case 1: segment = lineSegment({e.x0, e.y0}, {e.x1, e.y1}); break;
    case 2: segment = circularEdge({e.x0, e.y0}, e.radius, e.a0, e.a1, e.ccw); break;
    case 3:
        // Without a ratio and a major axis its points are not numbers.
        if (!(e.radius > 0) || !(std::hypot(e.x1, e.y1) > 0))
            return false;
        segment = ellipticEdge({e.x0, e.y0}, {e.x1, e.y1}, e.radius, e.a0, e.a1, e.ccw);
        break;
    case 4: {
        if (e.control.empty() && e.fit.size() < 2)
            return true;
        drawing::Spline s;
        s.degree = e.degree;
        s.knots = std::move(e.knots);
        s.control = std::move(e.control);
        s.weights = std::move(e.weights);
        s.fit = std::move(e.fit);
        segment = splineSegment(std::move(s));
        break;
    }
    default: return true;
    }
    if (!finiteSegment(segment))
        return false;
    edges.push_back(std::move(segment));
    return true;
}

bool appendPolylineLoop(std::vector<drawing::Vertex> v, std::vector<drawing::Path>& loops)
{
    for (const drawing::Vertex& x : v)
        if (!std::isfinite(x.x) || !std::isfinite(x.y) || !std::isfinite(x.bulge))
            return false;
    // The zeros for an empty list are never used, since the drop below needs two vertices.
    const drawing::Point2 first{v.empty() ? 0 : v.front().x, v.empty() ? 0 : v.front().y};
    // Only a last vertex with zero bulge is dropped, so one carrying an arc is kept; e.g. a square
    // given as five vertices whose fifth repeats the first becomes four.
    if (v.size() > 1 && v.back().bulge == 0 &&
        drawing::boundary::gap(first, {v.back().x, v.back().y}) <= drawing::boundary::meetTolerance(first))
        v.pop_back();
    if (!v.empty())
        loops.push_back(drawing::boundary::polylinePath(v));
    return true;
}

bool placeLoops(const Ocs& o, double elevation, std::vector<drawing::Path>& loops, std::vector<drawing::Path>& placed)
{
    drawing::boundary::PlaneMap toWorld;
    if (!o.plain())
        toWorld = {o.point(0, 0, elevation), o.xAxis(), o.yAxis()};
    // On a false return the loops before the failing one are already in placed, and the failing
    // one stays, mapped, in loops.
    for (drawing::Path& path : loops) {
        drawing::boundary::mapPath(path, toWorld);
        for (const drawing::PathSegment& s : path.segments)
            if (!finiteSegment(s))
                return false;
        placed.push_back(std::move(path));
    }
    return true;
}

}  // namespace readers
