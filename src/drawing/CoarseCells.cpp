// The coarse forms of the index: the geometry traced at full detail onto a
// small grid, and the grid cells it passes through kept per colour.

#include "Colour.h"
#include "Flatten.h"
#include "Index.h"
#include "InsertArray.h"
#include "ItemVisit.h"
#include "Parallel.h"

#include <algorithm>
#include <cmath>

namespace drawing {

namespace {

// What a trace hands out, in grid units (y down, as on the panel).
struct CellMarks {
    virtual ~CellMarks() = default;
    // `argb` as drawn, on `layer` (the one that decides for the item).
    virtual void segment(std::uint32_t argb, std::uint32_t layer, double x1, double y1, double x2, double y2) = 0;
    virtual void point(std::uint32_t argb, std::uint32_t layer, double x, double y) = 0;
};

// Walks a space's items and the blocks they insert at full detail, every
// curve flattened for the grid, and hands out their lines and points in
// the colours they are drawn in. Fills and texts have no coarse form: a
// trace that meets one is not plain. The work is bounded: a trace that
// would hand out more than its budget of pieces (a huge array, a block of
// millions of curves) stops and is not plain either, so the node or block
// is drawn item by item, which the redraw bounds by what shows.
class Trace {
public:
    Trace(const Model& m, CellMarks& out, int side, long budget)
        : m_(m), out_(out), clip_{-3, -3, side + 3.0, side + 3.0}, box_{-3, -3, side + 3.0, side + 3.0},
          budget_(budget)
    {
    }

    bool plain() const { return plain_; }

    void space(const Space& s, const Affine& a, const ColourContext& c)
    {
        for (const Item& it : s.items) {
            if (!plain_)
                return;
            item(s, it, a, c);
        }
    }

    void items(const Space& s, std::uint32_t first, std::uint32_t count, const Affine& a)
    {
        for (std::uint32_t i = 0; i < count && plain_; ++i)
            item(s, s.items[first + i], a, ColourContext{});
    }

private:
    // A connected run of points in one colour; a run that never moves is
    // a point.
    struct Run {
        Trace& t;
        std::uint32_t argb, layer;
        bool started = false, drew = false;
        double fx = 0, fy = 0, lx = 0, ly = 0;
        ~Run() { end(); }
        void to(double x, double y)
        {
            if (started) {
                t.segment(argb, layer, lx, ly, x, y);
                drew = true;
            } else {
                fx = x;
                fy = y;
                started = true;
                drew = false;
            }
            lx = x;
            ly = y;
        }
        void end()
        {
            if (started && !drew)
                t.point(argb, layer, fx, fy);
            started = false;
        }
    };

    const Model& m_;
    CellMarks& out_;
    lines::Rect clip_;
    Bounds box_;
    long budget_;
    bool plain_ = true;

    bool spend()
    {
        if (--budget_ < 0)
            plain_ = false;
        return plain_;
    }
    // A box so wide that its width overflows maps some points to no
    // number at all (0 · ∞); such a node or block has no coarse form and
    // is drawn item by item.
    bool finite(double x, double y)
    {
        if (!(std::isfinite(x) && std::isfinite(y)))
            plain_ = false;
        return plain_;
    }
    void segment(std::uint32_t argb, std::uint32_t layer, double x1, double y1, double x2, double y2)
    {
        if (finite(x1, y1) && finite(x2, y2) && spend())
            out_.segment(argb, layer, x1, y1, x2, y2);
    }
    void point(std::uint32_t argb, std::uint32_t layer, double x, double y)
    {
        if (finite(x, y) && spend())
            out_.point(argb, layer, x, y);
    }

    // The colour and layer of the last item's style in its context: items
    // come in runs of one style (a block's lines, a layer's entities), and
    // resolving a colour costs more than tracing a short line.
    struct Resolved {
        std::uint32_t style = 0xFFFFFFFFu;
        ColourContext context;
        std::uint32_t argb = 0, layer = 0;
    } last_;

    void item(const Space& s, const Item& it, const Affine& a, const ColourContext& c)
    {
        const ColourContext& lc = last_.context;
        if (it.style != last_.style || c.inBlock != lc.inBlock || c.layer != lc.layer ||
            c.byBlockRgb != lc.byBlockRgb || c.byBlockLinetype != lc.byBlockLinetype) {
            last_.style = it.style;
            last_.context = c;
            last_.argb = drawnArgb(styleRgb(m_, m_.styles[it.style], c));
            last_.layer = effectiveLayer(m_.styles[it.style], c);
        }
        visitItem(s, it, ItemTrace{*this, a, c, last_.argb, last_.layer});
    }

    // The per-kind handlers of `item` (ItemVisit.h).
    struct ItemTrace {
        Trace& t;
        const Affine& a;
        const ColourContext& c;
        std::uint32_t argb, layer;

        // Solids, wipeouts, wide polylines, filled hatches and texts.
        void noCoarseForm() { t.plain_ = false; }

        void line(const Item&, Point2 p0, Point2 q0)
        {
            const Point2 p = a.apply(p0.x, p0.y), q = a.apply(q0.x, q0.y);
            t.segment(argb, layer, p.x, p.y, q.x, q.y);
        }
        void polyline(const Item&, const Vertices& vs)
        {
            Run run{t, argb, layer};
            flattenPolyline(run, vs.d, vs.count, vs.stride, vs.closed, a, t.clip_);
        }
        void widePolyline(const Item&, const Vertices&) { noCoarseForm(); }
        void curve(const Item&, const EllipseArc& stored)
        {
            const EllipseArc e = mapped(stored, a);
            const double ex = std::fabs(e.u.x) + std::fabs(e.v.x), ey = std::fabs(e.u.y) + std::fabs(e.v.y);
            if (!touches({e.c.x - ex, e.c.y - ey, e.c.x + ex, e.c.y + ey}, t.box_))
                return;
            Run run{t, argb, layer};
            flattenArc(run, e, t.clip_, false);
        }
        void spline(const Item&, const SplinePieces& sp)
        {
            Run run{t, argb, layer};
            flattenSpline(run, sp.d, sp.pieces, a, t.clip_);
        }
        void point(const Item&, Point2 p0)
        {
            const Point2 p = a.apply(p0.x, p0.y);
            t.point(argb, layer, p.x, p.y);
        }
        void solid(const Item&, const Vertices&) { noCoarseForm(); }
        void hatch(const Item& it, const double* d)
        {
            if (isFill(it)) {
                noCoarseForm();
                return;
            }
            for (const HatchLoops::Loop loop : HatchLoops(d, it.count)) {
                Run run{t, argb, layer};
                flattenHatchLoop<false>(run, loop, a, t.clip_);
            }
        }
        void wipeout(const Item&, const Vertices&) { noCoarseForm(); }
        void text(const Item&, const TextItem&) { noCoarseForm(); }
        void insert(const Item& it, const InsertView& in) { t.insert(it, in, a, c); }
    };

    void insert(const Item& it, const InsertView& in, const Affine& a, const ColourContext& c)
    {
        if (it.count >= m_.blocks.size())
            return;
        const Space& block = m_.blocks[it.count];
        if (!block.bounds)
            return;
        const ColourContext inner = insertContext(m_, m_.styles[it.style], c);
        const Bounds& bb = *block.bounds;
        const Affine first = a.after(insertTransform(block, in, 0, 0));
        std::optional<Bounds> box0;
        for (const Point2 k : {Point2{bb.x1, bb.y1}, Point2{bb.x2, bb.y1}, Point2{bb.x1, bb.y2},
                               Point2{bb.x2, bb.y2}}) {
            const Point2 p = first.apply(k.x, k.y);
            include(box0, p.x, p.y);
        }
        Point2 u = a.linear(in.columnStep().x, in.columnStep().y);
        Point2 v = a.linear(in.rowStep().x, in.rowStep().y);
        // Grid units are about half a pixel when the coarse form is drawn,
        // so copies within a unit of each other mark the same cells.
        double columns = in.columns(), rows = in.rows();
        thinArrayAxis(columns, u);
        thinArrayAxis(rows, v);
        const std::size_t cells = std::size_t(std::max(0L, budget_)) + 1;
        forVisibleCells(*box0, u, v, columns, rows, box_, cells, [&](double dx, double dy) {
            if (!plain_)
                return false;
            if (!touches({box0->x1 + dx, box0->y1 + dy, box0->x2 + dx, box0->y2 + dy}, box_))
                return true;
            Affine cell = first;
            cell.tx += dx;
            cell.ty += dy;
            space(block, cell, inner);
            return true;
        });
    }
};

// The map of `b` onto a side × side grid, y down from the top row; each
// axis is stretched on its own, and a flat axis maps to one row.
Affine gridOf(const Bounds& b, int side)
{
    Affine a;
    a.m00 = b.x2 > b.x1 ? side / (b.x2 - b.x1) : 0;
    a.m11 = b.y2 > b.y1 ? -side / (b.y2 - b.y1) : 0;
    a.ox = b.x1;
    a.oy = b.y1;
    a.ty = side;
    return a;
}

// Trace pieces a block's coarse form and a node's may cost.
constexpr long kBlockBudget = 1L << 20;
constexpr long kNodeBudget = 1L << 16;

}  // namespace

void makeCoarse(const Model& m, Space& block)
{
    block.coarse = false;
    if (!block.bounds)
        return;
    for (const Item& it : block.items)
        if (it.kind == Kind::Insert || it.kind == Kind::Text || isFill(it))
            return;
    if (!block.xlines.empty())
        return;
    // Traced onto a 256 × 256 grid over the block's box, then every quarter
    // step of every segment marks its cells.
    constexpr int kGrid = 256;
    struct Cells : CellMarks {
        std::uint8_t c2 = 0;
        std::uint16_t c4 = 0;
        void mark(double x, double y)
        {
            const double gx = std::clamp(x, 0.0, kGrid - 1e-9), gy = std::clamp(kGrid - y, 0.0, kGrid - 1e-9);
            c2 |= std::uint8_t(1u << (int(gy * 2 / kGrid) * 2 + int(gx * 2 / kGrid)));
            c4 |= std::uint16_t(1u << (int(gy * 4 / kGrid) * 4 + int(gx * 4 / kGrid)));
        }
        void segment(std::uint32_t, std::uint32_t, double x1, double y1, double x2, double y2) override
        {
            const double len = std::hypot(x2 - x1, y2 - y1);
            const int steps = int(std::min(4096.0, std::ceil(len * 4))) + 1;
            for (int i = 0; i <= steps; ++i) {
                const double t = double(i) / steps;
                mark(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
            }
        }
        void point(std::uint32_t, std::uint32_t, double x, double y) override { mark(x, y); }
    } cells;
    Trace trace(m, cells, kGrid, kBlockBudget);
    trace.space(block, gridOf(*block.bounds, kGrid), ColourContext{});
    if (!trace.plain())
        return;
    block.coarse = true;
    block.cells2 = cells.c2;
    block.cells4 = cells.c4;
}

void makeNodeCells(const Model& m, Space& space, const Tick& tick)
{
    space.nodeCellsStart.clear();
    space.nodeCells.clear();
    const std::size_t bottomEnd = space.levelStart.size() > 1 ? space.levelStart[1] : space.nodes.size();
    if (space.nodes.size() < 2)
        return;
    // Each node is traced onto a grid of kSub × kSub units per cell over
    // its box, and every cell a segment passes through is marked, per
    // colour and layer: the segment is walked from cell to cell, crossing
    // whichever cell border, vertical or horizontal, comes first along it
    // (a cell-by-cell walk costs a step per cell crossed, where sampling
    // points along the segment would cost many per cell).
    constexpr int kSub = 2, kSide = kNodeGrid * kSub;
    struct Cells : CellMarks {
        std::vector<NodeCells> colours;
        std::size_t last = 0;   // the colour asked for last: a run's segments share it
        NodeCells& of(std::uint32_t argb, std::uint32_t layer)
        {
            if (last < colours.size() && colours[last].argb == argb && colours[last].layer == layer)
                return colours[last];
            for (last = 0; last < colours.size(); ++last)
                if (colours[last].argb == argb && colours[last].layer == layer)
                    return colours[last];
            colours.emplace_back();
            colours.back().argb = argb;
            colours.back().layer = layer;
            return colours.back();
        }
        static void mark(NodeCells& c, double x, double y)
        {
            const double gx = std::clamp(x, 0.0, kSide - 1e-9), gy = std::clamp(kSide - y, 0.0, kSide - 1e-9);
            const int bit = int(gy / kSub) * kNodeGrid + int(gx / kSub);
            c.cells[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
        void segment(std::uint32_t argb, std::uint32_t layer, double x1, double y1, double x2, double y2) override
        {
            NodeCells& cells = of(argb, layer);
            // In cell units, y downwards as the bits are laid out.
            auto cx = [](double x) { return std::clamp(x, 0.0, kSide - 1e-9) / kSub; };
            auto cy = [](double y) { return std::clamp(kSide - y, 0.0, kSide - 1e-9) / kSub; };
            const double ax = cx(x1), ay = cy(y1), bx = cx(x2), by = cy(y2);
            int ix = int(ax), iy = int(ay);
            const int ex = int(bx), ey = int(by);
            auto set = [&](int x, int y) {
                const int bit = y * kNodeGrid + x;
                cells.cells[bit / 64] |= std::uint64_t(1) << (bit % 64);
            };
            set(ix, iy);
            // Most segments of a node's items stay within one cell.
            if (ix == ex && iy == ey)
                return;
            // The parameter t along the segment (0..1) at which it crosses
            // the next vertical border is tx, and each further one tdx
            // later; likewise for horizontal borders.
            const double dx = bx - ax, dy = by - ay;
            const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
            constexpr double kNever = 1e300;
            double tx = dx != 0 ? (sx > 0 ? ix + 1 - ax : ax - ix) / std::fabs(dx) : kNever;
            double ty = dy != 0 ? (sy > 0 ? iy + 1 - ay : ay - iy) / std::fabs(dy) : kNever;
            const double tdx = dx != 0 ? 1 / std::fabs(dx) : kNever, tdy = dy != 0 ? 1 / std::fabs(dy) : kNever;
            for (int steps = std::abs(ex - ix) + std::abs(ey - iy); steps > 0 && (ix != ex || iy != ey); --steps) {
                if (tx < ty && ix != ex) {
                    ix += sx;
                    tx += tdx;
                } else if (iy != ey) {
                    iy += sy;
                    ty += tdy;
                } else {
                    ix += sx;
                    tx += tdx;
                }
                set(ix, iy);
            }
        }
        void point(std::uint32_t argb, std::uint32_t layer, double x, double y) override
        {
            mark(of(argb, layer), x, y);
        }
    };
    // Nodes are traced on their own, so the two halves of the bottom level
    // go to two threads; the second half's entries are appended after the
    // first's.
    // Colours a node is given room for: the city plans use about six.
    constexpr std::size_t kColoursANode = 8;
    struct Part {
        std::vector<std::uint32_t> starts;
        std::vector<NodeCells> cells;
    };
    const bool parallel = bottomEnd >= 1024;
    const std::size_t half = splitAt(bottomEnd, parallel);
    auto traceNodes = [&](std::size_t from, std::size_t to, Part& out) {
        // Room for every node's starts, and for many colours a node (what
        // the nodes do not use is address space only, never touched), so
        // the arrays seldom grow by copies. The first part's room holds
        // the second's too: the second is appended to it where it lies.
        out.starts.reserve(from == 0 ? bottomEnd + 1 : to - from);
        out.cells.reserve(kColoursANode * (from == 0 ? bottomEnd : to - from));
        // One set of colours for every node, emptied between them, rather
        // than one made and freed per node.
        Cells cells;
        for (std::size_t ni = from; ni < to; ++ni) {
            out.starts.push_back(std::uint32_t(out.cells.size()));
            const Node& n = space.nodes[ni];
            if (tick)
                tick(n.count);
            cells.colours.clear();
            Trace trace(m, cells, kSide, kNodeBudget);
            trace.items(space, n.first, n.count, gridOf(n.box, kSide));
            if (!trace.plain())
                continue;
            for (const NodeCells& c : cells.colours)
                if (std::any_of(std::begin(c.cells), std::end(c.cells), [](std::uint64_t w) { return w != 0; }))
                    out.cells.push_back(c);
        }
    };
    Part first, second;
    inParallel([&] { traceNodes(0, half, first); }, [&] { traceNodes(half, bottomEnd, second); }, parallel);
    // The second part joins the first in the first's room; a part that
    // outgrew its room was copied as it grew.
    const auto offset = std::uint32_t(first.cells.size());
    space.nodeCellsStart = std::move(first.starts);
    space.nodeCellsStart.reserve(bottomEnd + 1);
    for (std::uint32_t s : second.starts)
        space.nodeCellsStart.push_back(s + offset);
    space.nodeCells = std::move(first.cells);
    space.nodeCells.insert(space.nodeCells.end(), second.cells.begin(), second.cells.end());
    space.nodeCellsStart.push_back(std::uint32_t(space.nodeCells.size()));
}

}  // namespace drawing
