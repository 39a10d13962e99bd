// The index orders items by the Hilbert key of their centre: the key must
// follow the one curve, cell after neighbouring cell, across the whole
// 2^16 grid.

#include "HilbertKey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace {

struct KeyCase {
    const char* name;
    std::uint32_t x, y, key;
};

const KeyCase kKeys[] = {
    {"origin", 0, 0, 0u},
    {"second_cell", 1, 0, 1u},
    {"third_cell", 1, 1, 2u},
    {"fourth_cell", 0, 1, 3u},
    {"top_left_corner", 0, 65535, 1431655765u},
    {"top_right_corner", 65535, 65535, 2863311530u},
    {"last_cell", 65535, 0, 4294967295u},
    {"centre", 32768, 32768, 2147483648u},
    {"upper_left_quadrant", 12345, 54321, 1555040834u},
    {"lower_right_quadrant", 40000, 1000, 3958727914u},
    {"high_bits_ignored", 0x10000 + 40000, 0x30000 + 1000, 3958727914u},
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class HilbertKeyOf : public testing::TestWithParam<KeyCase> {};

TEST_P(HilbertKeyOf, Cell)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(drawing::hilbertKey(c.x, c.y), c.key);
}

INSTANTIATE_TEST_SUITE_P(Cells, HilbertKeyOf, testing::ValuesIn(kKeys),
                         [](const testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// The curve through a 256 × 256 corner block of the grid (each key's cell
// found by inverting the keys of that block): every cell once, and each
// next to the one before. The block's 65 536 keys are the first 65 536.
TEST(HilbertKey, VisitsEveryCellOnceEachNextToTheLast)
{
    constexpr std::uint32_t kSide = 256;
    std::vector<std::int32_t> cellOf(kSide * kSide, -1);
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x) {
            const std::uint32_t k = drawing::hilbertKey(x, y);
            ASSERT_LT(k, kSide * kSide) << x << "," << y;
            ASSERT_EQ(cellOf[k], -1) << "key " << k << " twice";
            cellOf[k] = std::int32_t(y * kSide + x);
        }
    for (std::uint32_t k = 1; k < kSide * kSide; ++k) {
        const int dx = cellOf[k] % int(kSide) - cellOf[k - 1] % int(kSide);
        const int dy = cellOf[k] / int(kSide) - cellOf[k - 1] / int(kSide);
        ASSERT_EQ(std::abs(dx) + std::abs(dy), 1) << "between keys " << k - 1 << " and " << k;
    }
}

}  // namespace
