#pragma once
// Private to the reader: the entities of the BLOCKS and ENTITIES sections,
// one group at a time, handed to the sink once complete.
//
// Codes are read by subclass: the entity's own properties (layer, colour,
// linetype) only in its AcDbEntity part (or, in files without subclass
// markers, anywhere), and nothing from an embedded object (101) or the
// extended data (1001 on) overwrites what the entity's own subclasses gave.
// Numbers a kind reads once are kept at their first occurrence; kinds whose
// codes repeat (vertices, knots, boundary edges) read them in order.

#include "Context_p.h"
#include "Tokenizer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dxf {

enum class EntityKind : std::uint8_t {
    None, Line, Point, Circle, Arc, Ellipse, LwPolyline, Polyline, Vertex, SeqEnd, Spline, Solid, Face3D,
    Text, Attrib, MText, Insert, Dimension, Leader, Hatch, XLine, Ray, Image, Wipeout, Mesh, Table, MLeader,
    Viewport,
    AttDef,   // drawn outside blocks only
    Silent,   // structure, and kinds that show nothing in model space
    Other,    // a kind not drawn: counted
};

EntityKind entityKind(std::string_view type);

// The first value of each single-valued code of one entity: reals of codes
// 10..59, integers of codes 60..99.
struct Slots {
    std::uint64_t realSeen = 0, intSeen = 0;
    double real[50];
    long long integer[40];

    void clear() { realSeen = intSeen = 0; }
    bool has(int code) const
    {
        return code >= 10 && code < 60 ? (realSeen >> (code - 10)) & 1
             : code >= 60 && code < 100 ? (intSeen >> (code - 60)) & 1 : false;
    }
    double r(int code, double fallback = 0) const
    {
        return code >= 10 && code < 60 && ((realSeen >> (code - 10)) & 1) ? real[code - 10] : fallback;
    }
    long long i(int code, long long fallback = 0) const
    {
        return code >= 60 && code < 100 && ((intSeen >> (code - 60)) & 1) ? integer[code - 60] : fallback;
    }
    // Keeps the first value; a value that is not a finite number is kept as NaN.
    void take(const Group& g);
};

class EntityReader {
public:
    explicit EntityReader(Context& context);
    ~EntityReader();

    // A group 0 in BLOCKS or ENTITIES: ends the entity being read and starts
    // the next. `inBlock`: between BLOCK and ENDBLK.
    void begin(std::string_view type, bool inBlock);
    void group(const Group& g);
    // Hands over what is still open (a polyline without its SEQEND) at the
    // end of a block or section.
    void flush();

private:
    struct State;
    void kindGroup(const Group& g);
    // The entity's own properties (layer, colour, linetype...); true when
    // `g` was one.
    bool propertyGroup(const Group& g);
    // A kind not drawn: the graphics it may carry.
    void proxyGroup(const Group& g);
    void emitOther();
    void end();
    void endSequence();
    bool startProps(drawing::Props& p);

    void emitLine();
    void emitPoint();
    void emitCircle(bool arc);
    void emitEllipse();
    void emitLwPolyline();
    void emitPolyline();
    void emitPolylinePiece(bool last);
    void emitSpline();
    void emitSolid();
    void emitFace();
    void emitInsert();
    void emitDimension();
    void emitLeader();
    void emitXLine(bool ray);
    void emitImage(bool wipeout);
    void emitMesh();
    void emitTable();
    // Text.cpp
    void textGroup(const Group& g);
    void emitText(bool attrib);
    // Outside blocks (model space, a sheet) an attribute definition shows
    // its tag; in a block it only defines the attributes of its inserts.
    void emitAttDef();
    void emitMText();
    void linkColumns(State& s, drawing::TextColumns& columns);
    // Hatch.cpp
    void hatchGroup(const Group& g);
    void emitHatch();
    // MLeader.cpp
    void mleaderGroup(const Group& g);
    void emitMLeader();
    // ViewportEntity.cpp
    void viewportGroup(const Group& g);
    void emitViewport();
    // In a sheet: a sheet's block, or flagged as paper space (67).
    bool inPaper() const;
    // Keeps the outline of a paper-space entity by its handle.
    void keepOutline(const std::string& handle, const std::vector<drawing::Vertex>& outline, bool closed);
    void keepOutline(const std::string& handle, const drawing::Ellipse& outline);
    void keepOutline(const std::string& handle, const drawing::Spline& outline);
    // The place for the outline of the entity with this handle; null when
    // there is no handle or no more room.
    Context::Outline* outlineOf(const std::string& handle);

    Context& cx_;
    std::unique_ptr<State> s_;
};

}  // namespace dxf
