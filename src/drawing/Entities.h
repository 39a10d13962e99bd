#pragma once
// A drawing as its reader hands it over: layers, blocks and entities in world
// units, already flattened to two dimensions and decoded to UTF-8. The reader
// knows nothing of how a drawing is stored or drawn; the model knows nothing
// of the file format. They meet in `Sink`, which the reader calls in file
// order.
//
// Angles are in radians, counter-clockwise from the +x axis. Colours are
// resolved to what the entity asks for (`Colour`), not to what is drawn: a
// ByLayer or ByBlock colour is resolved by the model, at draw time for blocks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace drawing {

struct Point2 {
    double x = 0, y = 0;
};

// A polyline vertex; `bulge` is tan(θ/4) of the arc to the next vertex
// (0: straight, positive: counter-clockwise). The widths are those of the
// segment that starts here, in drawing units (0: a thin line).
struct Vertex {
    double x = 0, y = 0, bulge = 0;
    double startWidth = 0, endWidth = 0;
};

struct Colour {
    enum Mode : std::uint8_t { ByLayer, ByBlock, Index, True };
    Mode mode = ByLayer;
    std::uint32_t value = 0;   // ACI index 1..255 for Index, 0xRRGGBB for True
};

// Linetype references: an index into the linetypes given so far, or one of
// these. Index 0 is always "Continuous".
inline constexpr std::uint32_t kLinetypeContinuous = 0;
inline constexpr std::uint32_t kLinetypeByLayer = 0xFFFFFFFFu;
inline constexpr std::uint32_t kLinetypeByBlock = 0xFFFFFFFEu;

// Lineweights (370): hundredths of a millimetre on paper (0..211), or one of
// these.
inline constexpr std::int16_t kLineweightByLayer = -1;
inline constexpr std::int16_t kLineweightByBlock = -2;
inline constexpr std::int16_t kLineweightDefault = -3;

// What every entity carries besides its shape.
struct Props {
    std::uint32_t layer = 0;   // index into the layers given so far (0: layer "0")
    Colour colour;
    std::uint32_t linetype = kLinetypeByLayer;
    double linetypeScale = 1;   // the entity's own (48), times $LTSCALE at draw time
    std::int16_t lineweight = kLineweightByLayer;
};

struct Layer {
    std::string name;
    Colour colour{Colour::Index, 7};   // never ByLayer/ByBlock
    bool visible = true;               // false when off or frozen
    bool frozen = false;               // frozen (rather than only off)
    std::uint32_t linetype = kLinetypeContinuous;   // never ByLayer/ByBlock
    std::int16_t lineweight = kLineweightDefault;   // never ByLayer/ByBlock
};

// A dash pattern: positive lengths are dashes, negative ones gaps, zero a
// dot, in drawing units before any scale. Shapes and texts of complex
// linetypes are not drawn: their element keeps its length as a gap. An
// empty pattern is a solid line.
struct Linetype {
    std::string name;
    std::vector<double> pattern;
};

// Drawing-wide settings from the file's header.
struct Header {
    std::string version;     // $ACADVER, e.g. "AC1032"
    double linetypeScale = 1;   // $LTSCALE
    int pointMode = 0;          // $PDMODE
    double pointSize = 0;       // $PDSIZE (0: 5 % of the view, negative: percent of it)
    bool wipeoutFrame = true;   // the WIPEOUTVARIABLES object's frame flag
    bool lineweightDisplay = false;   // $LWDISPLAY: lineweights shown on screen
};

struct Line { Point2 a, b; };
// Widths, where given, sit on the vertices (`Vertex`); `constantWidth` is the
// polyline's own (43), already copied onto vertices that give none.
struct Polyline {
    std::vector<Vertex> vertices;
    bool closed = false;
    bool hasWidths = false;   // some vertex has a non-zero width
};
struct Circle { Point2 centre; double radius = 0; };
// From a0 counter-clockwise to a1.
struct Arc { Point2 centre; double radius = 0, a0 = 0, a1 = 0; };
// Points centre + major·cos t + minor·sin t for t from t0 counter-clockwise to
// t1, where minor is major turned a quarter left and scaled by ratio.
struct Ellipse { Point2 centre, major; double ratio = 1, t0 = 0, t1 = 0; };
// A B-spline: control points with optional weights (rational) and a knot
// vector; when only fit points are given, the curve passes through them.
struct Spline {
    int degree = 3;
    std::vector<double> knots;
    std::vector<Point2> control;
    std::vector<double> weights;   // empty: all 1
    std::vector<Point2> fit;
    // With fit points only: the curve's direction at its first and last
    // fit point where the file gives it; (0, 0) where it does not.
    Point2 startTangent, endTangent;
    bool closed = false;
};
struct PointMark { Point2 p; };
// SOLID and TRACE: a filled quadrilateral (or triangle when the last two
// corners coincide), corners in outline order (the file's third and fourth
// corners are already swapped).
struct Solid { Point2 corners[4]; };
// 3DFACE: corners in the file's order (it is an outline already), edge i
// from corner i to corner i+1 (mod 4) hidden where bit i of
// `invisibleEdges` is set.
struct Face3D {
    Point2 corners[4];
    std::uint8_t invisibleEdges = 0;
};
// Polyface and polygon meshes and MESH: their visible edges as pairs of
// indices into `vertices`.
struct Mesh {
    std::vector<Point2> vertices;
    std::vector<std::uint32_t> edges;   // pairs: from, to
};
// XLINE (both ways without end) and RAY (from `base` along `direction`).
struct XLine {
    Point2 base, direction;
    bool ray = false;
};
// IMAGE and WIPEOUT: the picture's frame (origin and the u/v vectors of its
// whole extent) and its clip boundary as a closed outline in world units
// (the frame itself when clipping is off).
struct Image {
    Point2 origin, u, v;           // corners origin, +u, +u+v, +v
    std::vector<Point2> boundary;  // clip outline, at least 3 points
    bool wipeout = false;          // fills its boundary with the background

    // IMAGE: the picture. Its top-left pixel corner sits at origin + v, its
    // rows run along -v and its columns along u; `pixelWidth` × `pixelHeight`
    // pixels span the frame.
    std::string file{};            // the picture's file as the drawing names it, UTF-8
    // When the reader meets the file's name only after the image (a DXF
    // file's IMAGEDEF objects come last): the definition's handle, and
    // `file` empty until Sink::addImageFile names it.
    std::string definition{};
    double pixelWidth = 0, pixelHeight = 0;
    int brightness = 50, contrast = 50, fade = 0;   // 0..100 each
    bool shown = true;             // the display flag: false draws the frame only
};
// One line family of a hatch pattern, in world units: lines through `base`
// at `angle`, repeated by `offset`; `dashes` as in `Linetype::pattern`.
struct PatternLine {
    double angle = 0;
    Point2 base, offset;
    std::vector<double> dashes;
};
// A hatch's boundary, exact: closed paths of lines, elliptic arcs and
// splines in world units, with the entity's object coordinates already
// mapped to the world (a circle seen at a slant is the ellipse it looks
// like). Nothing is flattened before the drawing pass, which flattens for
// its view. BoundaryPath.h builds paths from a file's edges and bulged
// polyline loops.
//
// The points centre + u·cos t + v·sin t for t from t0 up to t1 (t1 > t0).
// u and v are any two conjugate semi-diameters: perpendicular and of equal
// length for a circle, the axes for an ellipse, anything else for either
// seen at a slant. The arc runs counter-clockwise on the page when v lies
// counter-clockwise of u, else clockwise.
struct EllipticArc {
    Point2 centre, u, v;
    double t0 = 0, t1 = 0;
};
struct PathSegment {
    enum class Type : std::uint8_t { Line, Arc, Spline };
    Type type = Type::Line;
    Line line;        // Type::Line: from a to b
    EllipticArc arc;  // Type::Arc
    Spline spline;    // Type::Spline, from its first point to its last; `closed` is not used
};
// A closed path: each segment starts where the one before ends and the
// last ends where the first starts; where they do not quite meet, a
// straight step joins them.
struct Path {
    std::vector<PathSegment> segments;
};
struct Hatch {
    std::vector<Path> loops;
    bool solidFill = false;
    bool gradient = false;      // drawn as a solid fill of its first colour
    Colour gradientColour;
    std::string patternName;
    std::vector<PatternLine> pattern;   // already scaled and turned as the file says
};

// An MTEXT's background (90 bit 1: fill, bit 2: the drawing's background
// colour; 63/421: colour; 45: the border scale around the text).
struct TextBackground {
    std::uint32_t flags = 0;
    Colour colour;
    double scale = 1.5;
};
// MTEXT columns (type 0 none, 1 static, 2 dynamic), from the entity (75..79,
// 48, 49, 50) before R2018, from its embedded object from R2018 on. Before
// R2018 each further column is an MTEXT of its own, at its own place (see
// `linked`).
struct TextColumns {
    int type = 0;
    int count = 0;
    double width = 0, gutter = 0;
    bool autoHeight = false, flowReversed = false;
    double definedHeight = 0;             // 46: the column height
    double totalWidth = 0, totalHeight = 0;
    std::vector<double> heights;          // dynamic columns with manual heights
    // One column of columns kept as MTEXTs of their own (files before
    // R2018): the first one, which lists the others in its extended data,
    // or one of those, which the reader gives the first one's column width
    // and height in place of its own. Its text is that one column: nothing
    // of it flows into the others' place.
    bool linked = false;
};

// The settings of linked column `column` (0: the first after the main
// MTEXT's own) of a main MTEXT's `columns`: one column at the main one's
// width; dynamic columns of manual heights take their own height.
inline TextColumns linkedColumn(const TextColumns& main, std::size_t column)
{
    TextColumns one;
    one.type = main.type;
    one.count = 1;
    one.width = main.width;
    one.autoHeight = main.autoHeight;
    one.definedHeight = main.type == 2 && !main.autoHeight && column + 1 < main.heights.size()
                            ? main.heights[column + 1]
                            : main.definedHeight;
    one.linked = true;
    return one;
}

// A TEXT, ATTRIB, ATTDEF or MTEXT as the file states it. The model lays it out
// (TextLayout.h): the alignment and fit rules of TEXT and the attachment of
// MTEXT are applied there and nowhere else, so a DXF and a DWG reader hand
// over the same facts and get the same placement.
//
// `formatted` is the content in UTF-8. The reader resolves only what is the
// file's encoding: its code page (UTF-8 from R2007 on) and DXF's caret
// escapes (^J a line feed, ^I a tab, "^ " a caret). The rest is the text's
// own markup, left as written for the layout to read in one pass: MTEXT's
// inline codes (\P, \S, {...}), the %% symbols and TEXT's %%u/%%o/%%k
// switches, and \U+XXXX, which may write a backslash or a brace that must
// not start a code.
struct Text {
    std::string formatted;
    // 10/20: TEXT's first alignment point, MTEXT's insertion point.
    Point2 first;
    double height = 1;
    double rotation = 0;       // TEXT: 50; MTEXT: the angle of its x-axis direction (11/21), else 50
    double widthFactor = 1;    // TEXT: its own (41, else 1); MTEXT: its style's
    double oblique = 0;        // radians; TEXT: its own (51, else 0); MTEXT: its style's
    std::string font;          // the style's font file or family ("" when none)
    bool bold = false, italic = false;

    // TEXT's 71: 2 backwards, 4 upside down. Seen from below (an extrusion
    // towards −z) a text's glyphs read mirrored: the reader flips 4 there,
    // for MTEXT too, where it is the only flag.
    std::uint8_t generation = 0;

    // TEXT, ATTRIB and ATTDEF (outside blocks, showing its tag).
    Point2 second;             // 11/21, where `hasSecond`
    bool hasSecond = false;
    std::uint8_t hJustify = 0;     // 72: 0 left, 1 centre, 2 right, 3 aligned, 4 middle, 5 fit
    std::uint8_t vJustify = 0;     // 73 (ATTRIB: 74): 0 baseline, 1 bottom, 2 middle, 3 top

    // MTEXT.
    bool mtext = false;
    double referenceWidth = 0; // 41 (0: no wrap)
    double lineSpacing = 1;    // 44
    std::uint8_t lineSpacingStyle = 1;   // 73: 1 at least, 2 exactly
    std::uint8_t attachment = 1;         // 71: 1..9, top, middle, bottom rows of left, centre, right
    std::uint8_t direction = 1;          // 72: 1 left to right, 3 top to bottom, 5 by style
    TextBackground background;
    TextColumns columns;
};
// A block reference: the block's geometry moved by
//   world = position + R(rotation) · (scale ⊙ (local − block base)),
// repeated over `columns` × `rows` cells, offset by the spacings along the
// rotated axes.
struct Insert {
    std::string block;         // the block's name; it may be defined later in the file
    Point2 position;
    double scaleX = 1, scaleY = 1, rotation = 0;
    std::uint32_t columns = 1, rows = 1;
    double columnSpacing = 0, rowSpacing = 0;
};

// A sheet of the drawing (a layout, or paper space) as its LAYOUT object
// describes it. Its entities are those of its block (`block`, e.g.
// "*Paper_Space" for the active sheet, "*Paper_Space0"... for the others),
// handed over between beginLayout(block) and endLayout().
struct Layout {
    std::string name;            // as shown on its tab
    int tabOrder = 0;            // the tab's place, from 1
    std::string block;           // the block record that holds its entities
    // The paper, in millimetres (also when the file's plot units are
    // inches: converted): its size as the plot device gives it, before the
    // plot rotation, and the unprintable margins on each side.
    double paperWidth = 0, paperHeight = 0;
    double marginLeft = 0, marginBottom = 0, marginRight = 0, marginTop = 0;
    Point2 plotOrigin;           // millimetres
    int plotRotation = 0;        // quarter turns counter-clockwise, 0..3
    // Paper millimetres per drawing unit of the sheet as plotted (the
    // custom print scale numerator over denominator, unit conversions
    // included); 1 for a sheet drawn in millimetres at 1:1.
    double plotScale = 1;
    bool inches = false;         // the file's plot units were inches
    // The sheet's own extents and limits in sheet units, as the file gives
    // them (may be empty: min > max).
    Point2 limitsMin, limitsMax;
};

// A VIEWPORT of a sheet: a window on the sheet through which model space is
// shown at a scale.
struct Viewport {
    int id = 0;                  // 69; 1 is the sheet's own view, never drawn
    bool on = true;              // 90 bit 0x20000 clear and 68 ≠ 0 (−1: on, off screen)
    Point2 centre;               // on the sheet, sheet units
    double width = 0, height = 0;   // on the sheet, sheet units
    Point2 viewCentre;           // the model point shown at `centre`
    double viewHeight = 0;       // model units shown over `height`
    double twist = 0;            // radians: the model turned by this on the sheet
    std::vector<std::uint32_t> frozenLayers;   // layer indices hidden in this viewport only
    // A non-rectangular viewport's clip outline on the sheet: the closed
    // polyline or circle it is cut to, bulges kept (see circleOutline);
    // empty: the rectangle.
    std::vector<Vertex> clip;
    // Or the ELLIPSE or closed SPLINE it is cut to, as the file gives it
    // (at most one of the two, and only where `clip` is empty): no polyline
    // states such a curve exactly, so the model turns it into `clip` itself
    // (ViewportClip.h).
    std::optional<Ellipse> clipEllipse;
    std::optional<Spline> clipSpline;
};

// A circle of the sheet as a clip outline: two half-circle arcs.
inline std::vector<Vertex> circleOutline(Point2 centre, double radius)
{
    return {{centre.x - radius, centre.y, 1, 0, 0}, {centre.x + radius, centre.y, 1, 0, 0}};
}

// The reader's calls, in this order: the header and the linetypes, layers
// (any time before the entities that use them), blocks (each a beginBlock,
// its entities, endBlock; a block may refer to blocks defined later), then
// the entities of model space.
// An Insert names its block; a block that never arrives, or that inserts
// itself, is the model's to skip.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void setHeader(const Header&) {}
    // The size in bytes of what the reader reads, told before anything
    // else: a sink may make room for what such a file holds.
    virtual void expectBytes(std::uint64_t bytes) { (void)bytes; }
    // Linetypes are numbered in the order given, from 1 (0 is Continuous).
    virtual void addLinetype(const Linetype&) {}
    virtual void addLayer(const Layer& layer) = 0;
    virtual void beginBlock(const std::string& name, Point2 base) = 0;
    virtual void endBlock() = 0;
    virtual void add(const Props&, const Line&) = 0;
    virtual void add(const Props&, const Polyline&) = 0;
    virtual void add(const Props&, const Circle&) = 0;
    virtual void add(const Props&, const Arc&) = 0;
    virtual void add(const Props&, const Ellipse&) = 0;
    virtual void add(const Props&, const Spline&) = 0;
    virtual void add(const Props&, const PointMark&) = 0;
    virtual void add(const Props&, const Solid&) = 0;
    virtual void add(const Props&, const Hatch&) = 0;
    virtual void add(const Props&, const Text&) = 0;
    virtual void add(const Props&, const Insert&) = 0;
    virtual void add(const Props&, const Face3D&) = 0;
    virtual void add(const Props&, const Mesh&) = 0;
    virtual void add(const Props&, const XLine&) = 0;
    virtual void add(const Props&, const Image&) = 0;
    // The file an image definition names (see Image::definition); any
    // time before the read ends, before or after the images that use it.
    virtual void addImageFile(const std::string& definition, const std::string& file)
    {
        (void)definition, (void)file;
    }

    // Sheets. Between beginLayout and endLayout the entities (and
    // viewports) belong to the sheet whose block record is `block`; a
    // reader may open the same block's bracket more than once (R12 files
    // and the active sheet's entities, which sit among model space's). The
    // sheet's own data may come before or after its entities. Readers that
    // know no sheets call none of these.
    virtual void beginLayout(const std::string& block) { (void)block; }
    virtual void endLayout() {}
    virtual void addViewport(const Props&, const Viewport&) {}
    virtual void addLayout(const Layout&) {}
};

}  // namespace drawing
