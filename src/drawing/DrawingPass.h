#pragma once
// Turns a drawing into what a painter draws for one view, without Qt: line
// segments, dots, filled polygons and text lines in panel pixels, grouped by
// colour so that each group is one call of the painter.
//
// The redraw costs about what it produces: the spatial index skips what lies
// off the panel, and with level of detail on, consecutive points closer than
// a pixel are merged and an entity, insert or index node smaller than a pixel
// becomes one dot. Curves are flattened for this view (chord error under a
// quarter pixel); nothing is flattened ahead of time.

#include "Colour.h"
#include "Drawing.h"
#include "FontMetrics.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace drawing {

struct PixelPoint {
    double x, y;
};
struct PixelSegment {
    double x1, y1, x2, y2;
};

// A run of glyphs in one font, placed in panel pixels.
struct TextRun {
    std::string utf8;
    std::uint32_t argb = 0;
    PixelPoint anchor;   // the run's alignment point on its baseline
    // Maps glyph units (x along the line before the width factor, y up,
    // 1 = the capital height) to a pixel offset from the anchor; width
    // factor, oblique angle and mirroring included.
    double m00 = 1, m01 = 0, m10 = 0, m11 = -1;
    std::uint8_t hAlign = 0;   // 0: the anchor is the run's left end, 1 its middle, 2 its right end
    // The run's advance in glyph units as the layout measured it (0: as
    // the font sets it); the painter fits the glyphs to it, so a run ends
    // where the layout placed the next one.
    double advance = 0;
    FontFace face;
    // Factor on each character's advance (MTEXT's tracking): the glyphs
    // keep their shape and move apart.
    double tracking = 1;
};

// A raster image as the pass hands it out: the painter finds the picture
// (its file named as the drawing names it), adjusts it and draws it under
// `toPanel`, cut to `clip`. Image pixels run x right and y down from the
// picture's top-left corner, pixel (i, j) covering [i, i+1] × [j, j+1] of
// the pixelWidth × pixelHeight picture.
struct ImageDraw {
    const std::string* file = nullptr;   // UTF-8, as the drawing names it
    double pixelWidth = 0, pixelHeight = 0;
    // Image pixel (x, y) to panel pixel (m00·x + m01·y + tx, m10·x + m11·y + ty).
    double m00 = 1, m01 = 0, m10 = 0, m11 = 1, tx = 0, ty = 0;
    std::vector<PixelPoint> clip;   // the clip boundary on the panel, cut near the bitmap
    int brightness = 50, contrast = 50, fade = 0;   // 0..100
    std::uint32_t argb = 0;         // the frame's colour, for a picture that cannot be shown
};

// What the pass hands out; every array is valid during the call only.
// Segments and polygons are already clipped near the bitmap, so a painter
// working in single precision draws them faithfully. Between two fills
// (pictures, the end), segments come out colour by colour in the order
// each colour's first one came, and the dots after all of them; a pixel
// takes one dot only. So what a pixel shows does not hang on when a colour
// was first met elsewhere on the bitmap.
class Output {
public:
    virtual ~Output() = default;
    virtual void lines(std::uint32_t argb, const PixelSegment* s, std::size_t n) = 0;
    virtual void points(std::uint32_t argb, const PixelPoint* p, std::size_t n) = 0;
    // Filled with the odd-even rule.
    virtual void polygon(std::uint32_t argb, const std::vector<std::vector<PixelPoint>>& loops) = 0;
    virtual void text(const TextRun& t) = 0;
    // Segments `width` pixels wide (over 1; lines at a lineweight), with
    // round ends. An output that draws no widths draws them thin.
    virtual void wideLines(std::uint32_t argb, double width, const PixelSegment* s, std::size_t n)
    {
        (void)width;
        lines(argb, s, n);
    }
    // Texts that follow are cut to this closed outline in pixels (a
    // viewport's); empty: not cut. Lines, dots and fills come already cut.
    virtual void clipTexts(const std::vector<PixelPoint>& outline) { (void)outline; }
    // Covers what came before it and is covered by what comes after.
    virtual void image(const ImageDraw& im) { (void)im; }
};

// The view: world (x1, y1) at the panel's bottom-left corner, `scale` pixels
// per world unit, world y up; the panel is panelH pixels high (for the flip)
// and the bitmap width × height whole pixels.
struct View {
    double x1 = 0, y1 = 0, scale = 1;
    double panelH = 0;
    int width = 0, height = 0;
};

// The chord tolerances a view may ask for, in pixels: finer ones would
// cost steps without end, coarser ones draw a circle as a square.
inline constexpr double kMinChord = 0.01;
inline constexpr double kMaxChord = 1e6;

struct RenderOptions {
    bool useIndex = true;       // false: every item is visited
    bool levelOfDetail = true;  // false: every segment at full detail
    // The layers to show, one flag per layer by index (Layers.h); null:
    // those the file shows. A block's entities on layer "0" follow the
    // layer of the insert that draws them.
    const std::vector<std::uint8_t>* shown = nullptr;
    // Largest distance, in pixels, between a curve and the chords drawn
    // for it (a print or an export at a coarser or finer grain asks for
    // its own); held within [kMinChord, kMaxChord].
    double chord = 0.25;
    // The canvas's colour (opaque ARGB): what a wipeout or a text's
    // background fill shows, and what a dense pattern's stand-in is seen
    // over.
    std::uint32_t background = kCanvasArgb;
    // What is drawn: -1 model space; i ≥ 0 sheet i of Drawing::sheets(), in
    // sheet units (its paper, printable area, own entities and viewports,
    // each viewport showing model space cut to its outline). An index past
    // the end draws nothing.
    int sheet = -1;
    // On a sheet, when the drawing's header asks for lineweights on screen
    // ($LWDISPLAY): lines at their lineweight in paper millimetres, never
    // under one pixel. False: every line thin.
    bool lineweights = true;
    // The rows [rowsFrom, rowsTo) of the bitmap this pass paints, while
    // another pass paints the rest at the same time (the redraw in bands).
    // Dots are handed out only where they land in these rows, and groups
    // drawn from their coarse cells are worked out only there; the rest is
    // handed out as for the whole bitmap, and its pixels in these rows are
    // the whole bitmap's as long as the painter cuts it to them without
    // moving it.
    int rowsFrom = 0, rowsTo = 1 << 30;
};

struct RenderStats {
    std::size_t segments = 0, points = 0, polygons = 0, texts = 0, images = 0;
    std::size_t itemsVisited = 0, nodesVisited = 0;
    std::size_t coarseNodes = 0;   // nodes drawn in their coarse form
};

RenderStats render(const Drawing& d, const View& v, Output& out, RenderOptions o = {});

}  // namespace drawing
