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
    Hatch,      // count loops; data per loop: its segment count, then per
                // segment a tag (HatchTag) and its numbers; with kPattern
                // then: lines, and per pattern line angle baseX baseY
                // offsetX offsetY, dash count, dashes (HatchLoops walks it)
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

// Whether an item paints an area (and so hides what was drawn before it):
// solids, wipeouts, wide polylines and solid hatches. A text's backdrop is
// an area too, but only the text item knows whether it has one.
inline bool isFill(const Item& it)
{
    return it.kind == Kind::Solid || it.kind == Kind::Wipeout || it.kind == Kind::WidePolyline ||
           (it.kind == Kind::Hatch && (it.flags & kFilled));
}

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
    std::int16_t lineweight = kLineweightByLayer;
};

// A viewport as kept: the reader's data, clip outline and frozen layers
// checked, and the style its frame is drawn in.
struct ViewportItem {
    Viewport viewport;
    std::uint32_t style = 0;
};

// A sheet: its LAYOUT's data, its own entities (indexed as model space
// is) and its viewports in file order.
struct Sheet {
    Layout layout;
    Space space;
    std::vector<ViewportItem> viewports;
};

struct Model {
    Header header;
    std::vector<Layer> layers;   // never empty: layer 0 exists
    std::vector<Linetype> linetypes;   // index 0: Continuous
    std::vector<Style> styles;
    Space modelSpace;
    std::vector<Space> blocks;
    std::vector<Sheet> sheets;   // in tab order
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

// A stored insert's numbers by name (Kind::Insert: Item::count is the
// block index, the numbers start at Item::at).
class InsertView {
public:
    // How many numbers an insert owns, in the order the accessors read them.
    static constexpr std::size_t kSize = 10;

    explicit InsertView(const double* d) : d_(d) {}
    InsertView(const Space& s, const Item& it) : d_(s.data.data() + it.at) {}

    Point2 position() const { return {d_[0], d_[1]}; }
    double scaleX() const { return d_[2]; }
    double scaleY() const { return d_[3]; }
    // The rotation, kept as its cosine and sine.
    double cos() const { return d_[4]; }
    double sin() const { return d_[5]; }
    double columns() const { return d_[6]; }
    double rows() const { return d_[7]; }
    double columnSpacing() const { return d_[8]; }
    double rowSpacing() const { return d_[9]; }
    // From one array cell to the next along a row and along a column, in
    // the units of the space holding the insert (the rotation applied).
    Point2 columnStep() const { return {cos() * columnSpacing(), sin() * columnSpacing()}; }
    Point2 rowStep() const { return {-sin() * rowSpacing(), cos() * rowSpacing()}; }

private:
    const double* d_;
};

// The transform of one array cell of an insert, from block units to the
// units of the space that holds the insert.
Affine insertTransform(const Space& block, const InsertView& insert, std::uint32_t column,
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
// `e` as mapped by `a` (an affine map takes an elliptic arc to one).
inline EllipseArc mapped(const EllipseArc& e, const Affine& a)
{
    return {a.apply(e.c.x, e.c.y), a.linear(e.u.x, e.u.y), a.linear(e.v.x, e.v.y), e.t0, e.t1};
}
void arcBounds(const EllipseArc& e, std::optional<Bounds>& out);
// The arc of a bulged polyline edge from p to q, in the same form.
EllipseArc bulgeArc(Point2 p, Point2 q, double bulge);


// A stored hatch loop is a closed run of segments, each starting where the
// one before ends; the tag says what follows it in Space::data.
enum class HatchTag : std::uint8_t {
    Corner,   // x y: a point, straight on to the next segment's start
    Arc,      // cx cy ux uy vx vy t0 t1 (EllipseArc; t0 < t1 <= t0 + 2π)
    Bezier,   // degree pieces, then per piece degree+1 points x y w (as Kind::Spline)
};

// One stored segment: its tag and its numbers after the tag.
struct HatchSegment {
    HatchTag tag = HatchTag::Corner;
    const double* d = nullptr;

    // Kind::Spline's layout (degree first) starts at `d` for a Bézier
    // segment: d[0] degree, d[1] pieces, points from d + 2.
    int degree() const { return int(d[0]); }
    std::uint32_t pieces() const { return std::uint32_t(d[1]); }
    const double* points() const { return d + 2; }
    EllipseArc arc() const { return {{d[0], d[1]}, {d[2], d[3]}, {d[4], d[5]}, d[6], d[7]}; }
    // Numbers after the tag.
    std::size_t size() const
    {
        switch (tag) {
        case HatchTag::Corner: return 2;
        case HatchTag::Arc: return 8;
        case HatchTag::Bezier: return 2 + std::size_t(d[1]) * std::size_t(d[0] + 1) * 3;
        }
        return 0;
    }
};

// One pattern line of a stored hatch (after its loops, with kPattern: the
// number of lines, then each line's numbers as read here).
struct HatchPatternLine {
    const double* d = nullptr;

    double angle() const { return d[0]; }
    Point2 base() const { return {d[1], d[2]}; }
    Point2 offset() const { return {d[3], d[4]}; }
    std::size_t dashCount() const { return std::size_t(d[5]); }
    const double* dashes() const { return d + 6; }
    // Its numbers, dashes included; the next line starts after them.
    std::size_t size() const { return 6 + dashCount(); }
};

// The loops of a stored hatch (data from Item::at, Item::count loops), each
// a range of HatchSegment:
//   for (HatchLoops::Loop loop : HatchLoops(d, it.count))
//       for (HatchSegment seg : loop) ...
// `end()` of the walk is where the pattern lines start.
class HatchLoops {
public:
    class Loop {
    public:
        class iterator {
        public:
            iterator(const double* p, std::uint32_t left) : p_(p), left_(left) {}
            HatchSegment operator*() const { return {HatchTag(int(p_[0])), p_ + 1}; }
            iterator& operator++()
            {
                p_ += 1 + (**this).size();
                --left_;
                return *this;
            }
            bool operator!=(const iterator& o) const { return left_ != o.left_; }
            const double* at() const { return p_; }

        private:
            const double* p_;
            std::uint32_t left_;
        };
        explicit Loop(const double* at) : at_(at) {}
        std::uint32_t size() const { return std::uint32_t(at_[0]); }
        iterator begin() const { return {at_ + 1, size()}; }
        iterator end() const { return {nullptr, 0}; }
        // The numbers just after this loop.
        const double* next() const
        {
            iterator i = begin();
            for (std::uint32_t k = 0; k < size(); ++k)
                ++i;
            return i.at();
        }

    private:
        const double* at_;
    };
    class iterator {
    public:
        iterator(const double* p, std::uint32_t left) : p_(p), left_(left) {}
        Loop operator*() const { return Loop(p_); }
        iterator& operator++()
        {
            p_ = Loop(p_).next();
            --left_;
            return *this;
        }
        bool operator!=(const iterator& o) const { return left_ != o.left_; }

    private:
        const double* p_;
        std::uint32_t left_;
    };
    HatchLoops(const double* d, std::uint32_t loops) : d_(d), loops_(loops) {}
    iterator begin() const { return {d_, loops_}; }
    iterator end() const { return {nullptr, 0}; }
    // Where the numbers after the last loop (the pattern lines) start.
    const double* after() const
    {
        const double* p = d_;
        for (std::uint32_t l = 0; l < loops_; ++l)
            p = Loop(p).next();
        return p;
    }

private:
    const double* d_;
    std::uint32_t loops_;
};

}  // namespace drawing
