#pragma once
// The cells of an insert array that can reach a rectangle on the panel.
// Cell (col, row) is the first cell shifted by col·U + row·V on the panel,
// so only the rows and columns whose shifted box meets the rectangle are
// visited: an array of millions of cells costs what shows.

#include "Model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace drawing {

// Whole numbers t in [lo, hi] kept by the conditions a ≤ k·t ≤ b, with a
// cell of slack for rounding (each cell is checked again on its own).
struct Span {
    double lo, hi;
    void within(double k, double a, double b)
    {
        if (!(std::isfinite(k) && std::isfinite(a) && std::isfinite(b))) {
            hi = lo - 1;
            return;
        }
        if (k == 0) {
            if (a > 0 || b < 0)
                hi = lo - 1;
            return;
        }
        const double t0 = std::min(a / k, b / k), t1 = std::max(a / k, b / k);
        lo = std::max(lo, std::floor(t0) - 1);
        hi = std::min(hi, std::ceil(t1) + 1);
    }
};

// Copies that land within a pixel of one another are drawn once: along an
// axis whose step moves a copy by |step| < 1 pixel (largest coordinate),
// every k-th copy is kept, k = floor(1 / |step|), so each copy left out lies
// less than a pixel from a kept one. Updates `count` and `step` in place.
inline void thinArrayAxis(double& count, Point2& step)
{
    const double move = std::max(std::fabs(step.x), std::fabs(step.y));
    if (!(count > 1) || !(move < 1))
        return;
    const double k = move > 0 ? std::floor(1 / move) : count;
    if (!(k > 1))
        return;
    count = std::floor((count - 1) / k) + 1;
    step = {step.x * k, step.y * k};
}

// Calls each(dx, dy) with the panel shift of every cell of a `columns` ×
// `rows` array whose box (`box0` shifted) can meet `r`, at most `budget`
// cells, until `each` returns false; returns the cells left in the budget.
template <typename Each>
std::size_t forVisibleCells(const Bounds& box0, Point2 u, Point2 v, double columns, double rows, const Bounds& r,
                            std::size_t budget, Each&& each)
{
    const double xlo = r.x1 - box0.x2, xhi = r.x2 - box0.x1;
    const double ylo = r.y1 - box0.y2, yhi = r.y2 - box0.y1;
    Span rowSpan{0, rows - 1};
    {
        const double ux0 = std::min(0.0, (columns - 1) * u.x), ux1 = std::max(0.0, (columns - 1) * u.x);
        const double uy0 = std::min(0.0, (columns - 1) * u.y), uy1 = std::max(0.0, (columns - 1) * u.y);
        rowSpan.within(v.x, xlo - ux1, xhi - ux0);
        rowSpan.within(v.y, ylo - uy1, yhi - uy0);
    }
    for (double row = std::ceil(rowSpan.lo); row <= rowSpan.hi && budget; ++row) {
        Span colSpan{0, columns - 1};
        colSpan.within(u.x, xlo - row * v.x, xhi - row * v.x);
        colSpan.within(u.y, ylo - row * v.y, yhi - row * v.y);
        for (double col = std::ceil(colSpan.lo); col <= colSpan.hi && budget; ++col, --budget)
            if (!each(col * u.x + row * v.x, col * u.y + row * v.y))
                return budget;
    }
    return budget;
}

}  // namespace drawing
