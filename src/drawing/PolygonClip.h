#pragma once
// Filled outlines cut to a rectangle, so that a painter working in single
// precision gets coordinates it can hold, however far a loop reaches.

#include "LineMath.h"
#include "DrawingPass.h"

#include <vector>

namespace drawing {

// The part of `loop` inside `r` (Sutherland–Hodgman, one edge at a time),
// as one outline; fewer than three points when nothing of it is inside. The
// even-odd fill of several clipped loops equals the clipped even-odd fill of
// the loops, since clipping keeps each loop's crossings inside `r`.
std::vector<PixelPoint> clipLoop(std::vector<PixelPoint> loop, const lines::Rect& r);

}  // namespace drawing
