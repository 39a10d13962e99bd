#include "WideOutline.h"

#include "Flatten.h"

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

// One segment of the centre line in drawing units: straight from p to q, or
// the arc of its bulge; the half widths at its ends.
struct Segment {
    Point2 p, q;
    double bulge = 0, w0 = 0, w1 = 0;
    EllipseArc arc{};
    double r = 0, length = 0;   // arc radius, length along the centre line
    bool straight = true;
};

// The band's left and right edges where it starts and ends.
struct Ends {
    Point2 startLeft, startRight, endLeft, endRight;
};

}  // namespace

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
        Ends e;
        std::vector<PixelPoint> outline;
        const double h0 = s.w0 + (s.w1 - s.w0) * f0, h1 = s.w0 + (s.w1 - s.w0) * f1;
        if (s.straight) {
            const double len = s.length;
            const Point2 u{(s.q.x - s.p.x) / len, (s.q.y - s.p.y) / len}, nrm{-u.y, u.x};
            const Point2 a0{s.p.x + (s.q.x - s.p.x) * f0, s.p.y + (s.q.y - s.p.y) * f0};
            const Point2 a1{s.p.x + (s.q.x - s.p.x) * f1, s.p.y + (s.q.y - s.p.y) * f1};
            e.startLeft = {a0.x + nrm.x * h0, a0.y + nrm.y * h0};
            e.startRight = {a0.x - nrm.x * h0, a0.y - nrm.y * h0};
            e.endLeft = {a1.x + nrm.x * h1, a1.y + nrm.y * h1};
            e.endRight = {a1.x - nrm.x * h1, a1.y - nrm.y * h1};
            outline = {px(e.startLeft), px(e.endLeft), px(e.endRight), px(e.startRight)};
            piece(outline);
            return e;
        }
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
    // The wedge between two bands meeting at vertex v (a bevel join).
    auto join = [&](Point2 v, const Ends& before, const Ends& after) {
        piece({px(v), px(before.endLeft), px(after.startLeft)});
        piece({px(v), px(before.endRight), px(after.startRight)});
    };

    // The dash pattern's state, in pixels along the centre line.
    std::size_t index = 0;
    double left = dashes ? std::fabs(dashes->lengths[0]) : 0;
    // The band that ended at the current vertex, to be joined to the next.
    bool open = false, haveFirst = false, firstAtStart = false;
    Ends prev{}, firstEnds{};
    for (std::uint32_t i = 0; i < segments; ++i) {
        const double* v = d + 5 * i;
        const double* w = d + 5 * ((i + 1) % n);
        Segment s;
        s.p = {v[0], v[1]};
        s.q = {w[0], w[1]};
        s.bulge = v[2];
        s.w0 = v[3] / 2;
        s.w1 = v[4] / 2;
        const double chord = std::hypot(s.q.x - s.p.x, s.q.y - s.p.y);
        if (!(chord > 0))
            continue;
        s.straight = std::fabs(s.bulge) <= 1e-12;
        s.length = chord;
        if (!s.straight) {
            s.arc = bulgeArc(s.p, s.q, s.bulge);
            s.r = std::hypot(s.arc.u.x, s.arc.u.y);
            s.length = s.r * (s.arc.t1 - s.arc.t0);
        }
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
