#pragma once
// Where a laid-out text lands on the panel: its box, its height in pixels,
// and each run as the painter draws it, at an anchor with a glyph-units-to-
// pixels matrix.

#include "Model.h"
#include "DrawingPass.h"

namespace drawing {

// A point of the text's frame on the panel.
Point2 textToPanel(const LaidText& t, Point2 local, const Affine& a);
// The text's box mapped by `a` (the box around its mapped corners).
Bounds textBoxOnPanel(const LaidText& t, const Affine& a);
// The length on the panel of the text's tallest run's height.
double textHeightPixels(const LaidText& t, const Affine& a);
// The run on the panel, in colour `argb`.
TextRun placeRun(const LaidText& t, const PlacedRun& r, const Affine& a, std::uint32_t argb);

}  // namespace drawing
