// A sheet: its paper and printable area, each viewport that is on showing
// model space through its transform, cut to its outline and with the layers
// frozen in it hidden, then the sheet's own entities and the viewports'
// frames over them. Model space goes through the same index walk as in the
// model view; the pass's cut rectangle is the viewport's box, so the walk
// skips what lies outside it.

#include "RenderPass.h"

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

// Collects the points of a flattened outline.
struct Points {
    std::vector<PixelPoint> p;
    void to(double x, double y) { p.push_back({x, y}); }
    void end() {}
};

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
    const std::vector<Vertex> outline = viewportOutline(v);
    std::vector<double> numbers;
    for (const Vertex& x : outline)
        numbers.insert(numbers.end(), {x.x, x.y, x.bulge});
    Points px;
    const lines::Rect panel = near_;
    flattenPolyline(px, numbers.data(), std::uint32_t(outline.size()), 3, true, base_, panel);
    std::optional<Bounds> box;
    for (const PixelPoint& p : px.p)
        include(box, p.x, p.y);
    if (!box || px.p.size() < 3)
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
    if (v.clip.size() >= 3) {
        cut.emplace(*out_, px.p);
        out_ = &*cut;
    }
    // Texts are the painter's to cut; the rest is cut here.
    savedOut->clipTexts(v.clip.size() >= 3 ? px.p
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
    if (v.clip.size() >= 3)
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
