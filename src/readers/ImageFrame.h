#pragma once
// IMAGE and WIPEOUT for both readers: where the picture lies and the
// outline it is shown within, from the entity's insertion point, the
// edges of one pixel and the picture's size in pixels.

#include "drawing/Entities.h"

#include <vector>

namespace readers {

// Sets the image's origin, its u and v edges (the whole picture's) and its
// boundary. `clip` is the clip boundary in pixels from the picture's top
// left corner (two points: a rectangle by opposite corners), used when
// `clipping` and it has two points at least; otherwise the boundary is the
// whole picture, whose pixel centres sit half a pixel in. False when the
// image cannot be drawn: a size that is not positive, a number or a corner
// that is not finite, or fewer than three corners.
bool frameImage(drawing::Point2 insertion, drawing::Point2 u, drawing::Point2 v, double width, double height,
                bool clipping, std::vector<drawing::Point2> clip, drawing::Image& image);

}  // namespace readers
