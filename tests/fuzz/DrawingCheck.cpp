/*
 * CheckingSink sits between a reader and the drawing builder. Each call first has its arguments
 * checked: numbers must be finite, layers must already be given, colour modes and indices must be
 * in range, and blocks and sheet brackets must be paired. The first failure aborts through broken;
 * otherwise the same call goes on to the builder the sink owns. The count of layers and the two
 * bracket flags are state shared across calls, so a layer must be added before any entity or
 * viewport names it. finishAndCheck comes last: it builds the drawing, checks its extents and
 * every stored number, then renders it through an output that rejects non-finite pixels.
 */
#include "DrawingCheck.h"

#include "drawing/Drawing.h"
#include "drawing/Model.h"
#include "drawing/DrawingPass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace fuzzcheck {

// The separator ": " is printed only when detail is non-empty, so a call without detail ends right
// after the message; abort then stops the process so the fuzzer records the input.
void broken(const char* target, const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s%s%s\n", target, what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

CheckingSink::CheckingSink(const char* target)
    : target_(target), builder_(std::make_unique<drawing::DrawingBuilder>()) {}

CheckingSink::~CheckingSink() = default;

// Both NaN and either infinity fail; the label passed as what becomes the printed detail.
void CheckingSink::finite(double v, const char* what) const {
    if (!std::isfinite(v)) broken(target_, "a number handed to the drawing is not finite", what);
}

void CheckingSink::point(drawing::Point2 p, const char* what) const {
    finite(p.x, what);
    finite(p.y, what);
}

// The layer is an index into the layers accepted so far: after three addLayer calls, layers 0 to 2
// pass and 3 aborts. Modes above True are unknown, and an Index colour must lie in 1..255.
void CheckingSink::props(const drawing::Props& p) const {
    if (p.layer >= layers_)
        broken(target_, "an entity names a layer that was not given", std::to_string(p.layer));
    if (p.colour.mode > drawing::Colour::True) broken(target_, "an entity's colour mode is unknown");
    if (p.colour.mode == drawing::Colour::Index && (p.colour.value < 1 || p.colour.value > 255))
        broken(target_, "an entity's colour index is outside 1..255", std::to_string(p.colour.value));
}

// Only an Index or True colour is accepted for a layer, and layers_ grows only after that check
// passes, so an entity cannot name a layer that was rejected.
void CheckingSink::addLayer(const drawing::Layer& layer) {
    if (layer.colour.mode != drawing::Colour::Index && layer.colour.mode != drawing::Colour::True)
        broken(target_, "a layer's colour is ByLayer, ByBlock or unknown");
    ++layers_;
    builder_->addLayer(layer);
}

// Blocks do not nest: inBlock_ stays set until endBlock, so a second beginBlock before it aborts.
void CheckingSink::beginBlock(const std::string& name, drawing::Point2 base) {
    if (inBlock_) broken(target_, "a block begins inside a block", name);
    point(base, "block base");
    inBlock_ = true;
    builder_->beginBlock(name, base);
}

// A sheet bracket may not open while a block is open or while another sheet bracket is still open.
void CheckingSink::beginLayout(const std::string& block) {
    if (inBlock_ || inLayout_) broken(target_, "a sheet's bracket opens inside a block or another", block);
    inLayout_ = true;
    builder_->beginLayout(block);
}

void CheckingSink::endLayout() {
    if (!inLayout_) broken(target_, "a sheet's bracket closes that never opened");
    inLayout_ = false;
    builder_->endLayout();
}

// Viewports are accepted only between beginLayout and endLayout, and their frozen layers obey the
// same index rule as entity layers.
void CheckingSink::addViewport(const drawing::Props& p, const drawing::Viewport& v) {
    if (!inLayout_) broken(target_, "a viewport outside any sheet");
    props(p);
    point(v.centre, "viewport centre");
    point(v.viewCentre, "viewport view centre");
    finite(v.width, "viewport width");
    finite(v.height, "viewport height");
    finite(v.viewHeight, "viewport view height");
    finite(v.twist, "viewport twist");
    for (const std::uint32_t layer : v.frozenLayers)
        if (layer >= layers_) broken(target_, "a viewport freezes a layer that was not given", std::to_string(layer));
    for (const auto& x : v.clip) {
        point({x.x, x.y}, "viewport clip");
        finite(x.bulge, "viewport clip bulge");
    }
    builder_->addViewport(p, v);
}

// No bracket state is checked here; the seven paper numbers are checked in turn and share one
// label.
void CheckingSink::addLayout(const drawing::Layout& l) {
    for (const double v : {l.paperWidth, l.paperHeight, l.marginLeft, l.marginBottom, l.marginRight, l.marginTop,
                           l.plotScale})
        finite(v, "layout paper");
    point(l.plotOrigin, "layout plot origin");
    point(l.limitsMin, "layout limits");
    point(l.limitsMax, "layout limits");
    builder_->addLayout(l);
}

void CheckingSink::endBlock() {
    if (!inBlock_) broken(target_, "a block ends that never began");
    inBlock_ = false;
    builder_->endBlock();
}

void CheckingSink::add(const drawing::Props& p, const drawing::Line& e) {
    props(p);
    point(e.a, "line");
    point(e.b, "line");
    builder_->add(p, e);
}

void CheckingSink::add(const drawing::Props& p, const drawing::Polyline& e) {
    props(p);
    for (const auto& v : e.vertices) {
        finite(v.x, "polyline vertex");
        finite(v.y, "polyline vertex");
        finite(v.bulge, "polyline bulge");
    }
    builder_->add(p, e);
}

void CheckingSink::add(const drawing::Props& p, const drawing::Circle& e) {
    props(p);
    point(e.centre, "circle centre");
    finite(e.radius, "circle radius");
    builder_->add(p, e);
}

void CheckingSink::add(const drawing::Props& p, const drawing::Arc& e) {
    props(p);
    point(e.centre, "arc centre");
    finite(e.radius, "arc radius");
    finite(e.a0, "arc start angle");
    finite(e.a1, "arc end angle");
    builder_->add(p, e);
}

void CheckingSink::add(const drawing::Props& p, const drawing::Ellipse& e) {
    props(p);
    point(e.centre, "ellipse centre");
    point(e.major, "ellipse major axis");
    finite(e.ratio, "ellipse ratio");
    finite(e.t0, "ellipse start");
    finite(e.t1, "ellipse end");
    builder_->add(p, e);
}

void CheckingSink::add(const drawing::Props& p, const drawing::Spline& e) {
    props(p);
    for (double k : e.knots) finite(k, "spline knot");
    for (const auto& c : e.control) point(c, "spline control point");
    for (double w : e.weights) finite(w, "spline weight");
    for (const auto& f : e.fit) point(f, "spline fit point");
    builder_->add(p, e);
}

void CheckingSink::add(const drawing::Props& p, const drawing::PointMark& e) {
    props(p);
    point(e.p, "point");
    builder_->add(p, e);
}

void CheckingSink::add(const drawing::Props& p, const drawing::Solid& e) {
    props(p);
    for (const auto& c : e.corners) point(c, "solid corner");
    builder_->add(p, e);
}

void CheckingSink::add(const drawing::Props& p, const drawing::Hatch& e) {
    props(p);
    for (const auto& loop : e.loops)
        for (const auto& seg : loop.segments) {
            switch (seg.type) {
            case drawing::PathSegment::Type::Line:
                point(seg.line.a, "hatch line");
                point(seg.line.b, "hatch line");
                break;
            case drawing::PathSegment::Type::Arc:
                point(seg.arc.centre, "hatch arc centre");
                point(seg.arc.u, "hatch arc axis");
                point(seg.arc.v, "hatch arc axis");
                finite(seg.arc.t0, "hatch arc parameter");
                finite(seg.arc.t1, "hatch arc parameter");
                // Both parameters are already known to be finite here, so this aborts when t1 is
                // at most t0, including a zero-length arc with equal parameters.
                if (!(seg.arc.t1 > seg.arc.t0)) broken(target_, "a hatch arc runs backwards");
                break;
            case drawing::PathSegment::Type::Spline:
                for (const auto& c : seg.spline.control) point(c, "hatch spline control point");
                for (const auto& f : seg.spline.fit) point(f, "hatch spline fit point");
                break;
            }
        }
    builder_->add(p, e);
}

void CheckingSink::add(const drawing::Props& p, const drawing::Text& e) {
    props(p);
    point(e.first, "text point");
    if (e.hasSecond) point(e.second, "text second point");
    finite(e.height, "text height");
    finite(e.rotation, "text rotation");
    finite(e.widthFactor, "text width factor");
    // Accepted values are hJustify up to 5, vJustify up to 3 and attachment from 1 to 9.
    if (e.hJustify > 5 || e.vJustify > 3 || e.attachment < 1 || e.attachment > 9)
        broken(target_, "a text's justification or attachment is unknown");
    builder_->add(p, e);
}

void CheckingSink::add(const drawing::Props& p, const drawing::Insert& e) {
    props(p);
    point(e.position, "insert position");
    finite(e.scaleX, "insert scale");
    finite(e.scaleY, "insert scale");
    finite(e.rotation, "insert rotation");
    finite(e.columnSpacing, "insert column spacing");
    finite(e.rowSpacing, "insert row spacing");
    // An insert needs at least one column and at least one row, so it always has at least one
    // cell.
    if (e.columns < 1 || e.rows < 1) broken(target_, "an insert has no cell");
    builder_->add(p, e);
}

void CheckingSink::add(const drawing::Props& p, const drawing::Face3D& e) {
    props(p);
    for (const auto& c : e.corners) point(c, "3dface corner");
    builder_->add(p, e);
}

void CheckingSink::add(const drawing::Props& p, const drawing::Mesh& e) {
    props(p);
    for (const auto& c : e.vertices) point(c, "mesh vertex");
    // The vertex indices are checked before the even count: with three vertices, edges {0, 2, 1}
    // pass the index check and then abort because one end is left unpaired.
    for (std::uint32_t i : e.edges)
        if (i >= e.vertices.size()) broken(target_, "a mesh edge names a vertex it does not have");
    if (e.edges.size() % 2) broken(target_, "a mesh edge has one end");
    builder_->add(p, e);
}

void CheckingSink::add(const drawing::Props& p, const drawing::XLine& e) {
    props(p);
    point(e.base, "xline base");
    point(e.direction, "xline direction");
    // Only an exact zero vector is rejected; a tiny non-zero direction passes.
    if (e.direction.x == 0 && e.direction.y == 0) broken(target_, "an xline has no direction");
    builder_->add(p, e);
}

void CheckingSink::add(const drawing::Props& p, const drawing::Image& e) {
    props(p);
    point(e.origin, "image origin");
    point(e.u, "image u");
    point(e.v, "image v");
    for (const auto& c : e.boundary) point(c, "image boundary");
    // The boundary points are checked before their count, so a non-finite point is reported ahead
    // of a short boundary.
    if (e.boundary.size() < 3) broken(target_, "an image boundary has fewer than three points");
    builder_->add(p, e);
}

void CheckingSink::setHeader(const drawing::Header& h) {
    finite(h.linetypeScale, "linetype scale");
    finite(h.pointSize, "point size");
    builder_->setHeader(h);
}

void CheckingSink::addLinetype(const drawing::Linetype& l) {
    for (double d : l.pattern) finite(d, "linetype dash");
    builder_->addLinetype(l);
}

namespace {

// An absent box passes. A present box must have four finite numbers with x1 ≤ x2 and y1 ≤ y2, so a
// box that collapses to a single point still passes.
void checkBounds(const char* target, const std::optional<drawing::Bounds>& b, const char* what) {
    if (!b) return;
    if (!(std::isfinite(b->x1) && std::isfinite(b->y1) && std::isfinite(b->x2) &&
          std::isfinite(b->y2)))
        broken(target, "a box of the drawing is not finite", what);
    if (!(b->x1 <= b->x2 && b->y1 <= b->y2)) broken(target, "a box of the drawing is not ordered", what);
}

// Each item owns itemSize numbers starting at item.at in s.data, and that range is bounds-checked
// before any of it is read: with ten numbers stored, an item at 8 of size 4 aborts. The later pass
// over all of s.data also catches non-finite numbers that no item covers, reporting them under the
// space's name.
void checkSpace(const char* target, const drawing::Space& s) {
    for (const drawing::Item& item : s.items) {
        const std::size_t size = drawing::itemSize(s, item);
        if (item.at + size > s.data.size()) broken(target, "an item's numbers run past the space's");
        for (std::size_t i = item.at; i < item.at + size; ++i)
            if (!std::isfinite(s.data[i]))
                broken(target, "the drawing stores a number that is not finite",
                       "item kind " + std::to_string(static_cast<int>(item.kind)) + ", number " +
                           std::to_string(i - item.at));
    }
    for (double v : s.data)
        if (!std::isfinite(v)) broken(target, "the drawing stores a number that is not finite", s.name);
    for (const auto& n : s.nodes) checkBounds(target, n.box, "index node");
    checkBounds(target, s.bounds, "space");
}

// Everything the drawing pass hands out must be finite, whatever the file.
struct CheckingOutput : drawing::Output {
    const char* target;
    std::size_t pieces = 0;
    explicit CheckingOutput(const char* t) : target(t) {}
    // A point fails if either coordinate is NaN or infinite.
    void at(double x, double y) const {
        if (!std::isfinite(x) || !std::isfinite(y)) broken(target, "the drawing pass hands out a point that is not finite");
    }
    // The first argument is ignored. Each segment has both of its ends checked and counts as one
    // piece.
    void lines(std::uint32_t, const drawing::PixelSegment* s, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) {
            at(s[i].x1, s[i].y1);
            at(s[i].x2, s[i].y2);
        }
        pieces += n;
    }
    void points(std::uint32_t, const drawing::PixelPoint* p, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) at(p[i].x, p[i].y);
        pieces += n;
    }
    // Every point of every loop is checked, but the whole polygon counts as one piece.
    void polygon(std::uint32_t, const std::vector<std::vector<drawing::PixelPoint>>& loops) override {
        for (const auto& l : loops)
            for (const auto& p : l) at(p.x, p.y);
        ++pieces;
    }
    void text(const drawing::TextRun& t) override {
        at(t.anchor.x, t.anchor.y);
        ++pieces;
    }
};

// The drawing fitted into a 400 × 300 panel, then seen 10^4 times closer
// about its middle and 10^4 times farther out: each redraw hands out finite
// pixels only.
void renderAndCheck(const char* target, const drawing::Drawing& d) {
    // A drawing without extents has nothing to fit, so nothing is rendered.
    const auto e = d.extents();
    if (!e) return;
    // Halving before subtracting keeps the result finite for extreme extents: with x1 = -1.5e308
    // and x2 = 1.5e308, x2 - x1 would be infinite, but the halves give w = 1.5e308.
    const double w = e->x2 / 2 - e->x1 / 2, h = e->y2 / 2 - e->y1 / 2;
    const double cx = e->x1 / 2 + e->x2 / 2, cy = e->y1 / 2 + e->y2 / 2;
    // The half-extents are mapped onto half the panel, and a zero span falls back to 1. For
    // extents 0..100 by 0..50, w = 50 and h = 25, which gives min(4, 6) = 4.
    const double fit = std::min(w > 0 ? 200 / w : 1.0, h > 0 ? 150 / h : 1.0);
    for (const double zoom : {1.0, 1e4, 1e-4}) {
        const double scale = fit * zoom;
        // A zoom can push scale to infinity or underflow it to zero; such a view is skipped rather
        // than rendered.
        if (!std::isfinite(scale) || !(scale > 0)) continue;
        // The view's first two fields are its lower-left corner: the centre minus half the panel
        // in drawing units. With fit 4 and cx = 50, x1 = 50 - 200 / 4 = 0.
        const drawing::View v{cx - 200 / scale, cy - 150 / scale, scale, 300, 400, 300};
        // A huge centre minus a huge offset can still overflow, so such a view is skipped.
        if (!std::isfinite(v.x1) || !std::isfinite(v.y1)) continue;
        CheckingOutput out(target);
        drawing::render(d, v, out);
    }
    // Each sheet fitted to its paper, as the window shows it first.
    for (std::size_t i = 0; i < d.sheets().size(); ++i) {
        // Sheets without extents are skipped; the rest are checked as boxes before being fitted
        // the same way as the model.
        const auto paper = d.sheetExtents(i);
        if (!paper) continue;
        checkBounds(target, paper, "sheet");
        const double pw = paper->x2 / 2 - paper->x1 / 2, ph = paper->y2 / 2 - paper->y1 / 2;
        const double scale = std::min(pw > 0 ? 200 / pw : 1.0, ph > 0 ? 150 / ph : 1.0);
        if (!std::isfinite(scale) || !(scale > 0)) continue;
        const drawing::View v{paper->x1 / 2 + paper->x2 / 2 - 200 / scale, paper->y1 / 2 + paper->y2 / 2 - 150 / scale,
                              scale, 300, 400, 300};
        if (!std::isfinite(v.x1) || !std::isfinite(v.y1)) continue;
        CheckingOutput out(target);
        drawing::RenderOptions o;
        // Selecting sheet i makes render draw that sheet rather than model space.
        o.sheet = int(i);
        drawing::render(d, v, out, o);
    }
}

}  // namespace

// The order matters: the drawing is built and its extents and stored numbers are checked before
// rendering, so a bad stored number is reported as such and not as a rendering failure.
void CheckingSink::finishAndCheck() {
    const auto drawing = builder_->finish();
    if (!drawing) broken(target_, "the builder made no drawing");
    checkBounds(target_, drawing->extents(), "extents");
    const drawing::Model& m = drawing->model();
    // The model must hold at least one layer even when the reader gave none, so this check covers
    // the builder as well as the reader.
    if (m.layers.empty()) broken(target_, "the drawing has no layer 0");
    checkSpace(target_, m.modelSpace);
    for (const auto& b : m.blocks) checkSpace(target_, b);
    for (const auto& sh : m.sheets) checkSpace(target_, sh.space);
    renderAndCheck(target_, *drawing);
}

}  // namespace fuzzcheck
