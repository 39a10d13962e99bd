// HATCH: boundary paths (polylines, or edges in order each with its own
// direction), the pattern's definition lines and the gradient. The seed
// points after group 98 and the elevation point are not part of any loop.

#include "EntityState_p.h"

#include <algorithm>

namespace dxf {

namespace {

enum Phase { kHeader, kPaths, kPattern, kSeeds, kGradient };

// A point of a B-spline by de Boor's algorithm (rational when weighted).
drawing::Point2 deBoor(const HatchEdge& e, double t)
{
    const int p = e.degree;
    const auto& k = e.knots;
    const std::size_t n = e.control.size();
    std::size_t span = std::size_t(p);
    while (span + 1 < n && k[span + 1] <= t)
        ++span;
    const bool rational = e.weights.size() == n;
    double x[26], y[26], w[26];
    for (int j = 0; j <= p; ++j) {
        const std::size_t i = span - std::size_t(p) + std::size_t(j);
        const double wi = rational ? e.weights[i] : 1;
        x[j] = e.control[i].x * wi;
        y[j] = e.control[i].y * wi;
        w[j] = wi;
    }
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            const std::size_t i = span - std::size_t(p) + std::size_t(j);
            const double den = k[i + std::size_t(p) + 1 - std::size_t(r)] - k[i];
            const double a = den > 0 ? (t - k[i]) / den : 0;
            x[j] = (1 - a) * x[j - 1] + a * x[j];
            y[j] = (1 - a) * y[j - 1] + a * y[j];
            w[j] = (1 - a) * w[j - 1] + a * w[j];
        }
    return {x[p] / w[p], y[p] / w[p]};
}

// One edge as vertices from its start to its end; the last vertex is the
// end point, the others carry the bulge of the arc that leaves them.
std::vector<drawing::Vertex> edgeVertices(const HatchEdge& e)
{
    std::vector<drawing::Vertex> out;
    switch (e.type) {
    case 1:
        out.push_back({e.x0, e.y0, 0, 0, 0});
        out.push_back({e.x1, e.y1, 0, 0, 0});
        break;
    case 2: {
        // Counter-clockwise arcs run from a0 to a1. Clockwise ones are
        // stored as seen from below: from −a0 clockwise to −a1.
        double sweep = std::fmod(e.a1 - e.a0, 2 * kPi);
        if (sweep <= 1e-12)
            sweep += 2 * kPi;
        const double start = e.ccw ? e.a0 : -e.a0;
        const double sign = e.ccw ? 1 : -1;
        const double r = e.radius;
        auto at = [&](double a) { return drawing::Vertex{e.x0 + r * std::cos(a), e.y0 + r * std::sin(a), 0, 0, 0}; };
        // bulge = tan(θ/4) grows without bound towards a full turn, so the
        // arc goes in pieces of at most a half turn.
        const int pieces = sweep > kPi + 1e-9 ? 2 : 1;
        for (int i = 0; i < pieces; ++i) {
            drawing::Vertex v = at(start + sign * sweep * i / pieces);
            v.bulge = std::tan(sign * sweep / pieces / 4);
            out.push_back(v);
        }
        out.push_back(at(start + sign * sweep));
        break;
    }
    case 3: {
        // Elliptic arcs: 50/51 are angles of points on the ellipse, turned
        // into its parameter by t = atan2(sin a / ratio, cos a).
        const double ratio = e.radius;
        auto param = [&](double a) { return std::atan2(std::sin(a) / ratio, std::cos(a)); };
        double t0 = param(e.a0), t1 = param(e.a1);
        double sweep = std::fmod(t1 - t0, 2 * kPi);
        if (sweep <= 1e-12)
            sweep += 2 * kPi;
        const double start = e.ccw ? t0 : -t0;
        const double sign = e.ccw ? 1 : -1;
        const double mx = e.x1, my = e.y1, nx = -my * ratio, ny = mx * ratio;
        const int steps = std::max(8, int(std::ceil(sweep / (2 * kPi) * 64)));
        for (int i = 0; i <= steps; ++i) {
            const double t = start + sign * sweep * i / steps;
            out.push_back({e.x0 + mx * std::cos(t) + nx * std::sin(t), e.y0 + my * std::cos(t) + ny * std::sin(t), 0,
                           0, 0});
        }
        break;
    }
    case 4: {
        const std::size_t n = e.control.size();
        const bool curve = e.degree >= 1 && e.degree <= 25 && n > std::size_t(e.degree) &&
                           e.knots.size() == n + std::size_t(e.degree) + 1 &&
                           (e.weights.empty() || e.weights.size() == n) &&
                           std::is_sorted(e.knots.begin(), e.knots.end()) &&
                           std::all_of(e.weights.begin(), e.weights.end(), [](double w) { return w > 0; });
        if (curve) {
            const double a = e.knots[std::size_t(e.degree)], b = e.knots[n];
            const int steps = int(std::clamp<std::size_t>(n * 8, 16, 512));
            for (int i = 0; i <= steps; ++i) {
                const drawing::Point2 q = deBoor(e, a + (b - a) * i / steps);
                out.push_back({q.x, q.y, 0, 0, 0});
            }
        } else {
            for (const drawing::Point2& q : e.fit.size() >= 2 ? e.fit : e.control)
                out.push_back({q.x, q.y, 0, 0, 0});
        }
        break;
    }
    default:
        break;
    }
    return out;
}

// The same edge walked the other way.
void reverseEdge(std::vector<drawing::Vertex>& v)
{
    const std::size_t n = v.size();
    std::vector<drawing::Vertex> r(n);
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = v[n - 1 - i];
        r[i].bulge = i + 1 < n ? -v[n - 2 - i].bulge : 0;
    }
    v.swap(r);
}

double distance(const drawing::Vertex& a, const drawing::Vertex& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Ends closer than this meet: what rounding leaves of a shared point.
double meetTolerance(const drawing::Vertex& a)
{
    return 1e-9 * (1 + std::max(std::abs(a.x), std::abs(a.y)));
}

// The loops of a path of edges, in the file's order. An edge whose end, not
// its start, meets the end of the edge before is walked backwards (some
// writers keep every edge counter-clockwise whatever the loop's direction).
// An edge that meets the one before at neither end starts a loop of its own:
// some writers put several closed chains into one path, and joining them
// would fill the strips between them.
std::vector<std::vector<drawing::Vertex>> edgeLoops(const std::vector<HatchEdge>& edges)
{
    std::vector<std::vector<drawing::Vertex>> loops;
    std::vector<drawing::Vertex> loop;
    bool haveEnd = false;
    drawing::Vertex end{};
    auto close = [&] {
        // The loop closes by itself: an end that repeats the start is left out.
        if (haveEnd && (loop.empty() || distance(loop.front(), end) > meetTolerance(end)))
            loop.push_back(end);
        if (!loop.empty())
            loops.push_back(std::move(loop));
        loop.clear();
        haveEnd = false;
    };
    for (std::size_t i = 0; i < edges.size(); ++i) {
        std::vector<drawing::Vertex> v = edgeVertices(edges[i]);
        if (v.size() < 2)
            continue;
        if (haveEnd) {
            const double tol = meetTolerance(end);
            const double toStart = distance(end, v.front()), toEnd = distance(end, v.back());
            if (toStart > tol && toEnd <= tol)
                reverseEdge(v);
            else if (toStart > tol)
                close();
        }
        if (!haveEnd && i + 1 < edges.size()) {
            // A chain's first edge: turn it if only its start meets the next.
            const std::vector<drawing::Vertex> next = edgeVertices(edges[i + 1]);
            if (next.size() >= 2) {
                const double s = std::min(distance(v.front(), next.front()), distance(v.front(), next.back()));
                const double e = std::min(distance(v.back(), next.front()), distance(v.back(), next.back()));
                if (e > meetTolerance(v.back()) && s <= meetTolerance(v.front()))
                    reverseEdge(v);
            }
        }
        end = v.back();
        haveEnd = true;
        v.pop_back();
        loop.insert(loop.end(), v.begin(), v.end());
    }
    close();
    return loops;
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
    const Ocs o = s.ocs();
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
    std::vector<std::vector<drawing::Vertex>> loops;
    for (const HatchLoop& l : s.loops) {
        if (l.polyline) {
            std::vector<drawing::Vertex> v = l.vertices;
            if (!l.hasBulge)
                for (drawing::Vertex& x : v)
                    x.bulge = 0;
            if (v.size() > 1 && distance(v.front(), v.back()) <= meetTolerance(v.front()) && v.back().bulge == 0)
                v.pop_back();
            loops.push_back(std::move(v));
        } else {
            for (auto& v : edgeLoops(l.edges))
                loops.push_back(std::move(v));
        }
    }
    for (std::vector<drawing::Vertex>& v : loops) {
        for (const drawing::Vertex& x : v)
            if (!finite(x.x) || !finite(x.y) || !finite(x.bulge))
                return cx_.invalid();
        // Object coordinates at the hatch's elevation, seen from above.
        if (o.kind() == Ocs::Kind::Mirror) {
            for (drawing::Vertex& x : v) {
                x.x = -x.x;
                x.bulge = -x.bulge;
            }
        } else if (o.kind() == Ocs::Kind::Tilted) {
            for (drawing::Vertex& x : v) {
                const drawing::Point2 q = o.point(x.x, x.y, elevation);
                x = {q.x, q.y, 0, 0, 0};
            }
        }
        if (!v.empty())
            e.loops.push_back(std::move(v));
    }
    if (e.loops.empty())
        return cx_.invalid();
    if (!e.solidFill && !e.gradient) {
        for (drawing::PatternLine l : s.pattern) {
            if (o.kind() != Ocs::Kind::Plain) {
                l.base = o.point(l.base.x, l.base.y, elevation);
                l.offset = o.direction(l.offset.x, l.offset.y);
                l.angle = o.angle(l.angle);
            }
            if (!finite(l.base) || !finite(l.offset) || !finite(l.angle))
                return cx_.invalid();
            e.pattern.push_back(std::move(l));
        }
    }
    cx_.sink.add(p, e);
}

}  // namespace dxf
