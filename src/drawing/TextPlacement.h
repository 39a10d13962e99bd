#pragma once
// Where a text lands on the panel: its box, its height in pixels, and each
// of its lines as a run the painter draws at an anchor with a text-units-to-
// pixels matrix.

#include "Model.h"
#include "Render.h"

#include <functional>

namespace drawing {

// The text's box mapped by `a` (the box around its mapped corners).
Bounds textBoxOnPanel(const Text& t, const Affine& a);
// The length on the panel of the text's height.
double textHeightPixels(const Text& t, const Affine& a);
// Each non-empty line of the text, placed by `a`, in colour `argb`.
void placeTextLines(const Text& t, const Affine& a, std::uint32_t argb,
                    const std::function<void(const TextRun&)>& run);

}  // namespace drawing
