// The pass's batches and its items: each kind of item to segments, dots,
// polygons and text runs in panel pixels.

#include "Pass_p.h"

#include "Flatten.h"
#include "HatchFill.h"
#include "ItemVisit.h"
#include "PolygonClip.h"
#include "TextPlacement.h"
#include "WideOutline.h"

#include <algorithm>
#include <initializer_list>

namespace drawing {

namespace {

// Batches outlive a pass, so their arrays keep their capacity: fresh arrays
// this large would come from the system and fault in page by page on every
// redraw. Likewise the bitmap of dotted pixels.
thread_local std::vector<Batch> tBatches;
thread_local std::vector<std::uint64_t> tDotted;

// Text backgrounds: the canvas's own colour (RenderOptions::background),
// or their colour as it is (a light fill behind dark text is what they are
// for, so it is not darkened as lines are).
std::uint32_t backgroundArgb(std::uint32_t rgb)
{
    return 0xFF000000 | (rgb & 0xFFFFFF);
}

bool finiteAll(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

Pass::Pass(const Model& m, const View& v, Output& out, RenderOptions o)
    : m_(m), out_(&out), o_(o), view_(v), near_{-kPad, -kPad, v.width + kPad, v.height + kPad},
      nearBox_{near_.left, near_.top, near_.right, near_.bottom}, empty_(v.width <= 0 || v.height <= 0),
      width_(v.width), height_(v.height), batches_(std::move(tBatches)), dotted_(std::move(tDotted))
{
    base_.m00 = v.scale;
    base_.m11 = -v.scale;
    base_.ox = v.x1;
    base_.oy = v.y1;
    base_.ty = v.panelH;
    // Outside blocks a style always gives the same colour: resolved once.
    topBatch_.assign(m.styles.size(), -1);
    std::fill(std::begin(batchSlot_), std::end(batchSlot_), ~0u);
    shown_ = o.shown ? *o.shown : fileVisibility(m);
    masks_ = layerMasks(shown_);
    anyHidden_ = masks_.hidden != 0;
    // A tolerance of no size would take endless steps.
    o_.chord = std::isfinite(o.chord) ? std::clamp(o.chord, kMinChord, kMaxChord) : kChord;
    bitRowFrom_ = std::max(o.rowsFrom, 0) - 1;
    // The last band takes the bitmap's last bit row too, although its dots
    // fall just below the bitmap.
    bitRowTo_ = o.rowsTo >= v.height ? std::max(v.height, 0) : o.rowsTo - 1;
    dotsHeld_ = empty_ ? kFlush : std::size_t(v.width) * std::size_t(v.height) + kFlush;
    pixelIndexed_ = !empty_ && v.width <= 0x10000 && v.height <= 0x10000;
    segmentOrder_.reserve(64);
}

Pass::~Pass()
{
    for (Batch& b : batches_) {
        b.segments.clear();
        b.pixels.clear();
        b.dots.clear();
    }
    tBatches = std::move(batches_);
    tDotted = std::move(dotted_);
}

void Pass::run()
{
    if (empty_)
        return;
    drawSpace(m_.modelSpace, base_, ColourContext{});
    flushAll();
}

void Pass::runBlock(const Space& block, const Affine& cell, const ColourContext& c)
{
    if (empty_)
        return;
    drawSpace(block, cell, c);
    flushAll();
}

void Pass::clearDotted()
{
    if (!dottedClear_) {
        dotted_.assign((std::size_t(width_) * std::size_t(height_) + 63) / 64, 0);
        edgeDotted_.assign((std::size_t(width_) + std::size_t(height_) + 63) / 64, 0);
        dottedClear_ = true;
    }
}

bool Pass::offRows(const Bounds& box, const Affine& a) const
{
    if (bitRowFrom_ <= -1 && bitRowTo_ >= height_ - 1)
        return false;
    double top = 0, bottom = 0;
    bool first = true;
    for (const Point2 p : {Point2{box.x1, box.y1}, Point2{box.x2, box.y1}, Point2{box.x1, box.y2},
                           Point2{box.x2, box.y2}}) {
        const double y = a.apply(p.x, p.y).y;
        top = first ? y : std::min(top, y);
        bottom = first ? y : std::max(bottom, y);
        first = false;
    }
    return bottom < bitRowFrom_ - 1 || top > bitRowTo_ + 1;
}

// A fill may cover dots drawn before it; a pixel under it takes a dot again.
void Pass::forgetDots(const Bounds& box)
{
    if (!dottedClear_)
        return;
    const int x1 = std::max(0, int(std::floor(box.x1))), x2 = std::min(width_ - 1, int(std::floor(box.x2)));
    const int y1 = std::max(0, int(std::floor(box.y1))), y2 = std::min(height_ - 1, int(std::floor(box.y2)));
    if (x1 > x2)
        return;
    // Bits [first, last] of each row, a word at a time.
    for (int y = y1; y <= y2; ++y) {
        const std::size_t first = std::size_t(y) * std::size_t(width_) + std::size_t(x1);
        const std::size_t last = std::size_t(y) * std::size_t(width_) + std::size_t(x2);
        for (std::size_t w = first / 64; w <= last / 64; ++w) {
            const std::size_t lo = w == first / 64 ? first % 64 : 0, hi = w == last / 64 ? last % 64 : 63;
            const std::uint64_t mask = (hi == 63 ? ~std::uint64_t(0) : (std::uint64_t(1) << (hi + 1)) - 1) &
                                       ~((std::uint64_t(1) << lo) - 1);
            dotted_[w] &= ~mask;
        }
    }
    // The top row and left column of dots from just outside: forgotten
    // whole when the fill comes near them.
    if (box.x1 < 1 || box.y1 < 1)
        std::fill(edgeDotted_.begin(), edgeDotted_.end(), 0);
}

void Pass::dot(Batch& b, double x, double y)
{
    if (!(x >= near_.left && x <= near_.right && y >= near_.top && y <= near_.bottom))
        return;
    ++produced_;
    clearDotted();
    if (x >= 0 && y >= 0 && x < width_ && y < height_) {
        const std::size_t bit = std::size_t(y) * std::size_t(width_) + std::size_t(x);
        std::uint64_t& word = dotted_[bit / 64];
        const std::uint64_t mask = std::uint64_t(1) << (bit % 64);
        if (word & mask)
            return;
        word |= mask;
        if (!inRows(int(y)))
            return;
        // The dot stands for its pixel: at the pixel's centre, whichever
        // point of it came first.
        centreDot(b, std::size_t(x), std::size_t(y));
        if (b.dots.size() >= dotsHeld_)
            flushDots(b);
        return;
    } else {
        // Just outside the bitmap: the painter rounds the point to the
        // nearest pixel (halves away from zero), which is on the bitmap
        // only for a point within half a pixel of its top or left edge.
        // Such a dot is placed where it lands on that pixel as drawn (see
        // DrawingPainter::points) and taken once, as a dot on the bitmap is.
        auto nearest = [](double v) { return v >= 0 ? std::floor(v + 0.5) : -std::floor(0.5 - v); };
        const double px = nearest(x), py = nearest(y);
        if (!(px >= 0 && py >= 0 && px < width_ && py < height_))
            return;
        const std::size_t bit = py == 0 ? std::size_t(px) : std::size_t(width_) + std::size_t(py);
        std::uint64_t& word = edgeDotted_[bit / 64];
        const std::uint64_t mask = std::uint64_t(1) << (bit % 64);
        if (word & mask)
            return;
        word |= mask;
        if (!inRows(int(py) - 1))
            return;
        // Pixel 0 from just before it (−½ would round to −1): the point
        // stays outside the bitmap, where no dot of it stands for a pixel.
        x = px >= 1 ? px - 0.5 : -0.25;
        y = py >= 1 ? py - 0.5 : -0.25;
    }
    b.dots.push_back({x, y});
    if (b.dots.size() >= dotsHeld_)
        flushDots(b);
}

Batch& Pass::batch(std::uint32_t argb, double width)
{
    if (last_ < used_ && batches_[last_].argb == argb && batches_[last_].width == width)
        return batches_[last_];
    // A coarse node hands out dots in several colours in turn, so the
    // batch of each colour is remembered by a hash of it.
    std::uint32_t& slot = batchSlot_[(argb * 0x9E3779B1u) >> (32 - kBatchSlotBits)];
    if (slot < used_ && batches_[slot].argb == argb && batches_[slot].width == width)
        return batches_[last_ = slot];
    for (std::size_t i = 0; i < used_; ++i)
        if (batches_[i].argb == argb && batches_[i].width == width) {
            slot = std::uint32_t(i);
            return batches_[last_ = i];
        }
    if (used_ == batches_.size()) {
        batches_.emplace_back();
        batches_.back().segments.reserve(kFlush);
    }
    batches_[used_].argb = argb;
    batches_[used_].width = width;
    batches_[used_].at = std::uint32_t(used_);
    slot = std::uint32_t(used_);
    last_ = used_++;
    return batches_[last_];
}

void Pass::flushSegments(Batch& b)
{
    if (b.segments.empty())
        return;
    stats.segments += b.segments.size();
    if (b.width > 0)
        out_->wideLines(b.argb, b.width, b.segments.data(), b.segments.size());
    else
        out_->lines(b.argb, b.segments.data(), b.segments.size());
    b.segments.clear();
}

void Pass::flushPixels(Batch& b)
{
    stats.points += b.pixels.size();
    // Back to points a chunk at a time, so that what the painter reads
    // stays in the cache.
    PixelPoint chunk[1024];
    for (std::size_t from = 0; from < b.pixels.size();) {
        const std::size_t n = std::min(std::size(chunk), b.pixels.size() - from);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t at = b.pixels[from + k];
            chunk[k] = {double(at & 0xFFFF) + 0.5, double(at >> 16) + 0.5};
        }
        out_->points(b.argb, chunk, n);
        from += n;
    }
    b.pixels.clear();
}

void Pass::flushDots(Batch& b)
{
    if (b.dots.empty())
        return;
    stats.points += b.dots.size();
    out_->points(b.argb, b.dots.data(), b.dots.size());
    b.dots.clear();
}

void Pass::flushAll()
{
    for (const std::uint32_t i : segmentOrder_)
        flushSegments(batches_[i]);
    segmentOrder_.clear();
    // No two held dots share a pixel, so the edge dots may follow the
    // others of their colour.
    for (std::size_t i = 0; i < used_; ++i)
        flushPixels(batches_[i]);
    for (std::size_t i = 0; i < used_; ++i)
        flushDots(batches_[i]);
}

Batch& Pass::batchOf(const Item& it, const ColourContext& c)
{
    return batchOfStyle(it.style, c);
}

Batch& Pass::batchOfStyle(std::uint32_t style, const ColourContext& c)
{
    if (!c.inBlock) {
        std::int32_t& k = topBatch_[style];
        if (k < 0) {
            const Style& s = m_.styles[style];
            batch(drawnArgb(styleRgb(m_, s, c)), widthOf(s, c));
            k = std::int32_t(last_);
        }
        return batches_[std::size_t(k)];
    }
    if (style != memo_.style || c.inBlock != memo_.inBlock || c.layer != memo_.layer ||
        c.byBlockRgb != memo_.byBlock) {
        const Style& s = m_.styles[style];
        memo_ = {style, c.layer, c.byBlockRgb, c.inBlock, drawnArgb(styleRgb(m_, s, c)), widthOf(s, c)};
    }
    return batch(memo_.argb, memo_.width);
}

double Pass::widthOf(const Style& s, const ColourContext& c) const
{
    if (lineweightScale_ <= 0)
        return 0;
    int weight = s.lineweight;
    if (weight == kLineweightByLayer) {
        const std::uint32_t layer = effectiveLayer(s, c);
        weight = m_.layers[layer < m_.layers.size() ? layer : 0].lineweight;
    }
    if (weight <= 0 || weight > 211)
        return 0;
    const double w = weight * lineweightScale_;
    return w > 1 ? w : 0;
}

const DashPattern* Pass::dashesOf(const Item& it, const ColourContext& c, const Affine& a)
{
    return dashesOfStyle(it.style, c, a);
}

const DashPattern* Pass::dashesOfStyle(std::uint32_t style, const ColourContext& c, const Affine& a)
{
    if (m_.linetypes.size() < 2)
        return nullptr;
    const Style& st = m_.styles[style];
    const std::uint32_t lt = styleLinetype(m_, st, c);
    if (lt == kLinetypeContinuous || m_.linetypes[lt].pattern.empty())
        return nullptr;
    // Pattern lengths are drawing units of the space the item lies in; the
    // view (and any insert) scales them by the square root of its
    // determinant, exact for similarities.
    const double scale = st.linetypeScale * m_.header.linetypeScale * std::sqrt(std::fabs(a.det()));
    if (lt != dashMemo_.linetype || scale != dashMemo_.scale)
        dashMemo_ = {lt, scale, dashPattern(m_.linetypes[lt].pattern, scale)};
    return dashMemo_.pattern.solid() ? nullptr : &dashMemo_.pattern;
}

void Pass::drawItem(const Space& s, const Item& it, const Affine& a, const ColourContext& c)
{
    ++stats.itemsVisited;
    // An insert on a hidden layer draws nothing, as a drawing without the
    // layer would; a shown one draws each of its block's entities on its
    // own layer (or on the insert's, for layer "0").
    if (anyHidden_ && !isShown(effectiveLayer(m_.styles[it.style], c)))
        return;
    // The per-kind handlers (ItemVisit.h).
    struct ItemDraw {
        Pass& p;
        const Affine& a;
        const ColourContext& c;

        Batch& batch(const Item& it) { return p.batchOf(it, c); }
        const DashPattern* dashes(const Item& it) { return p.dashesOf(it, c, a); }
        // A closed outline filled in the item's colour, or the canvas's.
        void fillOutline(const Vertices& vs, std::uint32_t argb)
        {
            std::vector<std::vector<PixelPoint>> loops(1);
            for (std::uint32_t i = 0; i < vs.count; ++i) {
                const Point2 q = a.apply(vs.d[vs.stride * i], vs.d[vs.stride * i + 1]);
                loops[0].push_back({q.x, q.y});
            }
            p.fill(argb, loops);
        }

        void line(const Item& it, Point2 p0, Point2 q0)
        {
            const Point2 pp = a.apply(p0.x, p0.y), q = a.apply(q0.x, q0.y);
            Batch& b = batch(it);
            if (p.o_.levelOfDetail && std::fabs(q.x - pp.x) < 1 && std::fabs(q.y - pp.y) < 1)
                p.dot(b, pp.x, pp.y);
            else if (const DashPattern* d = dashes(it))
                p.stroke(b, d, [&](auto& sink) {
                    sink.to(pp.x, pp.y);
                    sink.to(q.x, q.y);
                });
            else
                p.segment(b, pp.x, pp.y, q.x, q.y);
        }
        void polyline(const Item& it, const Vertices& vs)
        {
            p.polyline(batch(it), vs.d, vs.count, vs.stride, vs.closed, a, dashes(it));
        }
        void widePolyline(const Item& it, const Vertices& vs) { p.widePolyline(batch(it), it, vs.d, a, dashes(it)); }
        void curve(const Item& it, const EllipseArc& e) { p.curve(batch(it), mapped(e, a), dashes(it)); }
        void spline(const Item& it, const SplinePieces& sp) { p.spline(batch(it), sp.d, sp.pieces, a, dashes(it)); }
        void point(const Item& it, Point2 p0)
        {
            const Point2 q = a.apply(p0.x, p0.y);
            p.dot(batch(it), q.x, q.y);
        }
        void solid(const Item& it, const Vertices& vs) { fillOutline(vs, batch(it).argb); }
        void hatch(const Item& it, const double* d) { p.hatch(batch(it), it, d, a); }
        void wipeout(const Item& it, const Vertices& vs) { p.wipeout(batch(it), it, vs.d, a); }
        void text(const Item& it, const TextItem& t) { p.text(it, t, a, c); }
        void insert(const Item& it, const InsertView& in) { p.insert(it, in, a, c); }
    };
    visitItem(s, it, ItemDraw{*this, a, c});
}

void Pass::polyline(Batch& b, const double* d, std::uint32_t n, std::size_t stride, bool closed, const Affine& a,
                    const DashPattern* dashes)
{
    stroke(b, dashes, [&](auto& sink) { flattenPolyline(sink, d, n, stride, closed, a, near_, o_.chord); });
}

// An elliptic arc already in pixels.
void Pass::curve(Batch& b, const EllipseArc& e, const DashPattern* dashes)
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
    stroke(b, dashes, [&](auto& sink) { flattenArc(sink, e, near_, false, o_.chord); });
}

void Pass::spline(Batch& b, const double* d, std::uint32_t pieces, const Affine& a, const DashPattern* dashes)
{
    const int degree = int(d[0]);
    // The control points hold the curve: a hull under a pixel is a dot,
    // one off the panel nothing.
    std::optional<Bounds> hull;
    for (std::size_t i = 0; i < pieces * std::size_t(degree + 1); ++i) {
        const Point2 p = a.apply(d[1 + 3 * i], d[2 + 3 * i]);
        include(hull, p.x, p.y);
    }
    if (!hull || !touches(*hull, nearBox_))
        return;
    if (o_.levelOfDetail && hull->x2 - hull->x1 < 1 && hull->y2 - hull->y1 < 1) {
        dot(b, hull->x1 / 2 + hull->x2 / 2, hull->y1 / 2 + hull->y2 / 2);
        return;
    }
    stroke(b, dashes, [&](auto& sink) { flattenSpline(sink, d, pieces, a, near_, o_.chord); });
}

void Pass::hatch(Batch& b, const Item& it, const double* d, const Affine& a)
{
    const std::uint32_t loops = it.count;
    if (isFill(it)) {
        auto outlines = hatchOutlines(d, loops, a, near_, o_.chord);
        fill(b.argb, outlines);
        return;
    }
    if (it.flags & kPattern) {
        auto outlines = hatchOutlines(d, loops, a, near_, o_.chord);
        std::optional<Bounds> box;
        for (const auto& l : outlines)
            for (const PixelPoint& p : l)
                include(box, p.x, p.y);
        if (!box || !touches(*box, nearBox_))
            return;
        if (o_.levelOfDetail && box->x2 - box->x1 < 1 && box->y2 - box->y1 < 1) {
            dot(b, box->x1 / 2 + box->x2 / 2, box->y1 / 2 + box->y2 / 2);
            return;
        }
        const double* pattern = hatchPattern(d, loops);
        const bool drawn = hatchPatternLines(pattern, a, outlines, nearBox_,
                                             [&](double x1, double y1, double x2, double y2) {
                                                 if (x1 == x2 && y1 == y2)
                                                     dot(b, x1, y1);
                                                 else
                                                     segment(b, x1, y1, x2, y2);
                                             });
        if (!drawn)
            fill(standInArgb(b.argb, patternCoverage(pattern, a)), outlines);   // `b` is not used past this
        return;
    }
    // A hatch of no fill and no pattern shows its boundary.
    for (const HatchLoops::Loop loop : HatchLoops(d, loops))
        stroke(b, nullptr, [&](auto& sink) { flattenHatchLoop<false>(sink, loop, a, near_, o_.chord); });
}

void Pass::widePolyline(Batch& b, const Item& it, const double* d, const Affine& a, const DashPattern* dashes)
{
    const bool closed = it.flags & kClosed;
    // Under a pixel wide, the outline is its centre line.
    if (widestPixels(d, it.count, a) < 1) {
        polyline(b, d, it.count, 5, closed, a, dashes);
        return;
    }
    const std::uint32_t argb = b.argb;
    wideOutline(d, it.count, closed, a, dashes, near_, o_.chord, [&](const std::vector<PixelPoint>& piece) {
        std::vector<std::vector<PixelPoint>> loops{piece};
        fill(argb, loops);
    });
}

void Pass::wipeout(Batch& b, const Item& it, const double* d, const Affine& a)
{
    std::vector<std::vector<PixelPoint>> loops(1);
    for (std::uint32_t i = 0; i < it.count; ++i) {
        const Point2 p = a.apply(d[2 * i], d[2 * i + 1]);
        loops[0].push_back({p.x, p.y});
    }
    const std::uint32_t argb = b.argb;
    // The canvas's background. (A fill may add a batch, which
    // moves the batches: `b` is not used past it.)
    fill(o_.background, loops);
    if (m_.header.wipeoutFrame)
        polyline(batch(argb), d, it.count, 2, true, a, nullptr);
}

// A picture covers what was drawn before it, so whatever is pending goes
// out first. Pictures wholly off the panel, or under a pixel, are left out
// (the frame stands for them).
void Pass::images(const Space& s, const Affine& a, const ColourContext& c)
{
    for (const ImageItem& im : s.images) {
        if (anyHidden_ && !isShown(effectiveLayer(m_.styles[im.style], c)))
            continue;
        std::optional<Bounds> box;
        std::vector<PixelPoint> clip;
        clip.reserve(im.boundary.size());
        for (const Point2& q : im.boundary) {
            const Point2 p = a.apply(q.x, q.y);
            include(box, p.x, p.y);
            clip.push_back({p.x, p.y});
        }
        if (!box || !finiteAll({box->x1, box->y1, box->x2, box->y2}) || !touches(*box, nearBox_) ||
            (box->x2 - box->x1 < 1 && box->y2 - box->y1 < 1))
            continue;
        ++stats.itemsVisited;
        ImageDraw d;
        d.clip = clipLoop(std::move(clip), near_);
        if (d.clip.size() < 3)
            continue;
        // World: origin + u·x/W + v·(1 − y/H).
        const Point2 top = a.apply(im.origin.x + im.v.x, im.origin.y + im.v.y);
        const Point2 du = a.linear(im.u.x / im.pixelWidth, im.u.y / im.pixelWidth);
        const Point2 dv = a.linear(-im.v.x / im.pixelHeight, -im.v.y / im.pixelHeight);
        if (!finiteAll({top.x, top.y, du.x, du.y, dv.x, dv.y}))
            continue;
        d.file = &im.file;
        d.pixelWidth = im.pixelWidth;
        d.pixelHeight = im.pixelHeight;
        d.m00 = du.x;
        d.m10 = du.y;
        d.m01 = dv.x;
        d.m11 = dv.y;
        d.tx = top.x;
        d.ty = top.y;
        d.brightness = im.brightness;
        d.contrast = im.contrast;
        d.fade = im.fade;
        d.argb = batchOfStyle(im.style, c).argb;
        flushAll();
        out_->image(d);
        ++stats.images;
    }
}

// Clips each loop to the padded panel; a loop smaller than a pixel is a dot.
void Pass::fill(std::uint32_t argb, std::vector<std::vector<PixelPoint>>& loops)
{
    std::optional<Bounds> box;
    for (const auto& l : loops)
        for (const PixelPoint& p : l)
            include(box, p.x, p.y);
    if (!box || !std::isfinite(box->x1) || !std::isfinite(box->x2) || !std::isfinite(box->y1) ||
        !std::isfinite(box->y2))
        return;
    if (!touches(*box, nearBox_))
        return;
    if (o_.levelOfDetail && box->x2 - box->x1 < 1 && box->y2 - box->y1 < 1) {
        dot(batch(argb), box->x1 / 2 + box->x2 / 2, box->y1 / 2 + box->y2 / 2);
        return;
    }
    std::vector<std::vector<PixelPoint>> clipped;
    for (auto& loop : loops) {
        auto cur = clipLoop(std::move(loop), near_);
        if (cur.size() >= 3)
            clipped.push_back(std::move(cur));
    }
    if (clipped.empty())
        return;
    flushAll();
    forgetDots(*box);
    ++stats.polygons;
    out_->polygon(argb, clipped);
}

void Pass::text(const Item& it, const TextItem& item, const Affine& a, const ColourContext& c)
{
    const LaidText& t = item.laid;
    const Bounds box = textBoxOnPanel(t, a);
    if (!touches(box, nearBox_))
        return;
    Batch& b = batchOf(it, c);
    const std::uint32_t argb = b.argb;
    if (o_.levelOfDetail && textHeightPixels(t, a) < 1) {
        dot(b, box.x1 / 2 + box.x2 / 2, box.y1 / 2 + box.y2 / 2);
        return;
    }
    const std::uint32_t layer = effectiveLayer(m_.styles[it.style], c);
    auto colourOf = [&](bool has, Colour colour) {
        return has ? drawnArgb(resolveRgb(m_, colour, layer, c)) : argb;
    };
    auto stroke = [&](std::uint32_t rgba, Point2 p, Point2 q) {
        const Point2 pp = textToPanel(t, p, a), qq = textToPanel(t, q, a);
        segment(batch(rgba), pp.x, pp.y, qq.x, qq.y);
    };
    const TextBackdrop& bd = t.backdrop;
    for (const Bounds& k : bd.boxes) {
        const Point2 corners[4] = {{k.x1, k.y1}, {k.x2, k.y1}, {k.x2, k.y2}, {k.x1, k.y2}};
        if (bd.fill) {
            // The background covers what was drawn before the text: a
            // fill in drawing order (see flushAll).
            std::vector<std::vector<PixelPoint>> loops(1);
            for (const Point2& p : corners) {
                const Point2 q = textToPanel(t, p, a);
                loops[0].push_back({q.x, q.y});
            }
            fill(bd.canvas ? o_.background : backgroundArgb(resolveRgb(m_, bd.colour, layer, c)), loops);
        }
        if (bd.frame)
            for (int i = 0; i < 4; ++i)
                stroke(argb, corners[i], corners[(i + 1) % 4]);
    }
    for (const PlacedRun& r : t.runs) {
        if (r.utf8.find_first_not_of(' ') == std::string::npos)
            continue;
        const TextRun run = placeRun(t, r, a, colourOf(r.hasColour, r.colour));
        ++stats.texts;
        out_->text(run);
    }
    for (const PlacedStroke& s : t.strokes)
        stroke(colourOf(s.hasColour, s.colour), s.a, s.b);
}

}  // namespace drawing
