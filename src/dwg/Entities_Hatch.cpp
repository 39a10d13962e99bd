// HATCH (format description §20.4.75): boundary paths as exact segments
// chained into loops, the pattern's lines and the first gradient colour.

#include "dwg/Entities_p.h"
#include "drawing/BoundaryPath.h"
#include "readers/HatchBoundary.h"
#include "readers/Ocs.h"
#include "readers/PlacedPattern.h"

#include <algorithm>
#include <cmath>

namespace dwg {

namespace {

// A count read from the file, against the bits left: each item takes at
// least `minBits`.
bool fits(BitReader& r, std::uint32_t count, std::size_t minBits) { return count <= r.remaining() / minBits; }

// Decodes a HATCH from its bit stream into a drawing::Hatch, reading in order: the R2004 gradient
// block, the boundary paths, the pattern lines and the seed points. Every field is read even when
// its value is dropped, so the next field starts at the right bit. Edge paths pass through
// appendEdge and chainEdges into loops, and polyline paths through appendPolylineLoop. placeLoops
// and placePatternLines then move both into the world from the stored normal and elevation. Each
// count is checked with fits against the bits left before its loop, so a damaged count ends in an
// invalid entity instead of a huge loop.
void decodeHatch(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    drawing::Hatch e;
    if (d.version() >= Version::R2004) {
        // A non-zero first long marks a gradient fill. The fields after it are read only to move
        // past them.
        e.gradient = r.bitLong() != 0;
        r.bitLong();
        r.bitDouble(), r.bitDouble();
        r.bitLong();
        r.bitDouble();
        const std::uint32_t colours = std::uint32_t(r.bitLong());
        // Each colour entry is held to at least eight bits, so 80 bits left allow at most 10
        // colours.
        if (!fits(r, colours, 8))
            return d.invalid();
        for (std::uint32_t i = 0; i < colours; ++i) {
            r.bitDouble();
            r.bitShort();
            const std::uint32_t rgb = std::uint32_t(r.bitLong());
            r.rawChar();
            // Only the first colour is kept, as a true colour with its top byte masked off.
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
    // Each path is held to at least eight bits.
    if (r.failed() || !fits(r, paths, 8))
        return d.invalid();
    std::vector<drawing::Path> loops;
    bool pixelSize = false;
    std::uint64_t boundaryHandles = 0;
    for (std::uint32_t i = 0; i < paths && !r.failed(); ++i) {
        const std::uint32_t flags = std::uint32_t(r.bitLong());
        // Flag 4 on any path means one more double is stored after the pattern data.
        if (flags & 4)
            pixelSize = true;
        // Flag 2 marks a polyline path; otherwise the path is a list of typed edges.
        if (!(flags & 2)) {
            const std::uint32_t count = std::uint32_t(r.bitLong());
            if (!fits(r, count, 8))
                return d.invalid();
            std::vector<drawing::PathSegment> edges;
            for (std::uint32_t k = 0; k < count; ++k) {
                readers::BoundaryEdge edge;
                edge.type = r.rawChar();
                switch (edge.type) {
                // Type 1 is a line given by two raw points.
                case 1: {
                    const drawing::Point2 a = read2RD(r), b = read2RD(r);
                    edge.x0 = a.x, edge.y0 = a.y, edge.x1 = b.x, edge.y1 = b.y;
                    break;
                }
                // Type 2 is a circular arc: centre, radius, start and end angles, and direction.
                case 2: {
                    const drawing::Point2 c = read2RD(r);
                    edge.x0 = c.x, edge.y0 = c.y;
                    edge.radius = r.bitDouble(), edge.a0 = r.bitDouble(), edge.a1 = r.bitDouble();
                    edge.ccw = r.bit();
                    break;
                }
                // Type 3 is an elliptic arc: centre and major axis, then the ratio held in radius,
                // the two angles and direction.
                case 3: {
                    const drawing::Point2 c = read2RD(r), major = read2RD(r);
                    edge.x0 = c.x, edge.y0 = c.y, edge.x1 = major.x, edge.y1 = major.y;
                    edge.radius = r.bitDouble(), edge.a0 = r.bitDouble(), edge.a1 = r.bitDouble();   // the ratio
                    edge.ccw = r.bit();
                    break;
                }
                case 4: {
                    // A spline edge's degree is clamped to 1 through 25.
                    edge.degree = int(std::min<std::int32_t>(std::max<std::int32_t>(r.bitLong(), 1), 25));
                    const bool rational = r.bit();
                    r.bit();   // periodic
                    const std::uint32_t knots = std::uint32_t(r.bitLong());
                    const std::uint32_t controls = std::uint32_t(r.bitLong());
                    // Control points are two raw doubles, 128 bits each, and knots take at least
                    // two bits.
                    if (!fits(r, knots, 2) || !fits(r, controls, 128))
                        return d.invalid();
                    for (std::uint32_t j = 0; j < knots; ++j)
                        edge.knots.push_back(r.bitDouble());
                    for (std::uint32_t j = 0; j < controls; ++j) {
                        edge.control.push_back(read2RD(r));
                        if (rational)
                            edge.weights.push_back(r.bitDouble());
                    }
                    // From R2010 a spline edge also carries fit points and two tangents. Only the
                    // fit points are kept.
                    if (d.version() >= Version::R2010) {
                        const std::uint32_t fit = std::uint32_t(r.bitLong());
                        if (!fits(r, fit, 128))
                            return d.invalid();
                        for (std::uint32_t j = 0; j < fit; ++j)
                            edge.fit.push_back(read2RD(r));
                        read2RD(r), read2RD(r);   // tangents
                    }
                    break;
                }
                default:
                    return d.invalid();   // an edge of no known kind: its size is unknown
                }
                // A false result from appendEdge makes the hatch invalid.
                if (r.failed() || !readers::appendEdge(std::move(edge), edges))
                    return d.invalid();
            }
            // chainEdges joins the path's edges into one or more loops, and all of them are
            // appended.
            for (drawing::Path& loop : drawing::boundary::chainEdges(std::move(edges)))
                loops.push_back(std::move(loop));
        } else {
            const bool bulges = r.bit();
            r.bit();   // closed
            const std::uint32_t count = std::uint32_t(r.bitLong());
            // Each polyline vertex has two raw doubles, so 128 bits bound the count.
            if (!fits(r, count, 128))
                return d.invalid();
            std::vector<drawing::Vertex> v(count);
            for (drawing::Vertex& x : v) {
                const drawing::Point2 q = read2RD(r);
                x.x = q.x, x.y = q.y;
                if (bulges)
                    x.bulge = r.bitDouble();
            }
            // A false result from appendPolylineLoop makes the hatch invalid.
            if (!readers::appendPolylineLoop(std::move(v), loops))
                return d.invalid();
        }
        boundaryHandles += std::uint32_t(r.bitLong());
    }
    r.bitShort();   // style
    r.bitShort();   // pattern type
    std::vector<drawing::PatternLine> pattern;
    if (!e.solidFill) {
        r.bitDouble(), r.bitDouble();   // angle and scale: the lines below are already turned and scaled
        r.bit();                        // double
        // The line count is read unsigned, so it is at most 65535. Lines beyond 10000 are still
        // read but not kept.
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
    // This double is present only when some path had flag 4.
    if (pixelSize)
        r.bitDouble();
    const std::uint32_t seeds = std::uint32_t(r.bitLong());
    if (!fits(r, seeds, 128))
        return d.invalid();
    // Seed points are two raw doubles each and are skipped by seeking 128 bits apiece: 3 seeds
    // move the position 384 bits.
    r.seek(r.position() + std::size_t(seeds) * 128);
    (void)boundaryHandles;   // the boundary objects' handles are not needed
    if (o.failed())
        return d.invalid();
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
    const readers::Ocs ocs(n.x, n.y, n.z);
    // A non-finite elevation is taken as 0.
    const double z = finite(elevation) ? elevation : 0;
    // Object coordinates at the hatch's elevation, seen from above.
    if (!readers::placeLoops(ocs, z, loops, e.loops))
        return d.invalid();
    if (e.loops.empty())
        return d.invalid();
    // Pattern lines are placed only for a patterned fill; solid and gradient hatches drop them.
    if (!e.solidFill && !e.gradient) {
        e.pattern = std::move(pattern);
        if (!readers::placePatternLines(ocs, z, e.pattern))
            return d.invalid();
    }
    d.sink.add(p, e);
}

const EntityKind kKinds[] = {
    {type::Hatch, "HATCH", decodeHatch},
};

}  // namespace

// The row count comes from the array's size.
KindGroup hatchKinds() { return {kKinds, sizeof kKinds / sizeof kKinds[0]}; }

}  // namespace dwg
