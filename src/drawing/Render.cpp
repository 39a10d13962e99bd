#include "Render.h"

#include "LineMath.h"
#include "Model.h"
#include "Spline.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace drawing {

namespace {

constexpr double kPi = 3.14159265358979323846264338327950288;
constexpr double kTwoPi = 2 * kPi;
// Largest distance, in pixels, between a curve and the chords drawn for it.
constexpr double kChord = 0.25;
// Segments and dots gathered per colour before they are handed out; bounds
// the pass's memory whatever the drawing's size.
constexpr std::size_t kFlush = 8192;
// Room around the bitmap in which geometry is kept unclipped: the stroke's
// width and caps, as for the built-in figure's lines.
constexpr double kPad = 3;
// Array cells one insert may draw in one redraw: a guard against files
// whose arrays would take hours, far above what a panel can show.
constexpr std::size_t kMaxCells = std::size_t(1) << 22;
// Colour 7 (white on a dark screen) and ByBlock outside any block.
constexpr std::uint32_t kWhite = 0xFFFFFF;

bool touches(const Bounds& b, const Bounds& r)
{
    return b.x1 <= r.x2 && b.x2 >= r.x1 && b.y1 <= r.y2 && b.y2 >= r.y1;
}

// At least the longest semi-axis of the ellipse c + u·cos t + v·sin t, and
// exactly it for a circle under a similarity. The longest semi-axis is the
// largest singular value σ of [u v], with a = |u|², b = |v|², c = u·v:
// σ² = (a + b + √((a − b)² + 4c²)) / 2 ≤ (a + b + |a − b| + 2|c|) / 2
//    = max(a, b) + |c|.
double largestAxis(Point2 u, Point2 v)
{
    const double a = u.x * u.x + u.y * u.y, b = v.x * v.x + v.y * v.y;
    const double c = u.x * v.x + u.y * v.y;
    return std::sqrt(std::max(a, b) + std::fabs(c));
}

struct Batch {
    std::uint32_t argb = 0;
    std::vector<PixelSegment> segments;
    std::vector<PixelPoint> dots;
};

// Batches outlive a pass, so their arrays keep their capacity: fresh arrays
// this large would come from the system and fault in page by page on every
// redraw. Likewise the pixels that already have a dot: far out, many small
// things share a pixel, and one dot (of whichever colour came first) shows
// them all.
thread_local std::vector<Batch> tBatches;
thread_local std::vector<std::uint64_t> tDotted;

// Where the layer-0 entities and the ByBlock colours of a block come from:
// the insert that draws it.
struct Context {
    bool inBlock = false;
    std::uint32_t layer = 0;
    std::uint32_t byBlockRgb = kWhite;
};

class Pass;

// A chain of points drawn as connected segments. With level of detail on,
// a point closer than a pixel (on both axes) to the last one drawn is held
// back; a chain that never leaves its first pixel becomes one dot.
class Chain {
public:
    Chain(Pass& pass, Batch& batch, bool merge) : pass_(pass), batch_(batch), merge_(merge) {}
    ~Chain() { end(); }
    inline void to(double x, double y);
    // Ends the chain; the next point starts a new one.
    inline void end();

private:
    Pass& pass_;
    Batch& batch_;
    bool merge_;
    bool started_ = false, drew_ = false, held_ = false;
    PixelPoint first_{}, last_{}, pending_{};
};

class Pass {
public:
    Pass(const Model& m, const View& v, Output& out, RenderOptions o)
        : m_(m), out_(out), o_(o), near_{-kPad, -kPad, v.width + kPad, v.height + kPad},
          empty_(v.width <= 0 || v.height <= 0), width_(v.width), height_(v.height)
    {
        base_.m00 = v.scale;
        base_.m11 = -v.scale;
        base_.ox = v.x1;
        base_.oy = v.y1;
        base_.ty = v.panelH;
        // Outside blocks a style always gives the same colour: resolved once.
        topBatch_.assign(m.styles.size(), -1);
    }

    void run() { run(m_.modelSpace, base_); }

    void run(const Space& s, const Affine& a)
    {
        if (empty_)
            return;
        drawSpace(s, a, Context{});
        for (std::size_t i = 0; i < used_; ++i)
            flush(batches_[i]);
    }

    // Items [first, first + count) of a space outside any block, at the
    // transform given.
    void runItems(const Space& s, std::uint32_t first, std::uint32_t count, const Affine& a)
    {
        if (empty_)
            return;
        for (std::uint32_t i = 0; i < count; ++i)
            drawItem(s, s.items[first + i], a, Context{});
        for (std::size_t i = 0; i < used_; ++i)
            flush(batches_[i]);
    }

    ~Pass()
    {
        for (Batch& b : batches_) {
            b.segments.clear();
            b.dots.clear();
        }
        tBatches = std::move(batches_);
        tDotted = std::move(dotted_);
    }

    RenderStats stats;

    void segment(Batch& b, double x1, double y1, double x2, double y2)
    {
        if (x1 >= near_.left && x1 <= near_.right && x2 >= near_.left && x2 <= near_.right &&
            y1 >= near_.top && y1 <= near_.bottom && y2 >= near_.top && y2 <= near_.bottom) {
            b.segments.push_back({x1, y1, x2, y2});
        } else {
            const auto c = lines::clipToRect({x1, y1, x2, y2}, near_);
            if (!c)
                return;
            b.segments.push_back({c->x1, c->y1, c->x2, c->y2});
        }
        if (b.segments.size() >= kFlush)
            flushSegments(b);
    }

    void dot(Batch& b, double x, double y)
    {
        if (!(x >= near_.left && x <= near_.right && y >= near_.top && y <= near_.bottom))
            return;
        if (x >= 0 && y >= 0 && x < width_ && y < height_) {
            if (!dottedClear_) {
                dotted_.assign((std::size_t(width_) * std::size_t(height_) + 63) / 64, 0);
                dottedClear_ = true;
            }
            const std::size_t bit = std::size_t(y) * std::size_t(width_) + std::size_t(x);
            std::uint64_t& word = dotted_[bit / 64];
            const std::uint64_t mask = std::uint64_t(1) << (bit % 64);
            if (word & mask)
                return;
            word |= mask;
            // The dot stands for its pixel: at the pixel's centre, whichever
            // point of it came first.
            x = std::floor(x) + 0.5;
            y = std::floor(y) + 0.5;
        }
        b.dots.push_back({x, y});
        if (b.dots.size() >= kFlush)
            flushDots(b);
    }

private:
    const Model& m_;
    Output& out_;
    RenderOptions o_;
    lines::Rect near_;
    bool empty_;
    int width_, height_;
    Affine base_;
    std::vector<Batch> batches_ = std::move(tBatches);
    std::vector<std::uint64_t> dotted_ = std::move(tDotted);
    bool dottedClear_ = false;   // dotted_ has been cleared for this pass
    std::size_t used_ = 0;   // batches_[0, used_) hold this pass's colours
    std::size_t last_ = 0;

    Batch& batch(std::uint32_t argb)
    {
        if (last_ < used_ && batches_[last_].argb == argb)
            return batches_[last_];
        for (std::size_t i = 0; i < used_; ++i)
            if (batches_[i].argb == argb)
                return batches_[last_ = i];
        if (used_ == batches_.size()) {
            batches_.emplace_back();
            batches_.back().segments.reserve(kFlush);
        }
        batches_[used_].argb = argb;
        last_ = used_++;
        return batches_[last_];
    }

    void flushSegments(Batch& b)
    {
        if (b.segments.empty())
            return;
        stats.segments += b.segments.size();
        out_.lines(b.argb, b.segments.data(), b.segments.size());
        b.segments.clear();
    }
    void flushDots(Batch& b)
    {
        if (b.dots.empty())
            return;
        stats.points += b.dots.size();
        out_.points(b.argb, b.dots.data(), b.dots.size());
        b.dots.clear();
    }
    void flush(Batch& b)
    {
        flushSegments(b);
        flushDots(b);
    }

    // --- colour ---------------------------------------------------------------
    std::uint32_t layerOf(const Item& it, const Context& c) const
    {
        const std::uint32_t layer = m_.styles[it.style].layer;
        return layer == 0 && c.inBlock ? c.layer : layer;
    }

    std::uint32_t rgbOf(Colour colour, std::uint32_t layer, const Context& c) const
    {
        switch (colour.mode) {
        case Colour::Index: return aciRgb(int(colour.value));
        case Colour::True: return colour.value & 0xFFFFFF;
        case Colour::ByBlock: return c.byBlockRgb;
        case Colour::ByLayer: break;
        }
        const Colour& lc = m_.layers[layer < m_.layers.size() ? layer : 0].colour;
        return lc.mode == Colour::True ? (lc.value & 0xFFFFFF) : aciRgb(int(lc.value));
    }

    std::uint32_t rgbOf(const Item& it, const Context& c) const
    {
        return rgbOf(m_.styles[it.style].colour, layerOf(it, c), c);
    }

    // Consecutive items mostly share their style and context; the last
    // resolution is kept.
    struct Memo {
        std::uint32_t style = ~0u, layer = 0, byBlock = 0;
        bool inBlock = false;
        std::uint32_t argb = 0;
    } memo_;

    std::vector<std::int32_t> topBatch_;   // per style, outside blocks: its batch

    Batch& batchOf(const Item& it, const Context& c)
    {
        if (!c.inBlock) {
            std::int32_t& k = topBatch_[it.style];
            if (k < 0) {
                batch(drawnArgb(rgbOf(it, c)));
                k = std::int32_t(last_);
            }
            return batches_[std::size_t(k)];
        }
        if (it.style != memo_.style || c.inBlock != memo_.inBlock || c.layer != memo_.layer ||
            c.byBlockRgb != memo_.byBlock)
            memo_ = {it.style, c.layer, c.byBlockRgb, c.inBlock, drawnArgb(rgbOf(it, c))};
        return batch(memo_.argb);
    }

    // --- spaces and the index ----------------------------------------------------
    void drawSpace(const Space& s, const Affine& a, const Context& c)
    {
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
        const std::size_t bottomEnd = s.levelStart.size() > 1 ? s.levelStart[1] : s.nodes.size();
        std::uint32_t stack[64 * kFanout];
        std::size_t top = 0;
        stack[top++] = std::uint32_t(s.nodes.size() - 1);
        while (top) {
            const std::uint32_t ni = stack[--top];
            const Node& n = s.nodes[ni];
            ++stats.nodesVisited;
            if (!touches(n.box, *q))
                continue;
            if (o_.levelOfDetail && underTwoPixels(n.box, a)) {
                // A whole group under two pixels each way: one dot at its
                // centre in the colour of its first item (see underTwoPixels
                // for why that is within a pixel of the full render).
                std::uint32_t first = ni;
                while (first >= bottomEnd)
                    first = s.nodes[first].first;
                const Item& it = s.items[s.nodes[first].first];
                centreDot(batchOf(it, c), n.box, a);
                continue;
            }
            if (ni < bottomEnd && o_.levelOfDetail && !c.inBlock && ni + 1 < s.nodeCellsStart.size() &&
                s.nodeCellsStart[ni] != s.nodeCellsStart[ni + 1] && underPixels(n.box, a, kNodeGrid)) {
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

    // The box's image on the panel is narrower than two pixels on both
    // axes. Then every point p of it lies less than one pixel from the
    // image c of the box's centre on each axis (|p.x − c.x| ≤ width / 2 < 1),
    // so floor(p.x) and floor(c.x) differ by at most one, likewise for y:
    // every pixel the group's geometry draws is within one pixel (diagonals
    // counting one) of the centre's pixel. The other way round, the box is
    // the union of its items' boxes, which reach their geometry, so some
    // drawn pixel is within one pixel of the centre's as well.
    static bool underTwoPixels(const Bounds& b, const Affine& a) { return underPixels(b, a, 2); }

    // The box's image on the panel is narrower than `n` pixels on both axes.
    static bool underPixels(const Bounds& b, const Affine& a, double n)
    {
        const double w = b.x2 - b.x1, h = b.y2 - b.y1;
        return std::fabs(a.m00) * w + std::fabs(a.m01) * h < n &&
               std::fabs(a.m10) * w + std::fabs(a.m11) * h < n;
    }

    // A bottom node under kNodeGrid pixels each way: a dot at the centre of
    // every marked cell of its grid, in the cell's colours. Each cell is
    // then under a pixel each way, so as for a group under two pixels (see
    // underTwoPixels) every pixel the cell's geometry draws is within one
    // pixel of the dot's, and the dot within one pixel of one of them; and
    // as the dots are about a pixel apart, a line stays a line of dots.
    void coarseNode(const Space& s, std::uint32_t ni, const Affine& a)
    {
        ++stats.coarseNodes;
        const Bounds& box = s.nodes[ni].box;
        const double cw = (box.x2 - box.x1) / kNodeGrid, ch = (box.y2 - box.y1) / kNodeGrid;
        const Point2 origin = a.apply(box.x1 + cw / 2, box.y1 + ch / 2);
        const Point2 du = a.linear(cw, 0), dv = a.linear(0, ch);
        if (a.m01 == 0 && a.m10 == 0) {
            // Unturned (model space, as it always is): each column of cells
            // has one pixel column, each row one pixel row, worked out once.
            // A node wholly on the bitmap needs no check per dot.
            int column[kNodeGrid], row[kNodeGrid];
            bool inside = true;
            for (int i = 0; i < kNodeGrid; ++i) {
                const double x = std::floor(origin.x + i * du.x), y = std::floor(origin.y + i * dv.y);
                inside = inside && x >= 0 && x < width_ && y >= 0 && y < height_;
                column[i] = inside ? int(x) : 0;
                row[i] = inside ? int(y) : 0;
            }
            if (inside) {
                if (!dottedClear_) {
                    dotted_.assign((std::size_t(width_) * std::size_t(height_) + 63) / 64, 0);
                    dottedClear_ = true;
                }
                for (std::uint32_t k = s.nodeCellsStart[ni]; k < s.nodeCellsStart[ni + 1]; ++k) {
                    const NodeCells& nc = s.nodeCells[k];
                    Batch& b = batch(nc.argb);
                    for (int w = 0; w < kNodeGrid * kNodeGrid / 64; ++w)
                        for (std::uint64_t bits = nc.cells[w]; bits; bits &= bits - 1) {
                            const int cell = w * 64 + __builtin_ctzll(bits);
                            const int x = column[cell % kNodeGrid], y = row[cell / kNodeGrid];
                            const std::size_t bit = std::size_t(y) * std::size_t(width_) + std::size_t(x);
                            std::uint64_t& word = dotted_[bit / 64];
                            const std::uint64_t mask = std::uint64_t(1) << (bit % 64);
                            if (word & mask)
                                continue;
                            word |= mask;
                            b.dots.push_back({x + 0.5, y + 0.5});
                        }
                    if (b.dots.size() >= kFlush)
                        flushDots(b);
                }
                return;
            }
        }
        for (std::uint32_t k = s.nodeCellsStart[ni]; k < s.nodeCellsStart[ni + 1]; ++k) {
            const NodeCells& nc = s.nodeCells[k];
            Batch& b = batch(nc.argb);
            for (int w = 0; w < kNodeGrid * kNodeGrid / 64; ++w)
                for (std::uint64_t bits = nc.cells[w]; bits; bits &= bits - 1) {
                    const int bit = w * 64 + __builtin_ctzll(bits);
                    const int i = bit % kNodeGrid, j = bit / kNodeGrid;
                    dot(b, origin.x + i * du.x + j * dv.x, origin.y + i * du.y + j * dv.y);
                }
        }
    }

    void centreDot(Batch& b, const Bounds& box, const Affine& a)
    {
        const Point2 p = a.apply(box.x1 / 2 + box.x2 / 2, box.y1 / 2 + box.y2 / 2);
        dot(b, p.x, p.y);
    }

    // --- items ------------------------------------------------------------------
    void drawItem(const Space& s, const Item& it, const Affine& a, const Context& c)
    {
        ++stats.itemsVisited;
        const double* d = s.data.data() + it.at;
        const bool lod = o_.levelOfDetail;
        switch (it.kind) {
        case Kind::Line: {
            const Point2 p = a.apply(d[0], d[1]), q = a.apply(d[2], d[3]);
            Batch& b = batchOf(it, c);
            if (lod && std::fabs(q.x - p.x) < 1 && std::fabs(q.y - p.y) < 1)
                dot(b, p.x, p.y);
            else
                segment(b, p.x, p.y, q.x, q.y);
            break;
        }
        case Kind::Polyline:
            polyline(batchOf(it, c), d, it.count, it.flags & kBulged, it.flags & kClosed, a);
            break;
        case Kind::Circle:
            curve(batchOf(it, c), {a.apply(d[0], d[1]), a.linear(d[2], 0), a.linear(0, d[2]), 0, kTwoPi});
            break;
        case Kind::Arc:
            curve(batchOf(it, c), {a.apply(d[0], d[1]), a.linear(d[2], 0), a.linear(0, d[2]), d[3], d[4]});
            break;
        case Kind::Ellipse:
            curve(batchOf(it, c), {a.apply(d[0], d[1]), a.linear(d[2], d[3]),
                                   a.linear(-d[3] * d[4], d[2] * d[4]), d[5], d[6]});
            break;
        case Kind::Spline:
            spline(batchOf(it, c), d, it.count, a);
            break;
        case Kind::Point: {
            const Point2 p = a.apply(d[0], d[1]);
            dot(batchOf(it, c), p.x, p.y);
            break;
        }
        case Kind::Solid: {
            std::vector<std::vector<PixelPoint>> loops(1);
            for (int i = 0; i < 4; ++i) {
                const Point2 p = a.apply(d[2 * i], d[2 * i + 1]);
                loops[0].push_back({p.x, p.y});
            }
            fill(batchOf(it, c), loops);
            break;
        }
        case Kind::Hatch:
            hatch(batchOf(it, c), d, it.count, it.flags & kFilled, a);
            break;
        case Kind::Text:
            text(batchOf(it, c), s.texts[it.count].text, a);
            break;
        case Kind::Insert:
            insert(s, it, a, c);
            break;
        }
    }

    void polyline(Batch& b, const double* d, std::uint32_t n, bool bulged, bool closed, const Affine& a)
    {
        const std::size_t stride = bulged ? 3 : 2;
        Chain chain(*this, b, o_.levelOfDetail);
        for (std::uint32_t i = 0; i < n; ++i) {
            const double* v = d + i * stride;
            const Point2 p = a.apply(v[0], v[1]);
            chain.to(p.x, p.y);
            if (i + 1 == n && !closed)
                break;
            const double* w = d + ((i + 1) % n) * stride;
            if (bulged && std::fabs(v[2]) > 1e-12) {
                const EllipseArc e = bulgeArc({v[0], v[1]}, {w[0], w[1]}, v[2]);
                arcPoints(chain, {a.apply(e.c.x, e.c.y), a.linear(e.u.x, e.u.y),
                                  a.linear(e.v.x, e.v.y), e.t0, e.t1},
                          true);
            }
            if (i + 1 == n) {
                const Point2 q = a.apply(w[0], w[1]);
                chain.to(q.x, q.y);
            }
        }
    }

    // An elliptic arc already in pixels.
    void curve(Batch& b, const EllipseArc& e)
    {
        const double r = largestAxis(e.u, e.v);
        if (o_.levelOfDetail && r < 0.5) {
            dot(b, e.c.x, e.c.y);
            return;
        }
        const double ex = std::fabs(e.u.x) + std::fabs(e.v.x), ey = std::fabs(e.u.y) + std::fabs(e.v.y);
        if (!(e.c.x + ex >= near_.left && e.c.x - ex <= near_.right && e.c.y + ey >= near_.top &&
              e.c.y - ey <= near_.bottom))
            return;
        Chain chain(*this, b, o_.levelOfDetail);
        arcPoints(chain, e, false);
    }

    // The points of an arc in pixels, its ends included (the start only when
    // `skipStart`: a polyline has just drawn it). Steps of equal parameter
    // keep the chord error under kChord: an ellipse is an affine image of a
    // circle, whose chords over dt deviate by 1 − cos(dt/2), at most
    // scaled by the longest semi-axis r; so dt = 2·acos(1 − kChord/r).
    // Runs of steps that lie wholly off the panel are skipped, so a huge arc
    // seen up close costs what is visible of it.
    template <typename Sink>
    void arcPoints(Sink& sink, const EllipseArc& e, bool skipStart)
    {
        const double r = largestAxis(e.u, e.v);
        const double sweep = e.t1 - e.t0;
        if (!(r > 0) || !std::isfinite(r) || !(sweep > 0))
            return;
        double dt = r > kChord ? 2 * std::acos(1 - kChord / r) : kPi / 2;
        dt = std::min(dt, kPi / 2);
        const double steps = std::ceil(sweep / dt);
        if (!(steps < 1e9))
            return;
        const auto n = std::uint32_t(std::max(1.0, steps));
        const double h = sweep / n;
        auto point = [&](std::uint32_t i) {
            const double t = e.t0 + h * i;
            const double ct = std::cos(t), st = std::sin(t);
            return Point2{e.c.x + e.u.x * ct + e.v.x * st, e.c.y + e.u.y * ct + e.v.y * st};
        };
        // Within a run of at most 64 steps the angle advances by turning
        // (cos, sin) through h; the rounding this accumulates stays far
        // below a pixel.
        const double ch = std::cos(h), sh = std::sin(h);
        // Ranges of steps, first to last; one that lies off the panel ends
        // the chain, and the next range starts a new one.
        struct Range {
            std::uint32_t i0, i1;
        };
        Range todo[64];
        std::size_t pending = 0;
        todo[pending++] = {0, n};
        std::int64_t lastGiven = -1;
        while (pending) {
            const Range rg = todo[--pending];
            const std::uint32_t k = rg.i1 - rg.i0;
            if (k > 64) {
                const Point2 p = point(rg.i0), q = point(rg.i1);
                // The arc between two of its points stays within the sagitta
                // r·(1 − cos(Δ/2)) of their chord (Δ the parameter span).
                const double span = h * k;
                if (span < kPi) {
                    const double sag = r * (1 - std::cos(span / 2));
                    if (std::max(p.x, q.x) + sag < near_.left || std::min(p.x, q.x) - sag > near_.right ||
                        std::max(p.y, q.y) + sag < near_.top || std::min(p.y, q.y) - sag > near_.bottom) {
                        sink.end();
                        lastGiven = -1;
                        continue;
                    }
                }
                const std::uint32_t mid = rg.i0 + k / 2;
                todo[pending++] = {mid, rg.i1};
                todo[pending++] = {rg.i0, mid};
                continue;
            }
            double ct = std::cos(e.t0 + h * rg.i0), st = std::sin(e.t0 + h * rg.i0);
            for (std::uint32_t i = rg.i0; i <= rg.i1; ++i) {
                if (!(std::int64_t(i) == lastGiven || (i == 0 && skipStart))) {
                    if (i == n) {
                        // The end exactly where the arc ends.
                        const Point2 p = point(n);
                        sink.to(p.x, p.y);
                    } else
                        sink.to(e.c.x + e.u.x * ct + e.v.x * st, e.c.y + e.u.y * ct + e.v.y * st);
                    lastGiven = i;
                }
                const double c2 = ct * ch - st * sh;
                st = st * ch + ct * sh;
                ct = c2;
            }
        }
    }

    void spline(Batch& b, const double* d, std::uint32_t pieces, const Affine& a)
    {
        const int degree = int(d[0]);
        const std::size_t per = std::size_t(degree + 1) * 3;
        // The control points hold the curve: a hull under a pixel is a dot,
        // one off the panel nothing.
        std::optional<Bounds> hull;
        for (std::size_t i = 0; i < pieces * std::size_t(degree + 1); ++i) {
            const Point2 p = a.apply(d[1 + 3 * i], d[2 + 3 * i]);
            include(hull, p.x, p.y);
        }
        if (!hull || !touches(*hull, {near_.left, near_.top, near_.right, near_.bottom}))
            return;
        if (o_.levelOfDetail && hull->x2 - hull->x1 < 1 && hull->y2 - hull->y1 < 1) {
            dot(b, hull->x1 / 2 + hull->x2 / 2, hull->y1 / 2 + hull->y2 / 2);
            return;
        }
        Chain chain(*this, b, o_.levelOfDetail);
        double piece[3 * 16];
        for (std::uint32_t k = 0; k < pieces; ++k) {
            const double* src = d + 1 + k * per;
            for (int i = 0; i <= degree; ++i) {
                const Point2 p = a.apply(src[3 * i], src[3 * i + 1]);
                piece[3 * i] = p.x;
                piece[3 * i + 1] = p.y;
                piece[3 * i + 2] = src[3 * i + 2];
            }
            if (k == 0)
                chain.to(piece[0], piece[1]);
            bezier(chain, piece, degree, 0);
        }
    }

    // Flattens one Bézier piece (pixels, x y w per point) after its first
    // point. For a polynomial piece of degree d split into N equal steps the
    // chords stay within d(d−1)/8 · M / N² of the curve, M the largest second
    // difference of the control points; weights that differ widen that by
    // the square of their ratio. Long or partly visible pieces are halved
    // first, so only what is near the panel gets flattened.
    void bezier(Chain& chain, const double* p, int degree, int depth)
    {
        const int n = degree + 1;
        double x1 = p[0], x2 = p[0], y1 = p[1], y2 = p[1];
        double wmin = p[2], wmax = p[2], m = 0;
        for (int i = 1; i < n; ++i) {
            x1 = std::min(x1, p[3 * i]);
            x2 = std::max(x2, p[3 * i]);
            y1 = std::min(y1, p[3 * i + 1]);
            y2 = std::max(y2, p[3 * i + 1]);
            wmin = std::min(wmin, p[3 * i + 2]);
            wmax = std::max(wmax, p[3 * i + 2]);
        }
        const double* last = p + 3 * degree;
        if (x2 < near_.left || x1 > near_.right || y2 < near_.top || y1 > near_.bottom) {
            chain.end();
            chain.to(last[0], last[1]);
            return;
        }
        for (int i = 0; i + 2 < n; ++i) {
            const double ax = p[3 * i] - 2 * p[3 * i + 3] + p[3 * i + 6];
            const double ay = p[3 * i + 1] - 2 * p[3 * i + 4] + p[3 * i + 7];
            m = std::max(m, std::hypot(ax, ay));
        }
        const double ratio = wmax / wmin;
        const double steps = std::ceil(std::sqrt(degree * (degree - 1) * m * ratio * ratio / (8 * kChord)));
        if (!std::isfinite(steps))
            return;
        if (steps > 256 && depth < 48) {
            double left[48], right[48];
            halveBezier(p, degree, left, right);
            bezier(chain, left, degree, depth + 1);
            bezier(chain, right, degree, depth + 1);
            return;
        }
        const int k = std::max(1, int(std::min(steps, 4096.0)));
        for (int i = 1; i < k; ++i) {
            const Point2 q = bezierPoint(p, degree, double(i) / k);
            chain.to(q.x, q.y);
        }
        chain.to(last[0], last[1]);
    }

    void hatch(Batch& b, const double* d, std::uint32_t loops, bool filled, const Affine& a)
    {
        if (!filled) {
            const double* q = d;
            for (std::uint32_t l = 0; l < loops; ++l) {
                const auto n = std::uint32_t(q[0]);
                polyline(b, q + 1, n, true, true, a);
                q += 1 + 3 * std::size_t(n);
            }
            return;
        }
        struct Collect {
            std::vector<PixelPoint>* pts;
            void to(double x, double y) { pts->push_back({x, y}); }
            void end() {}
        };
        std::vector<std::vector<PixelPoint>> out;
        const double* q = d;
        for (std::uint32_t l = 0; l < loops; ++l) {
            const auto n = std::uint32_t(q[0]);
            std::vector<PixelPoint> pts;
            Collect sink{&pts};
            for (std::uint32_t i = 0; i < n; ++i) {
                const double* v = q + 1 + 3 * i;
                const double* w = q + 1 + 3 * ((i + 1) % n);
                const Point2 p = a.apply(v[0], v[1]);
                pts.push_back({p.x, p.y});
                if (std::fabs(v[2]) > 1e-12) {
                    const EllipseArc e = bulgeArc({v[0], v[1]}, {w[0], w[1]}, v[2]);
                    fillArc(sink, {a.apply(e.c.x, e.c.y), a.linear(e.u.x, e.u.y),
                                   a.linear(e.v.x, e.v.y), e.t0, e.t1});
                }
            }
            out.push_back(std::move(pts));
            q += 1 + 3 * std::size_t(n);
        }
        fill(b, out);
    }

    // The inner points of an arc for a filled outline: every step, since
    // the outline must stay closed.
    template <typename Sink>
    void fillArc(Sink& sink, const EllipseArc& e)
    {
        const double r = largestAxis(e.u, e.v);
        const double sweep = e.t1 - e.t0;
        if (!(r > kChord) || !std::isfinite(r))
            return;
        const double dt = std::min(2 * std::acos(1 - kChord / r), kPi / 2);
        const double n = std::min(std::ceil(sweep / dt), 65536.0);
        for (int i = 1; i < int(n); ++i) {
            const double t = e.t0 + sweep * i / n;
            sink.to(e.c.x + e.u.x * std::cos(t) + e.v.x * std::sin(t),
                    e.c.y + e.u.y * std::cos(t) + e.v.y * std::sin(t));
        }
    }

    // Clips each loop to the padded panel (Sutherland–Hodgman, one edge at a
    // time) so the painter gets coordinates it can hold in single precision;
    // a loop smaller than a pixel is a dot.
    void fill(Batch& b, std::vector<std::vector<PixelPoint>>& loops)
    {
        std::optional<Bounds> box;
        for (const auto& l : loops)
            for (const PixelPoint& p : l)
                include(box, p.x, p.y);
        if (!box || !std::isfinite(box->x1) || !std::isfinite(box->x2) || !std::isfinite(box->y1) ||
            !std::isfinite(box->y2))
            return;
        if (!touches(*box, {near_.left, near_.top, near_.right, near_.bottom}))
            return;
        if (o_.levelOfDetail && box->x2 - box->x1 < 1 && box->y2 - box->y1 < 1) {
            dot(b, box->x1 / 2 + box->x2 / 2, box->y1 / 2 + box->y2 / 2);
            return;
        }
        std::vector<std::vector<PixelPoint>> clipped;
        for (auto& loop : loops) {
            std::vector<PixelPoint> cur = std::move(loop), next;
            for (int edge = 0; edge < 4 && !cur.empty(); ++edge) {
                auto inside = [&](const PixelPoint& p) {
                    switch (edge) {
                    case 0: return p.x >= near_.left;
                    case 1: return p.x <= near_.right;
                    case 2: return p.y >= near_.top;
                    default: return p.y <= near_.bottom;
                    }
                };
                auto cross = [&](const PixelPoint& p, const PixelPoint& q) {
                    const bool vertical = edge < 2;
                    const double at = edge == 0 ? near_.left : edge == 1 ? near_.right
                                    : edge == 2 ? near_.top : near_.bottom;
                    const double t = vertical ? (at - p.x) / (q.x - p.x) : (at - p.y) / (q.y - p.y);
                    return vertical ? PixelPoint{at, p.y + (q.y - p.y) * t}
                                    : PixelPoint{p.x + (q.x - p.x) * t, at};
                };
                next.clear();
                for (std::size_t i = 0; i < cur.size(); ++i) {
                    const PixelPoint& p = cur[i];
                    const PixelPoint& q = cur[(i + 1) % cur.size()];
                    const bool pi = inside(p), qi = inside(q);
                    if (pi)
                        next.push_back(p);
                    if (pi != qi)
                        next.push_back(cross(p, q));
                }
                cur.swap(next);
            }
            if (cur.size() >= 3)
                clipped.push_back(std::move(cur));
        }
        if (clipped.empty())
            return;
        ++stats.polygons;
        out_.polygon(b.argb, clipped);
    }

    void text(Batch& b, const Text& t, const Affine& a)
    {
        const double c = std::cos(t.rotation), s = std::sin(t.rotation);
        // Text units to pixels: along the line (width factor included) and up.
        const Point2 ux = a.linear(c * t.height * t.widthFactor, s * t.height * t.widthFactor);
        const Point2 uy = a.linear(-s * t.height, c * t.height);
        const Bounds local = textBoxLocal(t);
        std::optional<Bounds> box;
        for (const Point2 k : {Point2{local.x1, local.y1}, Point2{local.x2, local.y1},
                               Point2{local.x1, local.y2}, Point2{local.x2, local.y2}}) {
            const Point2 p = a.apply(t.position.x + c * k.x - s * k.y, t.position.y + s * k.x + c * k.y);
            include(box, p.x, p.y);
        }
        if (!touches(*box, {near_.left, near_.top, near_.right, near_.bottom}))
            return;
        if (o_.levelOfDetail && std::hypot(uy.x, uy.y) < 1) {
            dot(b, box->x1 / 2 + box->x2 / 2, box->y1 / 2 + box->y2 / 2);
            return;
        }
        const TextLayout layout = textLayout(t);
        std::size_t from = 0;
        for (int line = 0; from <= t.utf8.size(); ++line) {
            std::size_t to = t.utf8.find('\n', from);
            if (to == std::string::npos)
                to = t.utf8.size();
            const double up = layout.firstBaseline - line * layout.lineStep;
            const Point2 anchor = a.apply(t.position.x - s * up, t.position.y + c * up);
            TextRun run;
            run.utf8 = t.utf8.substr(from, to - from);
            run.argb = b.argb;
            run.anchor = {anchor.x, anchor.y};
            run.m00 = ux.x;
            run.m10 = ux.y;
            run.m01 = uy.x;
            run.m11 = uy.y;
            run.hAlign = t.hAlign;
            if (!run.utf8.empty()) {
                ++stats.texts;
                out_.text(run);
            }
            from = to + 1;
        }
    }

    void insert(const Space& s, const Item& it, const Affine& a, const Context& c)
    {
        if (it.count >= m_.blocks.size())
            return;
        const Space& block = m_.blocks[it.count];
        if (!block.bounds)
            return;
        const double* d = s.data.data() + it.at;
        Context inner;
        inner.inBlock = true;
        inner.layer = layerOf(it, c);
        inner.byBlockRgb = rgbOf(it, c);
        const double columns = d[6], rows = d[7];
        const Bounds& bb = *block.bounds;
        // Cell (col, row) is the first cell shifted by col·U + row·V on the
        // panel; only the rows and columns whose cells can reach the panel
        // are visited, so an array of millions of cells costs what shows.
        const Affine first = a.after(insertTransform(block, d, 0, 0));
        std::optional<Bounds> box0;
        for (const Point2 k : {Point2{bb.x1, bb.y1}, Point2{bb.x2, bb.y1}, Point2{bb.x1, bb.y2},
                               Point2{bb.x2, bb.y2}}) {
            const Point2 p = first.apply(k.x, k.y);
            include(box0, p.x, p.y);
        }
        if (columns == 1 && rows == 1) {
            drawCell(block, first, *box0, inner);
            return;
        }
        const Point2 u = a.linear(d[4] * d[8], d[5] * d[8]);
        const Point2 v = a.linear(-d[5] * d[9], d[4] * d[9]);
        // The shifts that bring the first cell's box onto the panel.
        const double xlo = near_.left - box0->x2, xhi = near_.right - box0->x1;
        const double ylo = near_.top - box0->y2, yhi = near_.bottom - box0->y1;
        Span rowSpan{0, rows - 1};
        {
            const double ux0 = std::min(0.0, (columns - 1) * u.x), ux1 = std::max(0.0, (columns - 1) * u.x);
            const double uy0 = std::min(0.0, (columns - 1) * u.y), uy1 = std::max(0.0, (columns - 1) * u.y);
            rowSpan.within(v.x, xlo - ux1, xhi - ux0);
            rowSpan.within(v.y, ylo - uy1, yhi - uy0);
        }
        std::size_t budget = kMaxCells;
        for (double row = std::ceil(rowSpan.lo); row <= rowSpan.hi && budget; ++row) {
            Span colSpan{0, columns - 1};
            colSpan.within(u.x, xlo - row * v.x, xhi - row * v.x);
            colSpan.within(u.y, ylo - row * v.y, yhi - row * v.y);
            for (double col = std::ceil(colSpan.lo); col <= colSpan.hi && budget; ++col, --budget) {
                // The first cell moved on the panel: exact up to rounding,
                // as the cells differ only by a shift.
                Affine cell = first;
                const double dx = col * u.x + row * v.x, dy = col * u.y + row * v.y;
                cell.tx += dx;
                cell.ty += dy;
                drawCell(block, cell, {box0->x1 + dx, box0->y1 + dy, box0->x2 + dx, box0->y2 + dy}, inner);
            }
        }
    }

    // One cell of an insert, `box` its box on the panel: skipped off the
    // panel, a dot under a pixel, the coarse form a few pixels across.
    void drawCell(const Space& block, const Affine& cell, const Bounds& box, const Context& inner)
    {
        if (!touches(box, {near_.left, near_.top, near_.right, near_.bottom}))
            return;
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

    // One dot per marked cell of an n × n grid over the block's box; the
    // cell's box on the panel is the insert's box over n, under a pixel.
    void coarse(const Space& block, const Affine& cell, const Context& c, std::uint32_t cells, int n)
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

    friend class Chain;
};

inline void Chain::to(double x, double y)
{
    if (!started_) {
        first_ = last_ = {x, y};
        started_ = true;
        drew_ = held_ = false;
        return;
    }
    if (merge_ && std::fabs(x - last_.x) < 1 && std::fabs(y - last_.y) < 1) {
        pending_ = {x, y};
        held_ = true;
        return;
    }
    pass_.segment(batch_, last_.x, last_.y, x, y);
    last_ = {x, y};
    drew_ = true;
    held_ = false;
}

inline void Chain::end()
{
    if (!started_)
        return;
    if (held_ && drew_)
        pass_.segment(batch_, last_.x, last_.y, pending_.x, pending_.y);
    else if (!drew_)
        pass_.dot(batch_, first_.x, first_.y);
    started_ = false;
}

}  // namespace

void makeCoarse(const Model& m, Space& block)
{
    block.coarse = false;
    if (!block.bounds)
        return;
    for (const Item& it : block.items)
        if (it.kind == Kind::Insert || it.kind == Kind::Text || it.kind == Kind::Solid ||
            (it.kind == Kind::Hatch && (it.flags & kFilled)))
            return;
    // Drawn at full detail onto a 256 × 256 grid over the block's box (each
    // axis stretched on its own; a flat axis maps to one row), then every
    // quarter step of every segment marks its cells.
    constexpr int kGrid = 256;
    struct Cells : Output {
        std::uint8_t c2 = 0;
        std::uint16_t c4 = 0;
        void mark(double x, double y)
        {
            const double gx = std::clamp(x, 0.0, kGrid - 1e-9), gy = std::clamp(kGrid - y, 0.0, kGrid - 1e-9);
            c2 |= std::uint8_t(1u << (int(gy * 2 / kGrid) * 2 + int(gx * 2 / kGrid)));
            c4 |= std::uint16_t(1u << (int(gy * 4 / kGrid) * 4 + int(gx * 4 / kGrid)));
        }
        void lines(std::uint32_t, const PixelSegment* s, std::size_t n) override
        {
            for (std::size_t k = 0; k < n; ++k) {
                const double len = std::hypot(s[k].x2 - s[k].x1, s[k].y2 - s[k].y1);
                const int steps = int(std::min(4096.0, std::ceil(len * 4))) + 1;
                for (int i = 0; i <= steps; ++i) {
                    const double t = double(i) / steps;
                    mark(s[k].x1 + (s[k].x2 - s[k].x1) * t, s[k].y1 + (s[k].y2 - s[k].y1) * t);
                }
            }
        }
        void points(std::uint32_t, const PixelPoint* p, std::size_t n) override
        {
            for (std::size_t k = 0; k < n; ++k)
                mark(p[k].x, p[k].y);
        }
        void polygon(std::uint32_t, const std::vector<std::vector<PixelPoint>>&) override {}
        void text(const TextRun&) override {}
    } cells;
    const Bounds& b = *block.bounds;
    Affine a;
    a.m00 = b.x2 > b.x1 ? kGrid / (b.x2 - b.x1) : 0;
    a.m11 = b.y2 > b.y1 ? -kGrid / (b.y2 - b.y1) : 0;
    a.ox = b.x1;
    a.oy = b.y1;
    a.ty = kGrid;
    Pass pass(m, View{0, 0, 1, kGrid, kGrid, kGrid}, cells, RenderOptions{false, false});
    pass.run(block, a);
    block.coarse = true;
    block.cells2 = cells.c2;
    block.cells4 = cells.c4;
}

void makeNodeCells(const Model& m, Space& space)
{
    space.nodeCellsStart.clear();
    space.nodeCells.clear();
    const std::size_t bottomEnd = space.levelStart.size() > 1 ? space.levelStart[1] : space.nodes.size();
    if (space.nodes.size() < 2)
        return;
    // Each node is drawn at full detail onto a grid of kSub × kSub pixels
    // per cell over its box (each axis stretched on its own; a flat axis
    // maps to one row), and every quarter pixel along every segment marks
    // its cell, per colour: a segment crossing a cell's corner by less than
    // an eighth of the cell may leave it unmarked, which moves nothing by a
    // pixel.
    constexpr int kSub = 2, kSide = kNodeGrid * kSub;
    struct Cells : Output {
        std::vector<NodeCells> colours;
        bool plain = true;   // only lines and dots
        NodeCells& of(std::uint32_t argb)
        {
            for (NodeCells& c : colours)
                if (c.argb == argb)
                    return c;
            colours.emplace_back();
            colours.back().argb = argb;
            return colours.back();
        }
        static void mark(NodeCells& c, double x, double y)
        {
            const double gx = std::clamp(x, 0.0, kSide - 1e-9), gy = std::clamp(kSide - y, 0.0, kSide - 1e-9);
            const int bit = int(gy / kSub) * kNodeGrid + int(gx / kSub);
            c.cells[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
        void lines(std::uint32_t argb, const PixelSegment* s, std::size_t n) override
        {
            NodeCells& cells = of(argb);
            for (std::size_t k = 0; k < n; ++k) {
                const double len = std::max(std::fabs(s[k].x2 - s[k].x1), std::fabs(s[k].y2 - s[k].y1));
                const int steps = int(std::min(4.0 * kSide, std::ceil(len * 4))) + 1;
                for (int i = 0; i <= steps; ++i) {
                    const double t = double(i) / steps;
                    mark(cells, s[k].x1 + (s[k].x2 - s[k].x1) * t, s[k].y1 + (s[k].y2 - s[k].y1) * t);
                }
            }
        }
        void points(std::uint32_t argb, const PixelPoint* p, std::size_t n) override
        {
            NodeCells& cells = of(argb);
            for (std::size_t k = 0; k < n; ++k)
                mark(cells, p[k].x, p[k].y);
        }
        void polygon(std::uint32_t, const std::vector<std::vector<PixelPoint>>&) override { plain = false; }
        void text(const TextRun&) override { plain = false; }
    };
    space.nodeCellsStart.reserve(bottomEnd + 1);
    for (std::size_t ni = 0; ni < bottomEnd; ++ni) {
        space.nodeCellsStart.push_back(std::uint32_t(space.nodeCells.size()));
        const Node& n = space.nodes[ni];
        const Bounds& b = n.box;
        Affine a;
        a.m00 = b.x2 > b.x1 ? kSide / (b.x2 - b.x1) : 0;
        a.m11 = b.y2 > b.y1 ? -kSide / (b.y2 - b.y1) : 0;
        a.ox = b.x1;
        a.oy = b.y1;
        a.ty = kSide;
        Cells cells;
        {
            Pass pass(m, View{0, 0, 1, kSide, kSide, kSide}, cells, RenderOptions{false, false});
            pass.runItems(space, n.first, n.count, a);
        }
        if (!cells.plain)
            continue;
        for (const NodeCells& c : cells.colours)
            if (std::any_of(std::begin(c.cells), std::end(c.cells), [](std::uint64_t w) { return w != 0; }))
                space.nodeCells.push_back(c);
    }
    space.nodeCellsStart.push_back(std::uint32_t(space.nodeCells.size()));
    space.nodeCells.shrink_to_fit();
}

RenderStats render(const Drawing& d, const View& v, Output& out, RenderOptions o)
{
    Pass pass(d.model(), v, out, o);
    pass.run();
    return pass.stats;
}

std::uint32_t aciRgb(int index)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        const std::uint32_t fixed[] = {0xFFFFFF, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                       0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
        for (int i = 0; i < 10; ++i)
            t[std::size_t(i)] = fixed[i];
        // 10..249: 24 hues 15° apart; within each ten, five shades (value
        // 255, 165, 127, 76, 38), the even index at full saturation and the
        // odd one at half.
        const double values[] = {255, 165, 127, 76, 38};
        for (int i = 10; i < 250; ++i) {
            const double hue = (i / 10 - 1) * 15.0;
            const double v = values[(i % 10) / 2];
            const double lo = (i % 2) ? v / 2 : 0;
            const double sector = hue / 60;
            const int k = int(sector);
            const double f = sector - k;
            const double rise = lo + (v - lo) * f, fall = v - (v - lo) * f;
            double r = 0, g = 0, b = 0;
            switch (k) {
            case 0: r = v; g = rise; b = lo; break;
            case 1: r = fall; g = v; b = lo; break;
            case 2: r = lo; g = v; b = rise; break;
            case 3: r = lo; g = fall; b = v; break;
            case 4: r = rise; g = lo; b = v; break;
            default: r = v; g = lo; b = fall; break;
            }
            t[std::size_t(i)] = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
        }
        const std::uint32_t greys[] = {0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF};
        for (int i = 0; i < 6; ++i)
            t[std::size_t(250 + i)] = greys[i];
        return t;
    }();
    return index >= 1 && index <= 255 ? table[std::size_t(index)] : kWhite;
}

std::uint32_t drawnArgb(std::uint32_t rgb)
{
    rgb &= 0xFFFFFF;
    if (rgb == kWhite)
        return 0xFF000000;
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
    if (luma <= kMaxLuma)
        return 0xFF000000 | rgb;
    const double k = kMaxLuma / luma;
    return 0xFF000000 | (std::uint32_t(std::lround(r * k)) << 16) |
           (std::uint32_t(std::lround(g * k)) << 8) | std::uint32_t(std::lround(b * k));
}

}  // namespace drawing
