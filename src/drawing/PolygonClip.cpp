/*
 * Cuts a closed loop against the rectangle's four sides in turn; the loop left after each side is
 * the input for the next side.
 */
#include "PolygonClip.h"

namespace drawing {

std::vector<PixelPoint> clipLoop(std::vector<PixelPoint> cur, const lines::Rect& r)
{
    std::vector<PixelPoint> next;
    // Once a side leaves no points, the remaining sides are skipped and the empty loop is
    // returned.
    for (int edge = 0; edge < 4 && !cur.empty(); ++edge) {
        auto inside = [&](const PixelPoint& p) {
            switch (edge) {
            case 0: return p.x >= r.left;
            case 1: return p.x <= r.right;
            case 2: return p.y >= r.top;
            default: return p.y <= r.bottom;
            }
        };
        auto cross = [&](const PixelPoint& p, const PixelPoint& q) {
            const bool vertical = edge < 2;
            const double at = edge == 0 ? r.left : edge == 1 ? r.right : edge == 2 ? r.top : r.bottom;
            // Only reached when p and q lie on opposite sides, so the denominator is never zero.
            // For example, with left = 0, p.x = −2 and q.x = 2, t = 0.5.
            const double t = vertical ? (at - p.x) / (q.x - p.x) : (at - p.y) / (q.y - p.y);
            return vertical ? PixelPoint{at, p.y + (q.y - p.y) * t} : PixelPoint{p.x + (q.x - p.x) * t, at};
        };
        next.clear();
        for (std::size_t i = 0; i < cur.size(); ++i) {
            const PixelPoint& p = cur[i];
            // The index wraps from the last point to the first, which closes the loop.
            const PixelPoint& q = cur[(i + 1) % cur.size()];
            const bool pi = inside(p), qi = inside(q);
            // Points on the side itself count as inside. The crossing is added whenever an edge
            // enters or leaves.
            if (pi)
                next.push_back(p);
            if (pi != qi)
                next.push_back(cross(p, q));
        }
        cur.swap(next);
    }
    return cur;
}

}  // namespace drawing
