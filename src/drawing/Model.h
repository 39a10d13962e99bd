#pragma once
// The stored form of a drawing, read by the renderer.
//
// Each space (model space and every block) keeps its entities as small fixed
// records (`Item`) whose numbers live in one shared array of doubles, so a
// line costs its four coordinates plus one record. Items are ordered along a
// Hilbert curve of their centres and grouped into a packed tree of boxes
// (`Node`), bottom level first; a redraw walks the tree from the root and
// visits only the groups that touch the view.

#include "Drawing.h"
#include "TextLayout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace drawing {

enum class Kind : std::uint8_t {
    Line,       // data: x1 y1 x2 y2
    Polyline,   // count vertices; data: x y per vertex, or x y bulge with kBulged
    Circle,     // data: cx cy r
    Arc,        // data: cx cy r a0 a1 (a1 > a0, counter-clockwise)
    Ellipse,    // data: cx cy majorX majorY ratio t0 t1 (t1 > t0)
    Spline,     // count Bézier pieces; data: degree, then per piece degree+1
                // points x y w (w = 1 for polynomial pieces)
    Point,      // data: x y
    Solid,      // data: four corners x y
    Hatch,      // count loops; data per loop: n, then x y bulge per vertex;
                // with kPattern then: lines, and per pattern line angle
                // baseX baseY offsetX offsetY, dash count, dashes
    Text,       // count: index into Space::texts
    Insert,     // count: block index; data: x y scaleX scaleY cos(rotation)
                //   sin(rotation) columns rows columnSpacing rowSpacing
    WidePolyline,   // count vertices; data: x y bulge startWidth endWidth per vertex
    Wipeout,    // count points; data: x y per point of its closed outline
};

// Item flags.
inline constexpr std::uint8_t kClosed = 1;   // polyline, spline: closed
inline constexpr std::uint8_t kBulged = 2;   // polyline: vertices carry bulges
inline constexpr std::uint8_t kFilled = 4;   // hatch: solid fill
inline constexpr std::uint8_t kPattern = 8;  // hatch: pattern lines follow the loops

struct Item {
    std::uint32_t at = 0;      // first number in Space::data
    std::uint32_t count = 0;   // meaning depends on the kind
    std::uint32_t style = 0;   // index into Model::styles
    Kind kind = Kind::Line;
    std::uint8_t flags = 0;
};

// A text as read and as laid out by the fonts the model was built with.
struct TextItem {
    Text text;
    LaidText laid;
};

// XLINE and RAY: drawn clipped to the view, kept out of the index and the
// extents, since they have no end.
struct XLineItem {
    std::uint32_t style = 0;
    Point2 base, direction;   // direction of unit length
    bool ray = false;
};

// IMAGE: the picture, drawn under the other entities of its space (its
// frame is an item of its own), and kept out of the index: a drawing holds
// few of them.
struct ImageItem {
    std::uint32_t style = 0;
    std::string file;                // as the drawing names it, UTF-8
    std::string definition;          // while building: the file is still to be named
    Point2 origin, u, v;             // as in Image
    double pixelWidth = 0, pixelHeight = 0;
    std::vector<Point2> boundary;    // the clip outline, world units
    Bounds box{};                    // around the boundary
    int brightness = 50, contrast = 50, fade = 0;
};

struct Node {
    Bounds box;
    std::uint32_t first = 0;   // first child: an item (bottom level) or a node
    std::uint32_t count = 0;   // number of children
};

// Children per node: small enough that a node at the view's edge costs
// little, large enough that the tree adds a few bytes per item.
inline constexpr std::uint32_t kFanout = 16;

// One colour of a node's coarse form (see Space::nodeCells).
inline constexpr int kNodeGrid = 16;
struct NodeCells {
    std::uint32_t argb = 0;    // as drawn (drawnArgb)
    std::uint32_t layer = 0;   // the layer whose geometry it is, so hidden layers leave no dots
    std::uint64_t cells[kNodeGrid * kNodeGrid / 64] = {};
};

struct Space {
    std::vector<Item> items;
    std::vector<double> data;
    std::vector<TextItem> texts;
    std::vector<XLineItem> xlines;
    std::vector<ImageItem> images;
    // Level by level from the bottom (groups of items) to the root, which is
    // last. Empty for an empty space.
    std::vector<Node> nodes;
    std::vector<std::uint32_t> levelStart;   // index of each level's first node
    std::optional<Bounds> bounds;            // of what is drawn, in the space's own units
    Point2 base;                             // blocks: the insertion base point
    std::string name;
    // Blocks of plain curves and lines: which cells of a 2 × 2 and of a
    // 4 × 4 grid over `bounds` the geometry passes through (bit y·n + x,
    // from the low corner). An insert only a few pixels across is drawn as
    // a dot per such cell: each cell is under a pixel then, so every dot
    // lies within a pixel of the geometry and the geometry within a pixel
    // of a dot.
    bool coarse = false;
    std::uint8_t cells2 = 0;
    std::uint16_t cells4 = 0;
    // Model space: the coarse form of each bottom node, for a node drawn a
    // few pixels across. Node i's entries are nodeCells[nodeCellsStart[i],
    // nodeCellsStart[i + 1]), one per colour its items draw in, each with
    // the cells of a kNodeGrid × kNodeGrid grid over the node's box that
    // the colour's geometry passes through (bit y·kNodeGrid + x, from the
    // low corner). A colour drawn on two layers has an entry per layer. A
    // node with texts or fills has no entries. Empty for blocks, whose
    // colours depend on the insert.
    std::vector<std::uint32_t> nodeCellsStart;
    std::vector<NodeCells> nodeCells;
    // Per node, the layers its items draw on (Layers.h: layerBit), the
    // inserts' own and the contents of inserted blocks included; in a block, bit 0 stands for
    // the layer of the insert. A redraw skips a node that only hidden
    // layers hold, and draws a node holding some item by item.
    std::vector<std::uint64_t> nodeLayers;
    bool hasInserts = false;
};


struct Style {
    std::uint32_t layer = 0;
    Colour colour;
    // A linetype index (Model::linetypes), kLinetypeByLayer or
    // kLinetypeByBlock, and the entity's own linetype scale.
    std::uint32_t linetype = kLinetypeByLayer;
    double linetypeScale = 1;
};

struct Model {
    Header header;
    std::vector<Layer> layers;   // never empty: layer 0 exists
    std::vector<Linetype> linetypes;   // index 0: Continuous
    std::vector<Style> styles;
    Space modelSpace;
    std::vector<Space> blocks;
    std::size_t entities = 0;
};

// --- geometry shared by extents and drawing --------------------------------

// p' = t + M · (p − o): subtracting the origin first keeps precision when the
// coordinates are large and the view is small.
struct Affine {
    double m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    double ox = 0, oy = 0;
    double tx = 0, ty = 0;

    Point2 apply(double x, double y) const
    {
        const double dx = x - ox, dy = y - oy;
        return {tx + m00 * dx + m01 * dy, ty + m10 * dx + m11 * dy};
    }
    // The linear part only (for directions and radii).
    Point2 linear(double x, double y) const { return {m00 * x + m01 * y, m10 * x + m11 * y}; }
    // This map after `inner`: (this ∘ inner)(p) = this(inner(p)).
    Affine after(const Affine& inner) const;
    double det() const { return m00 * m11 - m01 * m10; }
};

// The transform of one array cell of an insert, from block units to the
// units of the space that holds the insert.
Affine insertTransform(const Space& block, const double* insertData, std::uint32_t column,
                       std::uint32_t row);

// How many numbers of Space::data the item owns.
std::size_t itemSize(const Space& s, const Item& item);

// Grows `b` by a point / a box.
void include(std::optional<Bounds>& b, double x, double y);
void include(std::optional<Bounds>& b, const Bounds& other);

// The exact box of the item's geometry as mapped by `a` (arcs, bulges and
// ellipses as the ellipse arcs they map to, splines by their curve, texts by
// the box of their layout, inserts through their own transform).
void itemBounds(const Model& m, const Space& s, const Item& item, const Affine& a,
                std::optional<Bounds>& out);

// An elliptic arc c + u·cos t + v·sin t, t from t0 to t1 (t1 >= t0).
struct EllipseArc {
    Point2 c, u, v;
    double t0 = 0, t1 = 0;
};
void arcBounds(const EllipseArc& e, std::optional<Bounds>& out);
// The arc of a bulged polyline edge from p to q, in the same form.
EllipseArc bulgeArc(Point2 p, Point2 q, double bulge);


}  // namespace drawing
