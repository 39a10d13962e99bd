// HATCH (format description §20.4.75): boundary paths as exact segments
// chained into loops, the pattern's lines and the first gradient colour.

#include "dwg/Entities_p.h"
#include "drawing/BoundaryPath.h"
#include "readers/Ocs.h"
#include "readers/PlacedPattern.h"

#include <algorithm>
#include <cmath>

namespace dwg {

namespace {

// A count read from the file, against the bits left: each item takes at
// least `minBits`.
bool fits(BitReader& r, std::uint32_t count, std::size_t minBits) { return count <= r.remaining() / minBits; }

bool finitePoints(const std::vector<drawing::Point2>& v)
{
    return std::all_of(v.begin(), v.end(), [](const drawing::Point2& p) { return finite(p); });
}

bool finiteNumbers(const std::vector<double>& v)
{
    return std::all_of(v.begin(), v.end(), [](double x) { return finite(x); });
}

bool finiteSegment(const drawing::PathSegment& s)
{
    switch (s.type) {
    case drawing::PathSegment::Type::Line: return finite(s.line.a) && finite(s.line.b);
    case drawing::PathSegment::Type::Arc:
        return finite(s.arc.centre) && finite(s.arc.u) && finite(s.arc.v) && finite(s.arc.t0) && finite(s.arc.t1);
    case drawing::PathSegment::Type::Spline:
        return finitePoints(s.spline.control) && finitePoints(s.spline.fit) && finiteNumbers(s.spline.knots) &&
               finiteNumbers(s.spline.weights);
    }
    return false;
}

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
    std::vector<drawing::Path> loops;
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
            std::vector<drawing::PathSegment> edges;
            for (std::uint32_t k = 0; k < count; ++k) {
                using namespace drawing::boundary;
                const unsigned type = r.rawChar();
                switch (type) {
                case 1: {
                    const drawing::Point2 a = read2RD(r), b = read2RD(r);
                    edges.push_back(lineSegment(a, b));
                    break;
                }
                case 2: {
                    const drawing::Point2 c = read2RD(r);
                    const double radius = r.bitDouble(), a0 = r.bitDouble(), a1 = r.bitDouble();
                    const bool ccw = r.bit();
                    edges.push_back(circularEdge(c, radius, a0, a1, ccw));
                    break;
                }
                case 3: {
                    const drawing::Point2 c = read2RD(r), major = read2RD(r);
                    const double ratio = r.bitDouble(), a0 = r.bitDouble(), a1 = r.bitDouble();
                    const bool ccw = r.bit();
                    // An elliptic edge needs a ratio and a major axis; without
                    // them its points are not numbers.
                    if (!(ratio > 0) || !(std::hypot(major.x, major.y) > 0))
                        return d.invalid();
                    edges.push_back(ellipticEdge(c, major, ratio, a0, a1, ccw));
                    break;
                }
                case 4: {
                    drawing::Spline sp;
                    sp.degree = int(std::min<std::int32_t>(std::max<std::int32_t>(r.bitLong(), 1), 25));
                    const bool rational = r.bit();
                    r.bit();   // periodic
                    const std::uint32_t knots = std::uint32_t(r.bitLong());
                    const std::uint32_t controls = std::uint32_t(r.bitLong());
                    if (!fits(r, knots, 2) || !fits(r, controls, 128))
                        return d.invalid();
                    for (std::uint32_t j = 0; j < knots; ++j)
                        sp.knots.push_back(r.bitDouble());
                    for (std::uint32_t j = 0; j < controls; ++j) {
                        sp.control.push_back(read2RD(r));
                        if (rational)
                            sp.weights.push_back(r.bitDouble());
                    }
                    if (d.version() >= Version::R2010) {
                        const std::uint32_t fit = std::uint32_t(r.bitLong());
                        if (!fits(r, fit, 128))
                            return d.invalid();
                        for (std::uint32_t j = 0; j < fit; ++j)
                            sp.fit.push_back(read2RD(r));
                        read2RD(r), read2RD(r);   // tangents
                    }
                    // A spline edge without points stands for nothing.
                    if (!sp.control.empty() || sp.fit.size() >= 2)
                        edges.push_back(splineSegment(std::move(sp)));
                    break;
                }
                default:
                    return d.invalid();   // an edge of no known kind: its size is unknown
                }
                if (r.failed())
                    return d.invalid();
                if (!edges.empty() && !finiteSegment(edges.back()))
                    return d.invalid();
            }
            for (drawing::Path& loop : drawing::boundary::chainEdges(std::move(edges)))
                loops.push_back(std::move(loop));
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
            for (const drawing::Vertex& x : v)
                if (!finite(x.x) || !finite(x.y) || !finite(x.bulge))
                    return d.invalid();
            // A loop that repeats its first vertex at its end closes by itself.
            const drawing::Point2 first{v.empty() ? 0 : v.front().x, v.empty() ? 0 : v.front().y};
            if (v.size() > 1 && v.back().bulge == 0 &&
                drawing::boundary::gap(first, {v.back().x, v.back().y}) <= drawing::boundary::meetTolerance(first))
                v.pop_back();
            if (!v.empty())
                loops.push_back(drawing::boundary::polylinePath(v));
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
    const readers::Ocs ocs(n.x, n.y, n.z);
    const double z = finite(elevation) ? elevation : 0;
    // Object coordinates at the hatch's elevation, seen from above.
    drawing::boundary::PlaneMap toWorld;
    if (!ocs.plain())
        toWorld = {ocs.point(0, 0, z), ocs.xAxis(), ocs.yAxis()};
    for (drawing::Path& path : loops) {
        drawing::boundary::mapPath(path, toWorld);
        for (const drawing::PathSegment& seg : path.segments)
            if (!finiteSegment(seg))
                return d.invalid();
        e.loops.push_back(std::move(path));
    }
    if (e.loops.empty())
        return d.invalid();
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

KindGroup hatchKinds() { return {kKinds, sizeof kKinds / sizeof kKinds[0]}; }

}  // namespace dwg
