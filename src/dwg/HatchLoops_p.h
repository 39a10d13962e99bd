#pragma once
// Private to the reader: a hatch's boundary edges (lines, arcs, elliptic
// arcs, splines) joined into closed loops of polyline vertices, the form the
// sink takes. The DXF reader does the same with its own copy; both should
// one day share one in the drawing library.

#include "drawing/Entities.h"

#include <vector>

namespace dwg {

struct HatchEdge {
    int type = 0;   // 1 line, 2 arc, 3 elliptic arc, 4 spline
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // line: ends; arc/ellipse: centre (0), major (1)
    double radius = 0, a0 = 0, a1 = 0;       // arc: radius; ellipse: ratio in radius; angles in radians
    bool ccw = true;
    int degree = 3;
    std::vector<double> knots, weights;
    std::vector<drawing::Point2> control, fit;
};

// The loops of a path of edges, in the file's order: an edge whose end, not
// its start, meets the end of the edge before is walked backwards; an edge
// that meets the one before at neither end starts a loop of its own.
std::vector<std::vector<drawing::Vertex>> edgeLoops(const std::vector<HatchEdge>& edges);

double vertexDistance(const drawing::Vertex& a, const drawing::Vertex& b);
// Ends closer than this meet: what rounding leaves of a shared point.
double meetTolerance(const drawing::Vertex& a);

}  // namespace dwg
