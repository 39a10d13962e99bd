#include "ViewMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace view {

namespace {

bool finite(double v) { return std::isfinite(v); }

// A scale that must satisfy both axes is the smaller candidate; the horizontal
// one wins only when strictly smaller (the value is the same on a tie).
double limitingScale(double sx, double sy) { return sx < sy ? sx : sy; }

double flooredSide(double side, double floor) { return side <= floor ? floor : side; }

std::optional<Window> usableOrNothing(const Window& w)
{
    if (!isUsable(w))
        return std::nullopt;
    return w;
}

double largestEdge(const Window& w)
{
    return std::max({std::fabs(w.X1), std::fabs(w.X2), std::fabs(w.Y1), std::fabs(w.Y2)});
}

}  // namespace

Point worldToPixel(const Window& w, double panelH, double x, double y)
{
    return {(x - w.X1) * w.Scale, panelH - (y - w.Y1) * w.Scale};
}

Point pixelToWorld(const Window& w, double px, double py)
{
    return {px / w.Scale + w.X1, w.Y2 - py / w.Scale};
}

bool isUsable(const Window& w)
{
    return finite(w.X1) && finite(w.Y1) && finite(w.X2) && finite(w.Y2) && finite(w.Scale)
        && w.Scale > 0 && w.X1 < w.X2 && w.Y1 < w.Y2;
}

bool withinZoomInLimit(const Window& w)
{
    if (!isUsable(w) || w.Scale > kMaxScale)
        return false;
    // One pixel is 1 / Scale world units; it must stay several ulps of the
    // largest edge wide, or neighbouring pixels map to the same coordinate.
    const double pixel = 1.0 / w.Scale;
    return pixel >= kMinPixelUlps * DBL_EPSILON * largestEdge(w);
}

bool withinZoomOutLimit(const Window& w)
{
    return isUsable(w) && w.X2 - w.X1 <= kMaxExtent && w.Y2 - w.Y1 <= kMaxExtent;
}

Window initialWindow(double panelW, double panelH, double scale)
{
    return {-panelW / 2 / scale, -panelH / 2 / scale, panelW / 2 / scale, panelH / 2 / scale, scale};
}

Window resized(const Window& w, double panelW, double panelH)
{
    Window r = w;
    r.X2 = panelW / w.Scale + w.X1;
    r.Y1 = w.Y2 - panelH / w.Scale;
    return isUsable(r) ? r : w;
}

std::optional<Window> fit(double panelW, double panelH, const Extents& data,
                          double px, double py, double bai)
{
    const double dx = flooredSide(std::fabs(data.X2 - data.X1), 1e-12);
    const double dy = flooredSide(std::fabs(data.Y2 - data.Y1), 1e-12);
    // 0.9 leaves a margin of 5 % of the panel on each side of the limiting axis.
    const double sx = panelW / dx * 0.9;
    const double sy = panelH / dy * 0.9;
    const double s = limitingScale(sx, sy) * bai;
    const double cx = (data.X2 + data.X1) / 2;
    const double cy = (data.Y2 + data.Y1) / 2;
    return usableOrNothing({cx - panelW / 2 / s + px / s, cy - panelH / 2 / s + py / s,
                            cx + panelW / 2 / s + px / s, cy + panelH / 2 / s + py / s, s});
}

std::optional<Window> zoomToSize(double panelW, double panelH,
                                 double tw, double th, double cx, double cy)
{
    const double s = limitingScale(panelW / tw, panelH / th);
    const double hw = 0.5 * panelW / s;
    const double hh = 0.5 * panelH / s;
    return usableOrNothing({cx - hw, cy - hh, cx + hw, cy + hh, s});
}

Window movedTo(const Window& w, double x, double y)
{
    const double cx = (w.X1 + w.X2) / 2;
    const double cy = (w.Y1 + w.Y2) / 2;
    return shifted(w, x - cx, y - cy);
}

std::optional<Window> zoomIntoBox(double panelW, double panelH,
                                  double x1, double y1, double x2, double y2)
{
    const double tw = flooredSide(std::fabs(x2 - x1), kMinBoxSide);
    const double th = flooredSide(std::fabs(y2 - y1), kMinBoxSide);
    return zoomToSize(panelW, panelH, tw, th, (x1 + x2) / 2, (y1 + y2) / 2);
}

std::optional<Window> zoomIntoDrawnBox(const Window& w, double panelW, double panelH,
                                       double x1, double y1, double x2, double y2)
{
    const auto floored = zoomIntoBox(panelW, panelH, x1, y1, x2, y2);
    const double tw = std::fabs(x2 - x1);
    const double th = std::fabs(y2 - y1);
    // Only a side raised to the floor can turn a zoom in into a zoom out; a
    // box drawn larger than the panel zooms out as drawn.
    const bool raised = tw <= kMinBoxSide || th <= kMinBoxSide;
    if (!raised || (floored && floored->Scale >= w.Scale))
        return floored;
    const auto drawn = zoomToSize(panelW, panelH, tw, th, (x1 + x2) / 2, (y1 + y2) / 2);
    if (!drawn || !withinZoomInLimit(*drawn))
        return std::nullopt;
    return drawn;
}

std::optional<Window> zoomOutAboutBox(const Window& w, double panelW, double panelH,
                                      double x1, double y1, double x2, double y2)
{
    const double vw = w.X2 - w.X1;
    const double vh = w.Y2 - w.Y1;
    const double bw = flooredSide(std::fabs(x2 - x1), kMinBoxSide);
    const double bh = flooredSide(std::fabs(y2 - y1), kMinBoxSide);
    // The box's size cancels out: the target is twice the current window.
    const double rx = vw / bw;
    const double ry = vh / bh;
    const auto r = zoomToSize(panelW, panelH, bw * rx * 2, bh * ry * 2, (x1 + x2) / 2, (y1 + y2) / 2);
    if (!r || !withinZoomOutLimit(*r))
        return std::nullopt;
    return r;
}

std::optional<Window> paperRange(double panelW, double panelH)
{
    constexpr double paperW = 297, paperH = 210, margin = 1.05;
    const double tw = flooredSide(std::fabs(paperW - 0) * margin, kMinBoxSide);
    const double th = flooredSide(std::fabs(paperH - 0) * margin, kMinBoxSide);
    return zoomToSize(panelW, panelH, tw, th, (0 + paperW) / 2, (0 + paperH) / 2);
}

std::optional<Window> zoomAboutPixel(const Window& w, double r, double mx, double my)
{
    if (!(r > 0) || !finite(r))
        return std::nullopt;
    // Zooming by r about the world point p keeps p at the same pixel when the
    // new centre c' satisfies p - c' = (p - c) / r, i.e. c' = c + e - e / r
    // with e = p - c; the half extents shrink by r.
    const Point p = pixelToWorld(w, mx, my);
    const double cx = (w.X1 + w.X2) / 2;
    const double cy = (w.Y1 + w.Y2) / 2;
    const double hw = (w.X2 - w.X1) / 2 / r;
    const double hh = (w.Y2 - w.Y1) / 2 / r;
    const double ex = p.x - cx;
    const double ey = p.y - cy;
    const Window z{cx - hw - ex / r + ex, cy - hh - ey / r + ey,
                   cx + hw - ex / r + ex, cy + hh - ey / r + ey, w.Scale * r};
    const bool allowed = r > 1 ? withinZoomInLimit(z) : r < 1 ? withinZoomOutLimit(z) : isUsable(z);
    if (!allowed)
        return std::nullopt;
    return z;
}

Window centredOnExtents(double panelW, double panelH, double scale, const Extents& data)
{
    const double cx = (data.X2 + data.X1) / 2;
    const double cy = (data.Y2 + data.Y1) / 2;
    return {cx - panelW / 2 / scale, cy - panelH / 2 / scale,
            cx + panelW / 2 / scale, cy + panelH / 2 / scale, scale};
}

Window shifted(const Window& w, double dx, double dy)
{
    return {w.X1 + dx, w.Y1 + dy, w.X2 + dx, w.Y2 + dy, w.Scale};
}

int bitmapSide(double panelSide)
{
    // Far beyond any screen; keeps the conversion to int defined.
    constexpr double kLargest = 1 << 15;
    if (!(panelSide > 0))
        return 0;
    return static_cast<int>(std::nearbyint(std::min(panelSide, kLargest)));
}

}  // namespace view
