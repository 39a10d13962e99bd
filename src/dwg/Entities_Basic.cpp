// LINE, POINT, CIRCLE, ARC, SOLID, TRACE, 3DFACE, RAY and XLINE (format
// description §20.4.18 to §20.4.43): shapes of a fixed number of points.

#include "dwg/Entities_p.h"
#include "readers/Ocs.h"
#include "readers/PlacedCircle.h"

#include <cmath>

namespace dwg {

// Reads x, y and z in that order; no value is checked here, because each decoder tests
// `o.failed()` and finiteness once, after all its fields are read.
Point3 read3BD(BitReader& r)
{
    Point3 p;
    p.x = r.bitDouble();
    p.y = r.bitDouble();
    p.z = r.bitDouble();
    return p;
}

// Two raw doubles, the form SOLID and TRACE use for their corners.
drawing::Point2 read2RD(BitReader& r)
{
    drawing::Point2 p;
    p.x = r.rawDouble();
    p.y = r.rawDouble();
    return p;
}

drawing::Point2 read2BD(BitReader& r)
{
    drawing::Point2 p;
    p.x = r.bitDouble();
    p.y = r.bitDouble();
    return p;
}

namespace {

void decodeLine(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    Point3 a, b;
    // R14 and older store both ends as full 3D points; later versions store a flag for a flat
    // line, raw start coordinates, and each end coordinate as a default of the matching start
    // coordinate.
    if (d.version() <= Version::R14) {
        a = read3BD(r);
        b = read3BD(r);
    } else {
        // §20.4.21: x and y raw, the end's as defaults of the start's.
        const bool flat = r.bit();
        a.x = r.rawDouble();
        b.x = r.bitDoubleDefault(a.x);
        a.y = r.rawDouble();
        b.y = r.bitDoubleDefault(a.y);
        // A flat line stores no z, so both z values keep the value Point3 starts with.
        if (!flat) {
            a.z = r.rawDouble();
            b.z = r.bitDoubleDefault(a.z);
        }
    }
    // Thickness and extrusion are read only to move past them: the line is handed over in 2D, so z
    // and extrusion are dropped.
    r.thickness();
    double n[3];
    r.extrusion(n);
    drawing::Props p;
    // Checked before `startProps`, so a broken object is only counted as invalid and never reaches
    // the sink.
    if (o.failed() || !finite(a) || !finite(b))
        return d.invalid();
    if (!d.startProps(o, p))
        return;
    d.sink.add(p, drawing::Line{{a.x, a.y}, {b.x, b.y}});
}

void decodePoint(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    const Point3 a = read3BD(r);
    r.thickness();
    double n[3];
    r.extrusion(n);
    // Read only so that the reader stays in step with the object's fields.
    r.bitDouble();   // x axis angle
    drawing::Props p;
    if (o.failed() || !finite(a))
        return d.invalid();
    if (!d.startProps(o, p))
        return;
    d.sink.add(p, drawing::PointMark{{a.x, a.y}});
}

void decodeCircleOrArc(Decoder& d, Object& o, bool arc)
{
    BitReader& r = o.data;
    const Point3 c = read3BD(r);
    const double radius = r.bitDouble();
    r.thickness();
    double n[3];
    r.extrusion(n);
    double a0 = 0, a1 = 0;
    if (arc) {
        a0 = r.bitDouble();
        a1 = r.bitDouble();
    }
    drawing::Props p;
    // `!(radius > 0)` rejects a zero or negative radius, which `finite` lets through.
    if (o.failed() || !finite(c) || !finite(radius) || !(radius > 0) || !finite(a0) || !finite(a1))
        return d.invalid();
    if (!d.startProps(o, p))
        return;
    // The centre is given in the entity's own coordinate system, built from the extrusion, and is
    // mapped through it before the circle is placed.
    const readers::Ocs ocs(n[0], n[1], n[2]);
    readers::addPlacedCircle(d.sink, p, ocs, ocs.point(c.x, c.y, c.z), radius, arc, a0, a1);
}

void decodeCircle(Decoder& d, Object& o) { decodeCircleOrArc(d, o, false); }
void decodeArc(Decoder& d, Object& o) { decodeCircleOrArc(d, o, true); }

// SOLID and TRACE (§20.4.35): corners in the plane of the elevation; the
// file lists them zig-zag, the sink wants them around.
void decodeSolid(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    r.thickness();
    const double z = r.bitDouble();
    drawing::Point2 c[4];
    for (auto& x : c)
        x = read2RD(r);
    double n[3];
    r.extrusion(n);
    drawing::Props p;
    if (o.failed() || !finite(z))
        return d.invalid();
    for (const auto& x : c)
        if (!finite(x))
            return d.invalid();
    if (!d.startProps(o, p))
        return;
    const readers::Ocs ocs(n[0], n[1], n[2]);
    drawing::Solid e;
    // The file gives the corners zig-zag (0, 1, 2, 3 as two rows), so the third and fourth corners
    // swap to go around: the sink gets 0, 1, 3, 2.
    const int order[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i)
        e.corners[i] = ocs.point(c[order[i]].x, c[order[i]].y, z);
    d.sink.add(p, e);
}

void decodeFace(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    Point3 c[4];
    unsigned hidden = 0;
    if (d.version() <= Version::R14) {
        for (auto& x : c)
            x = read3BD(r);
        // Cast through 16 bits so that a negative short keeps its bit pattern as flags.
        hidden = std::uint16_t(r.bitShort());
    } else {
        // `noFlags` set means the hidden-edge short is left out, and `hidden` stays 0.
        const bool noFlags = r.bit();
        const bool flat = r.bit();
        c[0].x = r.rawDouble();
        c[0].y = r.rawDouble();
        if (!flat)
            c[0].z = r.rawDouble();
        for (int i = 1; i < 4; ++i) {
            // Each corner after the first stores its coordinates as defaults of the previous
            // corner's.
            c[i].x = r.bitDoubleDefault(c[i - 1].x);
            c[i].y = r.bitDoubleDefault(c[i - 1].y);
            c[i].z = r.bitDoubleDefault(c[i - 1].z);
        }
        if (!noFlags)
            hidden = std::uint16_t(r.bitShort());
    }
    drawing::Props p;
    if (o.failed())
        return d.invalid();
    drawing::Face3D e;
    for (int i = 0; i < 4; ++i) {
        if (!finite(c[i]))
            return d.invalid();
        e.corners[i] = {c[i].x, c[i].y};
    }
    // Only the low four bits are kept, one for each of the four edges.
    e.invisibleEdges = std::uint8_t(hidden & 15);
    if (!d.startProps(o, p))
        return;
    d.sink.add(p, e);
}

void decodeXLineOrRay(Decoder& d, Object& o, bool ray)
{
    BitReader& r = o.data;
    const Point3 base = read3BD(r), dir = read3BD(r);
    drawing::Props p;
    // A direction with zero x and y has no extent in the plane, so it is rejected.
    if (o.failed() || !finite(base) || !finite(dir) || (dir.x == 0 && dir.y == 0))
        return d.invalid();
    if (!d.startProps(o, p))
        return;
    d.sink.add(p, drawing::XLine{{base.x, base.y}, {dir.x, dir.y}, ray});
}

void decodeRay(Decoder& d, Object& o) { decodeXLineOrRay(d, o, true); }
void decodeXLine(Decoder& d, Object& o) { decodeXLineOrRay(d, o, false); }

// TRACE shares SOLID's decoder because both have the same fields.
const EntityKind kKinds[] = {
    {type::Line, "LINE", decodeLine},
    {type::Point, "POINT", decodePoint},
    {type::Circle, "CIRCLE", decodeCircle},
    {type::Arc, "ARC", decodeArc},
    {type::Solid, "SOLID", decodeSolid},
    {type::Trace, "TRACE", decodeSolid},
    {type::Face3D, "3DFACE", decodeFace},
    {type::Ray, "RAY", decodeRay},
    {type::XLine, "XLINE", decodeXLine},
};

}  // namespace

KindGroup basicKinds() { return {kKinds, sizeof kKinds / sizeof kKinds[0]}; }

}  // namespace dwg
