// VIEWPORT: a window of a sheet onto model space. Its place and size on
// the sheet, the view it shows, its status, the layers frozen in it (331,
// by handle; 341 in some writers) and the entity it is cut to (340, when flag 0x10000 says it is
// not a rectangle) are gathered here and handed over at the end of the
// read, once the handles are known (Context::finishSheets).

#include "EntityState_p.h"

namespace dxf {

bool EntityReader::inPaper() const
{
    return s_->inBlock ? !cx_.layoutBlock.empty() : s_->paper;
}

Context::Outline* EntityReader::outlineOf(const std::string& handle)
{
    // A sheet holds few outlines.
    constexpr std::size_t kMaxOutlines = 100000;
    if (handle.empty() || cx_.outlines.size() >= kMaxOutlines)
        return nullptr;
    Context::Outline& o = cx_.outlines[upperKey(handle)];
    o = {};   // a handle given twice: the last entity's
    return &o;
}

void EntityReader::keepOutline(const std::string& handle, const std::vector<drawing::Vertex>& outline, bool closed)
{
    // Viewports are cut to closed outlines only.
    if (!closed || outline.size() < 2)
        return;
    if (Context::Outline* o = outlineOf(handle))
        o->vertices = outline;
}

// Whether an ellipse or spline encloses anything is the model's to judge
// (an elliptic arc, an open spline: the viewport stays a rectangle).
void EntityReader::keepOutline(const std::string& handle, const drawing::Ellipse& outline)
{
    if (Context::Outline* o = outlineOf(handle))
        o->ellipse = outline;
}

void EntityReader::keepOutline(const std::string& handle, const drawing::Spline& outline)
{
    if (!outline.closed)
        return;
    if (Context::Outline* o = outlineOf(handle))
        o->spline = outline;
}

void EntityReader::viewportGroup(const Group& g)
{
    State& s = *s_;
    if (s.embedded)
        return;
    // R12 keeps the view in the ACAD application's MVIEW data: twist, view
    // height and the view centre are its first four reals (1040); the
    // layers frozen in the viewport are named by 1003.
    if (g.code >= 1000) {
        if (g.code == 1001)
            s.mview = false;
        else if (g.code == 1000 && g.trimmed() == "MVIEW")
            s.mview = true;
        else if (s.mview && g.code == 1040 && s.numbers.size() < 4)
            s.numbers.push_back(g.realOr(std::nan("")));
        else if (s.mview && g.code == 1003 && s.name2.size() < (std::size_t(1) << 20))
            s.name2.append(g.value).push_back('\n');
        return;
    }
    // The frozen layers' handles, space-separated in text1. A viewport
    // freezes few layers; a file that lists more is cut short.
    constexpr std::size_t kMaxFrozenText = std::size_t(1) << 20;
    if ((g.code == 331 || g.code == 341) && s.text1.size() < kMaxFrozenText) {
        s.text1.append(g.trimmed());
        s.text1.push_back(' ');
    } else if (g.code == 340 && s.text3.empty()) {
        s.text3.assign(g.trimmed());
    } else {
        s.slots.take(g);
    }
}

void EntityReader::emitViewport()
{
    State& s = *s_;
    if (!inPaper())
        return;
    drawing::Props p;
    if (!startProps(p))
        return;
    const Slots& v = s.slots;
    Context::PendingViewport pv;
    pv.block = s.inBlock ? cx_.layoutBlock : std::string("*Paper_Space");
    pv.props = p;
    drawing::Viewport& vp = pv.viewport;
    vp.id = int(std::clamp<long long>(v.i(69), -1, 1 << 30));
    const long long flags = v.i(90);
    vp.on = v.i(68, 1) != 0 && !(flags & 0x20000);
    vp.centre = {v.r(10), v.r(20)};
    vp.width = v.r(40);
    vp.height = v.r(41);
    vp.viewCentre = {v.r(12), v.r(22)};
    vp.viewHeight = v.r(45);
    vp.twist = v.r(51) * kDegree;
    if (!v.has(45) && s.numbers.size() == 4) {
        vp.twist = s.numbers[0] * kDegree;
        vp.viewHeight = s.numbers[1];
        vp.viewCentre = {s.numbers[2], s.numbers[3]};
    }
    if (!finite(vp.centre) || !finite(vp.viewCentre) || !std::isfinite(vp.width) || !std::isfinite(vp.height) ||
        !std::isfinite(vp.viewHeight) || !std::isfinite(vp.twist))
        return cx_.invalid();
    std::size_t from = 0;
    while (from < s.text1.size()) {
        const std::size_t space = s.text1.find(' ', from);
        pv.frozen.push_back(upperKey(std::string_view(s.text1).substr(from, space - from)));
        from = space + 1;
    }
    if (flags & 0x10000)
        pv.clip = upperKey(s.text3);
    for (std::size_t at = 0, end; (end = s.name2.find('\n', at)) != std::string::npos; at = end + 1)
        pv.viewport.frozenLayers.push_back(cx_.layer(std::string_view(s.name2).substr(at, end - at)));
    cx_.viewports.push_back(std::move(pv));
}

}  // namespace dxf
