#pragma once
// A generated city plan for tests and benchmarks, the same plan that
// scripts/gen_city.py writes as DXF: a grid of city blocks holding parcel
// and path polylines, fence lines, kerb arcs, trees as circles and one
// 20-line house block inserted about 29 times per thousand segments.
// Segments are counted as drawn at full detail from the file's point of
// view: a line 1, a polyline one per edge, an insert 20, an arc or circle 1.

#include "Entities.h"

#include <cstddef>

namespace city {

// Feeds the plan with about `segments` segments (exactly, for counts of a
// few hundred and more) to the sink, layers and block first.
void build(drawing::Sink& sink, std::size_t segments);

// Side of one grid cell (a city block and its street) in world units.
inline constexpr double kCell = 120;

}  // namespace city
