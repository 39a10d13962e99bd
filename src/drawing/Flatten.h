#pragma once
// Curves to chords for one view: elliptic arcs (circles, arcs, ellipses and
// polyline bulges, all mapped to pixels first) and Bézier pieces of splines.
// The chords stay within kChord pixels of the curve; what lies wholly off
// the clip rectangle is skipped, so a huge curve seen up close costs what is
// visible of it. Points go to a sink with `to(x, y)` (the next point of a
// connected run) and `end()` (the run breaks here).

#include "Angles.h"
#include "LineMath.h"
#include "Model.h"
#include "Spline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace drawing {

using angles::kPi;
using angles::kTwoPi;
// Largest distance, in pixels, between a curve and the chords drawn for it,
// unless the view asks for another (RenderOptions::chord); every function
// below takes it as `tol`.
inline constexpr double kChord = 0.25;

// At least the longest semi-axis of the ellipse c + u·cos t + v·sin t, and
// exactly it for a circle under a similarity.
double largestAxis(Point2 u, Point2 v);

inline bool touches(const Bounds& b, const Bounds& r)
{
    return b.x1 <= r.x2 && b.x2 >= r.x1 && b.y1 <= r.y2 && b.y2 >= r.y1;
}

// The points of an arc in pixels, its ends included (the start only when
// `skipStart`: a polyline has just drawn it). Steps of equal parameter
// keep the chord error under tol: an ellipse is an affine image of a
// circle, whose chords over dt deviate by 1 − cos(dt/2), at most
// scaled by the longest semi-axis r; so dt = 2·acos(1 − tol/r).
// Runs of steps that lie wholly off `clip` are skipped.
template <typename Sink>
void flattenArc(Sink& sink, const EllipseArc& e, const lines::Rect& clip, bool skipStart, double tol = kChord)
{
    const double r = largestAxis(e.u, e.v);
    const double sweep = e.t1 - e.t0;
    if (!(r > 0) || !std::isfinite(r) || !(sweep > 0))
        return;
    double dt = r > tol ? 2 * std::acos(1 - tol / r) : kPi / 2;
    dt = std::min(dt, kPi / 2);
    const double steps = std::ceil(sweep / dt);
    if (!(steps < 1e9))
        return;
    const auto n = std::uint32_t(std::max(1.0, steps));
    const double h = sweep / n;
    auto point = [&](std::uint32_t i) {
        const double t = e.t0 + h * i;
        const double ct = std::cos(t), st = std::sin(t);
        return Point2{e.c.x + e.u.x * ct + e.v.x * st, e.c.y + e.u.y * ct + e.v.y * st};
    };
    // Within a run of at most 64 steps the angle advances by turning
    // (cos, sin) through h; the rounding this accumulates stays far
    // below a pixel.
    const double ch = std::cos(h), sh = std::sin(h);
    // Ranges of steps, first to last; one that lies off the panel ends
    // the run, and the next range starts a new one.
    struct Range {
        std::uint32_t i0, i1;
    };
    Range todo[64];
    std::size_t pending = 0;
    todo[pending++] = {0, n};
    std::int64_t lastGiven = -1;
    while (pending) {
        const Range rg = todo[--pending];
        const std::uint32_t k = rg.i1 - rg.i0;
        if (k > 64) {
            const Point2 p = point(rg.i0), q = point(rg.i1);
            // The arc between two of its points stays within the sagitta
            // r·(1 − cos(Δ/2)) of their chord (Δ the parameter span).
            const double span = h * k;
            if (span < kPi) {
                const double sag = r * (1 - std::cos(span / 2));
                if (std::max(p.x, q.x) + sag < clip.left || std::min(p.x, q.x) - sag > clip.right ||
                    std::max(p.y, q.y) + sag < clip.top || std::min(p.y, q.y) - sag > clip.bottom) {
                    sink.end();
                    lastGiven = -1;
                    continue;
                }
            }
            const std::uint32_t mid = rg.i0 + k / 2;
            todo[pending++] = {mid, rg.i1};
            todo[pending++] = {rg.i0, mid};
            continue;
        }
        double ct = std::cos(e.t0 + h * rg.i0), st = std::sin(e.t0 + h * rg.i0);
        for (std::uint32_t i = rg.i0; i <= rg.i1; ++i) {
            if (!(std::int64_t(i) == lastGiven || (i == 0 && skipStart))) {
                if (i == n) {
                    // The end exactly where the arc ends.
                    const Point2 p = point(n);
                    sink.to(p.x, p.y);
                } else
                    sink.to(e.c.x + e.u.x * ct + e.v.x * st, e.c.y + e.u.y * ct + e.v.y * st);
                lastGiven = i;
            }
            const double c2 = ct * ch - st * sh;
            st = st * ch + ct * sh;
            ct = c2;
        }
    }
}

// The points of an arc for a filled outline, after its start up to its
// end, in order. Near `clip` the chords stay within tol of the arc; a
// stretch whose chord and bulge lie wholly off `clip` is its chord, which
// changes the fill only off `clip`. The stretches halve until one of
// these holds, so the count of points follows what is visible, not the
// arc's size; a stack of kMaxDepth levels bounds it.
template <typename Sink>
void flattenArcForFill(Sink& sink, const EllipseArc& e, const lines::Rect& clip, double tol = kChord)
{
    const double r = largestAxis(e.u, e.v);
    auto point = [&](double t) {
        return Point2{e.c.x + e.u.x * std::cos(t) + e.v.x * std::sin(t),
                      e.c.y + e.u.y * std::cos(t) + e.v.y * std::sin(t)};
    };
    if (!std::isfinite(r) || !(e.t1 > e.t0) || !(tol > 0)) {
        const Point2 q = point(e.t1);
        sink.to(q.x, q.y);
        return;
    }
    constexpr int kMaxDepth = 64;
    struct Stretch {
        double t0, t1;
        int depth;
    };
    // Quarter turns first: over less than half a turn the bulge is the
    // sagitta r·(1 − cos(Δ/2)). (A sweep is at most a turn.)
    const int quarters = int(std::clamp(std::ceil((e.t1 - e.t0) / (kPi / 2)), 1.0, 4.0));
    Stretch todo[kMaxDepth + 2];
    // Walked forwards: each quarter in turn, each stretch left half first.
    // Numbers past double's reach could keep every stretch from settling;
    // past kMaxPoints (far above what a visible arc needs, as for wide
    // polylines' bands) the rest are chords.
    constexpr std::size_t kMaxPoints = 1 << 12;
    std::size_t given = 0;
    for (int k = 0; k < quarters; ++k) {
        int pending = 0;
        todo[pending++] = {e.t0 + (e.t1 - e.t0) * k / quarters,
                           k + 1 == quarters ? e.t1 : e.t0 + (e.t1 - e.t0) * (k + 1) / quarters, 0};
        while (pending) {
            const Stretch st = todo[--pending];
            const Point2 p = point(st.t0), q = point(st.t1);
            const double sag = r * (1 - std::cos((st.t1 - st.t0) / 2));
            const bool off = std::max(p.x, q.x) + sag < clip.left || std::min(p.x, q.x) - sag > clip.right ||
                             std::max(p.y, q.y) + sag < clip.top || std::min(p.y, q.y) - sag > clip.bottom;
            if (off || !(sag > tol) || st.depth >= kMaxDepth || given >= kMaxPoints) {
                sink.to(q.x, q.y);
                ++given;
                continue;
            }
            const double mid = st.t0 / 2 + st.t1 / 2;
            todo[pending++] = {mid, st.t1, st.depth + 1};
            todo[pending++] = {st.t0, mid, st.depth + 1};
        }
    }
}

// Flattens one Bézier piece (pixels, x y w per point) after its first
// point. For a polynomial piece of degree d split into N equal steps the
// chords stay within d(d−1)/8 · M / N² of the curve, M the largest second
// difference of the control points; weights that differ widen that by
// the square of their ratio. Long or partly visible pieces are halved
// first, so only what is near `clip` gets flattened.
template <typename Sink>
void flattenBezier(Sink& sink, const double* p, int degree, const lines::Rect& clip, double tol = kChord,
                   int depth = 0)
{
    const int n = degree + 1;
    double x1 = p[0], x2 = p[0], y1 = p[1], y2 = p[1];
    double wmin = p[2], wmax = p[2], m = 0;
    for (int i = 1; i < n; ++i) {
        x1 = std::min(x1, p[3 * i]);
        x2 = std::max(x2, p[3 * i]);
        y1 = std::min(y1, p[3 * i + 1]);
        y2 = std::max(y2, p[3 * i + 1]);
        wmin = std::min(wmin, p[3 * i + 2]);
        wmax = std::max(wmax, p[3 * i + 2]);
    }
    const double* last = p + 3 * degree;
    if (x2 < clip.left || x1 > clip.right || y2 < clip.top || y1 > clip.bottom) {
        sink.end();
        sink.to(last[0], last[1]);
        return;
    }
    for (int i = 0; i + 2 < n; ++i) {
        const double ax = p[3 * i] - 2 * p[3 * i + 3] + p[3 * i + 6];
        const double ay = p[3 * i + 1] - 2 * p[3 * i + 4] + p[3 * i + 7];
        m = std::max(m, std::hypot(ax, ay));
    }
    const double ratio = wmax / wmin;
    const double steps = std::ceil(std::sqrt(degree * (degree - 1) * m * ratio * ratio / (8 * tol)));
    if (!std::isfinite(steps))
        return;
    if (steps > 256 && depth < 48) {
        PieceBuffer leftBuffer(degree), rightBuffer(degree);
        double* left = leftBuffer.data();
        double* right = rightBuffer.data();
        halveBezier(p, degree, left, right);
        flattenBezier(sink, left, degree, clip, tol, depth + 1);
        flattenBezier(sink, right, degree, clip, tol, depth + 1);
        return;
    }
    const int k = std::max(1, int(std::min(steps, 4096.0)));
    for (int i = 1; i < k; ++i) {
        const Point2 q = bezierPoint(p, degree, double(i) / k);
        sink.to(q.x, q.y);
    }
    sink.to(last[0], last[1]);
}

// Bézier pieces stored one after another (`points`: x y w per point)
// mapped by `a` into `sink`, the first point included.
template <typename Sink>
void flattenPieces(Sink& sink, const double* points, int degree, std::uint32_t pieces, const Affine& a,
                   const lines::Rect& clip, double tol = kChord)
{
    const std::size_t per = std::size_t(degree + 1) * 3;
    PieceBuffer buffer(degree);
    double* piece = buffer.data();
    for (std::uint32_t k = 0; k < pieces; ++k) {
        const double* src = points + k * per;
        for (int i = 0; i <= degree; ++i) {
            const Point2 p = a.apply(src[3 * i], src[3 * i + 1]);
            piece[3 * i] = p.x;
            piece[3 * i + 1] = p.y;
            piece[3 * i + 2] = src[3 * i + 2];
        }
        if (k == 0)
            sink.to(piece[0], piece[1]);
        flattenBezier(sink, piece, degree, clip, tol);
    }
}

// A stored spline (data: degree, then its pieces) mapped by `a` into
// `sink`, its first point included.
template <typename Sink>
void flattenSpline(Sink& sink, const double* d, std::uint32_t pieces, const Affine& a, const lines::Rect& clip,
                   double tol = kChord)
{
    flattenPieces(sink, d + 1, int(d[0]), pieces, a, clip, tol);
}

// A stored polyline mapped by `a` into `sink`, bulges as arcs; vertices
// `stride` numbers apart (x y, then the bulge when stride >= 3).
template <typename Sink>
void flattenPolyline(Sink& sink, const double* d, std::uint32_t n, std::size_t stride, bool closed,
                     const Affine& a, const lines::Rect& clip, double tol = kChord)
{
    const bool bulged = stride >= 3;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double* v = d + i * stride;
        const Point2 p = a.apply(v[0], v[1]);
        sink.to(p.x, p.y);
        if (i + 1 == n && !closed)
            break;
        const double* w = d + ((i + 1) % n) * stride;
        if (bulged && std::fabs(v[2]) > 1e-12) {
            const EllipseArc e = bulgeArc({v[0], v[1]}, {w[0], w[1]}, v[2]);
            flattenArc(sink, {a.apply(e.c.x, e.c.y), a.linear(e.u.x, e.u.y), a.linear(e.v.x, e.v.y), e.t0, e.t1},
                       clip, true, tol);
        }
        if (i + 1 == n) {
            const Point2 q = a.apply(w[0], w[1]);
            sink.to(q.x, q.y);
        }
    }
}

// A stored hatch loop (Model.h: HatchLoops) mapped by `a` into `sink`,
// closed back to its first point. For a fill every point comes in order
// and `end()` means nothing (what lies off `clip` is coarse there, never
// missing); for a stroke, runs off `clip` end the chain as elsewhere.
template <bool Fill, typename Sink>
void flattenHatchLoop(Sink& sink, const HatchLoops::Loop& loop, const Affine& a, const lines::Rect& clip,
                      double tol = kChord)
{
    bool first = true;
    Point2 start{};
    auto to = [&](Point2 p) {
        if (first)
            start = p, first = false;
        sink.to(p.x, p.y);
    };
    for (const HatchSegment seg : loop) {
        switch (seg.tag) {
        case HatchTag::Corner: to(a.apply(seg.d[0], seg.d[1])); break;
        case HatchTag::Arc: {
            const EllipseArc s = seg.arc();
            const EllipseArc e{a.apply(s.c.x, s.c.y), a.linear(s.u.x, s.u.y), a.linear(s.v.x, s.v.y), s.t0, s.t1};
            to({e.c.x + e.u.x * std::cos(e.t0) + e.v.x * std::sin(e.t0),
                e.c.y + e.u.y * std::cos(e.t0) + e.v.y * std::sin(e.t0)});
            if constexpr (Fill)
                flattenArcForFill(sink, e, clip, tol);
            else
                flattenArc(sink, e, clip, true, tol);
            break;
        }
        case HatchTag::Bezier: {
            const double* p = seg.points();
            to(a.apply(p[0], p[1]));
            // The first point again (already given): pieces start with it.
            struct After {
                Sink& s;
                bool skip = true;
                void to(double x, double y)
                {
                    if (!skip)
                        s.to(x, y);
                    skip = false;
                }
                void end() { s.end(); }
            } after{sink};
            flattenPieces(after, p, seg.degree(), seg.pieces(), a, clip, tol);
            break;
        }
        }
    }
    if (!first)
        sink.to(start.x, start.y);
}

}  // namespace drawing
