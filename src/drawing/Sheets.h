#pragma once
// Sheets as the model keeps them (Model.h `Sheet`): where a sheet's paper
// lies in sheet units, and how a viewport shows model space on the sheet.
// Shared by the drawing's queries (Drawing::sheets) and the drawing pass.

#include "Model.h"

#include <optional>
#include <vector>

namespace drawing {

// The sheet as listed: its paper as plotted and placed (see SheetInfo).
SheetInfo sheetInfo(const Sheet& sheet);

// The box of what the sheet itself draws: its entities and its viewports'
// outlines; empty when it draws nothing.
std::optional<Bounds> sheetContentBounds(const Model& m, const Sheet& sheet);

// Model space to sheet units through viewport `v`:
//   sheet = centre + s · R(twist) · (model − viewCentre),
// s = height / viewHeight, so the view's centre lands on the viewport's.
Affine viewportTransform(const Viewport& v);

// The viewport's outline on the sheet in sheet units: its rectangle, or
// its clip outline when it has one (bulges kept; the model keeps only
// outlines of three corners or more, or two joined by arcs).
std::vector<Vertex> viewportOutline(const Viewport& v);

}  // namespace drawing
