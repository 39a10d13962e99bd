// A hatch's pattern lines as both readers place them: given in the hatch's
// object coordinates at its elevation, handed over as seen from above.

#include "Recorder.h"
#include "readers/PlacedPattern.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

std::string shown(const drawing::PatternLine& l)
{
    std::string s = Recorder::num(l.angle) + " base " + Recorder::num(l.base.x) + "," + Recorder::num(l.base.y) +
                    " offset " + Recorder::num(l.offset.x) + "," + Recorder::num(l.offset.y) + " dashes";
    for (double d : l.dashes)
        s += " " + Recorder::num(d);
    return s;
}

}  // namespace

TEST(PlacedPattern, LinesSeenFromAboveOrRefused)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        readers::Ocs ocs;
        double elevation;
        drawing::PatternLine line;
        bool placed;
        const char* expected;   // the line as handed over, when placed
    };
    // The tilted plane (0.6, 0, 0.8) has the world's y as its x axis and
    // (-0.8, 0, 0.6) as its y axis: (x, y, z) is seen at (-0.8y + 0.6z, x).
    const Row rows[] = {
        {"plain: as given, the elevation unseen", readers::Ocs(), 5, {0.5, {1, 2}, {3, 4}, {1, -0.5}}, true,
         "0.5 base 1,2 offset 3,4 dashes 1 -0.5"},
        {"seen from below: x mirrored, the angle turned the other way", readers::Ocs(0, 0, -1), 5,
         {0.5, {1, 2}, {3, 4}, {}}, true, "2.64159 base -1,2 offset -3,4 dashes"},
        {"tilted: the base at the elevation, offset and angle turned", readers::Ocs(0.6, 0, 0.8), 5,
         {0, {1, 2}, {3, 4}, {2}}, true, "1.5708 base 1.4,1 offset -3.2,3 dashes 2"},
        {"a base that is no number", readers::Ocs(), 0, {0, {kInf, 0}, {1, 1}, {}}, false, ""},
        {"an angle that is no number", readers::Ocs(0, 0, -1), 0,
         {std::numeric_limits<double>::quiet_NaN(), {0, 0}, {1, 1}, {}}, false, ""},
        {"a base placed beyond double's range", readers::Ocs(0.6, 0, 0.8), 1.7e308, {0, {0, -1.7e308}, {1, 1}, {}},
         false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<drawing::PatternLine> lines{row.line};
        ASSERT_EQ(readers::placePatternLines(row.ocs, row.elevation, lines), row.placed);
        if (row.placed) {
            EXPECT_EQ(shown(lines.at(0)), row.expected);
        }
    }
}

TEST(PlacedPattern, EveryLinePlacedAndAnyBadOneRefusesAll)
{
    std::vector<drawing::PatternLine> lines{{0, {1, 0}, {0, 1}, {}}, {1, {2, 0}, {0, 2}, {}}};
    ASSERT_TRUE(readers::placePatternLines(readers::Ocs(0, 0, -1), 0, lines));
    EXPECT_EQ(shown(lines[0]) + " | " + shown(lines[1]),
              "3.14159 base -1,0 offset 0,1 dashes | 2.14159 base -2,0 offset 0,2 dashes");
    lines.push_back({0, {0, std::numeric_limits<double>::infinity()}, {0, 1}, {}});
    EXPECT_FALSE(readers::placePatternLines(readers::Ocs(), 0, lines));
}
