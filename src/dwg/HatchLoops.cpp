// Hatch boundary edges to loops of vertices: arcs as bulges, elliptic arcs
// and splines as points along them.

#include "dwg/HatchLoops_p.h"

#include <algorithm>
#include <cmath>

namespace dwg {

namespace {

constexpr double kPi = 3.14159265358979323846;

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



}  // namespace

double vertexDistance(const drawing::Vertex& a, const drawing::Vertex& b) { return std::hypot(a.x - b.x, a.y - b.y); }

double meetTolerance(const drawing::Vertex& a)
{
    return 1e-9 * (1 + std::max(std::abs(a.x), std::abs(a.y)));
}

std::vector<std::vector<drawing::Vertex>> edgeLoops(const std::vector<HatchEdge>& edges)
{
    std::vector<std::vector<drawing::Vertex>> loops;
    std::vector<drawing::Vertex> loop;
    bool haveEnd = false;
    drawing::Vertex end{};
    auto close = [&] {
        // The loop closes by itself: an end that repeats the start is left out.
        if (haveEnd && (loop.empty() || vertexDistance(loop.front(), end) > meetTolerance(end)))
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
            const double toStart = vertexDistance(end, v.front()), toEnd = vertexDistance(end, v.back());
            if (toStart > tol && toEnd <= tol)
                reverseEdge(v);
            else if (toStart > tol)
                close();
        }
        if (!haveEnd && i + 1 < edges.size()) {
            // A chain's first edge: turn it if only its start meets the next.
            const std::vector<drawing::Vertex> next = edgeVertices(edges[i + 1]);
            if (next.size() >= 2) {
                const double s = std::min(vertexDistance(v.front(), next.front()), vertexDistance(v.front(), next.back()));
                const double e = std::min(vertexDistance(v.back(), next.front()), vertexDistance(v.back(), next.back()));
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


}  // namespace dwg
