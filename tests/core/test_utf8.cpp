/*
 * Checks appendUtf8 with one parameterised case per code point, each named so the suite lists it
 * by that name. The cases cover the first and last value of every encoded length, plus surrogates
 * and values past 0x10FFFF, which all become the same three-byte sequence.
 */
#include "Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Utf8Case {
    const char* name;
    std::uint32_t codePoint;
    // A std::string, so the case for code point 0 can hold its one NUL byte.
    std::string expected;
};

class Utf8Encode : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Encode, AppendsTheBytes) {
    const auto& c = GetParam();
    // Starting from "x" shows the bytes are appended rather than written over the string.
    std::string out = "x";
    appendUtf8(out, c.codePoint);
    EXPECT_EQ(out, "x" + c.expected);
}

// Each length at both of its ends, and what is no scalar value.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Utf8Encode,
    ::testing::Values(
        Utf8Case{"Nul", 0x00, std::string("\0", 1)},
        Utf8Case{"LastOneByte", 0x7F, "\x7F"},
        Utf8Case{"FirstTwoBytes", 0x80, "\xC2\x80"},
        Utf8Case{"Degree", 0xB0, "\xC2\xB0"},
        Utf8Case{"LastTwoBytes", 0x7FF, "\xDF\xBF"},
        Utf8Case{"FirstThreeBytes", 0x800, "\xE0\xA0\x80"},
        Utf8Case{"Diameter", 0x2300, "\xE2\x8C\x80"},
        Utf8Case{"LastBeforeSurrogates", 0xD7FF, "\xED\x9F\xBF"},
        Utf8Case{"LoneHighSurrogate", 0xD800, "\xEF\xBF\xBD"},
        Utf8Case{"LoneLowSurrogate", 0xDFFF, "\xEF\xBF\xBD"},
        Utf8Case{"LastThreeBytes", 0xFFFF, "\xEF\xBF\xBF"},
        Utf8Case{"FirstFourBytes", 0x10000, "\xF0\x90\x80\x80"},
        Utf8Case{"LastScalar", 0x10FFFF, "\xF4\x8F\xBF\xBF"},
        Utf8Case{"PastTheLastScalar", 0x110000, "\xEF\xBF\xBD"},
        Utf8Case{"LargestNumber", 0xFFFFFFFF, "\xEF\xBF\xBD"}),
    [](const ::testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

}  // namespace
