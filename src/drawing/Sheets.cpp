#include "Sheets.h"

#include "Drawing.h"

#include <algorithm>
#include <cmath>

namespace drawing {

SheetInfo sheetInfo(const Sheet& sheet)
{
    const Layout& l = sheet.layout;
    SheetInfo info;
    info.name = l.name;
    info.tabOrder = l.tabOrder;
    info.plotScale = l.plotScale;
    info.viewports = std::size_t(std::count_if(sheet.viewports.begin(), sheet.viewports.end(),
                                               [](const ViewportItem& v) { return v.viewport.id != 1; }));
    // The paper turns with the plot, a quarter turn counter-clockwise at a
    // time, and its margins with it: after one turn the left margin lies at
    // the bottom, the bottom one at the right, and so on.
    double margins[4] = {l.marginLeft, l.marginBottom, l.marginRight, l.marginTop};
    const int turns = l.plotRotation & 3;
    double turned[4];
    for (int side = 0; side < 4; ++side)
        turned[(side + turns) % 4] = margins[side];
    info.marginLeft = turned[0];
    info.marginBottom = turned[1];
    info.marginRight = turned[2];
    info.marginTop = turned[3];
    const bool across = turns % 2 == 1;
    info.paperWidth = across ? l.paperHeight : l.paperWidth;
    info.paperHeight = across ? l.paperWidth : l.paperHeight;
    // The plot starts at the printable area's lower-left corner moved by
    // the plot origin: that point is the sheet's origin.
    const double k = 1 / l.plotScale;
    const double x1 = -(info.marginLeft + l.plotOrigin.x) * k, y1 = -(info.marginBottom + l.plotOrigin.y) * k;
    info.paper = {x1, y1, x1 + info.paperWidth * k, y1 + info.paperHeight * k};
    info.printable = {info.paper.x1 + info.marginLeft * k, info.paper.y1 + info.marginBottom * k,
                      info.paper.x2 - info.marginRight * k, info.paper.y2 - info.marginTop * k};
    if (info.printable.x1 > info.printable.x2 || info.printable.y1 > info.printable.y2)
        info.printable = info.paper;   // margins wider than the paper: none to show
    return info;
}

std::optional<Bounds> sheetContentBounds(const Model&, const Sheet& sheet)
{
    std::optional<Bounds> b = sheet.space.bounds;
    for (const ViewportItem& v : sheet.viewports)
        for (const Vertex& p : viewportOutline(v.viewport))
            include(b, p.x, p.y);
    return b;
}

Affine viewportTransform(const Viewport& v)
{
    const double s = v.height / v.viewHeight;
    const double c = std::cos(v.twist), n = std::sin(v.twist);
    Affine a;
    a.m00 = s * c;
    a.m01 = -s * n;
    a.m10 = s * n;
    a.m11 = s * c;
    a.ox = v.viewCentre.x;
    a.oy = v.viewCentre.y;
    a.tx = v.centre.x;
    a.ty = v.centre.y;
    return a;
}

std::vector<Vertex> viewportOutline(const Viewport& v)
{
    if (!v.clip.empty())
        return v.clip;
    const double w = v.width / 2, h = v.height / 2;
    const double x = v.centre.x, y = v.centre.y;
    return {{x - w, y - h, 0, 0, 0}, {x + w, y - h, 0, 0, 0}, {x + w, y + h, 0, 0, 0}, {x - w, y + h, 0, 0, 0}};
}

}  // namespace drawing
