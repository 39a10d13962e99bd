// HATCH: boundary paths (polylines, or edges in order each with its own
// direction), the pattern's definition lines and the gradient. The seed
// points after group 98 and the elevation point are not part of any loop.

#include "EntityState_p.h"

#include "drawing/BoundaryPath.h"
#include "readers/PlacedPattern.h"

#include <algorithm>
#include <optional>

namespace dxf {

namespace {

enum Phase { kHeader, kPaths, kPattern, kSeeds, kGradient };

// One edge as the segment it is, in object coordinates; none for an
// edge of no known type or a spline edge without points.
std::optional<drawing::PathSegment> edgeSegment(const HatchEdge& e)
{
    using namespace drawing::boundary;
    switch (e.type) {
    case 1: return lineSegment({e.x0, e.y0}, {e.x1, e.y1});
    case 2: return circularEdge({e.x0, e.y0}, e.radius, e.a0, e.a1, e.ccw);
    case 3: return ellipticEdge({e.x0, e.y0}, {e.x1, e.y1}, e.radius, e.a0, e.a1, e.ccw);
    case 4: {
        if (e.control.empty() && e.fit.size() < 2)
            return std::nullopt;
        drawing::Spline s;
        s.degree = e.degree;
        s.knots = e.knots;
        s.control = e.control;
        s.weights = e.weights;
        s.fit = e.fit;
        return splineSegment(std::move(s));
    }
    default: return std::nullopt;
    }
}

bool finitePoints(const std::vector<drawing::Point2>& v)
{
    return std::all_of(v.begin(), v.end(), [](const drawing::Point2& p) { return finite(p); });
}

bool finiteSegment(const drawing::PathSegment& s)
{
    switch (s.type) {
    case drawing::PathSegment::Type::Line: return finite(s.line.a) && finite(s.line.b);
    case drawing::PathSegment::Type::Arc:
        return finite(s.arc.centre) && finite(s.arc.u) && finite(s.arc.v) && finite(s.arc.t0) && finite(s.arc.t1);
    case drawing::PathSegment::Type::Spline:
        return finitePoints(s.spline.control) && finitePoints(s.spline.fit) &&
               std::all_of(s.spline.knots.begin(), s.spline.knots.end(), [](double k) { return finite(k); }) &&
               std::all_of(s.spline.weights.begin(), s.spline.weights.end(), [](double w) { return finite(w); });
    }
    return false;
}

}  // namespace

void EntityReader::hatchGroup(const Group& g)
{
    State& s = *s_;
    if (s.embedded)
        return;
    const int c = g.code;
    bool& bad = s.bad;
    switch (s.hatchPhase) {
    case kHeader:
        switch (c) {
        case 2: s.patternName = cx_.decode(g.trimmed()); return;
        case 70: s.solidFill = g.integerOr(0) != 0; return;
        case 91: s.hatchPhase = kPaths; return;
        default: s.slots.take(g); return;   // 10/20/30: the elevation point
        }
    case kPaths: {
        if (c == 92) {
            if (s.loops.size() >= 100000)
                return;
            s.loops.emplace_back();
            s.loops.back().polyline = (g.integerOr(0) & 2) != 0;
            return;
        }
        if (c == 75 || c == 76 || c == 52 || c == 41 || c == 77 || c == 78 || c == 47 || c == 98 || c >= 450) {
            s.hatchPhase = kPattern;
            break;   // read below as a pattern group
        }
        if (s.loops.empty())
            return;
        HatchLoop& loop = s.loops.back();
        if (loop.polyline) {
            switch (c) {
            case 72: loop.hasBulge = g.integerOr(0) != 0; return;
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
            case 50: e.a0 = number(g, bad) * kDegree; return;
            case 51: e.a1 = number(g, bad) * kDegree; return;
            case 73: e.ccw = g.integerOr(1) != 0; return;
            default: return;
            }
        case 4:
            switch (c) {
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
        s.hatchPhase = kSeeds;   // the seed points' 10/20 follow
        return;
    case 450:
        s.hatchPhase = kGradient;
        s.gradient = g.integerOr(0) != 0;
        return;
    case 63:
        if (s.hatchPhase == kGradient && !s.gradientColourSeen) {
            s.gradientColour = {drawing::Colour::Index, std::uint32_t(std::clamp<long long>(g.integerOr(7), 1, 255))};
        }
        return;
    case 421:
        if (s.hatchPhase == kGradient && !s.gradientColourSeen) {
            s.gradientColourSeen = true;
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
    const double elevation = finite(s.slots.r(30)) ? s.slots.r(30) : 0;
    drawing::Hatch e;
    e.solidFill = s.solidFill;
    e.gradient = s.gradient;
    e.gradientColour = s.gradientColour;
    e.patternName = s.patternName;
    // An elliptic edge needs a ratio and a major axis; without them its
    // points are not numbers.
    for (const HatchLoop& l : s.loops)
        for (const HatchEdge& edge : l.edges)
            if (edge.type == 3 && (!(edge.radius > 0) || !(std::hypot(edge.x1, edge.y1) > 0)))
                return cx_.invalid();
    // Object coordinates at the hatch's elevation, seen from above.
    drawing::boundary::PlaneMap toWorld;
    if (!o.plain())
        toWorld = {o.point(0, 0, elevation), o.xAxis(), o.yAxis()};
    for (const HatchLoop& l : s.loops) {
        std::vector<drawing::Path> paths;
        if (l.polyline) {
            std::vector<drawing::Vertex> v = l.vertices;
            if (!l.hasBulge)
                for (drawing::Vertex& x : v)
                    x.bulge = 0;
            for (const drawing::Vertex& x : v)
                if (!finite(x.x) || !finite(x.y) || !finite(x.bulge))
                    return cx_.invalid();
            // A loop that repeats its first vertex at its end closes by itself.
            const drawing::Point2 first{v.empty() ? 0 : v.front().x, v.empty() ? 0 : v.front().y};
            if (v.size() > 1 && v.back().bulge == 0 &&
                drawing::boundary::gap(first, {v.back().x, v.back().y}) <= drawing::boundary::meetTolerance(first))
                v.pop_back();
            if (!v.empty())
                paths.push_back(drawing::boundary::polylinePath(v));
        } else {
            std::vector<drawing::PathSegment> edges;
            for (const HatchEdge& edge : l.edges)
                if (std::optional<drawing::PathSegment> seg = edgeSegment(edge)) {
                    if (!finiteSegment(*seg))
                        return cx_.invalid();
                    edges.push_back(std::move(*seg));
                }
            paths = drawing::boundary::chainEdges(std::move(edges));
        }
        for (drawing::Path& path : paths) {
            drawing::boundary::mapPath(path, toWorld);
            for (const drawing::PathSegment& seg : path.segments)
                if (!finiteSegment(seg))
                    return cx_.invalid();
            e.loops.push_back(std::move(path));
        }
    }
    if (e.loops.empty())
        return cx_.invalid();
    if (!e.solidFill && !e.gradient) {
        e.pattern = s.pattern;
        if (!readers::placePatternLines(o, elevation, e.pattern))
            return cx_.invalid();
    }
    cx_.sink.add(p, e);
}

}  // namespace dxf
