#pragma once
// The drawing pass's working state, shared by the files that draw one
// concern each: Pass.cpp (batches and the items), IndexWalk.cpp (the
// index walk and level of detail), InsertArray.cpp (inserts and their
// arrays), SheetPass.cpp (a sheet and its viewports). Internal to the
// pass; `render` (DrawingPass.h) is its entry.

#include "Colour.h"
#include "Layers.h"
#include "LineMath.h"
#include "Linetype.h"
#include "Model.h"
#include "DrawingPass.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace drawing {

// Segments and dots gathered per colour before they are handed out; bounds
// the pass's memory whatever the drawing's size.
inline constexpr std::size_t kFlush = 8192;
// Room around the bitmap in which geometry is kept unclipped: the stroke's
// width and caps, as for the built-in figure's lines.
inline constexpr double kPad = 3;

struct Batch {
    std::uint32_t argb = 0;
    std::uint32_t at = 0;   // its place in Pass::batches_
    double width = 0;   // pixels, for lines at a lineweight; 0: thin
    std::vector<PixelSegment> segments;
    // Dots wait for the next fill (see Output), so a whole view's may be
    // held at once: a dot at a pixel's centre is held as that pixel's place
    // (y << 16 | x), a quarter of its point's size, and turned back into
    // points a chunk at a time as it is handed out. Other dots (just off
    // the bitmap's top or left edge, or on a bitmap wider or taller than
    // 65 536 pixels) are held as points.
    std::vector<std::uint32_t> pixels;
    std::vector<PixelPoint> dots;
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
    Pass(const Model& m, const View& v, Output& out, RenderOptions o);
    ~Pass();

    // Model space at the view.
    void run();
    // A sheet at the view, in sheet units (SheetPass.cpp).
    void runSheet(const Sheet& sheet);
    // A block at `cell` in context `c`, everything handed out at the end.
    void runBlock(const Space& block, const Affine& cell, const ColourContext& c);

    RenderStats stats;

    void segment(Batch& b, double x1, double y1, double x2, double y2)
    {
        PixelSegment s{x1, y1, x2, y2};
        if (!(x1 >= near_.left && x1 <= near_.right && x2 >= near_.left && x2 <= near_.right &&
              y1 >= near_.top && y1 <= near_.bottom && y2 >= near_.top && y2 <= near_.bottom)) {
            const auto c = lines::clipToRect({x1, y1, x2, y2}, near_);
            if (!c)
                return;
            s = {c->x1, c->y1, c->x2, c->y2};
        }
        // The order colours' segments come out in follows the segments
        // alone (see Output), never the dots, which a band leaves out.
        if (b.segments.empty())
            segmentOrder_.push_back(b.at);
        b.segments.push_back(s);
        ++produced_;
        if (b.segments.size() >= kFlush)
            flushSegments(b);
    }

    void dot(Batch& b, double x, double y);

    // Segments handed to batches and dots asked for so far (an insert
    // array's cost); the same count in every band.
    std::size_t produced_ = 0;

private:
    const Model& m_;
    Output* out_;   // a viewport with a clip outline puts its cut in between
    RenderOptions o_;
    View view_;
    lines::Rect near_;
    Bounds nearBox_;   // near_ as a box
    bool empty_;
    int width_, height_;
    Affine base_;
    std::vector<Batch> batches_;
    // Batches in the order their pending segments began; an index may come
    // twice (after a batch was handed out early), its first place counts.
    std::vector<std::uint32_t> segmentOrder_;
    // Dots are held until the next fill (see Output); only a batch past
    // this many, which dots outside the bitmap alone can make, goes early.
    std::size_t dotsHeld_ = 0;
    // Whether dots at pixel centres are held as pixel places (see Batch).
    bool pixelIndexed_ = false;
    // A dot at the centre of pixel (x, y) of the bitmap, held in `b`.
    void centreDot(Batch& b, std::size_t x, std::size_t y)
    {
        if (pixelIndexed_)
            b.pixels.push_back(std::uint32_t(y << 16 | x));
        else
            b.dots.push_back({double(x) + 0.5, double(y) + 0.5});
    }
    void flushPixels(Batch& b);
    // The bit rows of dotted_ whose dots land in the pass's rows: a dot at
    // bit row r is drawn on row r + 1 (see DrawingPainter::points).
    int bitRowFrom_ = 0, bitRowTo_ = 0;
    bool inRows(int bitRow) const { return bitRow >= bitRowFrom_ && bitRow < bitRowTo_; }
    // Whether a box under `a` lies wholly off the pass's rows, with a
    // pixel to spare.
    bool offRows(const Bounds& box, const Affine& a) const;
    // Dots on the bitmap's top row and left column, whose points lie just
    // outside it (x or y in [-½, 0)): bit x of the row, bit width_ + y of
    // the column, set once such a dot is there.
    std::vector<std::uint64_t> edgeDotted_;
    // Pixels that already have a dot: far out, many small things share a
    // pixel, and one dot (of whichever colour came first) shows them all.
    std::vector<std::uint64_t> dotted_;
    bool dottedClear_ = false;   // dotted_ has been cleared for this pass
    std::size_t used_ = 0;       // batches_[0, used_) hold this pass's colours
    std::size_t last_ = 0;
    // Per hash of a colour, the batch last found for it (unset: past used_).
    static constexpr int kBatchSlotBits = 6;
    std::uint32_t batchSlot_[1 << kBatchSlotBits];

    // --- layers (Layers.h) ---------------------------------------------------------
    LayerShown shown_;
    LayerMasks masks_;
    bool anyHidden_ = false;   // else no layer test is made at all
    bool isShown(std::uint32_t layer) const { return layer >= shown_.size() || shown_[layer]; }
    // Which of a block's layers show as `inner` draws it.
    enum class Shows { None, Some, All };
    Shows blockShows(const Space& block, const ColourContext& inner) const;
    // The layers a node or block holds as drawn in `c`.
    static std::uint64_t maskIn(std::uint64_t mask, const ColourContext& c)
    {
        return c.inBlock ? resolveMask(mask, c.layer) : mask;
    }

    Batch& batch(std::uint32_t argb, double width = 0);
    void flushSegments(Batch& b);
    void flushDots(Batch& b);
    // Hands out every batch gathered so far. Drawing order: a fill (solid,
    // hatch, wipeout, wide polyline, a dense pattern's stand-in) covers
    // what comes before it in the drawing and is covered by what comes
    // after, so before a fill is handed out every pending line and dot is;
    // lines and dots between two fills are batched per colour, which
    // cannot change what covers what, as lines do not cover one another.
    void flushAll();
    void clearDotted();
    void forgetDots(const Bounds& box);
    // The 32 bits of dotted_ from bit `at` on (bit i: pixel at + i), and
    // the same bits set from `run` (under 2^32): a row of a node's pixels
    // read and marked at once.
    std::uint64_t dottedRun(std::size_t at) const
    {
        const std::size_t w = at / 64, o = at % 64;
        std::uint64_t v = dotted_[w] >> o;
        if (o > 32 && w + 1 < dotted_.size())
            v |= dotted_[w + 1] << (64 - o);
        return v & 0xFFFFFFFFu;
    }
    void markDotted(std::size_t at, std::uint64_t run)
    {
        const std::size_t w = at / 64, o = at % 64;
        dotted_[w] |= run << o;
        if (o > 32 && w + 1 < dotted_.size())
            dotted_[w + 1] |= run >> (64 - o);
    }

    // --- colour (Colour.h) -----------------------------------------------------
    // Consecutive items mostly share their style and context; the last
    // resolution is kept.
    struct Memo {
        std::uint32_t style = ~0u, layer = 0, byBlock = 0;
        bool inBlock = false;
        std::uint32_t argb = 0;
        double width = 0;
    } memo_;

    // --- lineweights -------------------------------------------------------------
    // Pixels per hundredth of a paper millimetre while a sheet that shows
    // lineweights is drawn; 0: every line thin.
    double lineweightScale_ = 0;
    // The style's line width in pixels in context `c`: 0 (thin) unless it
    // comes to more than a pixel. ByBlock and the default weight are thin.
    double widthOf(const Style& s, const ColourContext& c) const;
    std::vector<std::int32_t> topBatch_;   // per style, outside blocks: its batch
    Batch& batchOf(const Item& it, const ColourContext& c);
    Batch& batchOfStyle(std::uint32_t style, const ColourContext& c);

    // --- linetypes (Linetype.h) ----------------------------------------------------
    // The item's dash pattern in pixels under `a`, or null when it is drawn
    // solid. Valid until the next call.
    const DashPattern* dashesOf(const Item& it, const ColourContext& c, const Affine& a);
    const DashPattern* dashesOfStyle(std::uint32_t style, const ColourContext& c, const Affine& a);
    struct DashMemo {
        std::uint32_t linetype = ~0u;
        double scale = 0;
        DashPattern pattern;
    } dashMemo_;
    // Drawn through a Dasher when `dashes` is set, else straight to a chain.
    template <typename Draw>
    void stroke(Batch& b, const DashPattern* dashes, Draw&& draw)
    {
        Chain chain(*this, b, o_.levelOfDetail);
        if (dashes) {
            Dasher<Chain> dasher(chain, *dashes, near_);
            draw(dasher);
        } else {
            draw(chain);
        }
    }

    // --- sheets (SheetPass.cpp) ------------------------------------------------------
    void paper(const Sheet& sheet);
    void viewport(const ViewportItem& v);
    void frame(const ViewportItem& v);
    // Everything drawn from here on is cut to `r` (within the padded panel).
    void cutTo(const lines::Rect& r);

    // --- the index walk and level of detail (IndexWalk.cpp) ----------------------
    void drawSpace(const Space& s, const Affine& a, const ColourContext& c);
    void xlines(const Space& s, const Affine& a, const ColourContext& c);
    // The space's pictures, under the rest of it.
    void images(const Space& s, const Affine& a, const ColourContext& c);
    void coarseNode(const Space& s, std::uint32_t ni, const Affine& a);
    void centreDot(Batch& b, const Bounds& box, const Affine& a);

    // --- inserts and their arrays (InsertArray.cpp) -------------------------------
    void insert(const Item& it, const InsertView& in, const Affine& a, const ColourContext& c);
    void drawCell(const Space& block, const Affine& cell, const Bounds& box, const ColourContext& inner);
    void coarse(const Space& block, const Affine& cell, const ColourContext& c, std::uint32_t cells, int n);
    void sweptCell(const Space& block, const Affine& cell, const Bounds& box, Point2 su, Point2 sv,
                   const ColourContext& inner);
    friend struct SweptOutput;

    // --- items (Pass.cpp) ------------------------------------------------------------
    void drawItem(const Space& s, const Item& it, const Affine& a, const ColourContext& c);
    void polyline(Batch& b, const double* d, std::uint32_t n, std::size_t stride, bool closed, const Affine& a,
                  const DashPattern* dashes);
    void curve(Batch& b, const EllipseArc& e, const DashPattern* dashes);
    void spline(Batch& b, const double* d, std::uint32_t pieces, const Affine& a, const DashPattern* dashes);
    void hatch(Batch& b, const Item& it, const double* d, const Affine& a);
    void widePolyline(Batch& b, const Item& it, const double* d, const Affine& a, const DashPattern* dashes);
    void wipeout(Batch& b, const Item& it, const double* d, const Affine& a);
    // A fill in drawing order (see flushAll) in `argb`.
    void fill(std::uint32_t argb, std::vector<std::vector<PixelPoint>>& loops);
    void text(const Item& it, const TextItem& t, const Affine& a, const ColourContext& c);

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

}  // namespace drawing
