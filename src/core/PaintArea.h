#pragma once
// Which pixels a change on the drawing panel can touch, so that only those are
// painted again. Pure arithmetic on panel pixels (y down); the results are
// whole-pixel rectangles that cover the change, never less.

#include <array>

namespace paintarea {

struct IntRect {
    int left = 0, top = 0, width = 0, height = 0;   // empty when width or height is not positive
};

// The four strips (top, bottom, left, right) a rectangle's outline, stroked
// with a line of the given width centred on its sides and antialiased, can
// colour. Corners may come in any order. The strips reach half the width plus
// one pixel of antialiasing beyond the sides on both sides of them; a box too
// small to have an inside is covered by its top strip alone, the other three
// then being empty. Corners far beyond any panel are brought in to 2^28
// pixels, where they still lie outside it; corners or a width that are not a
// number give four empty strips.
std::array<IntRect, 4> outlineArea(double x1, double y1, double x2, double y2, double strokeWidth);

}  // namespace paintarea
