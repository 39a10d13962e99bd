/*
 * Scales a linetype pattern from drawing units to pixel lengths for a Dasher, returning an empty,
 * solid pattern when the scale is unusable or the dashes would be too fine.
 */
#include "Linetype.h"

namespace drawing {

DashPattern dashPattern(const std::vector<double>& pattern, double scale)
{
    DashPattern p;
    if (!(scale > 0) || !std::isfinite(scale))
        return p;
    double period = 0;
    bool gap = false;
    for (double l : pattern) {
        period += std::fabs(l) * scale;
        gap = gap || l < 0;
    }
    // Example: {0.5, -0.25} at scale 2 gives a period of 1.5 pixels, under kSolidPeriod, so it
    // draws solid.
    if (!gap || !(period >= kSolidPeriod) || !std::isfinite(period))
        return p;
    p.period = period;
    for (double l : pattern)
        p.lengths.push_back(l * scale);
    return p;
}

}  // namespace drawing
