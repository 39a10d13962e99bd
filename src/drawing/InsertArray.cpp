// Inserts: each visible cell of the array drawn through its transform, as a
// dot when under a pixel, from the block's coarse cells a few pixels across.

#include "InsertArray.h"

#include "Flatten.h"
#include "RenderPass.h"

namespace drawing {

namespace {

// Array cells one insert may draw in one redraw: a guard against files
// whose arrays would take hours, far above what a panel can show.
constexpr std::size_t kMaxCells = std::size_t(1) << 22;

}  // namespace

void Pass::insert(const Space& s, const Item& it, const Affine& a, const ColourContext& c)
{
    if (it.count >= m_.blocks.size())
        return;
    const Space& block = m_.blocks[it.count];
    if (!block.bounds)
        return;
    const double* d = s.data.data() + it.at;
    const ColourContext inner = insertContext(m_, m_.styles[it.style], c);
    double columns = d[6], rows = d[7];
    const Bounds& bb = *block.bounds;
    const Affine first = a.after(insertTransform(block, d, 0, 0));
    std::optional<Bounds> box0;
    for (const Point2 k : {Point2{bb.x1, bb.y1}, Point2{bb.x2, bb.y1}, Point2{bb.x1, bb.y2}, Point2{bb.x2, bb.y2}}) {
        const Point2 p = first.apply(k.x, k.y);
        include(box0, p.x, p.y);
    }
    if (columns == 1 && rows == 1) {
        drawCell(block, first, *box0, inner);
        return;
    }
    Point2 u = a.linear(d[4] * d[8], d[5] * d[8]);
    Point2 v = a.linear(-d[5] * d[9], d[4] * d[9]);
    if (o_.levelOfDetail) {
        thinArrayAxis(columns, u);
        thinArrayAxis(rows, v);
    }
    forVisibleCells(*box0, u, v, columns, rows, nearBox_, kMaxCells, [&](double dx, double dy) {
        // The first cell moved on the panel: exact up to rounding, as the
        // cells differ only by a shift.
        Affine cell = first;
        cell.tx += dx;
        cell.ty += dy;
        drawCell(block, cell, {box0->x1 + dx, box0->y1 + dy, box0->x2 + dx, box0->y2 + dy}, inner);
    });
}

// One cell of an insert, `box` its box on the panel: skipped off the
// panel, a dot under a pixel, the coarse form a few pixels across.
void Pass::drawCell(const Space& block, const Affine& cell, const Bounds& box, const ColourContext& inner)
{
    if (!touches(box, nearBox_))
        return;
    if (anyHidden_ && !block.nodeLayers.empty()) {
        // A block that mixes shown and hidden layers has no dot or coarse
        // form that stands for its shown part alone: drawn item by item.
        const std::uint64_t mask = maskIn(block.nodeLayers.back(), inner);
        if (!(mask & masks_.shown))
            return;
        if (mask & masks_.hidden) {
            drawSpace(block, cell, inner);
            return;
        }
    }
    const double size = std::max(box.x2 - box.x1, box.y2 - box.y1);
    if (o_.levelOfDetail && size < 1) {
        dot(batchOf(block.items.front(), inner), box.x1 / 2 + box.x2 / 2, box.y1 / 2 + box.y2 / 2);
        return;
    }
    if (o_.levelOfDetail && block.coarse && size < 2) {
        coarse(block, cell, inner, block.cells2, 2);
        return;
    }
    if (o_.levelOfDetail && block.coarse && size < 4 && block.items.size() >= 8) {
        coarse(block, cell, inner, block.cells4, 4);
        return;
    }
    drawSpace(block, cell, inner);
}

// One dot per marked cell of an n × n grid over the block's box; the
// cell's box on the panel is the insert's box over n, under a pixel.
void Pass::coarse(const Space& block, const Affine& cell, const ColourContext& c, std::uint32_t cells, int n)
{
    Batch& b = batchOf(block.items.front(), c);
    const Bounds& bb = *block.bounds;
    const double w = (bb.x2 - bb.x1) / n, h = (bb.y2 - bb.y1) / n;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            if (cells & (1u << (j * n + i))) {
                const Point2 p = cell.apply(bb.x1 + (i + 0.5) * w, bb.y1 + (j + 0.5) * h);
                dot(b, p.x, p.y);
            }
}

}  // namespace drawing
