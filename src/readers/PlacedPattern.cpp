/*
 * Maps each hatch pattern line into the world in place, stopping at the first line whose placed
 * numbers are not finite.
 */
#include "PlacedPattern.h"

#include <cmath>

namespace readers {

namespace {

bool finite(drawing::Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

bool placePatternLines(const Ocs& o, double elevation, std::vector<drawing::PatternLine>& lines)
{
    for (drawing::PatternLine& l : lines) {
        // A plain system leaves the line as given, but the line is still checked.
        if (!o.plain()) {
            l.base = o.point(l.base.x, l.base.y, elevation);
            l.offset = o.direction(l.offset.x, l.offset.y);
            l.angle = o.angle(l.angle);
        }
        if (!finite(l.base) || !finite(l.offset) || !std::isfinite(l.angle))
            return false;
    }
    return true;
}

}  // namespace readers
