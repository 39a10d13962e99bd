#pragma once
// Private to the reader: what one entity has shown so far, shared by the
// files that read the different kinds.

#include "EntityReader_p.h"
#include "core/Angles.h"
#include "readers/HatchBoundary.h"
#include "readers/MLeaderDrawing.h"
#include "readers/Ocs.h"

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dxf {

// A hatch boundary edge as the file gives it.
using HatchEdge = readers::BoundaryEdge;

struct HatchLoop {
    bool polyline = false;
    bool hasBulge = false;
    std::vector<drawing::Vertex> vertices;   // polyline loops
    std::vector<HatchEdge> edges;
};

// The vertices of a polyline beyond its first piece, 16 bytes each where
// they carry neither bulge nor width: a polyline of millions of vertices
// costs its reader about what it costs the model, and nothing is copied as
// it grows.
struct PackedVertices {
    std::deque<double> xy;
    std::vector<std::pair<std::size_t, double>> bulges;
    struct Widths {
        std::size_t at;
        double start, end;
    };
    std::vector<Widths> widths;

    std::size_t size() const { return xy.size() / 2; }
    void add(const drawing::Vertex& v)
    {
        const std::size_t at = size();
        xy.push_back(v.x);
        xy.push_back(v.y);
        if (v.bulge != 0)
            bulges.emplace_back(at, v.bulge);
        if (v.startWidth != 0 || v.endWidth != 0)
            widths.push_back({at, v.startWidth, v.endWidth});
    }
    void clear()
    {
        std::deque<double>().swap(xy);
        bulges = {};
        widths = {};
    }
};

// Polylines longer than this reach the sink in pieces that share their end
// vertices, so that no vertex list of the file's size is ever made whole.
inline constexpr std::size_t kPolylinePiece = 65536;

struct EntityReader::State {
    EntityKind kind = EntityKind::None;
    bool drawnKind = false;    // a kind whose groups are read (not None, Silent, SeqEnd)
    std::string type;          // the name after group 0, for the count of kinds not drawn
    bool inBlock = false;

    // Where in the entity the groups are.
    bool entityPart = true;    // before any subclass marker, or in AcDbEntity
    int subclassCount = 0;
    bool embedded = false;     // after 101: an embedded object
    int attributePart = 0;     // ATTRIB: 0 before its tag, 1 after it, 2 after its lock flag
    bool xdata = false;        // after 1001
    bool inGroup102 = false;   // inside "{ACAD_..." ... "}"
    bool bad = false;          // a number the kind needs is not finite

    // AcDbEntity.
    std::string layer;
    bool hasLayer = false;
    bool layerIsLast = false;   // the layer is the one resolved last (`layer` not kept)
    std::string linetype;
    bool hasLinetype = false;
    long long colour = 256;
    long long trueColour = -1;
    double linetypeScale = 1;
    bool hasLinetypeScale = false;
    bool paper = false, invisible = false;
    long long lineweight = drawing::kLineweightByLayer;   // 370
    bool mview = false;        // VIEWPORT: in the ACAD MVIEW extended data (R12's view data)
    std::string handle;        // 5, for paper-space outlines a viewport may be cut to
    double ext[3] = {0, 0, 1};

    Slots slots;
    std::string text1, text3, name2, style7;

    // Repeated codes: vertices of LWPOLYLINE, LEADER, SPLINE control and fit
    // points, knots, weights, image clip vertices.
    std::vector<drawing::Vertex> vertices;
    PackedVertices spilled;   // LWPOLYLINE: the vertices before `vertices`
    std::vector<drawing::Point2> points, points2;
    std::vector<double> numbers, numbers2;
    bool imageClipping = false;   // IMAGE, WIPEOUT: 280, clip to the boundary in `points`
    int imageAdjust[3] = {50, 50, 0};   // IMAGE: 281 brightness, 282 contrast, 283 fade
    // Kinds not drawn: the graphics of the 310 groups right after a 92.
    std::vector<std::uint8_t> proxyGraphics;
    int proxyPhase = 0;   // 0 none yet, 1 reading them, 2 read

    // POLYLINE ... VERTEX ... SEQEND.
    bool polylineOpen = false;
    drawing::Props polylineProps;
    bool polylineSkip = false;   // paper space, invisible
    long long polylineFlags = 0;
    long long meshM = 0, meshN = 0;
    double polylineElevation = 0, polylineWidth0 = 0, polylineWidth1 = 0;
    readers::Ocs polylineOcs;
    struct PolyVertex {
        double x, y, z, bulge, w0, w1;
        bool hasWidth;
        long long flags;
        long long index[4];
    };
    std::vector<PolyVertex> polyVertices;
    std::size_t polylinePieces = 0;   // pieces handed over so far
    drawing::Vertex polylineFirst;    // where a closed one's last piece ends
    bool polylineBad = false;
    std::string polylineHandle;   // the POLYLINE's own (5): its VERTEX and SEQEND have theirs
    // INSERT with attributes: ATTRIB ... SEQEND.
    bool attribsFollow = false;

    // MESH: vertex count then vertices, face list, edge list.
    int meshPhase = 0;   // 0 header, 1 vertices, 2 faces, 3 edges, 4 rest
    std::vector<long long> meshFaces, meshEdges;

    // MTEXT.
    drawing::TextColumns columns;
    bool columnsFromEmbedded = false;
    // 1 in ACAD_MTEXT_COLUMN_INFO or _DEFINED_HEIGHT, 2 in ACAD_MTEXT_COLUMNS
    int mtextColumnXdata = 0;
    std::vector<std::string> columnLinks;   // the MTEXTs that hold the further columns (1005)
    // Those MTEXTs, by upper-case handle, until they come: the first one's
    // column settings for each. Kept from entity to entity.
    std::unordered_map<std::string, drawing::TextColumns> linkedColumns;
    int xdataPendingCode = 0;
    int xdataHeights = 0;
    bool rotationSeen = false;
    double rotation50 = 0;
    std::uint32_t bgColourTrue = 0;
    bool hasBgTrue = false;

    // HATCH.
    int hatchPhase = 0;   // 0 header, 1 boundary paths, 2 pattern, 3 seeds, 4 gradient
    std::vector<HatchLoop> loops;
    std::vector<drawing::PatternLine> pattern;
    bool gradient = false;
    bool gradientColourSeen = false;
    drawing::Colour gradientColour;
    std::string patternName;
    bool solidFill = false;

    // MULTILEADER: its text as the file writes it and its block by handle,
    // until the entity ends.
    int mlDepth = 0;   // 0 entity, 1 context, 2 leader, 3 leader line
    int mlContent = 0; // 0 none, 1 mtext, 2 block (inside the context)
    readers::MLeader ml;
    std::string mlBlockHandle;

    // Whether everything past the simple kinds' part (from `points` on,
    // `type` and the text names) is as `resetExtras` leaves it. The simple
    // kinds (lines, arcs, circles, polylines, inserts: most of a drawing)
    // write only what `reset` clears for every entity, so after one of
    // them the rest of the state needs no reset.
    bool extrasClean = false;

    static bool simple(EntityKind k)
    {
        switch (k) {
        case EntityKind::None:
        case EntityKind::Silent:
        case EntityKind::SeqEnd:
        case EntityKind::Line:
        case EntityKind::Point:
        case EntityKind::Circle:
        case EntityKind::Arc:
        case EntityKind::Ellipse:
        case EntityKind::LwPolyline:
        case EntityKind::Polyline:
        case EntityKind::Vertex:
        case EntityKind::Solid:
        case EntityKind::Face3D:
        case EntityKind::Insert:
        case EntityKind::XLine:
        case EntityKind::Ray:
            return true;
        default:
            return false;
        }
    }

    void reset(EntityKind k, std::string_view t, bool block)
    {
        if (!extrasClean) {
            resetExtras();
            extrasClean = true;
        }
        if (!simple(k))
            extrasClean = false;
        kind = k;
        drawnKind = k != EntityKind::None && k != EntityKind::Silent && k != EntityKind::SeqEnd;
        if (k == EntityKind::Other)
            type.assign(t);   // only kinds not drawn are named in the count
        inBlock = block;
        entityPart = true;
        subclassCount = 0;
        embedded = xdata = inGroup102 = bad = false;
        attributePart = 0;
        hasLayer = hasLinetype = layerIsLast = false;
        colour = 256;
        trueColour = -1;
        linetypeScale = 1;
        hasLinetypeScale = false;
        paper = invisible = false;
        if (!handle.empty())
            handle.clear();
        lineweight = drawing::kLineweightByLayer;
        ext[0] = ext[1] = 0;
        ext[2] = 1;
        slots.clear();
        if (!name2.empty())
            name2.clear();
        vertices.clear();
        if (spilled.size())
            spilled.clear();
    }

    // What only the other kinds write.
    void resetExtras()
    {
        mview = false;
        text1.clear();
        text3.clear();
        style7.clear();
        points.clear();
        points2.clear();
        numbers.clear();
        numbers2.clear();
        imageClipping = false;
        imageAdjust[0] = imageAdjust[1] = 50;
        imageAdjust[2] = 0;
        if (!proxyGraphics.empty())
            proxyGraphics.clear();
        proxyPhase = 0;
        meshPhase = 0;
        meshFaces.clear();
        meshEdges.clear();
        columns = {};
        columnsFromEmbedded = false;
        mtextColumnXdata = 0;
        columnLinks.clear();
        xdataPendingCode = 0;
        xdataHeights = 0;
        rotationSeen = false;
        rotation50 = 0;
        hasBgTrue = false;
        hatchPhase = 0;
        loops.clear();
        pattern.clear();
        gradient = gradientColourSeen = false;
        gradientColour = {};
        patternName.clear();
        solidFill = false;
        mlDepth = mlContent = 0;
        ml = {};
        mlBlockHandle.clear();
    }

    readers::Ocs ocs() const { return readers::Ocs(ext[0], ext[1], ext[2]); }
};

inline bool finite(double v) { return std::isfinite(v); }
inline bool finite(drawing::Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A group's number; one that is not a finite number marks the entity's data
// as invalid and reads as 0.
inline double number(const Group& g, bool& bad)
{
    double v = 0;
    if (!g.real(v)) {
        bad = true;
        return 0;
    }
    return v;
}

using angles::kDegree;
using angles::kPi;

}  // namespace dxf
