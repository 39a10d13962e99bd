// INSERT and MINSERT with their attributes, DIMENSION of every kind and
// LEADER (format description §20.4.9, §20.4.10, §20.4.22 to §20.4.30,
// §20.4.47): references to blocks, and the lines that lead to them.

#include "dwg/Entities_p.h"
#include "dwg/EntitiesText_p.h"
#include "readers/Ocs.h"
#include "readers/PlacedInsert.h"

#include <algorithm>
#include <cmath>

namespace dwg {

namespace {

// Decodes the block-reference entities (INSERT, MINSERT, each dimension kind, LEADER and
// ACAD_TABLE) and registers them by type code or name in a table that blockKinds hands out. Each
// decoder reads its fields in stream order from the object's data bits and handle refs and checks
// for a failed read. It then asks startProps for the common properties, and only after that adds
// the entity to the sink. Inserts, dimensions and tables become drawing::Insert records naming
// their block, and a leader becomes a polyline of its points. An insert's attributes are decoded
// afterwards as text through emitAttribs.
void emitAttribs(Decoder& d, const Owned& owned)
{
    // Only ATTRIB children are drawn. The style handle is read even when the text read fails, and
    // a failed attribute is reported invalid instead of being emitted.
    d.forEachOwned(owned, [&](Object& a) {
        if (a.type != type::Attrib)
            return;
        TextData t;
        bool invisible = false;
        const bool ok = readTextData(d, a, t) && readAttribTail(d, a, invisible);
        const std::uint64_t style = a.ref();
        if (!ok || a.failed())
            return d.invalid();
        // Flag 1 marks an invisible attribute.
        if (!invisible)
            emitText(d, a, t, style);
    });
}

// Reads the insertion point, scales, rotation and normal. The handles then follow in a fixed
// order: block, attribute children, SEQEND. With multiple set, the MINSERT grid fields come after
// the owned count.
void decodeInsert(Decoder& d, Object& o, bool multiple)
{
    BitReader& r = o.data;
    const Point3 at = read3BD(r);
    double sx = 1, sy = 1;
    // Up to R14 all three scales are stored in full, and the Z scale is read only to move past it.
    if (d.version() <= Version::R14) {
        sx = r.bitDouble();
        sy = r.bitDouble();
        r.bitDouble();
    } else {
        // §20.4.9: the scales by their flags.
        switch (r.bits2()) {
        // Flag 3 stores no scale at all, so both stay 1.
        case 3: break;
        // Flag 1 keeps X at 1 and reads Y and Z as defaults against 1.
        case 1:
            sy = r.bitDoubleDefault(1.0);
            r.bitDoubleDefault(1.0);
            break;
        // Flag 2 stores one raw double for a uniform scale: 2.5 gives sx = sy = 2.5.
        case 2:
            sx = sy = r.rawDouble();
            break;
        // Flag 0 stores X raw, then Y and Z as defaults against X. For example, X 3 with both
        // defaults taken gives sy = 3.
        default:
            sx = r.rawDouble();
            sy = r.bitDoubleDefault(sx);
            r.bitDoubleDefault(sx);
            break;
        }
    }
    const double rotation = r.bitDouble();
    const Point3 n = read3BD(r);
    const bool attribs = r.bit();
    std::uint32_t owned = 0;
    // From R2004 the attribute count precedes the handle list. Before that, the children are found
    // from a first and a last handle.
    if (d.version() >= Version::R2004 && attribs)
        owned = std::uint32_t(r.bitLong());
    drawing::Insert e;
    if (multiple) {
        // Zero or negative counts become 1 and larger ones are capped at 32767, so a grid always
        // has at least one cell.
        e.columns = std::uint32_t(std::clamp<int>(r.bitShort(), 1, 32767));
        e.rows = std::uint32_t(std::clamp<int>(r.bitShort(), 1, 32767));
        e.columnSpacing = r.bitDouble();
        e.rowSpacing = r.bitDouble();
    }
    const std::uint64_t block = o.ref();
    Owned children;
    children.owner = o.handle;
    if (attribs) {
        if (d.version() >= Version::R2004) {
            if (!Decoder::readHandleList(o, owned, children.list))
                o.handles.fail();
        } else {
            children.first = o.ref();
            children.last = o.ref();
        }
        // The SEQEND handle is read only to move past it; its object is not used here.
        o.handles.handle();   // SEQEND
    }
    if (o.failed())
        return d.invalid();
    drawing::Props p;
    // The block name and placement are set only when the insert is visible. Attributes are still
    // emitted below when it is not, and also when placement fails.
    if (d.startProps(o, p)) {
        const readers::Ocs ocs(n.x, n.y, n.z);
        e.block = d.blockName(block);
        e.position = ocs.point(at.x, at.y, at.z);
        e.scaleX = sx;
        e.scaleY = sy;
        // placeInsert finishes e from the frame and rotation. When it returns false, the insert is
        // reported invalid and not added.
        if (!readers::placeInsert(ocs, rotation, e))
            d.invalid();
        else
            d.sink.add(p, e);
    }
    if (attribs)
        emitAttribs(d, children);
}

void decodeInsertOne(Decoder& d, Object& o) { decodeInsert(d, o, false); }
void decodeMInsert(Decoder& d, Object& o) { decodeInsert(d, o, true); }

// A dimension is drawn through its block, which holds the lines, arrows and
// text as the writing program laid them out: its handle follows the
// dimension style's, whatever the kind.
void decodeDimension(Decoder& d, Object& o)
{
    // No data bits are read. The style handle must be consumed first because the block handle
    // follows it.
    o.handles.handle();   // dimension style
    const std::uint64_t block = o.ref();
    if (o.handles.failed())
        return d.invalid();
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
    drawing::Insert e;
    e.block = d.blockName(block);
    // When blockName yields no name, the dimension is reported as not drawn rather than invalid.
    if (e.block.empty())
        return d.notDrawn("DIMENSION");
    d.sink.add(p, e);
}

// §20.4.96: a table starts as an INSERT does; it is drawn through its
// anonymous block, placed at its insertion point (the DXF reader does the
// same).
void decodeTable(Decoder& d, Object& o)
{
    // Only the insertion point is read. The position keeps X and Y and drops Z without applying
    // any normal.
    const Point3 at = read3BD(o.data);
    const std::uint64_t block = o.ref();
    if (o.failed() || !finite(at))
        return d.invalid();
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
    drawing::Insert e;
    e.block = d.blockName(block);
    e.position = {at.x, at.y};
    // Unlike a dimension, a table whose block gives no name is reported invalid.
    if (e.block.empty())
        return d.invalid();
    d.sink.add(p, e);
}

void decodeLeader(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    // The leading bit and the two type shorts are read only to reach the point count.
    r.bit();
    r.bitShort();   // annotation type
    r.bitShort();   // path type
    const std::uint32_t count = std::uint32_t(r.bitLong());
    // Each point is three bit doubles of at least two bits, so six bits bound each point: with 60
    // bits left, at most 10 points pass.
    if (r.failed() || count > r.remaining() / 6)
        return d.invalid();
    drawing::Polyline e;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Point3 q = read3BD(r);
        // Z is dropped, and bulge and widths stay zero.
        e.vertices.push_back({q.x, q.y, 0, 0, 0});
    }
    if (o.failed() || e.vertices.empty())
        return d.invalid();
    for (const drawing::Vertex& v : e.vertices)
        if (!finite(v.x) || !finite(v.y))
            return d.invalid();
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
    d.sink.add(p, e);
}

// Several type codes share decodeDimension, and each row pairs a code or name with its decoder.
const EntityKind kKinds[] = {
    {type::Insert, "INSERT", decodeInsertOne},
    {type::MInsert, "", decodeMInsert},
    {type::DimOrdinate, "DIMENSION", decodeDimension},
    {type::DimLinear, "", decodeDimension},
    {type::DimAligned, "", decodeDimension},
    {type::DimAng3Pt, "", decodeDimension},
    {type::DimAng2Ln, "", decodeDimension},
    {type::DimRadius, "", decodeDimension},
    {type::DimDiameter, "", decodeDimension},
    {-1, "ARC_DIMENSION", decodeDimension},
    {-1, "LARGE_RADIAL_DIMENSION", decodeDimension},
    {type::Leader, "LEADER", decodeLeader},
    {-1, "ACAD_TABLE", decodeTable},
};

}  // namespace

// The row count comes from the array's size, so adding a row needs no other change.
KindGroup blockKinds() { return {kKinds, sizeof kKinds / sizeof kKinds[0]}; }

}  // namespace dwg
