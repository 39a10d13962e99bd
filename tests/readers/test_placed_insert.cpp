// An INSERT as both readers place it: the view from below or from a tilted
// plane folded into its x scale, column spacing and rotation, and the
// inserts refused.

#include "Recorder.h"
#include "readers/PlacedInsert.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

std::string shown(const drawing::Insert& e)
{
    return e.block + " at " + Recorder::num(e.position.x) + "," + Recorder::num(e.position.y) + " scale " +
           Recorder::num(e.scaleX) + "," + Recorder::num(e.scaleY) + " rotation " + Recorder::num(e.rotation) +
           " spacing " + Recorder::num(e.columnSpacing) + "," + Recorder::num(e.rowSpacing);
}

}  // namespace

TEST(PlacedInsert, SeenFromAboveOrRefused)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        readers::Ocs ocs;
        double rotation;
        const char* block;
        double scaleY, rowSpacing;
        const char* expected;   // the insert as handed over, or "" when refused
    };
    // The plane (0.6, 0, 0.8) has the world's y as its x axis and
    // (-0.8, 0, 0.6) as its y axis: seen from above, not mirrored. The
    // plane (0.6, 0, -0.8) has (0.8, 0, 0.6) as its y axis: mirrored.
    const Row rows[] = {
        {"plain: as given", readers::Ocs(), 0.5, "B", 3, 5, "B at 1,2 scale 2,3 rotation 0.5 spacing 4,5"},
        {"seen from below: x scale, column spacing and rotation turned", readers::Ocs(0, 0, -1), 0.5, "B", 3, 5,
         "B at 1,2 scale -2,3 rotation -0.5 spacing -4,5"},
        {"tilted: the rotation's direction seen from above", readers::Ocs(0.6, 0, 0.8), 0.5, "B", 3, 5,
         "B at 1,2 scale 2,3 rotation 1.98282 spacing 4,5"},
        {"tilted and mirrored: half a turn on, in (-pi, pi]", readers::Ocs(0.6, 0, -0.8), 0.5, "B", 3, 5,
         "B at 1,2 scale -2,3 rotation -1.98282 spacing -4,5"},
        {"a zero y scale", readers::Ocs(), 0.5, "B", 0, 5, ""},
        {"a rotation that is no number", readers::Ocs(), kNaN, "B", 3, 5, ""},
        {"an infinite row spacing", readers::Ocs(), 0.5, "B", 3, kInf, ""},
        {"no block", readers::Ocs(), 0.5, "", 3, 5, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        drawing::Insert e;
        e.block = row.block;
        e.position = {1, 2};
        e.scaleX = 2;
        e.scaleY = row.scaleY;
        e.columnSpacing = 4;
        e.rowSpacing = row.rowSpacing;
        EXPECT_EQ(readers::placeInsert(row.ocs, row.rotation, e) ? shown(e) : "", row.expected);
    }
}
