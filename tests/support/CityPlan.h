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

// The styled variant (`scripts/gen_city.py --styled`): every PARCELS and
// FENCES line dashed (ACAD_ISO02W100, dash 12 gap 3, at $LTSCALE 0.1), and
// the house's footprint hatched with ANSI31 (45° lines 3.175 apart at
// pattern scale 0.25), so about 29 hatches per thousand segments.
// Entities (`--entities`): the same number of segments made as most
// drawings are, of many small entities: 27.6 inserts per thousand segments,
// and of the rest 25/448 arcs, 20/448 circles, 148/448 in short polylines
// and 255/448 lines (about 352 000 entities for 10^6 segments).
// Fills (`--fills`): the plain plan with walls and yards in model space
// among the lines: every fourth parcel polyline a wall kWallWidth wide,
// and one solid-filled rectangle per city block between the first and the
// second half of its fence lines.
enum class Style { Plain, Styled, Entities, Fills };

// Feeds the plan with about `segments` segments (exactly, for counts of a
// few hundred and more) to the sink, header, linetypes, layers and block
// first.
void build(drawing::Sink& sink, std::size_t segments, Style style = Style::Plain);

// A sheet named "City" for the plan of `segments` segments, handed over
// after build(): A1 landscape paper (841 × 594 mm, 5 mm margins, drawn at
// 1:1 in millimetres), a title block in its lower-right corner and four
// viewports of 400 × 260 mm in two rows, each centred on the plan's middle
// and showing, over its height, the plan's whole height, a half, a tenth
// and a fiftieth of it.
void buildSheet(drawing::Sink& sink, std::size_t segments);

// The styled variant's numbers, shared with the generator script.
inline constexpr double kStyledLtScale = 0.1;
inline constexpr double kHatchScale = 0.25;
inline constexpr double kWallWidth = 0.6;

// Side of one grid cell (a city block and its street) in world units.
inline constexpr double kCell = 120;

}  // namespace city
