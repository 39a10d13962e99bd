#pragma once
// For both readers: a hatch's pattern lines, given in its object coordinate
// system, placed in the world as seen from above.

#include "Ocs.h"

#include <vector>

namespace readers {

// Each line's base point is taken at `elevation` in the object's plane, its
// offset and angle are turned as the plane is seen. False when a placed
// number is not finite: the hatch cannot be drawn.
bool placePatternLines(const Ocs& o, double elevation, std::vector<drawing::PatternLine>& lines);

}  // namespace readers
