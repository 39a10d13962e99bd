#include "Spline.h"

#include <algorithm>
#include <cmath>

namespace drawing {

namespace {

struct H {
    double x, y, w;   // homogeneous: w·x, w·y, w
};

H lerp(const H& a, const H& b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.w + (b.w - a.w) * t};
}

// Whether the pieces of a spline of n points and degree p cost no more than
// the file pays for; in doubles, so that no product wraps.
bool affordable(std::size_t n, int p)
{
    const double per = double(p) + 1;
    return double(n - std::size_t(p)) * per * per * per <= kSplineWorkFloor + kSplineWorkPerPoint * double(n);
}

BezierSpline fromControl(const Spline& s)
{
    const int p = s.degree;
    const std::size_t n = s.control.size();
    if (p < 1 || n < std::size_t(p) + 1 || !affordable(n, p))
        return {};
    std::vector<double> u = s.knots;
    if (u.empty()) {
        // No knots given: the clamped uniform vector.
        for (int i = 0; i <= p; ++i)
            u.push_back(0);
        for (std::size_t i = 1; i + p < n; ++i)
            u.push_back(double(i));
        for (int i = 0; i <= p; ++i)
            u.push_back(double(n - p));
    }
    if (u.size() != n + std::size_t(p) + 1)
        return {};
    for (std::size_t i = 0; i < u.size(); ++i)
        if (!std::isfinite(u[i]) || (i && u[i] < u[i - 1]))
            return {};
    const bool rational = s.weights.size() == n &&
        std::all_of(s.weights.begin(), s.weights.end(),
                    [](double w) { return std::isfinite(w) && w > 0; });
    std::vector<H> c(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = rational ? s.weights[i] : 1.0;
        if (!std::isfinite(s.control[i].x) || !std::isfinite(s.control[i].y))
            return {};
        c[i] = {s.control[i].x * w, s.control[i].y * w, w};
    }
    const double lo = u[std::size_t(p)], hi = u[n];
    if (!(lo < hi))
        return {};

    // Each span [a, b) of the domain is one Bézier piece whose i-th point
    // is the blossom f(a, …, a, b, …, b) with i arguments b (a polynomial
    // piece's blossom is symmetric and affine in each argument, and the
    // Bézier points of [a, b] are exactly these values). A blossom value is
    // de Boor's triangle with one argument per level. Cost: degree³ per span.
    std::vector<H> d(std::size_t(p) + 1);
    std::vector<double> t(static_cast<std::size_t>(p));
    auto blossom = [&](std::size_t k) {
        for (int i = 0; i <= p; ++i)
            d[std::size_t(i)] = c[k - std::size_t(p) + std::size_t(i)];
        for (int r = 1; r <= p; ++r)
            for (int j = p; j >= r; --j) {
                const std::size_t g = k - std::size_t(p) + std::size_t(j);
                const double den = u[g + std::size_t(p - r + 1)] - u[g];
                const double alpha = den > 0 ? (t[std::size_t(r - 1)] - u[g]) / den : 0;
                d[std::size_t(j)] = lerp(d[std::size_t(j - 1)], d[std::size_t(j)], alpha);
            }
        return d[std::size_t(p)];
    };
    BezierSpline b;
    b.degree = p;
    for (std::size_t k = std::size_t(p); k < n; ++k) {
        const double a = u[k], z = u[k + 1];
        if (!(a < z))
            continue;
        // Hostile knots and weights can carry a blossom past double's range
        // or to a weight of zero; such a piece has no place in the plane and
        // is left out rather than stored as infinities.
        PieceBuffer buffer(p);
        double* piece = buffer.data();
        bool usable = true;
        for (int i = 0; i <= p; ++i) {
            for (int r = 0; r < p; ++r)
                t[std::size_t(r)] = r < p - i ? a : z;
            const H q = blossom(k);
            piece[3 * i] = q.x / q.w;
            piece[3 * i + 1] = q.y / q.w;
            piece[3 * i + 2] = q.w;
            usable = usable && q.w > 0 && std::isfinite(piece[3 * i]) && std::isfinite(piece[3 * i + 1])
                     && std::isfinite(q.w);
        }
        if (!usable)
            continue;
        b.points.insert(b.points.end(), piece, piece + 3 * (p + 1));
        ++b.pieces;
    }
    return b;
}

BezierSpline fromFit(const Spline& s)
{
    std::vector<Point2> f;
    for (const Point2& q : s.fit)
        if (std::isfinite(q.x) && std::isfinite(q.y) && (f.empty() || q.x != f.back().x || q.y != f.back().y))
            f.push_back(q);
    if (s.closed && f.size() > 2 && f.front().x == f.back().x && f.front().y == f.back().y)
        f.pop_back();
    if (f.size() < 2)
        return {};
    const std::size_t n = f.size();
    const bool closed = s.closed && n > 2;
    // Tangent at each point: half the chord of its neighbours (at open ends,
    // the chord to the only neighbour).
    auto at = [&](std::ptrdiff_t i) -> const Point2& {
        return f[std::size_t((i + std::ptrdiff_t(n)) % std::ptrdiff_t(n))];
    };
    std::vector<Point2> t(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto ii = std::ptrdiff_t(i);
        Point2 a = at(ii - 1), b = at(ii + 1);
        double k = 0.5;
        if (!closed && i == 0) {
            a = f[0];
            k = 1;
        }
        if (!closed && i + 1 == n) {
            b = f[n - 1];
            k = 1;
        }
        t[i] = {(b.x - a.x) * k, (b.y - a.y) * k};
    }
    // End tangents the file gives are derivatives over the whole curve's
    // parameter, 0 to 1, spread over the pieces by their chord lengths (the
    // writer's parameterisation: two fit points make one piece over 0..1).
    // A piece taking the share h of it runs its own parameter u = (s − s0)/h,
    // so its derivative there is h·T; as a cubic Hermite piece from p0 to p3
    // with derivatives d0, d3 its Bézier points are p0, p0 + d0/3, p3 − d3/3, p3.
    if (!closed) {
        auto given = [](Point2 v) { return std::isfinite(v.x) && std::isfinite(v.y) && (v.x != 0 || v.y != 0); };
        double total = 0;
        for (std::size_t i = 0; i + 1 < n; ++i)
            total += std::hypot(f[i + 1].x - f[i].x, f[i + 1].y - f[i].y);
        auto share = [&](std::size_t i) { return std::hypot(f[i + 1].x - f[i].x, f[i + 1].y - f[i].y) / total; };
        if (given(s.startTangent) && total > 0 && std::isfinite(total))
            t[0] = {s.startTangent.x * share(0), s.startTangent.y * share(0)};
        if (given(s.endTangent) && total > 0 && std::isfinite(total))
            t[n - 1] = {s.endTangent.x * share(n - 2), s.endTangent.y * share(n - 2)};
    }
    BezierSpline b;
    b.degree = 3;
    const std::size_t pieces = closed ? n : n - 1;
    for (std::size_t i = 0; i < pieces; ++i) {
        const Point2& p0 = f[i];
        const Point2& p3 = f[(i + 1) % n];
        const Point2& t0 = t[i];
        const Point2& t3 = t[(i + 1) % n];
        const double pts[] = {p0.x, p0.y, 1, p0.x + t0.x / 3, p0.y + t0.y / 3, 1,
                              p3.x - t3.x / 3, p3.y - t3.y / 3, 1, p3.x, p3.y, 1};
        b.points.insert(b.points.end(), std::begin(pts), std::end(pts));
        ++b.pieces;
    }
    return b;
}

}  // namespace

BezierSpline toBezier(const Spline& s)
{
    if (s.control.size() >= 2) {
        BezierSpline b = fromControl(s);
        if (b.pieces)
            return b;
    }
    if (s.fit.size() >= 2)
        return fromFit(s);
    return {};
}

void halveBezier(const double* p, int degree, double* left, double* right)
{
    const int n = degree + 1;
    PieceBuffer buffer(degree);
    auto h = [row = buffer.data()](int i) { return row + 3 * i; };
    for (int i = 0; i < n; ++i) {
        h(i)[0] = p[3 * i] * p[3 * i + 2];
        h(i)[1] = p[3 * i + 1] * p[3 * i + 2];
        h(i)[2] = p[3 * i + 2];
    }
    for (int r = 0; r < n; ++r) {
        const int ri = n - 1 - r;
        left[3 * r] = h(0)[0] / h(0)[2];
        left[3 * r + 1] = h(0)[1] / h(0)[2];
        left[3 * r + 2] = h(0)[2];
        right[3 * ri] = h(n - 1 - r)[0] / h(n - 1 - r)[2];
        right[3 * ri + 1] = h(n - 1 - r)[1] / h(n - 1 - r)[2];
        right[3 * ri + 2] = h(n - 1 - r)[2];
        for (int i = 0; i + r + 1 < n; ++i)
            for (int k = 0; k < 3; ++k)
                h(i)[k] = (h(i)[k] + h(i + 1)[k]) / 2;
    }
}

Point2 bezierPoint(const double* p, int degree, double t)
{
    const int n = degree + 1;
    PieceBuffer buffer(degree);
    double* q = buffer.data();
    for (int i = 0; i < n; ++i) {
        q[3 * i] = p[3 * i] * p[3 * i + 2];
        q[3 * i + 1] = p[3 * i + 1] * p[3 * i + 2];
        q[3 * i + 2] = p[3 * i + 2];
    }
    for (int r = 1; r < n; ++r)
        for (int i = 0; i + r < n; ++i)
            for (int k = 0; k < 3; ++k)
                q[3 * i + k] += (q[3 * i + 3 + k] - q[3 * i + k]) * t;
    return {q[0] / q[2], q[1] / q[2]};
}

std::optional<Point2> splinePoint(int degree, const std::vector<double>& knots, const std::vector<Point2>& control,
                                  const std::vector<double>& weights, double t)
{
    const std::size_t n = control.size();
    if (degree < 1 || n <= std::size_t(degree) || knots.size() != n + std::size_t(degree) + 1 ||
        !std::is_sorted(knots.begin(), knots.end()) || !std::isfinite(t))
        return std::nullopt;
    const auto p = std::size_t(degree);
    const bool rational = weights.size() == n &&
        std::all_of(weights.begin(), weights.end(), [](double w) { return std::isfinite(w) && w > 0; });
    t = std::clamp(t, knots[p], knots[n]);
    // The span [u_k, u_k+1) holding t, the last non-empty one at the end.
    const std::size_t k = std::clamp<std::size_t>(
        std::size_t(std::upper_bound(knots.begin() + std::ptrdiff_t(p), knots.begin() + std::ptrdiff_t(n), t) -
                    knots.begin()) - 1, p, n - 1);
    std::vector<H> d(p + 1);
    for (std::size_t j = 0; j <= p; ++j) {
        const Point2& c = control[k - p + j];
        const double w = rational ? weights[k - p + j] : 1.0;
        d[j] = {c.x * w, c.y * w, w};
    }
    for (std::size_t r = 1; r <= p; ++r)
        for (std::size_t j = p; j >= r; --j) {
            const std::size_t g = k - p + j;
            const double den = knots[g + p - r + 1] - knots[g];
            d[j] = lerp(d[j - 1], d[j], den > 0 ? (t - knots[g]) / den : 0);
        }
    if (!(d[p].w != 0))
        return std::nullopt;
    return Point2{d[p].x / d[p].w, d[p].y / d[p].w};
}

}  // namespace drawing
