#include "PlacedInsert.h"

#include <cmath>

namespace readers {

namespace {

bool finite(double v) { return std::isfinite(v); }

}  // namespace

bool placeInsert(const Ocs& o, double rotation, drawing::Insert& e)
{
    if (!finite(e.position.x) || !finite(e.position.y) || !finite(e.scaleX) || !finite(e.scaleY) ||
        !finite(rotation) || !finite(e.columnSpacing) || !finite(e.rowSpacing) || e.scaleX == 0 || e.scaleY == 0 ||
        e.block.empty())
        return false;
    e.rotation = rotation;
    if (o.kind() == Ocs::Kind::Mirror) {
        // Mirror · R(θ) · S = R(−θ) · Mirror · S: the mirror moves into the x
        // scale and the column spacing, and the rotation turns the other way.
        e.rotation = -e.rotation;
        e.scaleX = -e.scaleX;
        e.columnSpacing = -e.columnSpacing;
    } else if (o.kind() == Ocs::Kind::Tilted) {
        e.rotation = o.angle(rotation);
        if (o.flips()) {
            e.scaleX = -e.scaleX;
            e.columnSpacing = -e.columnSpacing;
            e.rotation = o.angle(rotation) + angles::kPi;
            e.rotation = std::atan2(std::sin(e.rotation), std::cos(e.rotation));
        }
    }
    return true;
}

}  // namespace readers
