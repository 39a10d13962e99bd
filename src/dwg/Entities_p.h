#pragma once
// Private to the reader: the entity decoders, one file per group of kinds
// (Entities_Basic.cpp, Entities_Curves.cpp, Entities_Text.cpp,
// Entities_Blocks.cpp, Entities_Images.cpp...), found by object type or class name.
//
// How to add a kind:
//  1. In the file of its group (or a new Entities_<Group>.cpp), write
//     `void decodeX(Decoder& d, Object& o)`. It is called with the common
//     entity part read (o.layer, o.colour...): read the kind's own data from
//     o.data (texts with o.text(), which knows R2007's string stream), then
//     its handles from o.handles, in the order of format description §20.4;
//     check o.failed() before handing anything to the sink (count a damaged
//     entity with d.invalid()), and call d.startProps(o, props) for the
//     properties (false: invisible, hand over nothing).
//  2. Add a row {type number or -1, "DXF NAME", decodeX} to the group's
//     table. Kinds with a fixed type number (§20.3) give it; kinds whose
//     number comes from the class list (LWPOLYLINE from R2004 on, HATCH,
//     IMAGE...) give -1 and are found by their class's DXF name. A kind may
//     have both.
//  3. A new group file lists its table in EntityTable.cpp.
// Kinds without a row are counted as not drawn, by their DXF name.

#include "dwg/Decoder_p.h"

#include <cstddef>

namespace dwg {

using EntityDecoder = void (*)(Decoder&, Object&);

struct EntityKind {
    int type;              // fixed object type, or -1
    const char* dxfName;   // the class name it has where its type is not fixed
    EntityDecoder decode;
};

struct KindGroup {
    const EntityKind* kinds;
    std::size_t count;
};

KindGroup basicKinds();
KindGroup curveKinds();
KindGroup textKinds();
KindGroup blockKinds();
KindGroup imageKinds();
KindGroup hatchKinds();
KindGroup mleaderKinds();
KindGroup meshKinds();

// The decoder of a fixed type or of a class name; null when not drawn.
EntityDecoder findDecoder(int type, const std::string& className);

// Kinds that show nothing of their own (structure, definitions, the
// children their owner hands over): neither drawn nor counted.
bool isSilentKind(int type);

// §20.4: entity helpers every group uses.
struct Point3 {
    double x = 0, y = 0, z = 0;
};
Point3 read3BD(BitReader& r);
drawing::Point2 read2RD(BitReader& r);
drawing::Point2 read2BD(BitReader& r);
inline bool finite(double v) { return v - v == 0; }
inline bool finite(drawing::Point2 p) { return finite(p.x) && finite(p.y); }
inline bool finite(const Point3& p) { return finite(p.x) && finite(p.y) && finite(p.z); }
constexpr double kPi = 3.14159265358979323846;

}  // namespace dwg
