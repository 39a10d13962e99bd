#pragma once
// A hatch's boundary paths as both readers hand them over: each edge of
// the kind the file names turned into the model's segment, polyline paths
// into loops, and every loop moved from the hatch's object coordinates to
// the world, seen from above (drawing/BoundaryPath.h does the geometry).

#include "Ocs.h"
#include "drawing/Entities.h"

#include <vector>

namespace readers {

// One edge of an edge path as a file gives it, in object coordinates.
struct BoundaryEdge {
    int type = 0;   // 1 line, 2 circular arc, 3 elliptic arc, 4 spline; others are of no known kind
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // line: its ends; arcs: the centre (0), the major axis's end (1)
    double radius = 0, a0 = 0, a1 = 0;       // circular arc: the radius; elliptic arc: the ratio of its axes
    bool ccw = true;
    int degree = 3;
    std::vector<double> knots, weights;
    std::vector<drawing::Point2> control, fit;
};

// Appends the segment `edge` stands for to `edges`. An edge of no known
// kind, or a spline edge with neither control points nor two fit points,
// adds nothing. False when its numbers make no segment: an elliptic arc
// without a ratio or a major axis, or a number of the segment not finite.
bool appendEdge(BoundaryEdge edge, std::vector<drawing::PathSegment>& edges);

// Appends the loop of a polyline path (its vertices' bulges zero when the
// path has none) to `loops`; a last vertex that repeats the first is
// dropped, as the loop closes by itself, and a path of no vertices adds no
// loop. False when a number is not finite.
bool appendPolylineLoop(std::vector<drawing::Vertex> vertices, std::vector<drawing::Path>& loops);

// Moves `loops` from object coordinates at `elevation` to the world and
// appends them to `placed`. False when a number there is not finite.
bool placeLoops(const Ocs& o, double elevation, std::vector<drawing::Path>& loops, std::vector<drawing::Path>& placed);

}  // namespace readers
