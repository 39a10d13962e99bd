// The walk down a space's index: groups off the panel are skipped, groups
// under two pixels become a dot, bottom groups a few pixels across are drawn
// from their coarse cells (Index.h), the rest item by item.

#include "Pass_p.h"

#include "CellGrid.h"
#include "Flatten.h"
#include "LevelOfDetail.h"

#include <algorithm>

namespace drawing {

// XLINE and RAY: from their base as far as the padded panel reaches, both
// ways for an XLINE; the segment clipper cuts them to the panel. A dash
// pattern starts at the base, each way.
void Pass::xlines(const Space& s, const Affine& a, const ColourContext& c)
{
    for (const XLineItem& x : s.xlines) {
        if (anyHidden_ && !isShown(effectiveLayer(m_.styles[x.style], c)))
            continue;
        const Point2 p = a.apply(x.base.x, x.base.y), dir = a.linear(x.direction.x, x.direction.y);
        const double len = std::hypot(dir.x, dir.y);
        if (!(len > 0) || !std::isfinite(len) || !std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        // Beyond the farthest corner of the padded panel from the base.
        double reach = 0;
        for (const Point2 k : {Point2{near_.left, near_.top}, Point2{near_.right, near_.top},
                               Point2{near_.left, near_.bottom}, Point2{near_.right, near_.bottom}})
            reach = std::max(reach, std::hypot(k.x - p.x, k.y - p.y));
        const double t = (reach + 1) / len;
        const Point2 from = x.ray ? p : Point2{p.x - dir.x * t, p.y - dir.y * t};
        ++stats.itemsVisited;
        Batch& b = batchOfStyle(x.style, c);
        if (const DashPattern* dashes = dashesOfStyle(x.style, c, a)) {
            for (const double way : {1.0, -1.0}) {
                if (way < 0 && x.ray)
                    break;
                stroke(b, dashes, [&](auto& sink) {
                    sink.to(p.x, p.y);
                    sink.to(p.x + way * dir.x * t, p.y + way * dir.y * t);
                });
            }
            continue;
        }
        segment(b, from.x, from.y, p.x + dir.x * t, p.y + dir.y * t);
    }
}

void Pass::drawSpace(const Space& s, const Affine& a, const ColourContext& c)
{
    if (!s.images.empty())
        images(s, a, c);
    if (!s.xlines.empty())
        xlines(s, a, c);
    if (s.nodes.empty())
        return;
    // A space of one group (a typical block) has nothing to skip.
    if (!o_.useIndex || s.nodes.size() == 1) {
        for (const Item& it : s.items)
            drawItem(s, it, a, c);
        return;
    }
    // The panel (with its pad) in the space's own units: the box around
    // the inverse image of its corners.
    const double det = a.det();
    if (!(std::isfinite(det) && det != 0))
        return;
    std::optional<Bounds> q;
    for (const Point2 p : {Point2{near_.left, near_.top}, Point2{near_.right, near_.top},
                           Point2{near_.left, near_.bottom}, Point2{near_.right, near_.bottom}}) {
        const double dx = p.x - a.tx, dy = p.y - a.ty;
        include(q, a.ox + (a.m11 * dx - a.m01 * dy) / det, a.oy + (-a.m10 * dx + a.m00 * dy) / det);
    }
    // Turned (a twisted viewport, a turned insert), that box takes in much
    // that lies off the panel, so a node is also tested on the panel's own
    // axes: the box around its image must meet the panel. A box and the
    // panel's parallelogram that overlap along the axes of each overlap
    // (an affine map keeps a line that parts them), so nothing shown is
    // skipped.
    const bool turned = a.m01 != 0 || a.m10 != 0;
    auto onPanel = [&](const Bounds& b) {
        const double w = (b.x2 - b.x1) / 2, h = (b.y2 - b.y1) / 2;
        const Point2 c = a.apply(b.x1 + w, b.y1 + h);
        const double rx = std::fabs(a.m00) * w + std::fabs(a.m01) * h, ry = std::fabs(a.m10) * w + std::fabs(a.m11) * h;
        return c.x + rx >= near_.left && c.x - rx <= near_.right && c.y + ry >= near_.top && c.y - ry <= near_.bottom;
    };
    const std::size_t bottomEnd = s.levelStart.size() > 1 ? s.levelStart[1] : s.nodes.size();
    std::uint32_t stack[64 * kFanout];
    std::size_t top = 0;
    stack[top++] = std::uint32_t(s.nodes.size() - 1);
    while (top) {
        const std::uint32_t ni = stack[--top];
        const Node& n = s.nodes[ni];
        ++stats.nodesVisited;
        if (!touches(n.box, *q) || (turned && !onPanel(n.box)))
            continue;
        // A node of hidden layers only is skipped whole; one that mixes
        // shown and hidden layers cannot stand as one dot for them all.
        bool mixed = false;
        if (anyHidden_ && ni < s.nodeLayers.size()) {
            const std::uint64_t mask = maskIn(s.nodeLayers[ni], c);
            if (!(mask & masks_.shown))
                continue;
            mixed = (mask & masks_.hidden) != 0;
        }
        if (o_.levelOfDetail && !mixed && underTwoPixels(n.box, a)) {
            // A whole group under two pixels each way: one dot at its
            // centre in the colour of its first item (see underTwoPixels
            // for why that is within a pixel of the full render).
            // Off the pass's rows only a dot would be left out; within a
            // block each dot counts towards an array's cost, so it is made.
            if (!c.inBlock && offRows(n.box, a))
                continue;
            std::uint32_t first = ni;
            while (first >= bottomEnd)
                first = s.nodes[first].first;
            const Item& it = s.items[s.nodes[first].first];
            centreDot(batchOf(it, c), n.box, a);
            continue;
        }
        if (ni < bottomEnd && o_.levelOfDetail && !c.inBlock && ni + 1 < s.nodeCellsStart.size() &&
            s.nodeCellsStart[ni] != s.nodeCellsStart[ni + 1] && underPixels(n.box, a, kNodeGrid)) {
            if (!offRows(n.box, a))
                coarseNode(s, ni, a);
            continue;
        }
        if (ni < bottomEnd) {
            for (std::uint32_t i = 0; i < n.count; ++i)
                drawItem(s, s.items[n.first + i], a, c);
        } else {
            for (std::uint32_t i = n.count; i-- > 0;)
                stack[top++] = n.first + i;
        }
    }
}

// A bottom node under kNodeGrid pixels each way: a dot at the centre of
// every marked cell of its grid, in the cell's colours. Each cell is
// then under a pixel each way, so as for a group under two pixels (see
// underTwoPixels) every pixel the cell's geometry draws is within one
// pixel of the dot's, and the dot within one pixel of one of them; and
// as the dots are about a pixel apart, a line stays a line of dots. A
// node under 8 or 4 pixels has its cells merged first (CellGrid.h): the
// merged cells are still under a pixel, and there are fewer to look up.
void Pass::coarseNode(const Space& s, std::uint32_t ni, const Affine& a)
{
    ++stats.coarseNodes;
    const Bounds& box = s.nodes[ni].box;
    const int side = underPixels(box, a, kNodeGrid / 4)   ? kNodeGrid / 4
                     : underPixels(box, a, kNodeGrid / 2) ? kNodeGrid / 2
                                                          : kNodeGrid;
    const int words = (side * side + 63) / 64;
    // The node's cells of one colour on the chosen grid, bit y·side + x.
    std::uint64_t cells[kNodeGrid * kNodeGrid / 64];
    auto gridOf = [&](const NodeCells& nc) {
        if (side == kNodeGrid)
            std::copy(std::begin(nc.cells), std::end(nc.cells), cells);
        else if (side == kNodeGrid / 2)
            cells[0] = halvedCells(nc.cells);
        else
            cells[0] = halvedCells(halvedCells(nc.cells));
    };
    const double cw = (box.x2 - box.x1) / side, ch = (box.y2 - box.y1) / side;
    const Point2 origin = a.apply(box.x1 + cw / 2, box.y1 + ch / 2);
    const Point2 du = a.linear(cw, 0), dv = a.linear(0, ch);
    if (a.m01 == 0 && a.m10 == 0) {
        // Unturned (model space, and an untwisted viewport): each column
        // of cells has one pixel column, each row one pixel row, worked
        // out once. A node wholly on the bitmap needs no check per dot.
        int column[kNodeGrid], row[kNodeGrid];
        bool inside = true;
        for (int i = 0; i < side; ++i) {
            const double x = std::floor(origin.x + i * du.x), y = std::floor(origin.y + i * dv.y);
            inside = inside && x >= 0 && x < width_ && y >= 0 && y < height_ && x >= near_.left &&
                     x + 1 <= near_.right && y >= near_.top && y + 1 <= near_.bottom;
            column[i] = inside ? int(x) : 0;
            row[i] = inside ? int(y) : 0;
        }
        if (inside) {
            clearDotted();
            // Cells are under a pixel, so several share one: each colour's
            // cells are gathered into a bitmap of the node's pixels first
            // (it spans at most kNodeGrid + 1 of them each way). Then the
            // bitmap of pixels already dotted is read and set once per row
            // of the node for a few colours at a time, the earlier colour
            // taking a pixel two of them share.
            const int x0 = std::min(column[0], column[side - 1]), y0 = std::min(row[0], row[side - 1]);
            std::uint32_t columnBit[kNodeGrid];
            int rowAt[kNodeGrid];
            for (int i = 0; i < side; ++i) {
                columnBit[i] = std::uint32_t(1) << (column[i] - x0);
                rowAt[i] = row[i] - y0;
            }
            const int shift = side == kNodeGrid ? 4 : side == kNodeGrid / 2 ? 3 : 2;
            constexpr int kColours = 8;
            std::uint32_t pixels[kColours][kNodeGrid + 1];
            std::size_t batchAt[kColours];
            for (std::uint32_t k = s.nodeCellsStart[ni], end = s.nodeCellsStart[ni + 1]; k < end;) {
                int n = 0;
                std::uint32_t rowsUsed = 0;
                for (; k < end && n < kColours; ++k) {
                    const NodeCells& nc = s.nodeCells[k];
                    if (anyHidden_ && !isShown(nc.layer))
                        continue;
                    gridOf(nc);
                    std::uint32_t* p = pixels[n];
                    std::fill(p, p + kNodeGrid + 1, 0);
                    for (int w = 0; w < words; ++w)
                        for (std::uint64_t bits = cells[w]; bits; bits &= bits - 1) {
                            const int cell = w * 64 + __builtin_ctzll(bits);
                            const int j = rowAt[cell >> shift];
                            p[j] |= columnBit[cell & (side - 1)];
                            rowsUsed |= std::uint32_t(1) << j;
                        }
                    batchAt[n++] = std::size_t(&batch(nc.argb) - batches_.data());
                }
                for (; rowsUsed; rowsUsed &= rowsUsed - 1) {
                    const int j = __builtin_ctz(rowsUsed);
                    if (!inRows(y0 + j))
                        continue;
                    const std::size_t at = std::size_t(y0 + j) * std::size_t(width_) + std::size_t(x0);
                    const std::uint64_t before = dottedRun(at);
                    std::uint64_t taken = before;
                    for (int c = 0; c < n; ++c) {
                        std::uint64_t fresh = pixels[c][j] & ~taken;
                        taken |= fresh;
                        for (Batch& b = batches_[batchAt[c]]; fresh; fresh &= fresh - 1)
                            centreDot(b, std::size_t(x0 + __builtin_ctzll(fresh)), std::size_t(y0 + j));
                    }
                    if (taken != before)
                        markDotted(at, taken & ~before);
                }
                for (int c = 0; c < n; ++c)
                    if (batches_[batchAt[c]].dots.size() >= dotsHeld_)
                        flushDots(batches_[batchAt[c]]);
            }
            return;
        }
    }
    for (std::uint32_t k = s.nodeCellsStart[ni]; k < s.nodeCellsStart[ni + 1]; ++k) {
        const NodeCells& nc = s.nodeCells[k];
        if (anyHidden_ && !isShown(nc.layer))
            continue;
        gridOf(nc);
        Batch& b = batch(nc.argb);
        for (int w = 0; w < words; ++w)
            for (std::uint64_t bits = cells[w]; bits; bits &= bits - 1) {
                const int bit = w * 64 + __builtin_ctzll(bits);
                const int i = bit % side, j = bit / side;
                dot(b, origin.x + i * du.x + j * dv.x, origin.y + i * du.y + j * dv.y);
            }
    }
}

void Pass::centreDot(Batch& b, const Bounds& box, const Affine& a)
{
    const Point2 p = a.apply(box.x1 / 2 + box.x2 / 2, box.y1 / 2 + box.y2 / 2);
    dot(b, p.x, p.y);
}

}  // namespace drawing
