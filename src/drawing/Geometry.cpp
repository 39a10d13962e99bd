// Exact boxes of stored items under an affine map, and the transforms of
// inserts.

#include "Angles.h"
#include "BulgeCircle.h"
#include "ItemVisit.h"
#include "Model.h"
#include "Spline.h"
#include "WideOutline.h"

#include <algorithm>
#include <cmath>

namespace drawing {

namespace {

using angles::kPi;
using angles::kTwoPi;

// Item visits one box computation may make inside rotated inserts before it
// falls back to the transformed box of a block, which is slightly larger
// than exact but keeps deep or wide nesting cheap.
constexpr long kExactBudget = 4096;

void includeArc(const EllipseArc& e, std::optional<Bounds>& out)
{
    // A whole turn reaches c ± (|(ux, vx)|, |(uy, vy)|): the largest value
    // of ux·cos t + vx·sin t is the length of (ux, vx). No angle is needed.
    if (e.t1 - e.t0 >= kTwoPi) {
        const double hx = std::hypot(e.u.x, e.v.x), hy = std::hypot(e.u.y, e.v.y);
        include(out, e.c.x - hx, e.c.y - hy);
        include(out, e.c.x + hx, e.c.y + hy);
        return;
    }
    include(out, e.c.x + e.u.x * std::cos(e.t0) + e.v.x * std::sin(e.t0),
            e.c.y + e.u.y * std::cos(e.t0) + e.v.y * std::sin(e.t0));
    include(out, e.c.x + e.u.x * std::cos(e.t1) + e.v.x * std::sin(e.t1),
            e.c.y + e.u.y * std::cos(e.t1) + e.v.y * std::sin(e.t1));
    // x(t) = cx + ux·cos t + vx·sin t is extreme where −ux·sin t + vx·cos t
    // = 0, at t = atan2(vx, ux) and half a turn further; likewise for y.
    const double bases[] = {std::atan2(e.v.x, e.u.x), std::atan2(e.v.y, e.u.y)};
    for (double base : bases) {
        for (double t : {base, base + kPi}) {
            const double k = std::ceil((e.t0 - t) / kTwoPi);
            const double tt = t + k * kTwoPi;
            if (tt <= e.t1)
                include(out, e.c.x + e.u.x * std::cos(tt) + e.v.x * std::sin(tt),
                        e.c.y + e.u.y * std::cos(tt) + e.v.y * std::sin(tt));
        }
    }
}

// Bounds of one rational Bézier piece (points already mapped, x y w each):
// the ends lie on the curve; the box of the control points holds the curve
// (weights are positive), so halving stops once it adds nothing.
void bezierBounds(const double* p, int degree, std::optional<Bounds>& out, int depth)
{
    const int n = degree + 1;
    Bounds hull{p[0], p[1], p[0], p[1]};
    for (int i = 1; i < n; ++i) {
        hull.x1 = std::min(hull.x1, p[3 * i]);
        hull.x2 = std::max(hull.x2, p[3 * i]);
        hull.y1 = std::min(hull.y1, p[3 * i + 1]);
        hull.y2 = std::max(hull.y2, p[3 * i + 1]);
    }
    include(out, p[0], p[1]);
    include(out, p[3 * degree], p[3 * degree + 1]);
    if (hull.x1 >= out->x1 && hull.x2 <= out->x2 && hull.y1 >= out->y1 && hull.y2 <= out->y2)
        return;
    if (depth >= 40) {
        include(out, hull);
        return;
    }
    PieceBuffer leftBuffer(degree), rightBuffer(degree);
    double* left = leftBuffer.data();
    double* right = rightBuffer.data();
    halveBezier(p, degree, left, right);
    // Near double's limits the homogeneous products overflow and the halves
    // hold infinities or NaN, which no box contains: every comparison above
    // would fail and the recursion visit all 2^40 pieces. The hull of this
    // piece bounds them as well.
    for (int i = 0; i < 3 * n; ++i) {
        if (!std::isfinite(left[i]) || !std::isfinite(right[i])) {
            include(out, hull);
            return;
        }
    }
    bezierBounds(left, degree, out, depth + 1);
    bezierBounds(right, degree, out, depth + 1);
}

// Bézier pieces stored one after another (x y w per point), mapped by `a`.
void piecesBounds(const double* points, int degree, std::uint32_t pieces, const Affine& a,
                  std::optional<Bounds>& out)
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
        bezierBounds(piece, degree, out, 0);
    }
}

// Vertices with their bulges when the stride holds them.
void polyBounds(const Vertices& vs, const Affine& a, std::optional<Bounds>& out)
{
    const bool bulged = vs.stride >= 3;
    const std::uint32_t n = vs.count;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double* v = vs.d + i * vs.stride;
        const Point2 p = a.apply(v[0], v[1]);
        include(out, p.x, p.y);
        if (!bulged || v[2] == 0 || (i + 1 == n && !vs.closed))
            continue;
        const double* w = vs.d + ((i + 1) % n) * vs.stride;
        if (std::fabs(v[2]) > 1e-12)
            includeArc(mapped(bulgeArc({v[0], v[1]}, {w[0], w[1]}, v[2]), a), out);
    }
}

void boundsOf(const Model& m, const Space& s, const Item& it, const Affine& a,
              std::optional<Bounds>& out, long& budget);

// The per-kind handlers of boundsOf (ItemVisit.h).
struct ItemBox {
    const Model& m;
    const Space& s;
    const Affine& a;
    std::optional<Bounds>& out;
    long& budget;

    void add(double x, double y)
    {
        const Point2 p = a.apply(x, y);
        include(out, p.x, p.y);
    }
    void corners(const Vertices& vs)
    {
        for (std::uint32_t i = 0; i < vs.count; ++i)
            add(vs.d[vs.stride * i], vs.d[vs.stride * i + 1]);
    }

    void line(const Item&, Point2 p, Point2 q)
    {
        add(p.x, p.y);
        add(q.x, q.y);
    }
    void polyline(const Item&, const Vertices& vs) { polyBounds(vs, a, out); }
    void widePolyline(const Item&, const Vertices& vs)
    {
        std::optional<Bounds> centre;
        polyBounds(vs, a, centre);
        if (!centre)
            return;
        // The outline lies within half the widest width of the centre line
        // but for the tips of its miters; a circle of radius r maps into a
        // box r·(|m00| + |m01|) by r·(|m10| + |m11|) around its centre.
        double w = 0;
        for (std::uint32_t i = 0; i < vs.count; ++i)
            w = std::max({w, vs.d[5 * i + 3], vs.d[5 * i + 4]});
        const double ex = w / 2 * (std::fabs(a.m00) + std::fabs(a.m01));
        const double ey = w / 2 * (std::fabs(a.m10) + std::fabs(a.m11));
        include(out, Bounds{centre->x1 - ex, centre->y1 - ey, centre->x2 + ex, centre->y2 + ey});
        miterTips(vs.d, vs.count, vs.closed, [&](Point2 t) { add(t.x, t.y); });
    }
    void curve(const Item&, const EllipseArc& e) { includeArc(mapped(e, a), out); }
    void spline(const Item&, const SplinePieces& sp) { piecesBounds(sp.points(), sp.degree(), sp.pieces, a, out); }
    void point(const Item&, Point2 p) { add(p.x, p.y); }
    void solid(const Item&, const Vertices& vs) { corners(vs); }
    void hatch(const Item& it, const double* d)
    {
        for (const HatchLoops::Loop loop : HatchLoops(d, it.count))
            for (const HatchSegment seg : loop) {
                switch (seg.tag) {
                case HatchTag::Corner: add(seg.d[0], seg.d[1]); break;
                case HatchTag::Arc: includeArc(mapped(seg.arc(), a), out); break;
                case HatchTag::Bezier: piecesBounds(seg.points(), seg.degree(), seg.pieces(), a, out); break;
                }
            }
    }
    void wipeout(const Item&, const Vertices& vs) { corners(vs); }
    void text(const Item&, const TextItem& ti)
    {
        const LaidText& t = ti.laid;
        const Bounds b = t.box;
        for (const Point2 k : {Point2{b.x1, b.y1}, Point2{b.x2, b.y1}, Point2{b.x1, b.y2},
                               Point2{b.x2, b.y2}}) {
            const Point2 w = t.toSpace(k);
            add(w.x, w.y);
        }
    }
    void insert(const Item& it, const InsertView& in)
    {
        if (it.count >= m.blocks.size())
            return;
        const Space& block = m.blocks[it.count];
        if (!block.bounds)
            return;
        const Affine cell = a.after(insertTransform(block, in, 0, 0));
        std::optional<Bounds> one;
        const bool axisAligned = (cell.m01 == 0 && cell.m10 == 0) || (cell.m00 == 0 && cell.m11 == 0);
        if (axisAligned || budget < long(block.items.size())) {
            const Bounds& b = *block.bounds;
            for (const Point2 c : {Point2{b.x1, b.y1}, Point2{b.x2, b.y1}, Point2{b.x1, b.y2},
                                   Point2{b.x2, b.y2}}) {
                const Point2 q = cell.apply(c.x, c.y);
                include(one, q.x, q.y);
            }
        } else {
            budget -= long(block.items.size());
            for (const Item& inner : block.items)
                boundsOf(m, block, inner, cell, one, budget);
        }
        if (!one)
            return;
        // The cells differ only by a shift, so the array's box is the first
        // cell's box widened by the extreme shifts, found at the corner cells.
        double dx1 = 0, dx2 = 0, dy1 = 0, dy2 = 0;
        const double c = in.cos(), sn = in.sin();
        for (double col : {0.0, in.columns() - 1})
            for (double row : {0.0, in.rows() - 1}) {
                const double ox = col * in.columnSpacing(), oy = row * in.rowSpacing();
                const Point2 shift = a.linear(c * ox - sn * oy, sn * ox + c * oy);
                dx1 = std::min(dx1, shift.x);
                dx2 = std::max(dx2, shift.x);
                dy1 = std::min(dy1, shift.y);
                dy2 = std::max(dy2, shift.y);
            }
        include(out, Bounds{one->x1 + dx1, one->y1 + dy1, one->x2 + dx2, one->y2 + dy2});
    }
};

void boundsOf(const Model& m, const Space& s, const Item& it, const Affine& a,
              std::optional<Bounds>& out, long& budget)
{
    visitItem(s, it, ItemBox{m, s, a, out, budget});
}

}  // namespace

Affine Affine::after(const Affine& in) const
{
    // this(in(p)) = t + M·(ti + Mi·(p − oi) − o)
    //            = [t + M·(ti − o)] + (M·Mi)·(p − oi)
    Affine r;
    r.m00 = m00 * in.m00 + m01 * in.m10;
    r.m01 = m00 * in.m01 + m01 * in.m11;
    r.m10 = m10 * in.m00 + m11 * in.m10;
    r.m11 = m10 * in.m01 + m11 * in.m11;
    r.ox = in.ox;
    r.oy = in.oy;
    const Point2 t = apply(in.tx, in.ty);
    r.tx = t.x;
    r.ty = t.y;
    return r;
}

Affine insertTransform(const Space& block, const InsertView& in, std::uint32_t column, std::uint32_t row)
{
    // world = position + R·(S·(local − base)) + R·(column·dx, row·dy)
    const double c = in.cos(), s = in.sin();
    Affine a;
    a.m00 = c * in.scaleX();
    a.m01 = -s * in.scaleY();
    a.m10 = s * in.scaleX();
    a.m11 = c * in.scaleY();
    a.ox = block.base.x;
    a.oy = block.base.y;
    const double ox = column * in.columnSpacing(), oy = row * in.rowSpacing();
    a.tx = in.position().x + c * ox - s * oy;
    a.ty = in.position().y + s * ox + c * oy;
    return a;
}

void include(std::optional<Bounds>& b, double x, double y)
{
    if (!b)
        b = Bounds{x, y, x, y};
    else {
        b->x1 = std::min(b->x1, x);
        b->y1 = std::min(b->y1, y);
        b->x2 = std::max(b->x2, x);
        b->y2 = std::max(b->y2, y);
    }
}

void include(std::optional<Bounds>& b, const Bounds& o)
{
    include(b, o.x1, o.y1);
    include(b, o.x2, o.y2);
}

std::size_t itemSize(const Space& s, const Item& it)
{
    switch (it.kind) {
    case Kind::Line: return 4;
    case Kind::Polyline: return std::size_t(it.count) * ((it.flags & kBulged) ? 3 : 2);
    case Kind::Circle: return 3;
    case Kind::Arc: return 5;
    case Kind::Ellipse: return 7;
    case Kind::Spline: return 1 + std::size_t(it.count) * std::size_t(s.data[it.at] + 1) * 3;
    case Kind::Point: return 2;
    case Kind::Solid: return 8;
    case Kind::Hatch: {
        const HatchLoops loops(s.data.data() + it.at, it.count);
        const double* end = loops.after();
        if (it.flags & kPattern) {
            const auto lines = std::size_t(*end++);
            for (std::size_t i = 0; i < lines; ++i)
                end += HatchPatternLine{end}.size();
        }
        return std::size_t(end - (s.data.data() + it.at));
    }
    case Kind::WidePolyline: return std::size_t(it.count) * 5;
    case Kind::Wipeout: return std::size_t(it.count) * 2;
    case Kind::Text: return 0;
    case Kind::Insert: return InsertView::kSize;
    }
    return 0;
}

void itemBounds(const Model& m, const Space& s, const Item& item, const Affine& a,
                std::optional<Bounds>& out)
{
    long budget = kExactBudget;
    boundsOf(m, s, item, a, out, budget);
}

void arcBounds(const EllipseArc& e, std::optional<Bounds>& out)
{
    includeArc(e, out);
}

EllipseArc bulgeArc(Point2 p, Point2 q, double bulge)
{
    const BulgeCircle circle = bulgeCircle(p, q, bulge);
    const Point2 c = circle.centre;
    const double r = std::hypot(p.x - c.x, p.y - c.y);
    const double sweep = std::fabs(circle.sweep);
    const double a0 = std::atan2(p.y - c.y, p.x - c.x);
    if (bulge > 0)
        return {c, {r, 0}, {0, r}, a0, a0 + sweep};
    // Clockwise: with v pointing down, t runs the other way round.
    return {c, {r, 0}, {0, -r}, -a0, -a0 + sweep};
}

}  // namespace drawing
