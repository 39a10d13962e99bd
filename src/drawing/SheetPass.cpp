// A sheet: its paper and printable area, each viewport that is on showing
// model space through its transform, cut to its outline and with the layers
// frozen in it hidden, then the sheet's own entities and the viewports'
// frames over them. Model space goes through the same index walk as in the
// model view; the pass's cut rectangle is the viewport's box, so the walk
// skips what lies outside it.

#include "Pass_p.h"

#include "Flatten.h"
#include "OutlineCut.h"
#include "Sheets.h"

#include <algorithm>

namespace drawing {

namespace {

// The paper's edge and the printable area's, drawn as they are (not
// darkened as entities' colours are).
constexpr std::uint32_t kPaperArgb = 0xFF808080;
constexpr std::uint32_t kPrintableArgb = 0xFFC8C8C8;

// A viewport's outline in pixels, arcs as chords within a quarter pixel
// but at most kOutlineSteps per arc: the outline is never skipped where it
// leaves the panel (that would move its edges), and each point costs every
// segment cut to it, so up close an arc may lie a little off its curve.
constexpr double kOutlineSteps = 256;

std::vector<PixelPoint> outlinePixels(const std::vector<Vertex>& outline, const Affine& a)
{
    std::vector<PixelPoint> out;
    const double scale = std::sqrt(std::fabs(a.det()));
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vertex& v = outline[i];
        const Vertex& w = outline[(i + 1) % outline.size()];
        const Point2 p = a.apply(v.x, v.y);
        out.push_back({p.x, p.y});
        if (v.bulge == 0)
            continue;
        const EllipseArc e = bulgeArc({v.x, v.y}, {w.x, w.y}, v.bulge);
        const double r = largestAxis(e.u, e.v) * scale;
        const double sweep = e.t1 - e.t0;
        if (!(r > 0) || !std::isfinite(r) || !(sweep > 0))
            continue;
        const double dt = r > kChord ? 2 * std::acos(1 - kChord / r) : kPi / 2;
        const double n = std::min(kOutlineSteps, std::ceil(sweep / dt));
        // Inner points only: the arc's ends are the vertices (t0 at `v`).
        for (int k = 1; k < int(n); ++k) {
            const double t = e.t0 + sweep * k / n;
            const Point2 q = a.apply(e.c.x + e.u.x * std::cos(t) + e.v.x * std::sin(t),
                                     e.c.y + e.u.y * std::cos(t) + e.v.y * std::sin(t));
            out.push_back({q.x, q.y});
        }
    }
    return out;
}

}  // namespace

void Pass::cutTo(const lines::Rect& r)
{
    near_ = r;
    nearBox_ = {r.left, r.top, r.right, r.bottom};
}

void Pass::runSheet(const Sheet& sheet)
{
    if (empty_)
        return;
    // Lineweights are paper millimetres, at any viewport's scale.
    if (o_.lineweights && m_.header.lineweightDisplay)
        lineweightScale_ = view_.scale / sheet.layout.plotScale / 100;
    paper(sheet);
    for (const ViewportItem& v : sheet.viewports)
        if (v.viewport.id != 1 && v.viewport.on)
            viewport(v);
    drawSpace(sheet.space, base_, ColourContext{});
    flushAll();
    for (const ViewportItem& v : sheet.viewports)
        if (v.viewport.id != 1)
            frame(v);
    flushAll();
}

void Pass::paper(const Sheet& sheet)
{
    const Layout& l = sheet.layout;
    if (!(l.paperWidth > 0 && l.paperHeight > 0))
        return;
    const SheetInfo info = sheetInfo(sheet);
    auto box = [&](const Bounds& b, std::uint32_t argb) {
        const Point2 p = base_.apply(b.x1, b.y1), q = base_.apply(b.x2, b.y2);
        Batch& k = batch(argb);
        segment(k, p.x, p.y, q.x, p.y);
        segment(k, q.x, p.y, q.x, q.y);
        segment(k, q.x, q.y, p.x, q.y);
        segment(k, p.x, q.y, p.x, p.y);
    };
    const Bounds& pr = info.printable;
    if (pr.x1 != info.paper.x1 || pr.y1 != info.paper.y1 || pr.x2 != info.paper.x2 || pr.y2 != info.paper.y2)
        box(pr, kPrintableArgb);
    box(info.paper, kPaperArgb);
    flushAll();
}

void Pass::viewport(const ViewportItem& item)
{
    const Viewport& v = item.viewport;
    const std::vector<PixelPoint> outline = outlinePixels(viewportOutline(v), base_);
    const lines::Rect panel = near_;
    std::optional<Bounds> box;
    for (const PixelPoint& p : outline)
        include(box, p.x, p.y);
    if (!box || outline.size() < 3 || !std::isfinite(box->x1) || !std::isfinite(box->y1) ||
        !std::isfinite(box->x2) || !std::isfinite(box->y2))
        return;
    const lines::Rect r{std::max(box->x1, panel.left), std::max(box->y1, panel.top),
                        std::min(box->x2, panel.right), std::min(box->y2, panel.bottom)};
    if (!(r.left < r.right && r.top < r.bottom))
        return;

    // The layers frozen here hide in this viewport only.
    const LayerShown savedShown = shown_;
    const LayerMasks savedMasks = masks_;
    const bool savedHidden = anyHidden_;
    if (!v.frozenLayers.empty()) {
        for (const std::uint32_t layer : v.frozenLayers)
            if (layer < shown_.size())
                shown_[layer] = 0;
        masks_ = layerMasks(shown_);
        anyHidden_ = masks_.hidden != 0;
    }
    Output* const savedOut = out_;
    std::optional<OutlineCut> cut;
    if (!v.clip.empty()) {
        cut.emplace(*out_, outline);
        out_ = &*cut;
    }
    // Texts are the painter's to cut; the rest is cut here.
    savedOut->clipTexts(!v.clip.empty() ? outline
                                           : std::vector<PixelPoint>{{r.left, r.top}, {r.right, r.top},
                                                                     {r.right, r.bottom}, {r.left, r.bottom}});
    cutTo(r);
    const Affine a = base_.after(viewportTransform(v));
    drawSpace(m_.modelSpace, a, ColourContext{});
    flushAll();
    cutTo(panel);
    savedOut->clipTexts({});
    out_ = savedOut;
    shown_ = savedShown;
    masks_ = savedMasks;
    anyHidden_ = savedHidden;
}

// A rectangular viewport's frame on its layer; a clipped one shows its
// clip entity, which the sheet draws as its own.
void Pass::frame(const ViewportItem& item)
{
    const Viewport& v = item.viewport;
    if (!v.clip.empty())
        return;
    if (anyHidden_ && !isShown(m_.styles[item.style].layer))
        return;
    const std::vector<Vertex> outline = viewportOutline(v);
    Batch& b = batchOfStyle(item.style, ColourContext{});
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vertex& p = outline[i];
        const Vertex& q = outline[(i + 1) % outline.size()];
        const Point2 pp = base_.apply(p.x, p.y), qq = base_.apply(q.x, q.y);
        segment(b, pp.x, pp.y, qq.x, qq.y);
    }
}

}  // namespace drawing
