#include "WindowPlace.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace place {

namespace {

// Overlap of [a, a + aw) and [b, b + bw), in 64 bits: stored positions may
// lie anywhere in the int range.
std::int64_t overlap(std::int64_t a, std::int64_t aw, std::int64_t b, std::int64_t bw)
{
    return std::max<std::int64_t>(0, std::min(a + aw, b + bw) - std::max(a, b));
}

// Squared distance from a point to a rectangle (0 inside).
double distance2(double px, double py, const Rect& r)
{
    const double dx = px < r.x ? r.x - px : px > double(r.x) + r.w ? px - (double(r.x) + r.w) : 0;
    const double dy = py < r.y ? r.y - py : py > double(r.y) + r.h ? py - (double(r.y) + r.h) : 0;
    return dx * dx + dy * dy;
}

}  // namespace

int restoredSize(int stored, int minimum, int desktop)
{
    const int hi = std::max(1, desktop);
    return std::clamp(stored, std::min(minimum, hi), hi);
}

Rect restoredFrame(Rect frame, const std::vector<Rect>& screens)
{
    if (screens.empty())
        return frame;
    const std::int64_t need = std::min(frame.w, kGrabWidth);
    for (const Rect& s : screens) {
        const bool rowsOn = frame.y >= s.y && std::int64_t(frame.y) + kTitleBarHeight <= std::int64_t(s.y) + s.h;
        if (rowsOn && overlap(frame.x, frame.w, s.x, s.w) >= need)
            return frame;
    }
    // The title bar's middle decides which screen is nearest.
    const double cx = double(frame.x) + frame.w / 2.0;
    const double cy = double(frame.y) + kTitleBarHeight / 2.0;
    const Rect* nearest = &screens.front();
    double best = std::numeric_limits<double>::infinity();
    for (const Rect& s : screens) {
        const double d = distance2(cx, cy, s);
        if (d < best) {
            best = d;
            nearest = &s;
        }
    }
    const Rect& s = *nearest;
    frame.x = std::clamp(frame.x, s.x, std::max(s.x, s.x + s.w - frame.w));
    frame.y = std::clamp(frame.y, s.y, std::max(s.y, s.y + s.h - frame.h));
    return frame;
}

}  // namespace place
