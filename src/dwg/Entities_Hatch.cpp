// HATCH (format description §20.4.75): boundary paths joined into loops,
// the pattern's lines and the first gradient colour.

#include "dwg/Entities_p.h"
#include "dwg/HatchLoops_p.h"
#include "dxf/Ocs_p.h"

#include <cmath>

namespace dwg {

namespace {

// A count read from the file, against the bits left: each item takes at
// least `minBits`.
bool fits(BitReader& r, std::uint32_t count, std::size_t minBits) { return count <= r.remaining() / minBits; }

void decodeHatch(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    drawing::Hatch e;
    if (d.version() >= Version::R2004) {
        e.gradient = r.bitLong() != 0;
        r.bitLong();
        r.bitDouble(), r.bitDouble();
        r.bitLong();
        r.bitDouble();
        const std::uint32_t colours = std::uint32_t(r.bitLong());
        if (!fits(r, colours, 8))
            return d.invalid();
        for (std::uint32_t i = 0; i < colours; ++i) {
            r.bitDouble();
            r.bitShort();
            const std::uint32_t rgb = std::uint32_t(r.bitLong());
            r.rawChar();
            if (i == 0)
                e.gradientColour = {drawing::Colour::True, rgb & 0xFFFFFFu};
        }
        o.text();   // gradient name
    }
    const double elevation = r.bitDouble();
    const Point3 n = read3BD(r);
    e.patternName = o.text();
    e.solidFill = r.bit();
    r.bit();   // associative
    const std::uint32_t paths = std::uint32_t(r.bitLong());
    if (r.failed() || !fits(r, paths, 8))
        return d.invalid();
    std::vector<std::vector<drawing::Vertex>> loops;
    bool pixelSize = false;
    std::uint64_t boundaryHandles = 0;
    for (std::uint32_t i = 0; i < paths && !r.failed(); ++i) {
        const std::uint32_t flags = std::uint32_t(r.bitLong());
        if (flags & 4)
            pixelSize = true;
        if (!(flags & 2)) {
            const std::uint32_t count = std::uint32_t(r.bitLong());
            if (!fits(r, count, 8))
                return d.invalid();
            std::vector<HatchEdge> edges(count);
            for (HatchEdge& edge : edges) {
                edge.type = r.rawChar();
                switch (edge.type) {
                case 1: {
                    const drawing::Point2 a = read2RD(r), b = read2RD(r);
                    edge.x0 = a.x, edge.y0 = a.y, edge.x1 = b.x, edge.y1 = b.y;
                    break;
                }
                case 2:
                case 3: {
                    const drawing::Point2 c = read2RD(r);
                    edge.x0 = c.x, edge.y0 = c.y;
                    if (edge.type == 3) {
                        const drawing::Point2 m = read2RD(r);
                        edge.x1 = m.x, edge.y1 = m.y;
                    }
                    edge.radius = r.bitDouble();
                    edge.a0 = r.bitDouble();
                    edge.a1 = r.bitDouble();
                    edge.ccw = r.bit();
                    break;
                }
                case 4: {
                    edge.degree = int(std::min<std::int32_t>(std::max<std::int32_t>(r.bitLong(), 1), 25));
                    const bool rational = r.bit();
                    r.bit();   // periodic
                    const std::uint32_t knots = std::uint32_t(r.bitLong());
                    const std::uint32_t controls = std::uint32_t(r.bitLong());
                    if (!fits(r, knots, 2) || !fits(r, controls, 128))
                        return d.invalid();
                    for (std::uint32_t k = 0; k < knots; ++k)
                        edge.knots.push_back(r.bitDouble());
                    for (std::uint32_t k = 0; k < controls; ++k) {
                        edge.control.push_back(read2RD(r));
                        if (rational)
                            edge.weights.push_back(r.bitDouble());
                    }
                    if (d.version() >= Version::R2010) {
                        const std::uint32_t fit = std::uint32_t(r.bitLong());
                        if (!fits(r, fit, 128))
                            return d.invalid();
                        for (std::uint32_t k = 0; k < fit; ++k)
                            edge.fit.push_back(read2RD(r));
                        read2RD(r), read2RD(r);   // tangents
                    }
                    break;
                }
                default:
                    return d.invalid();   // an edge of no known kind: its size is unknown
                }
                if (r.failed())
                    return d.invalid();
            }
            // An elliptic edge needs a ratio and a major axis.
            for (const HatchEdge& edge : edges)
                if (edge.type == 3 && (!(edge.radius > 0) || !(std::hypot(edge.x1, edge.y1) > 0)))
                    return d.invalid();
            for (auto& v : edgeLoops(edges))
                loops.push_back(std::move(v));
        } else {
            const bool bulges = r.bit();
            r.bit();   // closed
            const std::uint32_t count = std::uint32_t(r.bitLong());
            if (!fits(r, count, 128))
                return d.invalid();
            std::vector<drawing::Vertex> v(count);
            for (drawing::Vertex& x : v) {
                const drawing::Point2 q = read2RD(r);
                x.x = q.x, x.y = q.y;
                if (bulges)
                    x.bulge = r.bitDouble();
            }
            if (v.size() > 1 && vertexDistance(v.front(), v.back()) <= meetTolerance(v.front()) && v.back().bulge == 0)
                v.pop_back();
            loops.push_back(std::move(v));
        }
        boundaryHandles += std::uint32_t(r.bitLong());
    }
    r.bitShort();   // style
    r.bitShort();   // pattern type
    std::vector<drawing::PatternLine> pattern;
    if (!e.solidFill) {
        r.bitDouble(), r.bitDouble();   // angle and scale: the lines below are already turned and scaled
        r.bit();                        // double
        const int lines = std::uint16_t(r.bitShort());
        for (int i = 0; i < lines && !r.failed(); ++i) {
            drawing::PatternLine l;
            l.angle = r.bitDouble();
            l.base = read2BD(r);
            l.offset = read2BD(r);
            const int dashes = std::uint16_t(r.bitShort());
            if (!fits(r, std::uint32_t(dashes), 2))
                return d.invalid();
            for (int k = 0; k < dashes; ++k)
                l.dashes.push_back(r.bitDouble());
            if (pattern.size() < 10000)
                pattern.push_back(std::move(l));
        }
    }
    if (pixelSize)
        r.bitDouble();
    const std::uint32_t seeds = std::uint32_t(r.bitLong());
    if (!fits(r, seeds, 128))
        return d.invalid();
    r.seek(r.position() + std::size_t(seeds) * 128);
    (void)boundaryHandles;   // the boundary objects' handles are not needed
    if (o.failed())
        return d.invalid();
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
    const dxf::Ocs ocs(n.x, n.y, n.z);
    const double z = finite(elevation) ? elevation : 0;
    for (std::vector<drawing::Vertex>& v : loops) {
        for (const drawing::Vertex& x : v)
            if (!finite(x.x) || !finite(x.y) || !finite(x.bulge))
                return d.invalid();
        // Object coordinates at the hatch's elevation, seen from above.
        if (ocs.kind() == dxf::Ocs::Kind::Mirror) {
            for (drawing::Vertex& x : v) {
                x.x = -x.x;
                x.bulge = -x.bulge;
            }
        } else if (ocs.kind() == dxf::Ocs::Kind::Tilted) {
            for (drawing::Vertex& x : v) {
                const drawing::Point2 q = ocs.point(x.x, x.y, z);
                x = {q.x, q.y, 0, 0, 0};
            }
        }
        if (!v.empty())
            e.loops.push_back(std::move(v));
    }
    if (e.loops.empty())
        return d.invalid();
    if (!e.solidFill && !e.gradient) {
        for (drawing::PatternLine l : pattern) {
            if (ocs.kind() != dxf::Ocs::Kind::Plain) {
                l.base = ocs.point(l.base.x, l.base.y, z);
                l.offset = ocs.direction(l.offset.x, l.offset.y);
                l.angle = ocs.angle(l.angle);
            }
            if (!finite(l.base) || !finite(l.offset) || !finite(l.angle))
                return d.invalid();
            e.pattern.push_back(std::move(l));
        }
    }
    d.sink.add(p, e);
}

const EntityKind kKinds[] = {
    {type::Hatch, "HATCH", decodeHatch},
};

}  // namespace

KindGroup hatchKinds() { return {kKinds, sizeof kKinds / sizeof kKinds[0]}; }

}  // namespace dwg
