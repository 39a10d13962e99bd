#pragma once
// Polylines with widths: each segment as a filled band (a trapezoid, or a
// ring sector for a bulge) whose width runs from the segment's start width
// to its end width. Where two straight bands meet at an angle, their outer
// edges run on to a sharp corner (a miter) unless that would spike far
// out; corners at arcs stay as the bands leave them. Bands overlap at
// joins, so each piece is handed out as an outline of its own: filled
// together by the even-odd rule, overlaps would open.

#include "LineMath.h"
#include "Linetype.h"
#include "Model.h"
#include "DrawingPass.h"

#include <functional>
#include <vector>

namespace drawing {

// The tips of the miters at the corners of a stored wide polyline (x y
// bulge startWidth endWidth per vertex), in drawing units: the only places
// its outline reaches further from the centre line than half its widest
// width.
void miterTips(const double* d, std::uint32_t n, bool closed, const std::function<void(Point2)>& tip);

// The widest width of a stored wide polyline (x y bulge startWidth endWidth
// per vertex) on the panel under `a`, in pixels.
double widestPixels(const double* d, std::uint32_t n, const Affine& a);

// Each piece of the outline, mapped by `a`; with `dashes` (pixels), only
// the dashes' stretches of the bands, the pattern running on across
// vertices as along a thin polyline, joined at a vertex where a dash runs
// through it. A band's curved edges stay within `tol` pixels of the curve
// near `clip`, and are coarser only where that changes nothing on it.
void wideOutline(const double* d, std::uint32_t n, bool closed, const Affine& a, const DashPattern* dashes,
                 const lines::Rect& clip, double tol,
                 const std::function<void(const std::vector<PixelPoint>&)>& piece);

}  // namespace drawing
