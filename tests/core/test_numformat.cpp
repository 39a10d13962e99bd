/*
 * Pins down the text form of numbers used by the settings file. FloatToStr writes a double with at
 * most fifteen significant digits and a decimal separator chosen by the caller. StrToFloat reads
 * that form back and returns nothing for any text it does not accept. StrToInt reads a 32-bit
 * integer in decimal or hex. Each function is driven by a table of named cases whose names become
 * the test names, and two further tests tie writing to reading and check that the process locale
 * affects neither.
 */
#include "NumFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

using numfmt::FloatToStr;
using numfmt::StrToFloat;
using numfmt::StrToInt;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---------------------------------------------------------------- FloatToStr

struct FloatToStrCase {
    const char* name;
    double value;
    // Text written where the decimal point goes; it may be any string, including several bytes, as
    // the MultiByteSeparator case shows.
    const char* sep;
    const char* expected;
};

class NumFormatFloatToStr : public ::testing::TestWithParam<FloatToStrCase> {};

TEST_P(NumFormatFloatToStr, Formats) {
    const auto& c = GetParam();
    EXPECT_EQ(FloatToStr(c.value, c.sep), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    NumFormat, NumFormatFloatToStr,
    ::testing::Values(
        FloatToStrCase{"Zero", 0.0, ".", "0"},
        FloatToStrCase{"NegativeZero", -0.0, ".", "0"},
        FloatToStrCase{"Typical", 12.3457, ".", "12.3457"},
        FloatToStrCase{"Negative", -2.5, ".", "-2.5"},
        FloatToStrCase{"WholeNumberHasNoSeparator", 40.0, ".", "40"},
        FloatToStrCase{"TrailingZerosOfIntegerKept", 100000.0, ".", "100000"},
        FloatToStrCase{"Half", 52.5, ".", "52.5"},
        FloatToStrCase{"RoundsAwayBinaryNoise", 0.1 + 0.2, ".", "0.3"},
        FloatToStrCase{"FifteenDigitsRoundDown", 1.0 / 3.0, ".", "0.333333333333333"},
        FloatToStrCase{"FifteenDigitsRoundUp", 2.0 / 3.0, ".", "0.666666666666667"},
        FloatToStrCase{"LargestFixed", 1e15 - 1, ".", "999999999999999"},
        FloatToStrCase{"SixteenIntegerDigitsGoScientific", 1e15, ".", "1E15"},
        FloatToStrCase{"RoundingCarriesIntoScientific", 999999999999999.9, ".", "1E15"},
        FloatToStrCase{"LargePower", 1e20, ".", "1E20"},
        FloatToStrCase{"NegativeLarge", -2.5e16, ".", "-2.5E16"},
        FloatToStrCase{"LongIntegerRoundedToFifteen", 123456789012345678.0, ".",
                       "1.23456789012346E17"},
        FloatToStrCase{"SmallestFixed", 1e-5, ".", "0.00001"},
        FloatToStrCase{"SmallFixedWithDigits", 0.000012345, ".", "0.000012345"},
        FloatToStrCase{"BelowFixedRange", 9.99e-6, ".", "9.99E-6"},
        FloatToStrCase{"RoundingCarriesIntoFixed", 9.9999999999999999e-6, ".", "0.00001"},
        FloatToStrCase{"SmallScientific", 1.5e-7, ".", "1.5E-7"},
        FloatToStrCase{"ThreeDigitExponent", 1e-100, ".", "1E-100"},
        FloatToStrCase{"Max", std::numeric_limits<double>::max(), ".", "1.79769313486232E308"},
        FloatToStrCase{"Subnormal", std::numeric_limits<double>::denorm_min(), ".",
                       "4.94065645841247E-324"},
        FloatToStrCase{"CommaSeparator", 52.5, ",", "52,5"},
        FloatToStrCase{"CommaInFraction", -0.00125, ",", "-0,00125"},
        FloatToStrCase{"CommaInScientific", 1.5e-7, ",", "1,5E-7"},
        FloatToStrCase{"MultiByteSeparator", 52.5, "\xD9\xAB", "52\xD9\xAB" "5"},
        FloatToStrCase{"NaN", kNaN, ".", "NAN"},
        FloatToStrCase{"NegativeNaN", -kNaN, ".", "NAN"},
        FloatToStrCase{"PositiveInfinity", kInf, ".", "INF"},
        FloatToStrCase{"NegativeInfinity", -kInf, ".", "-INF"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- StrToFloat

struct StrToFloatCase {
    const char* name;
    const char* text;
    const char* sep;
    // nullopt means the text must be rejected; a value means it must read to exactly that double.
    std::optional<double> expected;
};

class NumFormatStrToFloat : public ::testing::TestWithParam<StrToFloatCase> {};

TEST_P(NumFormatStrToFloat, Reads) {
    const auto& c = GetParam();
    const auto got = StrToFloat(c.text, c.sep);
    // Stops the case when presence differs, so *c.expected is only read when both sides hold a
    // value.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << '"' << c.text << '"';
    if (got) {
        EXPECT_EQ(*got, *c.expected) << '"' << c.text << '"';
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared on its own to hold
        // the cases that expect a negative zero.
        EXPECT_EQ(std::signbit(*got), std::signbit(*c.expected)) << '"' << c.text << '"';
    }
}

// Accepted forms are an optional sign, digits on at least one side of the separator, and an
// optional exponent with E or e, an optional sign and any number of digits. Results too small for
// a double become zero with the sign kept, and leading zeros of the fraction count towards the
// range, so 1E-29 scaled by 1E300 gives 1E271.
INSTANTIATE_TEST_SUITE_P(
    NumFormatAccepts, NumFormatStrToFloat,
    ::testing::Values(StrToFloatCase{"Zero", "0", ".", 0.0},
                      StrToFloatCase{"NegativeZeroKeepsSign", "-0", ".", -0.0},
                      StrToFloatCase{"Integer", "40", ".", 40.0},
                      StrToFloatCase{"Fraction", "52.5", ".", 52.5},
                      StrToFloatCase{"PlusSign", "+52.5", ".", 52.5},
                      StrToFloatCase{"Negative", "-2.5", ".", -2.5},
                      StrToFloatCase{"NoFractionDigits", "5.", ".", 5.0},
                      StrToFloatCase{"NoIntegerDigits", ".5", ".", 0.5},
                      StrToFloatCase{"NegativeNoIntegerDigits", "-.5", ".", -0.5},
                      StrToFloatCase{"Exponent", "1E20", ".", 1e20},
                      StrToFloatCase{"NegativeExponent", "1.5E-7", ".", 1.5e-7},
                      StrToFloatCase{"LowerCaseSignedExponent", "1.5e+7", ".", 1.5e7},
                      StrToFloatCase{"LongExponentDigits", "2E0000000000000000000003", ".", 2000.0},
                      StrToFloatCase{"NearMax", "1.7976931348623E308", ".", 1.7976931348623e308},
                      StrToFloatCase{"Subnormal", "4.94065645841247E-324", ".",
                                     std::numeric_limits<double>::denorm_min()},
                      StrToFloatCase{"UnderflowIsZero", "1E-400", ".", 0.0},
                      StrToFloatCase{"HugeNegativeExponentIsNegativeZero", "-1E-99999999999999999999", ".", -0.0},
                      StrToFloatCase{"LeadingFractionZerosCountTowardsRange", "0.00000000000000000000000000001E300", ".", 1e271},
                      StrToFloatCase{"ZeroWithLargeExponent", "0E99999", ".", 0.0},
                      StrToFloatCase{"CommaSeparator", "52,5", ",", 52.5},
                      StrToFloatCase{"CommaWithExponent", "1,5E-7", ",", 1.5e-7},
                      StrToFloatCase{"MultiByteSeparator", "52\xD9\xAB" "5", "\xD9\xAB", 52.5}),
    [](const auto& info) { return std::string(info.param.name); });

// Rejected are spaces anywhere, a separator other than the one given, hex, NaN and infinity words,
// and anything past the double range, including 1E21 scaled by 1E290 and "1.79769313486232E308",
// the very text FloatToStr writes for DBL_MAX.
INSTANTIATE_TEST_SUITE_P(
    NumFormatRejects, NumFormatStrToFloat,
    ::testing::Values(StrToFloatCase{"Empty", "", ".", std::nullopt},
                      StrToFloatCase{"SignOnly", "-", ".", std::nullopt},
                      StrToFloatCase{"SeparatorOnly", ".", ".", std::nullopt},
                      StrToFloatCase{"ExponentOnly", "E5", ".", std::nullopt},
                      StrToFloatCase{"SeparatorAndExponent", ".E5", ".", std::nullopt},
                      StrToFloatCase{"ExponentWithoutDigits", "1E", ".", std::nullopt},
                      StrToFloatCase{"ExponentSignWithoutDigits", "1E+", ".", std::nullopt},
                      StrToFloatCase{"TwoSeparators", "1.2.3", ".", std::nullopt},
                      StrToFloatCase{"DoubleSign", "--1", ".", std::nullopt},
                      StrToFloatCase{"LeadingSpace", " 1", ".", std::nullopt},
                      StrToFloatCase{"TrailingSpace", "1 ", ".", std::nullopt},
                      StrToFloatCase{"InnerSpace", "1 000", ".", std::nullopt},
                      StrToFloatCase{"ThousandsSeparator", "1,000.5", ".", std::nullopt},
                      StrToFloatCase{"CommaUnderDot", "52,5", ".", std::nullopt},
                      StrToFloatCase{"DotUnderComma", "52.5", ",", std::nullopt},
                      StrToFloatCase{"HexPrefix", "0x10", ".", std::nullopt},
                      StrToFloatCase{"Overflow", "1E999", ".", std::nullopt},
                      StrToFloatCase{"NegativeOverflow", "-1E999", ".", std::nullopt},
                      // DBL_MAX rounded up to 15 digits lies past DBL_MAX.
                      StrToFloatCase{"FifteenDigitMaxOverflows", "1.79769313486232E308", ".", std::nullopt},
                      StrToFloatCase{"OverflowFromLongMantissa", "1000000000000000000000E290", ".", std::nullopt},
                      StrToFloatCase{"NaNUpper", "NAN", ".", std::nullopt},
                      StrToFloatCase{"NaNLower", "nan", ".", std::nullopt},
                      StrToFloatCase{"Infinity", "INF", ".", std::nullopt},
                      StrToFloatCase{"NegativeInfinity", "-INF", ".", std::nullopt},
                      StrToFloatCase{"InfinityWord", "infinity", ".", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// What the settings file writes must read back to the same text, under
// either separator.
TEST(NumFormatRoundTrip, FloatTextIsStable) {
    // The largest value listed is 1.7976931348623e308, because the fifteen-digit text of DBL_MAX
    // overflows when read back.
    const double values[] = {0.0,    -2.5,       12.3457,  0.1 + 0.2, 1.0 / 3.0, 1e15 - 1,
                             1e15,   -2.5e16,    1e20,     1.5e-7,    9.99e-6,   1e-5,
                             123456789012345678.0, 1.7976931348623e308,
                             std::numeric_limits<double>::denorm_min()};
    // Each value goes through both separators; the text must be stable across a second write,
    // since fifteen digits can lose the last bits of v.
    for (const char* sep : {".", ","}) {
        for (double v : values) {
            const std::string text = FloatToStr(v, sep);
            const auto back = StrToFloat(text, sep);
            ASSERT_TRUE(back.has_value()) << text;
            EXPECT_EQ(FloatToStr(*back, sep), text);
            // The tolerance is 1e-14 of the value, above the error of rounding to fifteen
            // significant digits; for 0.0, and for denorm_min where the product underflows, it is
            // zero, so those must come back exactly.
            EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14) << text;
        }
    }
}

// Guards against the C library's decimal point leaking in. Only meaningful
// where a locale with a "," decimal point is installed.
TEST(NumFormatRoundTrip, IgnoresProcessLocale) {
    // The string setlocale returns may be overwritten by its next call, so the current name is
    // copied before switching.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* found = nullptr;
    // Names are tried in order and the first one the system accepts is kept; a failed setlocale
    // leaves the locale unchanged, so skipping needs no restore.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"})
        if ((found = std::setlocale(LC_ALL, name))) break;
    if (!found) GTEST_SKIP() << "no locale with a comma decimal point installed";

    // Called without a separator, which by the expectations below defaults to ".".
    const std::string text = FloatToStr(52.5);
    const auto back = StrToFloat("52.5");
    const auto comma = StrToFloat("52,5");
    // Restored straight after the three calls, so only they run under the switched locale and
    // later tests see the saved one.
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_EQ(text, "52.5");
    EXPECT_EQ(back, std::optional<double>(52.5));
    // A "," read as 52.5 here would mean the locale's decimal point had reached the parser.
    EXPECT_EQ(comma, std::nullopt);
}

// ------------------------------------------------------------------ StrToInt

struct StrToIntCase {
    const char* name;
    const char* text;
    // nullopt marks text that must be rejected.
    std::optional<int32_t> expected;
};

class NumFormatStrToInt : public ::testing::TestWithParam<StrToIntCase> {};

TEST_P(NumFormatStrToInt, Reads) {
    const auto& c = GetParam();
    EXPECT_EQ(StrToInt(c.text), c.expected) << '"' << c.text << '"';
}

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Hex is marked by 0x, 0X, $, x or X after an optional sign, with digits in either case. Leading
// zeros in either base do not count towards the range, and the magnitude 2^31 is allowed only with
// a minus sign, giving the 32-bit minimum. "-0" reads as plain 0.
INSTANTIATE_TEST_SUITE_P(
    NumFormatAccepts, NumFormatStrToInt,
    ::testing::Values(StrToIntCase{"Zero", "0", 0},
                      StrToIntCase{"NegativeZero", "-0", 0},
                      StrToIntCase{"Decimal", "320", 320},
                      StrToIntCase{"PlusSign", "+320", 320},
                      StrToIntCase{"Negative", "-120", -120},
                      StrToIntCase{"LeadingZeros", "007", 7},
                      StrToIntCase{"ManyLeadingZeros", "00000000000000000000000000042", 42},
                      StrToIntCase{"Max", "2147483647", kMax},
                      StrToIntCase{"Min", "-2147483648", kMin},
                      StrToIntCase{"HexZeroX", "0x200", 512},
                      StrToIntCase{"HexZeroUpperX", "0X200", 512},
                      StrToIntCase{"HexDollar", "$200", 512},
                      StrToIntCase{"HexBareX", "x1f", 31},
                      StrToIntCase{"HexBareUpperX", "X1F", 31},
                      StrToIntCase{"HexMixedCase", "$aBcD", 0xABCD},
                      StrToIntCase{"HexNegative", "-$10", -16},
                      StrToIntCase{"HexSignedZeroX", "+0x10", 16},
                      StrToIntCase{"HexMax", "$7FFFFFFF", kMax},
                      StrToIntCase{"HexMin", "-$80000000", kMin},
                      StrToIntCase{"HexManyLeadingZeros", "0x0000000000000000000000001", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Large hex is never read as negative: $FFFFFFFF is out of range rather than -1.
// 18446744073709551617 is 2^64 plus 1, so a 64-bit accumulator that wrapped would see 1, and
// overflow must be reported instead. The sign must come before the prefix, and a prefix needs at
// least one digit.
INSTANTIATE_TEST_SUITE_P(
    NumFormatRejects, NumFormatStrToInt,
    ::testing::Values(StrToIntCase{"Empty", "", std::nullopt},
                      StrToIntCase{"SignOnly", "-", std::nullopt},
                      StrToIntCase{"Letters", "abc", std::nullopt},
                      StrToIntCase{"TrailingLetters", "12abc", std::nullopt},
                      StrToIntCase{"BareZeroX", "0x", std::nullopt},
                      StrToIntCase{"BareDollar", "$", std::nullopt},
                      StrToIntCase{"BareX", "x", std::nullopt},
                      StrToIntCase{"SignedBareDollar", "-$", std::nullopt},
                      StrToIntCase{"NonHexDigit", "$1G", std::nullopt},
                      StrToIntCase{"SignAfterPrefix", "$-1", std::nullopt},
                      StrToIntCase{"DoubleSign", "--1", std::nullopt},
                      StrToIntCase{"DoublePrefix", "0x$1", std::nullopt},
                      StrToIntCase{"LeadingSpace", " 12", std::nullopt},
                      StrToIntCase{"TrailingSpace", "12 ", std::nullopt},
                      StrToIntCase{"InnerSpace", "1 2", std::nullopt},
                      StrToIntCase{"Fraction", "1.5", std::nullopt},
                      StrToIntCase{"Exponent", "1E3", std::nullopt},
                      StrToIntCase{"FullWidthDigits", "\xEF\xBC\x91\xEF\xBC\x92", std::nullopt},
                      StrToIntCase{"AboveMax", "2147483648", std::nullopt},
                      StrToIntCase{"BelowMin", "-2147483649", std::nullopt},
                      StrToIntCase{"HexAboveMax", "$80000000", std::nullopt},
                      StrToIntCase{"HexAllOnesIsNotMinusOne", "$FFFFFFFF", std::nullopt},
                      StrToIntCase{"HexBelowMin", "-0x80000001", std::nullopt},
                      StrToIntCase{"Wraps64Bit", "18446744073709551617", std::nullopt},
                      StrToIntCase{"VeryLong", "99999999999999999999999999999999999999", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
