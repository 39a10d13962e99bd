#pragma once
// A hatch's boundary loops (stored as x y bulge per vertex) as outlines in
// pixels, bulges flattened, ready for an even-odd fill.

#include "Model.h"
#include "Render.h"

#include <vector>

namespace drawing {

std::vector<std::vector<PixelPoint>> hatchOutlines(const double* d, std::uint32_t loops, const Affine& a);

}  // namespace drawing
