/*
 * Checks outlineArea, which turns a rectangle's two corners and a stroke width into top, bottom,
 * left and right integer strips covering the stroked outline, including when corners lie far away
 * or are not numbers.
 */
#include "PaintArea.h"

#include <gtest/gtest.h>

#include <cmath>

using paintarea::IntRect;

namespace paintarea {

// Defined in namespace paintarea so that EXPECT_EQ finds them by argument-dependent lookup and
// prints a failing rect as (left,top widthxheight).
bool operator==(const IntRect& a, const IntRect& b)
{
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

std::ostream& operator<<(std::ostream& os, const IntRect& r)
{
    return os << "(" << r.left << "," << r.top << " " << r.width << "x" << r.height << ")";
}

}  // namespace paintarea

TEST(OutlineArea, StripsAroundEachSide)
{
    struct Row {
        const char* name;
        double x1, y1, x2, y2, width;
        IntRect top, bottom, left, right;
    };
    // Take the first row: half the stroke plus one pixel gives a margin of 2, so the top strip
    // runs across from 98 to 302 (width 204) and down from 78 to 82. The side strips start at 82
    // and end at 250-2=248, where the bottom strip starts, giving a height of 166. When the sides
    // are too close for an inside, as with 100 and 103, one rect covers everything and the other
    // three are empty.
    const Row rows[] = {
        // Sides at 100 and 300 across, 80 and 250 down; a 2-pixel stroke
        // reaches one pixel out and one in, antialiasing one more.
        {"whole pixels", 100, 80, 300, 250, 2,
         {98, 78, 204, 4}, {98, 248, 204, 4}, {98, 82, 4, 166}, {298, 82, 4, 166}},
        {"corners the other way round", 300, 250, 100, 80, 2,
         {98, 78, 204, 4}, {98, 248, 204, 4}, {98, 82, 4, 166}, {298, 82, 4, 166}},
        {"fractions round outwards", 100.5, 80.25, 200.75, 150.5, 2,
         {98, 78, 105, 5}, {98, 148, 105, 5}, {98, 82, 5, 67}, {198, 82, 5, 67}},
        {"wider stroke", 10, 10, 50, 50, 4, {7, 7, 46, 6}, {7, 47, 46, 6}, {7, 13, 6, 34}, {47, 13, 6, 34}},
        {"too small for an inside", 100, 100, 103, 140, 2, {98, 98, 7, 44}, {}, {}, {}},
        {"a point", 60, 60, 60, 60, 2, {58, 58, 4, 4}, {}, {}, {}},
    };
    for (const Row& r : rows) {
        const auto a = paintarea::outlineArea(r.x1, r.y1, r.x2, r.y2, r.width);
        EXPECT_EQ(a[0], r.top) << r.name;
        EXPECT_EQ(a[1], r.bottom) << r.name;
        EXPECT_EQ(a[2], r.left) << r.name;
        EXPECT_EQ(a[3], r.right) << r.name;
    }
}

TEST(OutlineArea, FarCornersStillCoverTheVisibleSides)
{
    // 2^28 = 268435456: the far side is brought in there, still far outside
    // any panel, and the sides crossing the panel are covered.
    for (double far : {1e30, double(INFINITY)}) {
        const auto a = paintarea::outlineArea(100, 100, far, 200, 2);
        // The far side becomes 268435456, so the width is 268435456+2-98=268435360.
        EXPECT_EQ(a[0], (IntRect{98, 98, 268435360, 4})) << far;
        EXPECT_EQ(a[2], (IntRect{98, 102, 4, 96})) << far;
    }
    const auto b = paintarea::outlineArea(-1e30, -1e30, 50, 50, 2);
    EXPECT_EQ(b[3], (IntRect{48, -268435454, 4, 268435502}));
}

TEST(OutlineArea, NotANumberGivesNothing)
{
    for (const auto& a : {paintarea::outlineArea(NAN, 0, 10, 10, 2), paintarea::outlineArea(0, 0, 10, NAN, 2),
                          paintarea::outlineArea(0, 0, 10, 10, NAN)})
        for (const IntRect& r : a)
            EXPECT_TRUE(r.width == 0 && r.height == 0);
}
