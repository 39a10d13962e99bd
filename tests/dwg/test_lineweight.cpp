// A lineweight code of the file turned into its value in hundredths of a
// millimetre: the ends of the standard list, the three special codes, and
// the codes the list does not cover.

#include "dwg/Lineweight_p.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct Row {
    const char* name;
    unsigned code;
    int expected;
};

const Row kRows[] = {
    {"FirstStandard", 0, 0},   {"Second", 1, 5},         {"Middle", 7, 25},     {"LastStandard", 23, 211},
    {"ByLayer", 29, -1},       {"ByBlock", 30, -2},      {"Default", 31, -3},
    {"GapAfterList", 24, -3},  {"JustBeforeByLayer", 28, -3}, {"BeyondFiveBits", 200, -3},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class Lineweight : public ::testing::TestWithParam<Row> {};

TEST_P(Lineweight, CodeGivesItsValue)
{
    EXPECT_EQ(dwg::lineweightFromCode(GetParam().code), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, Lineweight, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
