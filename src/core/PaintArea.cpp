#include "PaintArea.h"

#include <algorithm>
#include <cmath>

namespace paintarea {

namespace {

// Beyond this a pixel coordinate lies outside any panel, and int arithmetic
// on the strips' sizes still has room.
constexpr double kLimit = 1 << 28;

double clampToLimit(double v) { return std::clamp(v, -kLimit, kLimit); }

IntRect fromEdges(double left, double top, double right, double bottom)
{
    // Outwards to whole pixels: a pixel the stroke only grazes is included.
    const int l = static_cast<int>(std::floor(left));
    const int t = static_cast<int>(std::floor(top));
    const int r = static_cast<int>(std::ceil(right));
    const int b = static_cast<int>(std::ceil(bottom));
    if (r <= l || b <= t)
        return {};
    return {l, t, r - l, b - t};
}

}  // namespace

std::array<IntRect, 4> outlineArea(double x1, double y1, double x2, double y2, double strokeWidth)
{
    for (double v : {x1, y1, x2, y2, strokeWidth})
        if (std::isnan(v))
            return {};
    x1 = clampToLimit(x1);
    y1 = clampToLimit(y1);
    x2 = clampToLimit(x2);
    y2 = clampToLimit(y2);
    strokeWidth = std::clamp(strokeWidth, 0.0, 1024.0);
    const double left = std::min(x1, x2), right = std::max(x1, x2);
    const double top = std::min(y1, y2), bottom = std::max(y1, y2);
    // Half the stroke on either side of a side, one pixel for the
    // antialiased fringe, and the mitred corners stay within the outer box.
    const double m = strokeWidth / 2 + 1;
    const double ol = left - m, ot = top - m, orr = right + m, ob = bottom + m;   // outer box
    const double il = left + m, it = top + m, ir = right - m, ib = bottom - m;    // inner box
    if (ir <= il || ib <= it)
        return {fromEdges(ol, ot, orr, ob), IntRect{}, IntRect{}, IntRect{}};
    return {fromEdges(ol, ot, orr, it), fromEdges(ol, ib, orr, ob),
            fromEdges(ol, it, il, ib), fromEdges(ir, it, orr, ib)};
}

}  // namespace paintarea
