// LWPOLYLINE, POLYLINE (2-D, 3-D, polyface and polygon mesh) with their
// VERTEX children, ELLIPSE and SPLINE (format description §20.4.11 to
// §20.4.17, §20.4.33, §20.4.34, §20.4.39, §20.4.40, §20.4.85).

#include "dwg/Entities_p.h"
#include "readers/MeshEdges.h"
#include "readers/Ocs.h"
#include "readers/PlacedVertices.h"
#include "readers/SplineCheck.h"

#include <algorithm>
#include <cmath>

namespace dwg {

namespace {

// Decodes the polyline family, ellipses and splines from their bit streams into drawing polylines,
// meshes, ellipses and splines, and lists them for curveKinds. LWPOLYLINE carries its vertices
// inline, while the older POLYLINE kinds own separate VERTEX objects. For those, readOwned takes
// the child handles, readVertices decodes each child by its type into PolyVertex records, and
// addPolyline or the mesh builders turn the records into output. Counts read from the file are
// checked against the bits left before any loop uses them. Object-space points reach the world
// through an Ocs built from the stored normal.
bool anyWidth(const std::vector<drawing::Vertex>& v)
{
    return std::any_of(v.begin(), v.end(), [](const drawing::Vertex& x) { return x.startWidth != 0 || x.endWidth != 0; });
}

void decodeLwPolyline(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    const unsigned flags = std::uint16_t(r.bitShort());
    double width = 0, elevation = 0, n[3] = {0, 0, 1};
    // Flag bits say which optional fields are present: 4 constant width, 8 elevation, 2 thickness,
    // 1 normal, 16 bulges, 1024 ids (from R2010) and 32 widths. Bit 512 marks the polyline closed.
    if (flags & 4)
        width = r.bitDouble();
    if (flags & 8)
        elevation = r.bitDouble();
    if (flags & 2)
        r.bitDouble();   // thickness
    if (flags & 1)
        n[0] = r.bitDouble(), n[1] = r.bitDouble(), n[2] = r.bitDouble();
    const std::uint32_t points = std::uint32_t(r.bitLong());
    const std::uint32_t bulges = (flags & 16) ? std::uint32_t(r.bitLong()) : 0;
    const std::uint32_t ids = (d.version() >= Version::R2010 && (flags & 1024)) ? std::uint32_t(r.bitLong()) : 0;
    const std::uint32_t widths = (flags & 32) ? std::uint32_t(r.bitLong()) : 0;
    // Each vertex takes at least two bits (two defaulted DDs), each bulge,
    // id or width pair at least two: counts beyond the bits left are damage.
    const std::size_t left = r.remaining();
    // For example, 100 bits left allow at most 50 points, 50 bulges or ids, and 25 width pairs.
    // Widths use four bits because each pair is two doubles.
    if (r.failed() || points > left / 2 || bulges > left / 2 || ids > left / 2 || widths > left / 4)
        return d.invalid();
    std::vector<drawing::Vertex> v(points);
    for (std::uint32_t i = 0; i < points; ++i) {
        // Up to R14 every vertex is two raw doubles. Later only the first is, and each following
        // coordinate is a default against the previous vertex's, so vertices must be read in
        // order.
        if (d.version() <= Version::R14 || i == 0) {
            v[i].x = r.rawDouble();
            v[i].y = r.rawDouble();
        } else {
            v[i].x = r.bitDoubleDefault(v[i - 1].x);
            v[i].y = r.bitDoubleDefault(v[i - 1].y);
        }
    }
    // Bulges beyond the point count are still read to keep the bit position, then dropped. A
    // non-finite bulge becomes 0.
    for (std::uint32_t i = 0; i < bulges; ++i) {
        const double b = r.bitDouble();
        if (i < points)
            v[i].bulge = finite(b) ? b : 0;
    }
    // Vertex ids are read only to move past them.
    for (std::uint32_t i = 0; i < ids; ++i)
        r.bitLong();
    for (std::uint32_t i = 0; i < widths; ++i) {
        const double w0 = r.bitDouble(), w1 = r.bitDouble();
        if (i < points) {
            // Negative or non-finite widths become 0.
            v[i].startWidth = finite(w0) && w0 > 0 ? w0 : 0;
            v[i].endWidth = finite(w1) && w1 > 0 ? w1 : 0;
        }
    }
    if (o.failed() || v.empty() || !finite(elevation))
        return d.invalid();
    for (const drawing::Vertex& x : v)
        if (!finite(x.x) || !finite(x.y))
            return d.invalid();
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
    // The constant width fills only vertices with no width of their own. For example, width 0.5
    // turns a vertex at 0/0 into 0.5/0.5 but leaves one at 0/1 unchanged.
    if (finite(width) && width > 0)
        for (drawing::Vertex& x : v)
            if (x.startWidth == 0 && x.endWidth == 0)
                x.startWidth = x.endWidth = width;
    drawing::Polyline e;
    e.closed = (flags & 512) != 0;
    e.vertices = std::move(v);
    // Vertices are moved from object space at the given elevation into the world.
    readers::placeVertices(readers::Ocs(n[0], n[1], n[2]), elevation, e.vertices, e.closed);
    e.hasWidths = anyWidth(e.vertices);
    d.sink.add(p, e);
}

// The vertices a POLYLINE owns, and the SEQEND after them.
Owned readOwned(Decoder& d, Object& o, std::uint32_t count)
{
    // From R2004 the owned count read from the data gives a full handle list. Earlier versions
    // store only the first and last child, and either way the SEQEND handle follows.
    Owned owned;
    owned.owner = o.handle;
    if (d.version() >= Version::R2004) {
        if (!Decoder::readHandleList(o, count, owned.list))
            o.handles.fail();
    } else {
        owned.first = o.ref();
        owned.last = o.ref();
    }
    o.handles.handle();   // SEQEND
    return owned;
}

// One owned child as read: position, bulge and widths for 2-D vertices; position only for 3-D,
// mesh and polyface vertices; four corner indices for a face record. The child's type code is kept
// so later code can tell faces from points.
struct PolyVertex {
    double x = 0, y = 0, z = 0, bulge = 0, w0 = 0, w1 = 0;
    unsigned flags = 0;
    int index[4] = {};
    int type = 0;
};

// The vertices of a POLYLINE, each read by its own kind.
std::vector<PolyVertex> readVertices(Decoder& d, const Owned& owned, bool& bad)
{
    std::vector<PolyVertex> out;
    // Children are visited in owner order, and objects of other types are skipped. A failed read
    // sets bad and drops that child, while the remaining children are still read.
    d.forEachOwned(owned, [&](Object& v) {
        BitReader& r = v.data;
        PolyVertex x;
        x.type = v.type;
        switch (v.type) {
        case type::Vertex2D: {
            x.flags = r.rawChar();
            const Point3 p = read3BD(r);
            x.x = p.x, x.y = p.y, x.z = p.z;
            x.w0 = r.bitDouble();
            // A negative start width stands for both widths and no end width is stored: -2 gives 2
            // and 2.
            if (x.w0 < 0)
                x.w0 = x.w1 = -x.w0;
            else
                x.w1 = r.bitDouble();
            x.bulge = r.bitDouble();
            if (d.version() >= Version::R2010)
                r.bitLong();
            r.bitDouble();   // tangent direction
            break;
        }
        case type::Vertex3D:
        case type::VertexMesh:
        case type::VertexPface: {
            x.flags = r.rawChar();
            const Point3 p = read3BD(r);
            x.x = p.x, x.y = p.y, x.z = p.z;
            break;
        }
        case type::VertexPfaceFace:
            // Face records hold four signed indices in place of a position.
            for (int& i : x.index)
                i = r.bitShort();
            break;
        default:
            return;   // not a vertex: nothing of the polyline
        }
        if (v.failed()) {
            bad = true;
            return;
        }
        out.push_back(x);
    });
    return out;
}

void addPolyline(Decoder& d, const drawing::Props& p, const std::vector<PolyVertex>& vs, unsigned flags,
                 double w0, double w1, const readers::Ocs& ocs, double elevation)
{
    // Flag 8 marks coordinates already in the world. Such a polyline gets no bulges or widths and
    // no OCS placement.
    const bool world = (flags & 8) != 0;
    // When the curve-fit flag 4 is set and some vertex carries flag 8, only those flag-8 vertices
    // are kept.
    const bool fitVertices = (flags & 4) && std::any_of(vs.begin(), vs.end(), [](const PolyVertex& y) { return (y.flags & 8) != 0; });
    drawing::Polyline e;
    for (const PolyVertex& x : vs) {
        // The frame of a spline-fitted polyline (flag 16) is not drawn.
        if (x.flags & 16)
            continue;
        if (fitVertices && !(x.flags & 8))
            continue;
        // One non-finite coordinate makes the whole polyline invalid, not just that vertex.
        if (!finite(x.x) || !finite(x.y) || !finite(x.z))
            return d.invalid();
        drawing::Vertex vx{x.x, x.y, world || !finite(x.bulge) ? 0 : x.bulge, 0, 0};
        if (!world) {
            // A vertex's own widths win if either is non-zero; otherwise the polyline's defaults
            // apply. For example, with defaults 1/1, a vertex at 0/2 keeps 0/2 and one at 0/0 gets
            // 1/1.
            const bool own = x.w0 != 0 || x.w1 != 0;
            vx.startWidth = own ? x.w0 : w0;
            vx.endWidth = own ? x.w1 : w1;
            if (!finite(vx.startWidth) || vx.startWidth < 0)
                vx.startWidth = 0;
            if (!finite(vx.endWidth) || vx.endWidth < 0)
                vx.endWidth = 0;
        }
        e.vertices.push_back(vx);
    }
    // If every vertex was skipped, the polyline is invalid.
    if (e.vertices.empty())
        return d.invalid();
    e.closed = (flags & 1) != 0;
    if (!world)
        readers::placeVertices(ocs, elevation, e.vertices, e.closed);
    e.hasWidths = anyWidth(e.vertices);
    d.sink.add(p, e);
}

void decodePolyline2D(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    // Bit 8 is cleared so a 2-D polyline never takes the world-coordinate path in addPolyline.
    const unsigned flags = std::uint16_t(r.bitShort()) & ~8u;
    r.bitShort();   // curve type
    const double w0 = r.bitDouble(), w1 = r.bitDouble();
    r.thickness();
    const double elevation = r.bitDouble();
    double n[3];
    r.extrusion(n);
    // Before R2004 no count is stored, and readOwned takes first and last handles instead.
    const std::uint32_t count = d.version() >= Version::R2004 ? std::uint32_t(r.bitLong()) : 0;
    const Owned owned = readOwned(d, o, count);
    if (o.failed())
        return d.invalid();
    drawing::Props p;
    const bool visible = d.startProps(o, p);
    bool bad = false;
    const std::vector<PolyVertex> vs = readVertices(d, owned, bad);
    if (!visible)
        return;
    if (bad || !finite(elevation))
        return d.invalid();
    // Default widths that are negative or non-finite are passed on as 0.
    addPolyline(d, p, vs, flags, finite(w0) && w0 > 0 ? w0 : 0, finite(w1) && w1 > 0 ? w1 : 0,
                readers::Ocs(n[0], n[1], n[2]), elevation);
}

void decodePolyline3D(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    const unsigned curve = r.rawChar();
    const unsigned closed = r.rawChar();
    const std::uint32_t count = d.version() >= Version::R2004 ? std::uint32_t(r.bitLong()) : 0;
    const Owned owned = readOwned(d, o, count);
    if (o.failed())
        return d.invalid();
    drawing::Props p;
    const bool visible = d.startProps(o, p);
    bool bad = false;
    const std::vector<PolyVertex> vs = readVertices(d, owned, bad);
    if (!visible)
        return;
    if (bad)
        return d.invalid();
    // 3-D polylines always take the world path; bit 1 of closed and the two low bits of curve add
    // flags 1 and 4. For example, curve 2 with closed 1 gives 8|1|4 = 13.
    const unsigned flags = 8 | ((closed & 1) ? 1 : 0) | ((curve & 3) ? 4 : 0);
    addPolyline(d, p, vs, flags, 0, 0, readers::Ocs(), 0);
}

void decodePolyface(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    r.bitShort();   // vertex count
    r.bitShort();   // face count
    const std::uint32_t count = d.version() >= Version::R2004 ? std::uint32_t(r.bitLong()) : 0;
    const Owned owned = readOwned(d, o, count);
    if (o.failed())
        return d.invalid();
    drawing::Props p;
    const bool visible = d.startProps(o, p);
    bool bad = false;
    const std::vector<PolyVertex> vs = readVertices(d, owned, bad);
    if (!visible)
        return;
    if (bad)
        return d.invalid();
    // Faces give 1-based vertex indices, negative where the edge from that
    // corner is hidden.
    drawing::Mesh m;
    // Faces are set aside by pointer into vs, which is not changed afterwards. Their indices are
    // applied only once every point vertex is in m.vertices, in the order read.
    std::vector<const PolyVertex*> faces;
    for (const PolyVertex& x : vs) {
        if (x.type == type::VertexPfaceFace) {
            faces.push_back(&x);
            continue;
        }
        if (!finite(x.x) || !finite(x.y) || !finite(x.z))
            return d.invalid();
        // Only X and Y are kept for the mesh.
        m.vertices.push_back({x.x, x.y});
    }
    for (const PolyVertex* f : faces)
        readers::addFaceEdges(m, {f->index[0], f->index[1], f->index[2], f->index[3]});
    // A polyface with no points or no edges is invalid.
    if (m.vertices.empty() || m.edges.empty())
        return d.invalid();
    d.sink.add(p, m);
}

void decodePolygonMesh(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    const unsigned flags = std::uint16_t(r.bitShort());
    r.bitShort();   // curve type
    // M and N are read as signed shorts and checked only by addGridEdges.
    const long long M = r.bitShort(), N = r.bitShort();
    r.bitShort(), r.bitShort();   // densities
    const std::uint32_t count = d.version() >= Version::R2004 ? std::uint32_t(r.bitLong()) : 0;
    const Owned owned = readOwned(d, o, count);
    if (o.failed())
        return d.invalid();
    drawing::Props p;
    const bool visible = d.startProps(o, p);
    bool bad = false;
    const std::vector<PolyVertex> vs = readVertices(d, owned, bad);
    if (!visible)
        return;
    drawing::Mesh m;
    for (const PolyVertex& x : vs) {
        if (!finite(x.x) || !finite(x.y) || !finite(x.z))
            return d.invalid();
        m.vertices.push_back({x.x, x.y});
    }
    // Flag bits 1 and 32 go to addGridEdges as its two booleans. A false result, like a failed
    // vertex read, makes the mesh invalid.
    if (bad || !readers::addGridEdges(m, M, N, (flags & 1) != 0, (flags & 32) != 0))
        return d.invalid();
    d.sink.add(p, m);
}

void decodeEllipse(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    const Point3 c = read3BD(r), major = read3BD(r), n = read3BD(r);
    const double ratio = r.bitDouble(), t0 = r.bitDouble(), t1 = r.bitDouble();
    // A ratio of 0 or below is rejected, and so is a zero-length major axis, which gives no
    // direction.
    if (o.failed() || !finite(c) || !finite(major) || !finite(n) || !finite(ratio) || !(ratio > 0) || !finite(t0) ||
        !finite(t1) || (major.x == 0 && major.y == 0 && major.z == 0))
        return d.invalid();
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
    const readers::Ocs ocs(n.x, n.y, n.z);
    drawing::Ellipse e{{c.x, c.y}, {major.x, major.y}, ratio, t0, t1};
    // With a Plain frame, the stored centre and major axis are used as they are, dropping Z.
    if (ocs.kind() == readers::Ocs::Kind::Plain) {
        d.sink.add(p, e);
        return;
    }
    // The minor axis is N × major scaled by the ratio, both in the world.
    double minor[3];
    // normalCross fills minor with the normal crossed with the major axis.
    ocs.normalCross(major.x, major.y, major.z, minor);
    const drawing::Ellipse seen =
        readers::ellipseFromConjugate(e.centre, {major.x, major.y}, {minor[0] * ratio, minor[1] * ratio}, t0, t1);
    // A result with no length or a non-finite major axis is dropped without being reported
    // invalid.
    if (!(std::hypot(seen.major.x, seen.major.y) > 0) || !finite(seen.major))
        return;
    d.sink.add(p, seen);
}

void decodeSpline(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    std::uint32_t scenario = std::uint32_t(r.bitLong());
    if (d.version() >= Version::R2013) {
        // The flags say which data follows: fit points (bit 1, "method
        // fit points") or control points; the scenario written before them
        // does not (the R2013 sample has a fit-point spline with scenario 1).
        const std::uint32_t flags = std::uint32_t(r.bitLong());
        r.bitLong();   // knot parameter
        // From R2013 the stored scenario is replaced: flag bit 1 selects fit data (2), otherwise
        // control data (1).
        scenario = (flags & 1) ? 2 : 1;
    }
    drawing::Spline e;
    const std::int32_t degree = r.bitLong();
    std::uint32_t knots = 0, controls = 0, fits = 0;
    bool weighted = false;
    Point3 startTangent, endTangent;
    if (scenario == 2) {
        r.bitDouble();   // fit tolerance
        startTangent = read3BD(r);
        endTangent = read3BD(r);
        fits = std::uint32_t(r.bitLong());
    } else if (scenario == 1) {
        weighted = r.bit();
        const bool closed = r.bit();
        const bool periodic = r.bit();
        // A periodic spline is treated as closed.
        e.closed = closed || periodic;
        // These two doubles are read only to move past them.
        r.bitDouble(), r.bitDouble();
        knots = std::uint32_t(r.bitLong());
        controls = std::uint32_t(r.bitLong());
        // This second weights bit is ignored; the first one decides whether weights follow.
        r.bit();   // weights present, again
    } else {
        return d.invalid();
    }
    // A knot takes two bits at least, a point six: counts beyond the bits
    // left are damage.
    const std::size_t left = r.remaining();
    // For example, 60 bits left allow at most 30 knots, or 10 control or fit points.
    if (r.failed() || knots > left / 2 || controls > left / 6 || fits > left / 6)
        return d.invalid();
    // The degree is clamped, so 0 becomes 1 and 40 becomes 25.
    e.degree = int(std::clamp<std::int32_t>(degree, 1, 25));
    e.knots.reserve(knots);
    for (std::uint32_t i = 0; i < knots; ++i)
        e.knots.push_back(r.bitDouble());
    e.control.reserve(controls);
    for (std::uint32_t i = 0; i < controls; ++i) {
        const Point3 c = read3BD(r);
        e.control.push_back({c.x, c.y});
        // When weighted, each control point is followed directly by its weight.
        if (weighted)
            e.weights.push_back(r.bitDouble());
    }
    for (std::uint32_t i = 0; i < fits; ++i) {
        const Point3 f = read3BD(r);
        e.fit.push_back({f.x, f.y});
    }
    if (o.failed() || !readers::checkSpline(e))
        return d.invalid();
    // Tangents are copied only when there are no control points and both are finite.
    if (e.control.empty() && finite(startTangent) && finite(endTangent)) {
        e.startTangent = {startTangent.x, startTangent.y};
        e.endTangent = {endTangent.x, endTangent.y};
    }
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
    d.sink.add(p, e);
}

const EntityKind kKinds[] = {
    {type::LwPolyline, "LWPOLYLINE", decodeLwPolyline},
    {type::Polyline2D, "POLYLINE", decodePolyline2D},
    {type::Polyline3D, "", decodePolyline3D},
    {type::PolylinePface, "", decodePolyface},
    {type::PolylineMesh, "", decodePolygonMesh},
    {type::Ellipse, "ELLIPSE", decodeEllipse},
    {type::Spline, "SPLINE", decodeSpline},
};

}  // namespace

// The row count comes from the array's size, so adding a row needs no other change.
KindGroup curveKinds() { return {kKinds, sizeof kKinds / sizeof kKinds[0]}; }

}  // namespace dwg
