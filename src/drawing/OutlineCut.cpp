/*
 * Cuts what a drawing pass hands out to a closed pixel outline, then forwards the rest to another
 * Output. The constructor drops repeated points and splits a counter-clockwise copy of the outline
 * into convex pieces: the copy itself when it is convex, else ear-clipped triangles. Fills are
 * clipped to each piece with clipLoopConvex. Segments are split wherever they cross the outline,
 * and a piece is kept when its middle passes the even-odd `inside` test, which also filters dots.
 * `kept_` is reused by every call, so what `cut` leaves lasts only until the next call.
 */
#include "OutlineCut.h"

#include <algorithm>
#include <cmath>

namespace drawing {

namespace {

// Twice the signed area of the triangle o, a, b. It is positive when b lies left of o→a: o=(0,0),
// a=(1,0), b=(0,1) gives 1.
double cross(PixelPoint o, PixelPoint a, PixelPoint b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Shoelace formula. The unit square (0,0),(1,0),(1,1),(0,1) gives +1, and the same points in
// reverse give −1.
double signedArea(const std::vector<PixelPoint>& p)
{
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const PixelPoint& q = p[i];
        const PixelPoint& r = p[(i + 1) % p.size()];
        a += q.x * r.y - r.x * q.y;
    }
    return a / 2;
}

// Collinear corners (cross 0) still count as convex. A loop is convex only if it is already in
// positive orientation.
bool convex(const std::vector<PixelPoint>& p)
{
    for (std::size_t i = 0; i < p.size(); ++i)
        if (cross(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]) < 0)
            return false;
    return true;
}

// Points on an edge count as inside, so a vertex touching an ear's edge blocks that ear.
bool inTriangle(PixelPoint p, PixelPoint a, PixelPoint b, PixelPoint c)
{
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Ear clipping of a simple outline of positive signed area; an outline that
// crosses itself leaves no ear at some point, and the rest is given up
// (its fills then show less, never more, than the outline holds).
std::vector<std::vector<PixelPoint>> triangles(std::vector<PixelPoint> p)
{
    std::vector<std::vector<PixelPoint>> out;
    while (p.size() > 3) {
        bool cut = false;
        for (std::size_t i = 0; i < p.size() && !cut; ++i) {
            const std::size_t a = (i + p.size() - 1) % p.size(), b = i, c = (i + 1) % p.size();
            // A reflex or straight corner at b cannot be an ear.
            if (cross(p[a], p[b], p[c]) <= 0)
                continue;
            bool empty = true;
            for (std::size_t k = 0; k < p.size() && empty; ++k)
                if (k != a && k != b && k != c && inTriangle(p[k], p[a], p[b], p[c]))
                    empty = false;
            if (!empty)
                continue;
            out.push_back({p[a], p[b], p[c]});
            // Removing b shrinks the outline by one point, and the scan restarts from the first
            // vertex.
            p.erase(p.begin() + std::ptrdiff_t(b));
            cut = true;
        }
        if (!cut)
            return out;
    }
    // The last three points give a triangle only when they are not degenerate.
    if (p.size() == 3 && cross(p[0], p[1], p[2]) > 0)
        out.push_back(p);
    return out;
}

}  // namespace

std::vector<PixelPoint> clipLoopConvex(std::vector<PixelPoint> cur, const std::vector<PixelPoint>& convex)
{
    std::vector<PixelPoint> next;
    // Clips against one edge of the convex outline at a time, and stops early once nothing is
    // left.
    for (std::size_t e = 0; e < convex.size() && !cur.empty(); ++e) {
        const PixelPoint a = convex[e], b = convex[(e + 1) % convex.size()];
        next.clear();
        for (std::size_t i = 0; i < cur.size(); ++i) {
            const PixelPoint& p = cur[i];
            const PixelPoint& q = cur[(i + 1) % cur.size()];
            const double sp = cross(a, b, p), sq = cross(a, b, q);
            // The convex outline has positive area, so points on or left of a→b are inside.
            if (sp >= 0)
                next.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                // sp and sq differ in sign here, so sp − sq is never zero. For example, sp=1 and
                // sq=−3 give t=0.25.
                const double t = sp / (sp - sq);
                next.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
            }
        }
        cur.swap(next);
    }
    return cur;
}

OutlineCut::OutlineCut(Output& out, std::vector<PixelPoint> outline) : out_(out), outline_(std::move(outline))
{
    // Consecutive repeats make no edge.
    outline_.erase(std::unique(outline_.begin(), outline_.end(),
                               [](PixelPoint a, PixelPoint b) { return a.x == b.x && a.y == b.y; }),
                   outline_.end());
    // Loops close implicitly, so a last point equal to the first is dropped, keeping at least one
    // point.
    while (outline_.size() > 1 && outline_.front().x == outline_.back().x && outline_.front().y == outline_.back().y)
        outline_.pop_back();
    std::vector<PixelPoint> ccw = outline_;
    // Only the copy is reoriented. `inside` does not depend on orientation, so outline_ keeps its
    // input order.
    if (signedArea(ccw) < 0)
        std::reverse(ccw.begin(), ccw.end());
    // With fewer than three points, convex_ stays empty and `polygon` draws nothing.
    if (ccw.size() >= 3)
        convex_ = convex(ccw) ? std::vector<std::vector<PixelPoint>>{ccw} : triangles(ccw);
}

bool OutlineCut::inside(PixelPoint p) const
{
    bool in = false;
    for (std::size_t i = 0, j = outline_.size() - 1; i < outline_.size(); j = i++) {
        const PixelPoint& a = outline_[i];
        const PixelPoint& b = outline_[j];
        // The half-open test counts a vertex at p.y once and never divides by a horizontal edge's
        // zero height.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            in = !in;
    }
    return in;
}

// Each segment is split where it crosses the outline; the pieces whose
// middle lies inside are kept.
void OutlineCut::cut(const PixelSegment* s, std::size_t n)
{
    kept_.clear();
    if (outline_.size() < 3)
        return;
    std::vector<double> at;
    for (std::size_t k = 0; k < n; ++k) {
        const PixelSegment& g = s[k];
        const double dx = g.x2 - g.x1, dy = g.y2 - g.y1;
        // Parameters 0 and 1 bound the segment. Crossings found in between split it.
        at.assign({0.0, 1.0});
        for (std::size_t i = 0, j = outline_.size() - 1; i < outline_.size(); j = i++) {
            const PixelPoint& a = outline_[j];
            const PixelPoint& b = outline_[i];
            const double ex = b.x - a.x, ey = b.y - a.y;
            // A zero denominator means the edge is parallel to the segment, so there is no single
            // crossing.
            const double den = dx * ey - dy * ex;
            if (den == 0)
                continue;
            // Cramer's rule gives t along the segment and u along the outline edge.
            const double t = ((a.x - g.x1) * ey - (a.y - g.y1) * ex) / den;
            const double u = ((a.x - g.x1) * dy - (a.y - g.y1) * dx) / den;
            if (t > 0 && t < 1 && u >= 0 && u <= 1)
                at.push_back(t);
        }
        std::sort(at.begin(), at.end());
        for (std::size_t i = 0; i + 1 < at.size(); ++i) {
            const double t0 = at[i], t1 = at[i + 1];
            // A crossing at a vertex is found by both of its edges, and the zero-length interval
            // between the two is skipped.
            if (t1 <= t0)
                continue;
            const double tm = (t0 + t1) / 2;
            if (!inside({g.x1 + dx * tm, g.y1 + dy * tm}))
                continue;
            // Joins pieces that continue one another (a segment crossing
            // the outline only where it grazes a vertex).
            const PixelSegment piece{g.x1 + dx * t0, g.y1 + dy * t0, g.x1 + dx * t1, g.y1 + dy * t1};
            // i > 0 keeps a segment's first piece from joining the previous segment's last one.
            if (!kept_.empty() && i > 0 && kept_.back().x2 == piece.x1 && kept_.back().y2 == piece.y1)
                kept_.back().x2 = piece.x2, kept_.back().y2 = piece.y2;
            else
                kept_.push_back(piece);
        }
    }
}

void OutlineCut::lines(std::uint32_t argb, const PixelSegment* s, std::size_t n)
{
    cut(s, n);
    if (!kept_.empty())
        out_.lines(argb, kept_.data(), kept_.size());
}

void OutlineCut::wideLines(std::uint32_t argb, double width, const PixelSegment* s, std::size_t n)
{
    cut(s, n);
    if (!kept_.empty())
        out_.wideLines(argb, width, kept_.data(), kept_.size());
}

void OutlineCut::points(std::uint32_t argb, const PixelPoint* p, std::size_t n)
{
    std::vector<PixelPoint> in;
    for (std::size_t i = 0; i < n; ++i)
        if (outline_.size() >= 3 && inside(p[i]))
            in.push_back(p[i]);
    if (!in.empty())
        out_.points(argb, in.data(), in.size());
}

// The even-odd fill cut to each convex piece in turn: clipping keeps each
// loop's crossings within the piece, so the pieces' fills together are the
// fill within the outline.
void OutlineCut::polygon(std::uint32_t argb, const std::vector<std::vector<PixelPoint>>& loops)
{
    // Each loop is clipped to the piece on its own, and clipped loops with fewer than three points
    // are dropped.
    for (const auto& piece : convex_) {
        std::vector<std::vector<PixelPoint>> cut;
        for (const auto& loop : loops) {
            auto c = clipLoopConvex(loop, piece);
            if (c.size() >= 3)
                cut.push_back(std::move(c));
        }
        if (!cut.empty())
            out_.polygon(argb, cut);
    }
}

}  // namespace drawing
