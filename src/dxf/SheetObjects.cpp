// Sheets: the brackets of paper-space entities, LAYOUT objects, and the
// handover of viewports and layouts at the end of the read.

#include "SheetObjects_p.h"
#include "readers/SheetHandover.h"

#include <algorithm>
#include <cmath>

namespace dxf {

void Context::paperSpace(bool paper)
{
    if (paper)
        paperEntities = true;
    if (paper == paperOpen_)
        return;
    paperOpen_ = paper;
    if (paper)
        sink.beginLayout("*Paper_Space");
    else
        sink.endLayout();
}

void Context::closePaperSpace()
{
    paperSpace(false);
}

void LayoutObject::start(bool isLayout)
{
    *this = LayoutObject{};
    open = isLayout;
}

void LayoutObject::group(const Group& g)
{
    if (!open)
        return;
    const int c = g.code;
    if (c == 102) {
        const std::string_view v = g.trimmed();
        skipping = !v.empty() && v.front() == '{';
        return;
    }
    if (c >= 1000)
        skipping = true;
    if (skipping)
        return;
    if (c == 100) {
        layoutPart = g.trimmed() == "AcDbLayout";
        return;
    }
    drawing::Layout& l = layout;
    if (layoutPart) {
        switch (c) {
        case 1: l.name.assign(g.value); break;
        case 71: l.tabOrder = int(std::clamp<long long>(g.integerOr(0), 0, 1 << 30)); break;
        case 10: l.limitsMin.x = g.realOr(0); break;
        case 20: l.limitsMin.y = g.realOr(0); break;
        case 11: l.limitsMax.x = g.realOr(0); break;
        case 21: l.limitsMax.y = g.realOr(0); break;
        case 330: if (blockHandle.empty()) blockHandle.assign(g.trimmed()); break;
        default: break;
        }
        return;
    }
    switch (c) {
    case 40: l.marginLeft = g.realOr(0); break;
    case 41: l.marginBottom = g.realOr(0); break;
    case 42: l.marginRight = g.realOr(0); break;
    case 43: l.marginTop = g.realOr(0); break;
    case 44: l.paperWidth = g.realOr(0); break;
    case 45: l.paperHeight = g.realOr(0); break;
    case 46: l.plotOrigin.x = g.realOr(0); break;
    case 47: l.plotOrigin.y = g.realOr(0); break;
    case 70: flags = g.integerOr(0); break;
    case 72: paperUnits = g.integerOr(1); break;
    case 73: l.plotRotation = int(std::clamp<long long>(g.integerOr(0), 0, 3)); break;
    case 142: numerator = g.realOr(1); break;
    case 143: denominator = g.realOr(1); break;
    case 147: factor = g.realOr(1); break;
    default: break;
    }
}

void LayoutObject::finish(Context& cx)
{
    if (!open)
        return;
    open = false;
    const auto record = cx.blockRecords.find(upperKey(blockHandle));
    if (record == cx.blockRecords.end())
        return;
    // Model space has a LAYOUT of its own; it is no sheet.
    if (upperKey(record->second) == "*MODEL_SPACE")
        return;
    drawing::Layout l = layout;
    // Numbers that are no numbers leave their default.
    auto clean = [](double& v) {
        if (!std::isfinite(v))
            v = 0;
    };
    for (double* v : {&l.paperWidth, &l.paperHeight, &l.marginLeft, &l.marginBottom, &l.marginRight, &l.marginTop,
                      &l.plotOrigin.x, &l.plotOrigin.y})
        clean(*v);
    if (!(std::isfinite(l.limitsMin.x) && std::isfinite(l.limitsMin.y) && std::isfinite(l.limitsMax.x) &&
          std::isfinite(l.limitsMax.y)))
        l.limitsMin = {1, 1}, l.limitsMax = {0, 0};   // empty
    l.name = cx.decode(l.name);
    l.block = record->second;
    // Paper sizes, margins and the origin are millimetres whatever the
    // plot units (72: 0 inches, 1 millimetres); the scale is paper units
    // per drawing unit: the standard scale's factor (147) when flag 16
    // says a standard scale is used, else the custom one (142 / 143).
    l.inches = paperUnits == 0;
    double scale = (flags & 16) ? factor : numerator / denominator;
    if (!(std::isfinite(scale) && scale > 0))
        scale = 1;
    l.plotScale = l.inches ? scale * 25.4 : scale;
    cx.layouts.push_back(std::move(l));
}

void Context::finishSheets()
{
    closePaperSpace();
    // A file without LAYOUT objects (R12) has one sheet: its paper is the
    // paper space limits, drawn at 1:1.
    if (layouts.empty() && paperEntities) {
        drawing::Layout l;
        l.name = "Layout1";
        l.tabOrder = 1;
        l.block = "*Paper_Space";
        const double w = paperLimitsMax.x - paperLimitsMin.x, h = paperLimitsMax.y - paperLimitsMin.y;
        if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) {
            l.paperWidth = w;
            l.paperHeight = h;
            // The paper's lower-left corner at the limits' own.
            l.plotOrigin = {-paperLimitsMin.x, -paperLimitsMin.y};
        }
        layouts.push_back(std::move(l));
    }
    sendLayers();
    for (PendingViewport& pv : viewports) {
        for (const std::string& handle : pv.frozen) {
            const auto found = layerHandles.find(handle);
            if (found != layerHandles.end())
                pv.viewport.frozenLayers.push_back(layer(found->second));
        }
        if (!pv.clip.empty()) {
            const auto found = outlines.find(pv.clip);
            if (found != outlines.end()) {
                pv.viewport.clip = found->second.vertices;
                pv.viewport.clipEllipse = found->second.ellipse;
                pv.viewport.clipSpline = found->second.spline;
            }
        }
    }
    readers::handOverSheets(viewports, layouts, sink);
}

}  // namespace dxf
