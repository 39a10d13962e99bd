#pragma once
// Pixel-space line handling for the renderer: the short-line cull and a
// clipper that turns any segment, however far its ends lie outside the bitmap,
// into one the rasteriser can draw in single precision.

#include <optional>

namespace lines {

struct Segment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Lines whose ends lie at most this many pixels apart (Manhattan length) are
// not worth handing to the canvas.
inline constexpr double kCullLength = 2.0;

// True when the line is long enough to draw. Strictly greater: a line of
// exactly kCullLength is dropped, and so is one whose length is not a number.
bool longEnough(const Segment& s);

// The part of the segment inside the rectangle, or nothing when no part of it
// is. Ends that are infinite or not a number give nothing. Works for ends up to
// the largest double without overflow.
std::optional<Segment> clipToRect(const Segment& s, const Rect& r);

}  // namespace lines
