#pragma once
// For both readers: an INSERT (a block reference, perhaps an array of
// them) drawn in its object coordinate system, seen from above.

#include "Ocs.h"

namespace readers {

// Sets the insert's rotation from `rotation` (radians in the object's
// plane), with the view from below or from a tilted plane folded into the
// x scale, the column spacing and the rotation. `e` comes with its block,
// its position already placed in the world (Ocs::point), its scales and
// spacings. False when it cannot be drawn: a number that is not finite, a
// zero scale, or no block.
bool placeInsert(const Ocs& o, double rotation, drawing::Insert& e);

}  // namespace readers
