// Finds the decoder of an entity by its type number or its class name,
// from the tables of the group files.

#include "dwg/Entities_p.h"

#include <array>
#include <unordered_map>

namespace dwg {

namespace {

// Built once from every group's table: fixed type numbers index an array, and class names key a
// map.
struct Table {
    std::array<EntityDecoder, type::FirstClass> byType{};
    std::unordered_map<std::string, EntityDecoder> byName;

    Table()
    {
        // When a class name appears twice, emplace keeps the first group's decoder; when a type
        // number appears twice, the later assignment wins.
        for (const KindGroup g : {basicKinds(), curveKinds(), textKinds(), blockKinds(), imageKinds(), hatchKinds(), mleaderKinds(), meshKinds()})
            for (std::size_t i = 0; i < g.count; ++i) {
                const EntityKind& k = g.kinds[i];
                // Rows with -1, or a number at or past the first class number, get no array slot
                // and are found by name only.
                if (k.type >= 0 && k.type < type::FirstClass)
                    byType[std::size_t(k.type)] = k.decode;
                if (k.dxfName[0])
                    byName.emplace(k.dxfName, k.decode);
            }
    }
};

const Table& table()
{
    // As a function-local static, the tables are built on the first lookup, only once.
    static const Table t;
    return t;
}

}  // namespace

EntityDecoder findDecoder(int t, const std::string& className)
{
    const Table& tb = table();
    // A fixed type is looked up only in the array, so an empty slot is never retried by class
    // name.
    if (t >= 0 && t < type::FirstClass)
        return tb.byType[std::size_t(t)];
    const auto it = tb.byName.find(className);
    return it == tb.byName.end() ? nullptr : it->second;
}

bool isSilentKind(int t)
{
    switch (t) {
    case type::Block: case type::EndBlk: case type::SeqEnd: case type::Viewport:
    case type::Attrib: case type::Vertex2D: case type::Vertex3D: case type::VertexMesh:
    case type::VertexPface: case type::VertexPfaceFace:
        return true;
    default:
        return false;
    }
}

}  // namespace dwg
