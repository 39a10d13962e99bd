/*
 * Places an IMAGE or WIPEOUT. The picture's edges are the pixel vectors scaled by the pixel
 * counts, and each outline corner, given in pixels from the top left, is mapped to the world
 * through the pixel vectors.
 */
#include "ImageFrame.h"

#include <cmath>

namespace readers {

namespace {

bool finite(drawing::Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

bool frameImage(drawing::Point2 insertion, drawing::Point2 u, drawing::Point2 v, double width, double height,
                bool clipping, std::vector<drawing::Point2> clip, drawing::Image& image)
{
    if (!finite(insertion) || !finite(u) || !finite(v) || !std::isfinite(width) || !std::isfinite(height) ||
        !(width > 0) || !(height > 0))
        return false;
    image.origin = insertion;
    image.u = {u.x * width, u.y * width};
    image.v = {v.x * height, v.y * height};
    // path refers to clip itself, so a two-point clip is widened in place into its four rectangle
    // corners, and without clipping it is overwritten by the whole picture's corners.
    std::vector<drawing::Point2>& path = clip;
    if (clipping && path.size() >= 2) {
        if (path.size() == 2) {
            const drawing::Point2 a = path[0], b = path[1];
            path = {a, {b.x, a.y}, b, {a.x, b.y}};
        }
    } else {
        path = {{-0.5, -0.5}, {width - 0.5, -0.5}, {width - 0.5, height - 0.5}, {-0.5, height - 0.5}};
    }
    // Pixel rows count down from the top; the insertion point is the outer
    // corner of the bottom left pixel.
    const drawing::Point2 o{insertion.x + u.x * 0.5 - v.x * 0.5, insertion.y + u.y * 0.5 - v.y * 0.5};
    image.boundary.clear();
    for (const drawing::Point2& q : path) {
        // Flips the row: with the full outline, corner (-0.5, -0.5) lands on insertion + v·height,
        // and (-0.5, height - 0.5) lands on the insertion point itself.
        const double py = height - q.y;
        const drawing::Point2 at{o.x + u.x * q.x + v.x * py, o.y + u.y * q.x + v.y * py};
        if (!finite(at))
            return false;
        image.boundary.push_back(at);
    }
    // A closed clip that repeats its first corner loses the copy, but only when there are more
    // than three corners.
    if (image.boundary.size() > 3 && image.boundary.front().x == image.boundary.back().x &&
        image.boundary.front().y == image.boundary.back().y)
        image.boundary.pop_back();
    return image.boundary.size() >= 3;
}

}  // namespace readers
