#include "WideOutline.h"

#include "Flatten.h"

#include <algorithm>
#include <cmath>

namespace drawing {

namespace {

// Dash pieces one segment may be cut into; past that it is drawn whole (a
// pattern that fine along a segment that long shows as a band anyway).
constexpr double kMaxDashPieces = 20000;

// Points one curved band edge may take: far above what a visible arc needs
// at the chord tolerance (a circle r pixels round needs about
// 2π·√(r / (2·tol)) across the panel, whatever is off it a few dozen);
// numbers past double's reach stop there rather than halve without end.
constexpr std::size_t kMaxCuts = 1 << 12;

// How far a miter may reach from its vertex, in half widths there. Two
// straight bands meeting at an angle θ between them miter to a tip
// 1 / sin(θ/2) half widths out: 1.41 at a right angle, 4 at 29°, 11.5 at
// 10°. Past 4 the tip reaches more than a whole width beyond the band's
// corner and reads as a spike of its own rather than a corner, so sharper
// turns are left unjoined, the bands overlapping, as CAD programs leave
// them.
constexpr double kMiterLimit = 4;

// One segment of the centre line in drawing units: straight from p to q, or
// the arc of its bulge; the half widths at its ends.
struct Segment {
    Point2 p, q;
    double bulge = 0, w0 = 0, w1 = 0;
    EllipseArc arc{};
    double r = 0, length = 0;   // arc radius, length along the centre line
    bool straight = true;
};

// The band's left and right edges where it starts and ends; for a straight
// band also the directions of the centre line and of its edges (straight
// lines too when the width tapers), along which a miter meets the next.
struct Ends {
    Point2 startLeft, startRight, endLeft, endRight;
    bool straight = false;
    Point2 along{}, leftAlong{}, rightAlong{};
};

double cross(Point2 a, Point2 b) { return a.x * b.y - a.y * b.x; }

// Segment i of a stored wide polyline (x y bulge startWidth endWidth per
// vertex); false for one of no length, which draws nothing.
bool segmentAt(const double* d, std::uint32_t n, std::uint32_t i, Segment& s)
{
    const double* v = d + 5 * i;
    const double* w = d + 5 * ((i + 1) % n);
    s.p = {v[0], v[1]};
    s.q = {w[0], w[1]};
    s.bulge = v[2];
    s.w0 = v[3] / 2;
    s.w1 = v[4] / 2;
    const double chord = std::hypot(s.q.x - s.p.x, s.q.y - s.p.y);
    if (!(chord > 0))
        return false;
    s.straight = std::fabs(s.bulge) <= 1e-12;
    s.length = chord;
    if (!s.straight) {
        s.arc = bulgeArc(s.p, s.q, s.bulge);
        s.r = std::hypot(s.arc.u.x, s.arc.u.y);
        s.length = s.r * (s.arc.t1 - s.arc.t0);
    }
    return true;
}

// The ends of the straight band of `s` between the fractions f0 and f1 of
// its length, the half width growing linearly from w0 to w1 along it.
Ends straightEnds(const Segment& s, double f0, double f1)
{
    Ends e;
    const double h0 = s.w0 + (s.w1 - s.w0) * f0, h1 = s.w0 + (s.w1 - s.w0) * f1;
    const Point2 d{s.q.x - s.p.x, s.q.y - s.p.y};
    const Point2 u{d.x / s.length, d.y / s.length}, nrm{-u.y, u.x};
    const Point2 a0{s.p.x + d.x * f0, s.p.y + d.y * f0};
    const Point2 a1{s.p.x + d.x * f1, s.p.y + d.y * f1};
    e.startLeft = {a0.x + nrm.x * h0, a0.y + nrm.y * h0};
    e.startRight = {a0.x - nrm.x * h0, a0.y - nrm.y * h0};
    e.endLeft = {a1.x + nrm.x * h1, a1.y + nrm.y * h1};
    e.endRight = {a1.x - nrm.x * h1, a1.y - nrm.y * h1};
    e.straight = true;
    e.along = u;
    const double grow = s.w1 - s.w0;
    e.leftAlong = {d.x + nrm.x * grow, d.y + nrm.y * grow};
    e.rightAlong = {d.x - nrm.x * grow, d.y - nrm.y * grow};
    return e;
}

// The miter where two bands meet at vertex v: from v to the first band's
// outer corner `b`, on to the tip where the outer edges cross, back to the
// second band's outer corner `f`. The inner edges cross inside both bands.
struct Miter {
    Point2 b, tip, f;
};

// Only two straight bands meeting at an angle are mitered: a band meeting
// an arc tangentially meets it edge to edge, and a corner at an arc is
// drawn with the bands' square ends, as CAD programs draw it; so is one
// whose tip would reach past kMiterLimit.
std::optional<Miter> miterAt(Point2 v, const Ends& before, const Ends& after)
{
    if (!before.straight || !after.straight)
        return std::nullopt;
    const double turn = cross(before.along, after.along);
    // Straight on (or straight back): nothing to fill, or no corner.
    if (std::fabs(turn) < 1e-12)
        return std::nullopt;
    // Turning left, the outside of the corner is on the right.
    const bool right = turn > 0;
    const Point2 b = right ? before.endRight : before.endLeft;
    const Point2 f = right ? after.startRight : after.startLeft;
    const Point2 db = right ? before.rightAlong : before.leftAlong;
    const Point2 df = right ? after.rightAlong : after.leftAlong;
    const double det = cross(db, df);
    if (!(std::fabs(det) > 0))
        return std::nullopt;
    // b + t·db = f + k·df: the tip lies on from the first band's end
    // (t ≥ 0) and before the second's start (k ≤ 0), or the tapered edges
    // cross on the wrong side and there is no corner to fill.
    const Point2 bf{f.x - b.x, f.y - b.y};
    const double t = cross(bf, df) / det, k = cross(bf, db) / det;
    if (!(t >= 0) || !(k <= 0))
        return std::nullopt;
    const Point2 tip{b.x + db.x * t, b.y + db.y * t};
    const double reach = std::hypot(tip.x - v.x, tip.y - v.y);
    const double half = std::max(std::hypot(b.x - v.x, b.y - v.y), std::hypot(f.x - v.x, f.y - v.y));
    if (!(reach <= kMiterLimit * half))
        return std::nullopt;
    return Miter{b, tip, f};
}

}  // namespace

void miterTips(const double* d, std::uint32_t n, bool closed, const std::function<void(Point2)>& tip)
{
    const std::uint32_t segments = closed ? n : (n ? n - 1 : 0);
    bool open = false, haveFirst = false;
    Ends prev{}, first{};
    for (std::uint32_t i = 0; i < segments; ++i) {
        Segment s;
        if (!segmentAt(d, n, i, s))
            continue;
        Ends e;
        if (s.straight)
            e = straightEnds(s, 0, 1);
        if (open)
            if (const auto m = miterAt(s.p, prev, e))
                tip(m->tip);
        if (!haveFirst) {
            first = e;
            haveFirst = true;
        }
        prev = e;
        open = true;
    }
    if (closed && haveFirst)
        if (const auto m = miterAt({d[0], d[1]}, prev, first))
            tip(m->tip);
}

double widestPixels(const double* d, std::uint32_t n, const Affine& a)
{
    double w = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        w = std::max({w, d[5 * i + 3], d[5 * i + 4]});
    return w * std::sqrt(std::fabs(a.det()));
}

void wideOutline(const double* d, std::uint32_t n, bool closed, const Affine& a, const DashPattern* dashes,
                 const lines::Rect& clip, double tol,
                 const std::function<void(const std::vector<PixelPoint>&)>& piece)
{
    const std::uint32_t segments = closed ? n : (n ? n - 1 : 0);
    const double pixelScale = std::sqrt(std::fabs(a.det()));
    auto px = [&](Point2 p) {
        const Point2 q = a.apply(p.x, p.y);
        return PixelPoint{q.x, q.y};
    };
    // The band of `s` between the fractions f0 and f1 of its length, the
    // width growing linearly along it: for a straight segment a trapezoid,
    // for an arc points offset along the radius.
    auto band = [&](const Segment& s, double f0, double f1) {
        if (s.straight) {
            const Ends e = straightEnds(s, f0, f1);
            piece({px(e.startLeft), px(e.endLeft), px(e.endRight), px(e.startRight)});
            return e;
        }
        Ends e;
        std::vector<PixelPoint> outline;
        const double h0 = s.w0 + (s.w1 - s.w0) * f0, h1 = s.w0 + (s.w1 - s.w0) * f1;
        const EllipseArc& arc = s.arc;
        const double t0 = arc.t0 + (arc.t1 - arc.t0) * f0, t1 = arc.t0 + (arc.t1 - arc.t0) * f1;
        // The edges at the fraction g of this stretch: the centre line's
        // point moved out and in along the radius by the half width there.
        auto edges = [&](double g, Point2& o, Point2& in) {
            const double t = t0 + (t1 - t0) * g;
            const Point2 radial{(arc.u.x * std::cos(t) + arc.v.x * std::sin(t)) / s.r,
                                (arc.u.y * std::cos(t) + arc.v.y * std::sin(t)) / s.r};
            const double half = h0 + (h1 - h0) * g;
            const Point2 c{arc.c.x + radial.x * s.r, arc.c.y + radial.y * s.r};
            o = {c.x + radial.x * half, c.y + radial.y * half};
            in = {c.x - radial.x * half, c.y - radial.y * half};
        };
        // An edge is (r ± h(t))·(cos t, sin t) about the centre, h linear in
        // t, so its second derivative is at most r + |h| + 2|h'| per radian²
        // and a chord over Δ radians stays within that times Δ²/8 of it (in
        // pixels, times the scale). Stretches halve until that is under the
        // tolerance or the stretch, bulge included, lies off `clip` (then
        // its chords change the fill only off the panel); the count follows
        // what is visible, not the arc's size on the panel.
        const double span = t1 - t0;
        const double bend = (s.r + std::max(std::fabs(h0), std::fabs(h1)) +
                             (span > 0 ? 2 * std::fabs(h1 - h0) / span : 0)) * pixelScale;
        std::vector<double> cuts{0};
        {
            struct Stretch {
                double g0, g1;
                int depth;
            };
            constexpr int kMaxDepth = 64;
            Stretch todo[kMaxDepth + 2];
            int pending = 0;
            todo[pending++] = {0, 1, 0};
            while (pending) {
                const Stretch st = todo[--pending];
                const double d = span * (st.g1 - st.g0);
                const double sag = bend * d * d / 8;
                Point2 o0, i0, o1, i1;
                edges(st.g0, o0, i0);
                edges(st.g1, o1, i1);
                std::optional<Bounds> box;
                for (const Point2 q : {o0, i0, o1, i1}) {
                    const PixelPoint p = px(q);
                    include(box, p.x, p.y);
                }
                const bool off = !box || box->x2 + sag < clip.left || box->x1 - sag > clip.right ||
                                 box->y2 + sag < clip.top || box->y1 - sag > clip.bottom;
                // Over more than an eighth of a turn the bound is loose:
                // halved first whatever it says.
                if (st.depth >= kMaxDepth || cuts.size() >= kMaxCuts || (d <= kPi / 8 && (off || !(sag > tol)))) {
                    cuts.push_back(st.g1);
                    continue;
                }
                const double mid = st.g0 / 2 + st.g1 / 2;
                todo[pending++] = {mid, st.g1, st.depth + 1};
                todo[pending++] = {st.g0, mid, st.depth + 1};
            }
        }
        std::vector<PixelPoint> outer, inner;
        Point2 first[2]{}, last[2]{};
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            Point2 o, in;
            edges(cuts[k], o, in);
            outer.push_back(px(o));
            inner.push_back(px(in));
            if (k == 0) {
                first[0] = o;
                first[1] = in;
            }
            last[0] = o;
            last[1] = in;
        }
        // Left of the travel direction is inside for a counter-clockwise
        // arc (positive bulge), outside otherwise.
        const bool ccw = s.bulge > 0;
        e.startLeft = ccw ? first[1] : first[0];
        e.startRight = ccw ? first[0] : first[1];
        e.endLeft = ccw ? last[1] : last[0];
        e.endRight = ccw ? last[0] : last[1];
        outline = outer;
        outline.insert(outline.end(), inner.rbegin(), inner.rend());
        piece(outline);
        return e;
    };
    auto join = [&](Point2 v, const Ends& before, const Ends& after) {
        if (const auto m = miterAt(v, before, after))
            piece({px(v), px(m->b), px(m->tip), px(m->f)});
    };

    // The dash pattern's state, in pixels along the centre line.
    std::size_t index = 0;
    double left = dashes ? std::fabs(dashes->lengths[0]) : 0;
    // The band that ended at the current vertex, to be joined to the next.
    bool open = false, haveFirst = false, firstAtStart = false;
    Ends prev{}, firstEnds{};
    for (std::uint32_t i = 0; i < segments; ++i) {
        Segment s;
        if (!segmentAt(d, n, i, s))
            continue;
        const double lengthPx = s.length * pixelScale;
        if (!dashes || !(lengthPx / dashes->period * double(dashes->lengths.size()) < kMaxDashPieces)) {
            const Ends e = band(s, 0, 1);
            if (open)
                join(s.p, prev, e);
            if (!haveFirst) {
                firstEnds = e;
                haveFirst = true;
                firstAtStart = true;
            }
            prev = e;
            open = true;
            continue;
        }
        // Dashes: the pattern runs on from the segment before; the band is
        // open at the segment's end when a dash runs through the vertex.
        double pos = 0;
        while (pos < lengthPx) {
            const double step = std::min(left, lengthPx - pos);
            const bool on = dashes->lengths[index] >= 0 && step > 0;
            if (on) {
                const Ends e = band(s, pos / lengthPx, (pos + step) / lengthPx);
                if (pos == 0 && open)
                    join(s.p, prev, e);
                if (!haveFirst) {
                    firstEnds = e;
                    haveFirst = true;
                    firstAtStart = i == 0 && pos == 0;
                }
                prev = e;
            }
            pos += step;
            left -= step;
            const bool spent = left <= 0;
            if (spent) {
                index = (index + 1) % dashes->lengths.size();
                left = std::fabs(dashes->lengths[index]);
            }
            if (pos >= lengthPx)
                open = on && (!spent || dashes->lengths[index] > 0);
        }
    }
    if (closed && open && haveFirst && firstAtStart)
        join({d[0], d[1]}, prev, firstEnds);
}

}  // namespace drawing
