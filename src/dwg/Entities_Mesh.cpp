// MESH, the subdivision mesh (a class, R2010 on). The format description
// does not give its data; the order here is the one the samples show, the
// same as the DXF groups': version, blend crease, subdivision level, the
// vertices, the face list (a count, then that many vertex indices, per
// face), the edges (pairs of vertex indices) and the creases.

#include "dwg/Entities_p.h"

#include <limits>

namespace dwg {

namespace {

void decodeMesh(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    r.bitShort();   // version
    r.bit();        // blend crease
    r.bitLong();    // subdivision level
    const std::uint32_t vertices = std::uint32_t(r.bitLong());
    // A point takes six bits at least, an index two: counts beyond the
    // bits left are damage.
    if (r.failed() || vertices == 0 || vertices > r.remaining() / 6)
        return d.invalid();
    drawing::Mesh m;
    m.vertices.reserve(vertices);
    for (std::uint32_t i = 0; i < vertices; ++i) {
        const Point3 v = read3BD(r);
        m.vertices.push_back({v.x, v.y});
    }
    const std::uint32_t faceList = std::uint32_t(r.bitLong());
    if (r.failed() || faceList > r.remaining() / 2)
        return d.invalid();
    std::vector<std::uint32_t> faces(faceList);
    for (std::uint32_t& f : faces)
        f = std::uint32_t(r.bitLong());
    const std::uint32_t edges = std::uint32_t(r.bitLong());
    if (r.failed() || edges > r.remaining() / 4)
        return d.invalid();
    auto edge = [&](std::uint32_t a, std::uint32_t b) {
        if (a < vertices && b < vertices) {
            m.edges.push_back(a);
            m.edges.push_back(b);
        }
    };
    for (std::uint32_t i = 0; i < edges; ++i) {
        const std::uint32_t a = std::uint32_t(r.bitLong());
        edge(a, std::uint32_t(r.bitLong()));
    }
    if (edges == 0) {
        for (std::size_t i = 0; i < faces.size();) {
            const std::uint32_t k = faces[i++];
            if (k < 1 || k > faces.size() - i)
                break;
            for (std::uint32_t j = 0; j < k; ++j)
                edge(faces[i + j], faces[i + (j + 1) % k]);
            i += k;
        }
    }
    if (o.failed())
        return d.invalid();
    for (const drawing::Point2& v : m.vertices)
        if (!finite(v))
            return d.invalid();
    if (m.edges.empty())
        return d.invalid();
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
    d.sink.add(p, m);
}

const EntityKind kKinds[] = {
    {-1, "MESH", decodeMesh},
};

}  // namespace

KindGroup meshKinds() { return {kKinds, sizeof kKinds / sizeof kKinds[0]}; }

}  // namespace dwg
