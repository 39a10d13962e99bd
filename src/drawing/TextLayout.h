#pragma once
// Texts laid out as they are drawn: each TEXT, ATTRIB and MTEXT becomes runs
// of uniformly formatted glyphs, strokes (under-, over- and strike-through
// lines, fraction bars, frames) and background boxes, placed in the text's
// own frame by the widths its fonts report (FontMetrics). The model lays
// every text out once when it is built; extents and the drawing pass use
// the same layout, so a text's box is where its glyphs are drawn. The
// placement rules live here alone: TEXT's justifications on its first or
// second point (aligned and fit between both), MTEXT's attachment on its
// insertion point.
//
// The text's frame: x along the text, y up, in drawing units, origin at the
// insertion point; `LaidText::toSpace` maps it to the entity's space.

#include "Drawing.h"
#include "Entities.h"
#include "FontMetrics.h"

#include <string>
#include <vector>

namespace drawing {

// Glyphs of one format: from `origin` (left end of its baseline) along x.
struct PlacedRun {
    std::string utf8;
    Point2 origin;
    double height = 1;        // capital height
    double widthFactor = 1;
    double oblique = 0;       // radians, slanting to the right
    double advance = 0;       // in units of the height, before the width factor
    FontFace face;
    bool hasColour = false;   // false: the entity's colour
    Colour colour;
    double tracking = 1;      // factor on each character's advance (\T)
};

struct PlacedStroke {
    Point2 a, b;
    bool hasColour = false;
    Colour colour;
};

// An MTEXT's background: one box per column, filled and/or framed.
struct TextBackdrop {
    std::vector<Bounds> boxes;
    bool fill = false;
    bool canvas = false;      // filled with the background colour, not `colour`
    Colour colour;
    bool frame = false;       // framed in the entity's colour
};

struct LaidText {
    // Frame to space: origin + R(rotation) · (sx·x, sy·y); sx, sy = −1 mirror
    // backwards and upside-down texts.
    Point2 origin;
    double rotation = 0;
    double sx = 1, sy = 1;
    std::vector<PlacedRun> runs;
    std::vector<PlacedStroke> strokes;
    TextBackdrop backdrop;
    Bounds box{0, 0, 0, 0};   // of all the above, in the frame
    // The tallest run's height: under a pixel, the whole text is a dot.
    double maxHeight = 0;

    Point2 toSpace(Point2 local) const;
};

LaidText layoutText(const Text& t, const FontMetrics& metrics);

// --- conventions shared with the tests -------------------------------------------
// Distance between baselines per unit of capital height at line spacing 1.
inline constexpr double kLineStep = 5.0 / 3.0;
// Stacked parts are set at this fraction of the height.
inline constexpr double kStackScale = 0.7;
// Tab stops every this many heights.
inline constexpr double kTabStop = 4;

}  // namespace drawing
