// HATCH: boundary paths (polylines, or edges in order each with its own
// direction), the pattern's definition lines and the gradient. The seed
// points after group 98 and the elevation point are not part of any loop.

#include "EntityState_p.h"

#include "drawing/BoundaryPath.h"
#include "readers/HatchBoundary.h"
#include "readers/PlacedPattern.h"

#include <algorithm>

namespace dxf {

namespace {

// The hatch's reading phase, kept in State::hatchPhase, only moves forward: the header until 91,
// the paths until a group that cannot be part of a path, then the pattern, the seed points after
// 98, and the gradient from 450.
enum Phase { kHeader, kPaths, kPattern, kSeeds, kGradient };

}  // namespace

void EntityReader::hatchGroup(const Group& g)
{
    State& s = *s_;
    // An embedded object's groups are skipped whole.
    if (s.embedded)
        return;
    const int c = g.code;
    bool& bad = s.bad;
    switch (s.hatchPhase) {
    case kHeader:
        switch (c) {
        case 2: s.patternName = cx_.decode(g.trimmed()); return;
        case 70: s.solidFill = g.integerOr(0) != 0; return;
        // The count in 91 is not kept: loops are counted by their 92 groups instead.
        case 91: s.hatchPhase = kPaths; return;
        default: s.slots.take(g); return;   // 10/20/30: the elevation point
        }
    case kPaths: {
        if (c == 92) {
            // No loop is started past 100000.
            if (s.loops.size() >= 100000)
                return;
            s.loops.emplace_back();
            // Bit 2 of the flags marks a polyline loop: flags 7 give 7 & 2 = 2, a polyline, while
            // flags 1 give an edge loop.
            s.loops.back().polyline = (g.integerOr(0) & 2) != 0;
            return;
        }
        // These codes end the paths. The break leaves the phase switch, so the same group is read
        // by the switch below: 98 moves on to the seeds and 450 to the gradient.
        if (c == 75 || c == 76 || c == 52 || c == 41 || c == 77 || c == 78 || c == 47 || c == 98 || c >= 450) {
            s.hatchPhase = kPattern;
            break;   // read below as a pattern group
        }
        // Groups before the first 92 are dropped.
        if (s.loops.empty())
            return;
        HatchLoop& loop = s.loops.back();
        if (loop.polyline) {
            switch (c) {
            case 72: loop.hasBulge = g.integerOr(0) != 0; return;
            // A 10 starts a vertex with y and bulge 0; the 20 and 42 that follow fill in the
            // newest vertex, and they are dropped before any 10.
            case 10: loop.vertices.push_back({number(g, bad), 0, 0, 0, 0}); return;
            case 20:
                if (!loop.vertices.empty())
                    loop.vertices.back().y = number(g, bad);
                return;
            case 42:
                if (!loop.vertices.empty())
                    loop.vertices.back().bulge = number(g, bad);
                return;
            default: return;
            }
        }
        if (c == 72) {
            loop.edges.emplace_back();
            // The type is clamped to 0..5, so 7 becomes 5. Types 0 and 5 reach the default below,
            // which ignores that edge's groups.
            loop.edges.back().type = int(std::clamp<long long>(g.integerOr(0), 0, 5));
            return;
        }
        if (loop.edges.empty())
            return;
        HatchEdge& e = loop.edges.back();
        switch (e.type) {
        case 1:
            switch (c) {
            case 10: e.x0 = number(g, bad); return;
            case 20: e.y0 = number(g, bad); return;
            case 11: e.x1 = number(g, bad); return;
            case 21: e.y1 = number(g, bad); return;
            default: return;
            }
        case 2:
        case 3:
            switch (c) {
            case 10: e.x0 = number(g, bad); return;
            case 20: e.y0 = number(g, bad); return;
            case 11: e.x1 = number(g, bad); return;
            case 21: e.y1 = number(g, bad); return;
            case 40: e.radius = number(g, bad); return;
            // Angles come in degrees and are kept scaled by kDegree.
            case 50: e.a0 = number(g, bad) * kDegree; return;
            case 51: e.a1 = number(g, bad) * kDegree; return;
            // A 73 that is not an integer reads as 1, so the arc runs counterclockwise.
            case 73: e.ccw = g.integerOr(1) != 0; return;
            default: return;
            }
        case 4:
            switch (c) {
            // A degree that is not an integer reads as 3; any degree is clamped to 1..25.
            case 94: e.degree = int(std::clamp<long long>(g.integerOr(3), 1, 25)); return;
            case 40: e.knots.push_back(number(g, bad)); return;
            case 42: e.weights.push_back(number(g, bad)); return;
            case 10: e.control.push_back({number(g, bad), 0}); return;
            case 20:
                if (!e.control.empty())
                    e.control.back().y = number(g, bad);
                return;
            case 11: e.fit.push_back({number(g, bad), 0}); return;
            case 21:
                if (!e.fit.empty())
                    e.fit.back().y = number(g, bad);
                return;
            default: return;
            }
        default:
            return;
        }
    }
    default:
        break;
    }

    // Pattern, seeds and gradient.
    switch (c) {
    // The count in 78 is not used: pattern lines are counted by their 53 groups.
    case 78:
        return;
    case 53: {
        if (s.pattern.size() >= 10000)
            return;
        drawing::PatternLine l;
        l.angle = number(g, bad) * kDegree;
        s.pattern.push_back(l);
        return;
    }
    case 43: case 44: case 45: case 46:
        // The base and offset apply only in the pattern phase, and only to the newest line. The
        // same codes among the seeds or the gradient are ignored.
        if (s.hatchPhase == kPattern && !s.pattern.empty()) {
            drawing::PatternLine& l = s.pattern.back();
            const double v = number(g, bad);
            (c == 43 ? l.base.x : c == 44 ? l.base.y : c == 45 ? l.offset.x : l.offset.y) = v;
        }
        return;
    case 49:
        if (s.hatchPhase == kPattern && !s.pattern.empty() && s.pattern.back().dashes.size() < 1000)
            s.pattern.back().dashes.push_back(number(g, bad));
        return;
    case 98:
        // The seed points' own groups then reach the default case and are dropped.
        s.hatchPhase = kSeeds;   // the seed points' 10/20 follow
        return;
    case 450:
        s.hatchPhase = kGradient;
        s.gradient = g.integerOr(0) != 0;
        return;
    case 63:
        // An index colour is taken only until a 421 has been seen, so a true colour wins whichever
        // comes first. An index is clamped to 1..255, and one that is not an integer reads as 7.
        if (s.hatchPhase == kGradient && !s.gradientColourSeen) {
            s.gradientColour = {drawing::Colour::Index, std::uint32_t(std::clamp<long long>(g.integerOr(7), 1, 255))};
        }
        return;
    case 421:
        if (s.hatchPhase == kGradient && !s.gradientColourSeen) {
            s.gradientColourSeen = true;
            // Only the low 24 bits are kept as the colour.
            s.gradientColour = {drawing::Colour::True, std::uint32_t(g.integerOr(0)) & 0xFFFFFFu};
        }
        return;
    default:
        return;
    }
}

void EntityReader::emitHatch()
{
    State& s = *s_;
    drawing::Props p;
    if (!startProps(p))
        return;
    if (s.bad)
        return cx_.invalid();
    const readers::Ocs o = s.ocs();
    // The elevation is the z of the elevation point when that is finite, else 0.
    const double elevation = finite(s.slots.r(30)) ? s.slots.r(30) : 0;
    drawing::Hatch e;
    e.solidFill = s.solidFill;
    e.gradient = s.gradient;
    e.gradientColour = s.gradientColour;
    e.patternName = s.patternName;
    for (const HatchLoop& l : s.loops) {
        std::vector<drawing::Path> paths;
        if (l.polyline) {
            std::vector<drawing::Vertex> v = l.vertices;
            // Bulges count only when group 72 flagged them.
            if (!l.hasBulge)
                for (drawing::Vertex& x : v)
                    x.bulge = 0;
            // One loop that cannot be built makes the whole hatch invalid.
            if (!readers::appendPolylineLoop(std::move(v), paths))
                return cx_.invalid();
        } else {
            std::vector<drawing::PathSegment> edges;
            for (const HatchEdge& edge : l.edges)
                if (!readers::appendEdge(edge, edges))
                    return cx_.invalid();
            paths = drawing::boundary::chainEdges(std::move(edges));
        }
        // Object coordinates at the hatch's elevation, seen from above.
        if (!readers::placeLoops(o, elevation, paths, e.loops))
            return cx_.invalid();
    }
    // A hatch with no loops at all is invalid.
    if (e.loops.empty())
        return cx_.invalid();
    // Pattern lines are placed only for a hatch that is neither solid nor a gradient.
    if (!e.solidFill && !e.gradient) {
        e.pattern = s.pattern;
        if (!readers::placePatternLines(o, elevation, e.pattern))
            return cx_.invalid();
    }
    cx_.sink.add(p, e);
}

}  // namespace dxf
