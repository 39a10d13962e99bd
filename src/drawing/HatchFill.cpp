#include "HatchFill.h"

#include "Flatten.h"
#include "Linetype.h"

#include <algorithm>
#include <cmath>

namespace drawing {

std::vector<std::vector<PixelPoint>> hatchOutlines(const double* d, std::uint32_t loops, const Affine& a,
                                                   const lines::Rect& clip, double tol)
{
    // Points in order; a point on the one before (a segment's end where the
    // next starts, up to rounding) adds nothing.
    auto same = [](PixelPoint p, double x, double y) { return std::fabs(p.x - x) + std::fabs(p.y - y) < 1e-6; };
    struct Collect {
        std::vector<PixelPoint>* pts;
        decltype(same)& isSame;
        void to(double x, double y)
        {
            if (pts->empty() || !isSame(pts->back(), x, y))
                pts->push_back({x, y});
        }
        void end() {}
    };
    std::vector<std::vector<PixelPoint>> out;
    for (const HatchLoops::Loop loop : HatchLoops(d, loops)) {
        std::vector<PixelPoint> pts;
        Collect sink{&pts, same};
        flattenHatchLoop<true>(sink, loop, a, clip, tol);
        // Closed by the fill itself.
        if (pts.size() > 1 && same(pts.front(), pts.back().x, pts.back().y))
            pts.pop_back();
        out.push_back(std::move(pts));
    }
    return out;
}

const double* hatchPattern(const double* d, std::uint32_t loops)
{
    return HatchLoops(d, loops).after();
}

namespace {

// Pattern lines one hatch may draw in one view: far above what a panel
// shows at the dense limit (1920 / kDensePattern per family).
constexpr double kMaxLines = 1e5;

}  // namespace

// Each family: lines through base + k·offset along the direction at
// `angle`. On the panel, with D the unit direction and N = D turned a
// quarter, line k is {X : N·X = N·O + k·(N·offset)}, O the mapped base, so
// lines lie |N·offset| pixels apart and those meeting a box are the k whose
// N·O + k·(N·offset) falls between the box corners' N·X. Along line k a
// point X sits at s = D·(X − O − k·offset); the dashes repeat from s = 0.
// The even-odd rule: a line is inside between the 1st and 2nd, 3rd and
// 4th... crossing with the outlines' edges, each edge counted half-open so a
// vertex on the line counts once.
bool hatchPatternLines(const double* pattern, const Affine& a, const std::vector<std::vector<PixelPoint>>& outlines,
                       const Bounds& clip, const std::function<void(double, double, double, double)>& dash)
{
    std::optional<Bounds> box;
    for (const auto& l : outlines)
        for (const PixelPoint& p : l)
            include(box, p.x, p.y);
    if (!box)
        return true;
    const Bounds area{std::max(box->x1, clip.x1), std::max(box->y1, clip.y1), std::min(box->x2, clip.x2),
                      std::min(box->y2, clip.y2)};
    if (area.x1 > area.x2 || area.y1 > area.y2)
        return true;
    const auto families = std::size_t(pattern[0]);
    // Density first: nothing is drawn when one family is too dense.
    {
        HatchPatternLine f{pattern + 1};
        for (std::size_t i = 0; i < families; ++i, f.d += f.size()) {
            const Point2 dir = a.linear(std::cos(f.angle()), std::sin(f.angle()));
            const double len = std::hypot(dir.x, dir.y);
            const Point2 off = a.linear(f.offset().x, f.offset().y);
            const double spacing = len > 0 ? std::fabs((-dir.y * off.x + dir.x * off.y) / len) : 0;
            if (!(spacing >= kDensePattern) || (area.x2 - area.x1 + area.y2 - area.y1) / spacing > kMaxLines)
                return false;
        }
    }
    std::vector<double> cuts;
    HatchPatternLine f{pattern + 1};
    for (std::size_t i = 0; i < families; ++i, f.d += f.size()) {
        const Point2 dir = a.linear(std::cos(f.angle()), std::sin(f.angle()));
        const double perUnit = std::hypot(dir.x, dir.y);   // pixels per drawing unit along the line
        const Point2 D{dir.x / perUnit, dir.y / perUnit}, N{-D.y, D.x};
        const Point2 O = a.apply(f.base().x, f.base().y);
        const Point2 off = a.linear(f.offset().x, f.offset().y);
        const double step = N.x * off.x + N.y * off.y;
        const double n0 = N.x * O.x + N.y * O.y;
        double lo = 1e300, hi = -1e300;
        for (const Point2 c : {Point2{area.x1, area.y1}, Point2{area.x2, area.y1}, Point2{area.x1, area.y2},
                               Point2{area.x2, area.y2}}) {
            const double n = N.x * c.x + N.y * c.y;
            lo = std::min(lo, n);
            hi = std::max(hi, n);
        }
        const double k0 = std::ceil(std::min((lo - n0) / step, (hi - n0) / step));
        const double k1 = std::floor(std::max((lo - n0) / step, (hi - n0) / step));
        // Line numbers past 2^52 no longer step by one: such a family lies
        // too far from its base to place; it is left out.
        if (!(std::fabs(k0) < 4e15 && std::fabs(k1) < 4e15))
            continue;
        const DashPattern dashes = dashPattern(std::vector<double>(f.dashes(), f.dashes() + f.dashCount()), perUnit);
        for (double k = k0; k <= k1; ++k) {
            const double c = n0 + k * step;
            Point2 P{O.x + k * off.x, O.y + k * off.y};
            if (!dashes.solid()) {
                // The line's origin moved along it by whole periods to the
                // area: the dashes stay where they were, and positions along
                // the line stay small enough to step through.
                const double centre = D.x * ((area.x1 + area.x2) / 2 - P.x) + D.y * ((area.y1 + area.y2) / 2 - P.y);
                const double shift = std::floor(centre / dashes.period) * dashes.period;
                if (!std::isfinite(shift))
                    continue;
                P = {P.x + D.x * shift, P.y + D.y * shift};
            }
            cuts.clear();
            for (const auto& loop : outlines)
                for (std::size_t j = 0; j < loop.size(); ++j) {
                    const PixelPoint& p = loop[j];
                    const PixelPoint& q = loop[(j + 1) % loop.size()];
                    const double dp = N.x * p.x + N.y * p.y - c, dq = N.x * q.x + N.y * q.y - c;
                    if ((dp > 0) == (dq > 0))
                        continue;
                    const double t = dp / (dp - dq);
                    const double x = p.x + (q.x - p.x) * t, y = p.y + (q.y - p.y) * t;
                    cuts.push_back(D.x * (x - P.x) + D.y * (y - P.y));
                }
            std::sort(cuts.begin(), cuts.end());
            // The part of the line over the area, as a bound on the walk.
            double s0 = 1e300, s1 = -1e300;
            for (const Point2 cr : {Point2{area.x1, area.y1}, Point2{area.x2, area.y1}, Point2{area.x1, area.y2},
                                    Point2{area.x2, area.y2}}) {
                const double s = D.x * (cr.x - P.x) + D.y * (cr.y - P.y);
                s0 = std::min(s0, s);
                s1 = std::max(s1, s);
            }
            auto at = [&](double s) { return Point2{P.x + D.x * s, P.y + D.y * s}; };
            for (std::size_t j = 0; j + 1 < cuts.size(); j += 2) {
                const double a0 = std::max(cuts[j], s0), a1 = std::min(cuts[j + 1], s1);
                if (a0 > a1)
                    continue;
                if (dashes.solid()) {
                    const Point2 p = at(a0), q = at(a1);
                    dash(p.x, p.y, q.x, q.y);
                    continue;
                }
                double pos = std::floor(a0 / dashes.period) * dashes.period;
                for (std::size_t e = 0; pos <= a1; e = (e + 1) % dashes.lengths.size()) {
                    const double len = dashes.lengths[e];
                    const double end = pos + std::fabs(len);
                    if (len >= 0) {
                        const double d0 = std::max(pos, a0), d1 = std::min(end, a1);
                        if (d0 <= d1) {
                            const Point2 p = at(d0), q = at(d1);
                            dash(p.x, p.y, q.x, q.y);
                        }
                    }
                    pos = end;
                }
            }
        }
    }
    return true;
}

// Lines are drawn crisp, one pixel wide: a line at angle φ on the panel
// lights one pixel per pixel it advances along its main axis, m =
// max(|cos φ|, |sin φ|) pixels per pixel of its length. A family of lines
// s pixels apart has 1/s pixels of line per pixel of area, so solid lines
// cover m/s of it. Of each period of P pixels along a dashed line, m times
// the dashes' lengths are lit and one pixel for each dot: (m·Σdash + dots)
// / (P·s). The dashes are taken as the lines would be drawn (solid when
// the period is too short to show them). A family can cover no more than
// all of it. Families cross at angles unrelated to the pixel grid, so they
// overlap as independent coverages do: what stays clear is the product of
// what each leaves clear, 1 − Π(1 − cᵢ).
double patternCoverage(const double* pattern, const Affine& a)
{
    const auto families = std::size_t(pattern[0]);
    double clear = 1;
    HatchPatternLine f{pattern + 1};
    for (std::size_t i = 0; i < families; ++i, f.d += f.size()) {
        const Point2 dir = a.linear(std::cos(f.angle()), std::sin(f.angle()));
        const double perUnit = std::hypot(dir.x, dir.y);
        const Point2 off = a.linear(f.offset().x, f.offset().y);
        const double spacing = perUnit > 0 ? std::fabs((-dir.y * off.x + dir.x * off.y) / perUnit) : 0;
        const double m = perUnit > 0 ? std::max(std::fabs(dir.x), std::fabs(dir.y)) / perUnit : 1;
        double lit = m;   // pixels lit per pixel along the line
        const DashPattern dashes = dashPattern(std::vector<double>(f.dashes(), f.dashes() + f.dashCount()), perUnit);
        if (!dashes.solid()) {
            double on = 0;
            for (double l : dashes.lengths)
                on += l > 0 ? m * l : l == 0 ? 1 : 0;
            lit = on / dashes.period;
        }
        const double c = spacing > 0 ? std::min(1.0, lit / spacing) : 1.0;
        clear *= 1 - (std::isfinite(c) ? c : 1.0);
    }
    return std::clamp(1 - clear, 0.0, 1.0);
}

std::uint32_t standInArgb(std::uint32_t argb, double coverage)
{
    const double share = coverage > 0 ? std::min(coverage, 1.0) : 0.0;   // NaN: none
    const auto alpha = std::uint32_t(std::lround(share * 255));
    return (alpha << 24) | (argb & 0xFFFFFF);
}

}  // namespace drawing
