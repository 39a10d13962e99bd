#pragma once
// Hatch boundaries as a reader builds them (Entities.h: Path): the four
// kinds of edge a drawing file gives (line, circular arc, elliptic arc,
// spline) and bulged polyline loops as exact segments, edges chained into
// closed loops, and the map from the entity's object plane to the world.
// The same for every file format, and header-only, so that a reader needs
// nothing beyond the sink's types.

#include "BulgeCircle.h"
#include "Entities.h"
#include "core/Angles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace drawing::boundary {

inline constexpr double kTurn = angles::kTwoPi;

// An affine map of the plane: p ↦ origin + x·p.x + y·p.y. An object plane
// seen from above is one (its elevation folded into `origin`).
struct PlaneMap {
    Point2 origin{0, 0}, x{1, 0}, y{0, 1};

    Point2 point(Point2 p) const
    {
        return {origin.x + x.x * p.x + y.x * p.y, origin.y + x.y * p.x + y.y * p.y};
    }
    Point2 direction(Point2 d) const { return {x.x * d.x + y.x * d.y, x.y * d.x + y.y * d.y}; }
};

inline PathSegment lineSegment(Point2 a, Point2 b)
{
    PathSegment s;
    s.type = PathSegment::Type::Line;
    s.line = {a, b};
    return s;
}

inline PathSegment arcSegment(const EllipticArc& e)
{
    PathSegment s;
    s.type = PathSegment::Type::Arc;
    s.arc = e;
    return s;
}

// The sweep from a0 to a1 the way an edge runs: (0, 2π], an equal start
// and end being a whole turn.
inline double edgeSweep(double a0, double a1)
{
    double sweep = std::fmod(a1 - a0, kTurn);
    if (sweep <= 1e-12)
        sweep += kTurn;
    return sweep;
}

// A circular arc edge. A counter-clockwise edge runs from a0 to a1; a
// clockwise one gives its angles as seen from below, so it runs clockwise
// from −a0 to −a1.
inline PathSegment circularEdge(Point2 centre, double radius, double a0, double a1, bool ccw)
{
    return arcSegment({centre, {radius, 0}, {0, ccw ? radius : -radius}, a0, a0 + edgeSweep(a0, a1)});
}

// An elliptic arc edge: the major axis's end relative to the centre, the
// minor axis as a share of it, and the angles of the points where the
// edge starts and ends (not the curve's parameter: t = atan2(sin a /
// ratio, cos a)), clockwise ones as for circularEdge.
inline PathSegment ellipticEdge(Point2 centre, Point2 major, double ratio, double a0, double a1, bool ccw)
{
    auto param = [&](double a) { return std::atan2(std::sin(a) / ratio, std::cos(a)); };
    const double t0 = param(a0), t1 = param(a1);
    const Point2 minor{-major.y * ratio, major.x * ratio};
    return arcSegment({centre, major, ccw ? minor : Point2{-minor.x, -minor.y}, t0, t0 + edgeSweep(t0, t1)});
}

inline PathSegment splineSegment(Spline s)
{
    PathSegment seg;
    seg.type = PathSegment::Type::Spline;
    seg.spline = std::move(s);
    return seg;
}

// The loop of a polyline (x y bulge per vertex, closed): a line per
// straight edge, an arc per bulged one (bulge = tan(θ/4), positive
// counter-clockwise).
inline Path polylinePath(const std::vector<Vertex>& v)
{
    Path path;
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 p{v[i].x, v[i].y}, q{v[(i + 1) % n].x, v[(i + 1) % n].y};
        const double b = v[i].bulge;
        if (b == 0 || (p.x == q.x && p.y == q.y) || !std::isfinite(b)) {
            path.segments.push_back(lineSegment(p, q));
            continue;
        }
        // The arc starts at p, u pointing there from the centre and v a
        // quarter turn on in the arc's direction.
        const BulgeCircle circle = bulgeCircle(p, q, b);
        const Point2 c = circle.centre;
        const Point2 u{p.x - c.x, p.y - c.y};
        const Point2 w = b > 0 ? Point2{-u.y, u.x} : Point2{u.y, -u.x};
        path.segments.push_back(arcSegment({c, u, w, 0, std::fabs(circle.sweep)}));
    }
    return path;
}

// The point where a spline starts (or ends): de Boor at the end of its
// domain, rational when weighted; its first (last) fit or control point
// when its numbers do not make a curve.
inline Point2 splineEnd(const Spline& e, bool atEnd)
{
    const int p = e.degree;
    const std::size_t n = e.control.size();
    const bool curve = p >= 1 && n > std::size_t(p) && e.knots.size() == n + std::size_t(p) + 1 &&
                       (e.weights.empty() || e.weights.size() == n) &&
                       std::is_sorted(e.knots.begin(), e.knots.end()) &&
                       std::all_of(e.weights.begin(), e.weights.end(), [](double w) { return w > 0; }) &&
                       e.knots[std::size_t(p)] < e.knots[n];
    if (!curve) {
        const std::vector<Point2>& pts = e.fit.size() >= 2 ? e.fit : e.control;
        if (pts.empty())
            return {};
        return atEnd ? pts.back() : pts.front();
    }
    const auto& k = e.knots;
    const double t = atEnd ? k[n] : k[std::size_t(p)];
    // The span holding t; the domain's end belongs to the last span.
    std::size_t span = std::size_t(p);
    while (span + 1 < n && k[span + 1] <= t)
        ++span;
    const bool rational = e.weights.size() == n;
    // Any degree: the knots and points checked above bound it.
    std::vector<double> x(std::size_t(p) + 1), y(x), w(x);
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

inline Point2 startOf(const PathSegment& s)
{
    switch (s.type) {
    case PathSegment::Type::Line: return s.line.a;
    case PathSegment::Type::Arc: {
        const EllipticArc& e = s.arc;
        return {e.centre.x + e.u.x * std::cos(e.t0) + e.v.x * std::sin(e.t0),
                e.centre.y + e.u.y * std::cos(e.t0) + e.v.y * std::sin(e.t0)};
    }
    case PathSegment::Type::Spline: return splineEnd(s.spline, false);
    }
    return {};
}

inline Point2 endOf(const PathSegment& s)
{
    switch (s.type) {
    case PathSegment::Type::Line: return s.line.b;
    case PathSegment::Type::Arc: {
        const EllipticArc& e = s.arc;
        return {e.centre.x + e.u.x * std::cos(e.t1) + e.v.x * std::sin(e.t1),
                e.centre.y + e.u.y * std::cos(e.t1) + e.v.y * std::sin(e.t1)};
    }
    case PathSegment::Type::Spline: return splineEnd(s.spline, true);
    }
    return {};
}

// The same segment walked the other way: an arc's parameter negated
// (v turned round), a spline's points and knots in reverse.
inline void reverse(PathSegment& s)
{
    switch (s.type) {
    case PathSegment::Type::Line: std::swap(s.line.a, s.line.b); break;
    case PathSegment::Type::Arc: {
        EllipticArc& e = s.arc;
        e.v = {-e.v.x, -e.v.y};
        const double t0 = e.t0;
        e.t0 = -e.t1;
        e.t1 = -t0;
        break;
    }
    case PathSegment::Type::Spline: {
        Spline& sp = s.spline;
        std::reverse(sp.control.begin(), sp.control.end());
        std::reverse(sp.weights.begin(), sp.weights.end());
        std::reverse(sp.fit.begin(), sp.fit.end());
        std::reverse(sp.knots.begin(), sp.knots.end());
        for (double& k : sp.knots)
            k = -k;
        break;
    }
    }
}

// Every point and direction of the path through `m`: exact, as the image
// of a line, a conic arc or a spline under an affine map is one of the
// same kind (a spline through its control points; fit points are mapped
// as given).
inline void mapPath(Path& path, const PlaneMap& m)
{
    for (PathSegment& s : path.segments) {
        switch (s.type) {
        case PathSegment::Type::Line:
            s.line = {m.point(s.line.a), m.point(s.line.b)};
            break;
        case PathSegment::Type::Arc:
            s.arc.centre = m.point(s.arc.centre);
            s.arc.u = m.direction(s.arc.u);
            s.arc.v = m.direction(s.arc.v);
            break;
        case PathSegment::Type::Spline:
            for (Point2& p : s.spline.control)
                p = m.point(p);
            for (Point2& p : s.spline.fit)
                p = m.point(p);
            break;
        }
    }
}

inline double gap(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Ends closer than this meet: what rounding leaves of a shared point.
inline double meetTolerance(Point2 a) { return 1e-9 * (1 + std::max(std::abs(a.x), std::abs(a.y))); }

// The closed loops of a path of edges, in the file's order. An edge whose
// end, not its start, meets the end of the edge before is walked
// backwards (some writers keep every edge counter-clockwise whatever the
// loop's direction). An edge that meets the one before at neither end
// starts a loop of its own: some writers put several closed chains into
// one path, and joining them would fill the strips between them.
inline std::vector<Path> chainEdges(std::vector<PathSegment> edges)
{
    std::vector<Path> loops;
    Path loop;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        PathSegment& e = edges[i];
        if (!loop.segments.empty()) {
            const Point2 end = endOf(loop.segments.back());
            const double tol = meetTolerance(end);
            const double toStart = gap(end, startOf(e)), toEnd = gap(end, endOf(e));
            if (toStart > tol && toEnd <= tol) {
                reverse(e);
            } else if (toStart > tol) {
                loops.push_back(std::move(loop));
                loop = {};
            }
        }
        if (loop.segments.empty() && i + 1 < edges.size()) {
            // A chain's first edge: turned if only its start meets the next.
            const PathSegment& next = edges[i + 1];
            const Point2 s0 = startOf(e), s1 = endOf(e);
            const double s = std::min(gap(s0, startOf(next)), gap(s0, endOf(next)));
            const double t = std::min(gap(s1, startOf(next)), gap(s1, endOf(next)));
            if (t > meetTolerance(s1) && s <= meetTolerance(s0))
                reverse(e);
        }
        loop.segments.push_back(std::move(e));
    }
    if (!loop.segments.empty())
        loops.push_back(std::move(loop));
    return loops;
}

}  // namespace drawing::boundary
