#pragma once
// A viewport cut to an ELLIPSE or a closed SPLINE (Viewport::clipEllipse,
// clipSpline): the curve as the closed polygon the sheet pass cuts with.
//
// The polygon is made once, when the viewport is added, not for each view:
// the pass cuts every segment it draws against every edge of the outline,
// so the outline must stay short whatever the zoom. Its chords stay within
// kClipChord of the curve's size (the diagonal of its control box, or an
// ellipse's major axis), which is what the pass allows a circle's outline
// at most (each half-circle arc in no more than 256 chords): on the sheet
// the two kinds of curved outline look alike at any zoom, within a quarter
// pixel until the outline spans some 25000 pixels.

#include "Entities.h"

#include <vector>

namespace drawing {

inline constexpr double kClipChord = 1e-5;

// The corners of the polygon, in order, bulges 0; empty when the curve
// encloses nothing: an elliptic arc rather than a whole ellipse, a spline
// that is not closed or cannot be evaluated, numbers that are not finite.
std::vector<Vertex> ellipseClip(const Ellipse& e);
std::vector<Vertex> splineClip(const Spline& s);

}  // namespace drawing
