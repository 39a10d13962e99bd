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
#include <string>
#include <vector>

namespace dwg {

struct Point2 {
    double x = 0, y = 0;
};

// A polyline vertex; `bulge` is tan(θ/4) of the arc to the next vertex
// (0: straight, positive: counter-clockwise).
struct Vertex {
    double x = 0, y = 0, bulge = 0;
};

struct Colour {
    enum Mode : std::uint8_t { ByLayer, ByBlock, Index, True };
    Mode mode = ByLayer;
    std::uint32_t value = 0;   // ACI index 1..255 for Index, 0xRRGGBB for True
};

// What every entity carries besides its shape.
struct Props {
    std::uint32_t layer = 0;   // index into the layers given so far (0: layer "0")
    Colour colour;
};

struct Layer {
    std::string name;
    Colour colour{Colour::Index, 7};   // never ByLayer/ByBlock
    bool visible = true;               // false when off or frozen
};

struct Line { Point2 a, b; };
struct Polyline { std::vector<Vertex> vertices; bool closed = false; };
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
    bool closed = false;
};
struct PointMark { Point2 p; };
// SOLID and TRACE: a filled quadrilateral (or triangle when the last two
// corners coincide), corners in outline order (the file's third and fourth
// corners are already swapped).
struct Solid { Point2 corners[4]; };
// A boundary loop of a hatch: a closed polyline.
struct Hatch {
    std::vector<std::vector<Vertex>> loops;
    bool solidFill = false;   // pattern fills are drawn as their boundary
};
struct Text {
    std::string utf8;          // MTEXT formatting codes already removed; lines split by '\n'
    Point2 position;           // the insertion (alignment) point
    double height = 1;
    double rotation = 0;
    double widthFactor = 1;
    std::uint8_t hAlign = 0;   // 0 left, 1 centre, 2 right
    std::uint8_t vAlign = 0;   // 0 baseline, 1 bottom, 2 middle, 3 top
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

// The reader's calls, in this order: layers (any time before the entities
// that use them), blocks (each a beginBlock, its entities, endBlock; a block
// may refer to blocks defined later), then the entities of model space.
// An Insert names its block; a block that never arrives, or that inserts
// itself, is the model's to skip.
class Sink {
public:
    virtual ~Sink() = default;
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
};

}  // namespace dwg
