#pragma once
// The view model's arithmetic: which world rectangle the drawing panel shows,
// how world coordinates and panel pixels map onto each other, and how every
// view operation computes its new window. Pure functions of doubles; the
// window code copies the results into the program-wide view state.
//
// Conventions: world y grows upwards, panel pixel y downwards. A window's
// width and height in world units always equal the panel's size divided by
// the scale, so one world unit has the same length in pixels on both axes.

#include <optional>

namespace view {

struct Window {
    double X1 = 0, Y1 = 0;   // world x at the left edge, world y at the bottom edge
    double X2 = 0, Y2 = 0;   // world x at the right edge, world y at the top edge
    double Scale = 1;        // pixels per world unit
};

struct Extents {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;   // corners in either order
};

struct Point {
    double x = 0, y = 0;
};

// --- the mapping pair ---------------------------------------------------------
// World to pixel measures from the bottom edge and turns the axis over with the
// panel height; results are neither rounded nor clipped.
Point worldToPixel(const Window& w, double panelH, double x, double y);
Point pixelToWorld(const Window& w, double px, double py);

// --- limits ---------------------------------------------------------------
// A usable window: every number finite, a positive scale and a width and height
// that double precision still tells apart.
bool isUsable(const Window& w);

// Zoom steps (wheel, page keys, zoom-out gesture) stop where double precision
// gives out, instead of sliding into infinity or collapsing the window:
// - zooming in stops once one pixel would span fewer than kMinPixelUlps units in
//   the last place of the window's edges (neighbouring pixels would map to the
//   same world coordinate), or the scale would pass kMaxScale;
// - zooming out stops once the window would be wider or higher than kMaxExtent
//   world units, which keeps sums and midpoints of its edges finite.
// A refused step leaves the view as it was. Fit, box zoom and paper range are
// not limited: their scales derive from the panel and a floored box; only a
// drawn box that the floor would widen into a zoom out meets the zoom-in limit
// (zoomIntoDrawnBox).
inline constexpr double kMinPixelUlps = 4.0;
inline constexpr double kMaxScale = 1e300;
inline constexpr double kMaxExtent = 1e300;
bool withinZoomInLimit(const Window& w);
bool withinZoomOutLimit(const Window& w);

// --- operations ---------------------------------------------------------------
// Centred on the world origin at the given scale (the window before the first fit).
Window initialWindow(double panelW, double panelH, double scale);

// The panel changed size: scale and top-left world corner stay, the right and
// bottom edges follow. Unusable sizes (zero, negative) leave the window as is.
Window resized(const Window& w, double panelW, double panelH);

// Fits the extents into the panel with a 5 % margin on the limiting axis,
// scaled by `bai` and offset by (px, py) panel pixels. Degenerate extents are
// floored at 1e-12. Empty when the panel has no area.
std::optional<Window> fit(double panelW, double panelH, const Extents& data,
                          double px, double py, double bai);

// Makes a tw by th world rectangle centred on (cx, cy) fill the panel along its
// limiting axis, without margin.
std::optional<Window> zoomToSize(double panelW, double panelH,
                                 double tw, double th, double cx, double cy);

// Smallest box side the box zooms accept; smaller sides are raised to it.
inline constexpr double kMinBoxSide = 0.001;

// Centres the window on (x, y); scale and extents stay. Far enough away the
// edges become equal or infinite: callers check the result with isUsable.
Window movedTo(const Window& w, double x, double y);
// Makes the box with corners (x1, y1), (x2, y2) fill the panel.
std::optional<Window> zoomIntoBox(double panelW, double panelH,
                                  double x1, double y1, double x2, double y2);
// The zoom of a right-button box drawn on the window w: as zoomIntoBox, but the
// floor, which is there for degenerate boxes, never makes the view zoom out.
// Where the floored box would be wider or higher than the view, the box as
// drawn fills the panel, within the zoom-in precision limit; past that limit,
// or for a box that is a single point, there is nothing.
std::optional<Window> zoomIntoDrawnBox(const Window& w, double panelW, double panelH,
                                       double x1, double y1, double x2, double y2);
// Doubles the window about the centre of the box; the box's size cancels out.
std::optional<Window> zoomOutAboutBox(const Window& w, double panelW, double panelH,
                                      double x1, double y1, double x2, double y2);
// Shows the A4-landscape paper range (0, 0)..(297, 210) with a 5 % margin.
std::optional<Window> paperRange(double panelW, double panelH);
// Multiplies the scale by r about the pixel (mx, my), which may lie outside
// the panel; the world point under it stays under it.
std::optional<Window> zoomAboutPixel(const Window& w, double r, double mx, double my);
// Centres the window on the middle of the extents at the current scale.
Window centredOnExtents(double panelW, double panelH, double scale, const Extents& data);
// Shifts both edges of each axis by (dx, dy) world units.
Window shifted(const Window& w, double dx, double dy);

// Whole pixels of a bitmap for a panel dimension: nearest integer, halves to
// the even neighbour; nothing for sizes that are not positive and finite.
int bitmapSide(double panelSide);

}  // namespace view
