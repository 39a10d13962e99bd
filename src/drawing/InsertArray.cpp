// Inserts: each visible cell of the array drawn through its transform, as a
// dot when under a pixel, from the block's coarse cells a few pixels across;
// along an axis whose copies lie under a pixel apart, all of them at once as
// the sweep of one copy.

#include "InsertArray.h"

#include "Flatten.h"
#include "Pass_p.h"

namespace drawing {

namespace {

// Array cells one insert may draw in one redraw: a guard against files
// whose arrays would take hours, far above what a panel can show.
constexpr std::size_t kMaxCells = std::size_t(1) << 22;
// Pieces (segments and dots) the copies of one array may hand out in a
// round of one redraw (about two full redraws of a large drawing), the
// rounds, and the copies drawn before the rest is first predicted.
constexpr double kArrayOutput = double(std::size_t(1) << 20);
constexpr int kArrayRounds = 3;
constexpr std::size_t kProbe = 16;

// The convex hull of `p` (Andrew's monotone chain), counter-clockwise in
// the plane's own orientation.
std::vector<PixelPoint> hull(std::vector<PixelPoint> p)
{
    std::sort(p.begin(), p.end(), [](const PixelPoint& a, const PixelPoint& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    auto cross = [](const PixelPoint& o, const PixelPoint& a, const PixelPoint& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<PixelPoint> h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    h.resize(k > 1 ? k - 1 : k);
    return h;
}

}  // namespace

// What one copy of a swept array draws, each piece widened by the sweep:
// the copies along a dense axis lie under a pixel apart, so together they
// cover, to within a pixel, every point of the copy moved by any shift of
// the sweep; for a segment that is the hull of its ends moved to the
// sweep's corners, filled and outlined (the outline stands where the hull
// is flat, a segment swept along itself). Texts are drawn for the first
// copy only.
struct SweptOutput : Output {
    Pass& outer;
    PixelPoint corners[4];
    SweptOutput(Pass& p, Point2 su, Point2 sv)
        : outer(p), corners{{0, 0}, {su.x, su.y}, {sv.x, sv.y}, {su.x + sv.x, su.y + sv.y}}
    {
    }
    void piece(std::uint32_t argb, std::initializer_list<PixelPoint> ends)
    {
        std::vector<PixelPoint> pts;
        for (const PixelPoint& e : ends)
            for (const PixelPoint& c : corners)
                pts.push_back({e.x + c.x, e.y + c.y});
        std::vector<std::vector<PixelPoint>> loops{hull(std::move(pts))};
        const std::vector<PixelPoint> outline = loops[0];
        outer.fill(argb, loops);
        Batch& b = outer.batch(argb);
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const PixelPoint& p = outline[i];
            const PixelPoint& q = outline[(i + 1) % outline.size()];
            outer.segment(b, p.x, p.y, q.x, q.y);
        }
    }
    void lines(std::uint32_t argb, const PixelSegment* s, std::size_t n) override
    {
        for (std::size_t i = 0; i < n; ++i)
            piece(argb, {{s[i].x1, s[i].y1}, {s[i].x2, s[i].y2}});
    }
    void points(std::uint32_t argb, const PixelPoint* p, std::size_t n) override
    {
        for (std::size_t i = 0; i < n; ++i)
            piece(argb, {p[i]});
    }
    void polygon(std::uint32_t argb, const std::vector<std::vector<PixelPoint>>& loops) override
    {
        for (const auto& l : loops)
            for (std::size_t i = 0; i < l.size(); ++i)
                piece(argb, {l[i], l[(i + 1) % l.size()]});
    }
    void text(const TextRun& t) override { outer.out_->text(t); }
};

Pass::Shows Pass::blockShows(const Space& block, const ColourContext& inner) const
{
    if (!anyHidden_ || block.nodeLayers.empty())
        return Shows::All;
    const std::uint64_t mask = maskIn(block.nodeLayers.back(), inner);
    if (!(mask & masks_.shown))
        return Shows::None;
    return (mask & masks_.hidden) ? Shows::Some : Shows::All;
}

void Pass::sweptCell(const Space& block, const Affine& cell, const Bounds& box, Point2 su, Point2 sv,
                     const ColourContext& inner)
{
    if (!touches(box, nearBox_))
        return;
    const Shows shows = blockShows(block, inner);
    if (shows == Shows::None)
        return;
    if (o_.levelOfDetail && shows == Shows::All && std::max(box.x2 - box.x1, box.y2 - box.y1) < 1) {
        dot(batchOf(block.items.front(), inner), box.x1 / 2 + box.x2 / 2, box.y1 / 2 + box.y2 / 2);
        return;
    }
    flushAll();
    SweptOutput swept(*this, su, sv);
    // Its dots become fills and outlines of this pass, which are the same
    // in every band: so they are all made, whatever rows this pass paints.
    RenderOptions whole = o_;
    whole.rowsFrom = RenderOptions{}.rowsFrom;
    whole.rowsTo = RenderOptions{}.rowsTo;
    Pass copy(m_, view_, swept, whole);
    copy.runBlock(block, cell, inner);
}

void Pass::insert(const Item& it, const InsertView& in, const Affine& a, const ColourContext& c)
{
    if (it.count >= m_.blocks.size())
        return;
    const Space& block = m_.blocks[it.count];
    if (!block.bounds)
        return;
    const ColourContext inner = insertContext(m_, m_.styles[it.style], c);
    double columns = in.columns(), rows = in.rows();
    const Bounds& bb = *block.bounds;
    const Affine first = a.after(insertTransform(block, in, 0, 0));
    std::optional<Bounds> box0;
    for (const Point2 k : {Point2{bb.x1, bb.y1}, Point2{bb.x2, bb.y1}, Point2{bb.x1, bb.y2}, Point2{bb.x2, bb.y2}}) {
        const Point2 p = first.apply(k.x, k.y);
        include(box0, p.x, p.y);
    }
    if (columns == 1 && rows == 1) {
        drawCell(block, first, *box0, inner);
        return;
    }
    Point2 u = a.linear(in.columnStep().x, in.columnStep().y);
    Point2 v = a.linear(in.rowStep().x, in.rowStep().y);
    if (o_.levelOfDetail) {
        // Along an axis whose copies lie under a pixel apart, one copy
        // swept over the axis's whole length stands for all of them.
        auto dense = [](double count, Point2 step) {
            return count > 1 && std::max(std::fabs(step.x), std::fabs(step.y)) < 1;
        };
        Point2 su{0, 0}, sv{0, 0};
        if (dense(columns, u)) {
            su = {u.x * (columns - 1), u.y * (columns - 1)};
            columns = 1;
        }
        if (dense(rows, v)) {
            sv = {v.x * (rows - 1), v.y * (rows - 1)};
            rows = 1;
        }
        if (su.x != 0 || su.y != 0 || sv.x != 0 || sv.y != 0) {
            // The first copy's box grown by the sweep.
            const Bounds swept{box0->x1 + std::min(0.0, su.x) + std::min(0.0, sv.x),
                               box0->y1 + std::min(0.0, su.y) + std::min(0.0, sv.y),
                               box0->x2 + std::max(0.0, su.x) + std::max(0.0, sv.x),
                               box0->y2 + std::max(0.0, su.y) + std::max(0.0, sv.y)};
            forVisibleCells(swept, u, v, columns, rows, nearBox_, kMaxCells, [&](double dx, double dy) {
                Affine cell = first;
                cell.tx += dx;
                cell.ty += dy;
                sweptCell(block, cell, {swept.x1 + dx, swept.y1 + dy, swept.x2 + dx, swept.y2 + dy}, su, sv,
                          inner);
                return true;
            });
            return;
        }
    }
    // Copies a pixel or more apart but each far larger than the spacing
    // overlap many times over: what they hand out is bounded. In a round,
    // after 16, 64, 256... copies, or once kArrayOutput pieces are out, the
    // copies drawn predict the round's whole output (visible copies times
    // their mean); over kArrayOutput, the round stops and the next starts
    // again with only every k-th copy along each axis, k grown to keep
    // within it, spread evenly over the array. The last round stops at
    // kArrayOutput whatever happens; so an array hands out at most
    // kArrayRounds times kArrayOutput pieces and one copy's.
    for (int round = 1;; ++round) {
        const std::size_t start = produced_;
        const std::size_t visible = kMaxCells - forVisibleCells(*box0, u, v, columns, rows, nearBox_, kMaxCells,
                                                                [](double, double) { return true; });
        std::size_t drawn = 0, probe = kProbe;
        double grow = 1;
        forVisibleCells(*box0, u, v, columns, rows, nearBox_, kMaxCells, [&](double dx, double dy) {
            // The first cell moved on the panel: exact up to rounding, as
            // the cells differ only by a shift.
            Affine cell = first;
            cell.tx += dx;
            cell.ty += dy;
            drawCell(block, cell, {box0->x1 + dx, box0->y1 + dy, box0->x2 + dx, box0->y2 + dy}, inner);
            ++drawn;
            const double out = double(produced_ - start);
            if (drawn != probe && out <= kArrayOutput)
                return true;
            probe *= 4;
            const double predicted = out / double(drawn) * double(visible);
            if (predicted <= kArrayOutput)
                return true;
            grow = std::max(2.0, std::ceil(std::sqrt(predicted / kArrayOutput)));
            return round == kArrayRounds && out <= kArrayOutput;
        });
        if (grow == 1 || round == kArrayRounds)
            return;
        if (columns > 1) {
            columns = std::floor((columns - 1) / grow) + 1;
            u = {u.x * grow, u.y * grow};
        }
        if (rows > 1) {
            rows = std::floor((rows - 1) / grow) + 1;
            v = {v.x * grow, v.y * grow};
        }
    }
}

// One cell of an insert, `box` its box on the panel: skipped off the
// panel, a dot under a pixel, the coarse form a few pixels across.
void Pass::drawCell(const Space& block, const Affine& cell, const Bounds& box, const ColourContext& inner)
{
    if (!touches(box, nearBox_))
        return;
    // A block that mixes shown and hidden layers has no dot or coarse form
    // that stands for its shown part alone: drawn item by item.
    switch (blockShows(block, inner)) {
    case Shows::None: return;
    case Shows::Some: drawSpace(block, cell, inner); return;
    case Shows::All: break;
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
