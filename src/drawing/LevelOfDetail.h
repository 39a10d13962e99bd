#pragma once
// When something drawn is small enough on the panel to stand in for by
// dots: the rules the index walk and the inserts share.

#include "Model.h"

#include <cmath>

namespace drawing {

// The box's image under `a` is narrower than `n` pixels on both axes.
inline bool underPixels(const Bounds& b, const Affine& a, double n)
{
    const double w = b.x2 - b.x1, h = b.y2 - b.y1;
    return std::fabs(a.m00) * w + std::fabs(a.m01) * h < n && std::fabs(a.m10) * w + std::fabs(a.m11) * h < n;
}

// The box's image on the panel is narrower than two pixels on both
// axes. Then every point p of it lies less than one pixel from the
// image c of the box's centre on each axis (|p.x − c.x| ≤ width / 2 < 1),
// so floor(p.x) and floor(c.x) differ by at most one, likewise for y:
// every pixel the group's geometry draws is within one pixel (diagonals
// counting one) of the centre's pixel. The other way round, the box is
// the union of its items' boxes, which reach their geometry, so some
// drawn pixel is within one pixel of the centre's as well.
inline bool underTwoPixels(const Bounds& b, const Affine& a)
{
    return underPixels(b, a, 2);
}

}  // namespace drawing
