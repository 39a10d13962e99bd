#pragma once
// A hatch drawn: its boundary loops (stored exactly, Model.h: HatchLoops)
// as outlines in pixels, flattened for the view, for an even-odd fill over
// all loops (so islands stay open), and its pattern lines cut exactly to
// those outlines by the same even-odd rule.

#include "LineMath.h"
#include "Model.h"
#include "DrawingPass.h"

#include <functional>
#include <vector>

namespace drawing {

// Pattern lines closer than this on the panel are not drawn one by one: a
// fill of the pattern's colour stands in, as dark as the lines would be
// (patternCoverage), so a dense pattern neither vanishes, pales nor costs
// millions of segments.
inline constexpr double kDensePattern = 2.0;

// The loops mapped by `a`, within `tol` pixels of their curves near `clip`
// and coarser, but only off `clip`, elsewhere (Flatten.h: flattenArcForFill).
std::vector<std::vector<PixelPoint>> hatchOutlines(const double* d, std::uint32_t loops, const Affine& a,
                                                   const lines::Rect& clip, double tol);

// Where a hatch's pattern lines start in its data (after the loops).
const double* hatchPattern(const double* d, std::uint32_t loops);

// The pattern's dashes inside `outlines`, mapped by `a`, cut to `clip`:
// `dash(x1, y1, x2, y2)` per dash (equal ends for a dot). False, having
// drawn nothing, when a line family lies closer than kDensePattern pixels.
bool hatchPatternLines(const double* pattern, const Affine& a, const std::vector<std::vector<PixelPoint>>& outlines,
                       const Bounds& clip, const std::function<void(double, double, double, double)>& dash);

// The share of the panel (0 to 1) the pattern's lines, mapped by `a`, would
// cover drawn one pixel wide: each family by its spacing, its angle and its
// dashes, the families laid over one another.
double patternCoverage(const double* pattern, const Affine& a);

// `argb` at `coverage` opacity: on the panel as dark as lines covering that
// share of it, and what lies under it stays in sight, as it would between
// the pattern lines the fill stands for.
std::uint32_t standInArgb(std::uint32_t argb, double coverage);

}  // namespace drawing
