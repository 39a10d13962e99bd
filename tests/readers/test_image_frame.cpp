// IMAGE and WIPEOUT as both readers frame them: the picture's corners from
// the insertion point and one pixel's edges, the clip boundary in pixels
// from the top left corner, and the frames that are refused.

#include "Recorder.h"
#include "readers/ImageFrame.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

std::string pt(drawing::Point2 p) { return Recorder::num(p.x) + "," + Recorder::num(p.y); }

std::string shown(const drawing::Image& e)
{
    std::string s = "origin " + pt(e.origin) + " u " + pt(e.u) + " v " + pt(e.v) + " boundary";
    for (const drawing::Point2& p : e.boundary)
        s += " " + pt(p);
    return s;
}

}  // namespace

TEST(ImageFrame, CornersAndClipOrRefused)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        drawing::Point2 insertion, u, v;
        double width, height;
        bool clipping;
        std::vector<drawing::Point2> clip;
        const char* expected;   // the frame, or "" when refused
    };
    // A picture of 4 x 2 pixels of one unit at (10, 20): its pixel rows
    // count down from the top, so pixel (0.5, 0.5) lies at (11, 21).
    const Row rows[] = {
        {"whole picture: the pixels' outer edges", {10, 20}, {1, 0}, {0, 1}, 4, 2, false, {},
         "origin 10,20 u 4,0 v 0,2 boundary 10,22 14,22 14,20 10,20"},
        {"clip rectangle by two corners", {10, 20}, {1, 0}, {0, 1}, 4, 2, true, {{0.5, 0.5}, {2.5, 1.5}},
         "origin 10,20 u 4,0 v 0,2 boundary 11,21 13,21 13,20 11,20"},
        {"clip polygon repeating its first point: the repeat dropped", {10, 20}, {1, 0}, {0, 1}, 4, 2, true,
         {{0.5, 0.5}, {2.5, 0.5}, {2.5, 1.5}, {0.5, 0.5}}, "origin 10,20 u 4,0 v 0,2 boundary 11,21 13,21 13,20"},
        {"a clip boundary while not clipping: the whole picture", {10, 20}, {1, 0}, {0, 1}, 4, 2, false,
         {{0.5, 0.5}, {2.5, 1.5}}, "origin 10,20 u 4,0 v 0,2 boundary 10,22 14,22 14,20 10,20"},
        {"clipping with a single point: the whole picture", {10, 20}, {1, 0}, {0, 1}, 4, 2, true, {{1, 1}},
         "origin 10,20 u 4,0 v 0,2 boundary 10,22 14,22 14,20 10,20"},
        {"turned a quarter, pixels of two units", {0, 0}, {0, 2}, {-2, 0}, 4, 2, false, {},
         "origin 0,0 u 0,8 v -4,0 boundary -4,0 -4,8 0,8 0,0"},
        {"zero width", {10, 20}, {1, 0}, {0, 1}, 0, 2, false, {}, ""},
        {"negative height", {10, 20}, {1, 0}, {0, 1}, 4, -2, false, {}, ""},
        {"a height that is no number", {10, 20}, {1, 0}, {0, 1}, 4, kNaN, false, {}, ""},
        {"an insertion point at infinity", {kInf, 20}, {1, 0}, {0, 1}, 4, 2, false, {}, ""},
        {"a pixel edge that is no number", {10, 20}, {1, kNaN}, {0, 1}, 4, 2, false, {}, ""},
        {"a corner beyond double's range", {0, 0}, {1e308, 0}, {0, 1}, 4, 2, false, {}, ""},
        {"a clip corner beyond double's range", {0, 0}, {2, 0}, {0, 1}, 4, 2, true, {{0, 0}, {1.7e308, 1}}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        drawing::Image e;
        const bool framed = readers::frameImage(row.insertion, row.u, row.v, row.width, row.height, row.clipping,
                                                row.clip, e);
        EXPECT_EQ(framed ? shown(e) : "", row.expected);
    }
}
