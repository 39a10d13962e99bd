#include "Spline.h"

#include <algorithm>
#include <cmath>

namespace dwg {

namespace {

// Higher degrees do not occur in drawings; refusing them keeps the
// evaluation's scratch space fixed.
constexpr int kMaxDegree = 15;

struct H {
    double x, y, w;   // homogeneous: w·x, w·y, w
};

H lerp(const H& a, const H& b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.w + (b.w - a.w) * t};
}

BezierSpline fromControl(const Spline& s)
{
    const int p = s.degree;
    const std::size_t n = s.control.size();
    if (p < 1 || p > kMaxDegree || n < std::size_t(p) + 1)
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

    // Boehm's knot insertion: inserting ū into span k (u_k <= ū < u_k+1)
    // replaces P_k-p+1 … P_k by (1 − a_i)·P_i-1 + a_i·P_i with
    // a_i = (ū − u_i) / (u_i+p − u_i), which leaves the curve unchanged.
    // Once every knot of the domain has multiplicity p, the control points
    // of each non-empty span are the Bézier points of that piece.
    std::vector<double> distinct;
    for (double v : u)
        if (v >= lo && v <= hi && (distinct.empty() || distinct.back() != v))
            distinct.push_back(v);
    for (double v : distinct) {
        for (;;) {
            const auto mult = std::count(u.begin(), u.end(), v);
            if (mult >= p)
                break;
            // The span that holds v: u_k <= v < u_k+1. At the domain's end,
            // where an unclamped knot vector goes on past hi, that span would
            // lie outside the control points; there the last span ending at
            // v (u_k < v = u_k+1) takes it, which is the same insertion.
            const auto at = v < hi ? std::upper_bound(u.begin(), u.end(), v)
                                   : std::lower_bound(u.begin(), u.end(), v);
            const std::size_t k = std::size_t(at - u.begin()) - 1;
            if (k + 1 >= u.size() || k < std::size_t(p) || k >= c.size())
                break;
            std::vector<H> q(c.size() + 1);
            for (std::size_t i = 0; i < q.size(); ++i) {
                if (i + p <= k)
                    q[i] = c[i];
                else if (i <= k) {
                    const double a = (v - u[i]) / (u[i + std::size_t(p)] - u[i]);
                    q[i] = lerp(c[i - 1], c[i], a);
                } else
                    q[i] = c[i - 1];
            }
            c.swap(q);
            u.insert(u.begin() + std::ptrdiff_t(k) + 1, v);
        }
    }
    BezierSpline b;
    b.degree = p;
    for (std::size_t k = std::size_t(p); k + 1 < u.size() && k < c.size(); ++k) {
        if (!(u[k] < u[k + 1]) || u[k] < lo || u[k + 1] > hi)
            continue;
        for (std::size_t i = k - std::size_t(p); i <= k; ++i) {
            b.points.push_back(c[i].x / c[i].w);
            b.points.push_back(c[i].y / c[i].w);
            b.points.push_back(c[i].w);
        }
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

Point2 bezierPoint(const double* p, int degree, double t)
{
    H q[kMaxDegree + 1];
    const int n = std::min(degree, kMaxDegree) + 1;
    for (int i = 0; i < n; ++i)
        q[i] = {p[3 * i] * p[3 * i + 2], p[3 * i + 1] * p[3 * i + 2], p[3 * i + 2]};
    for (int r = 1; r < n; ++r)
        for (int i = 0; i + r < n; ++i)
            q[i] = lerp(q[i], q[i + 1], t);
    return {q[0].x / q[0].w, q[0].y / q[0].w};
}

}  // namespace dwg
