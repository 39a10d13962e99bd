// The test writer's bit codes against the worked examples of the format
// description (ch. 2, and the R14 file header and ENDBLK dumps of ch. 9 and
// §20.4.7): a writer that agrees with them writes what a reader of real
// files expects, whatever our own reader does.

#include "BitWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

using dwgwrite::BitWriter;

namespace {

std::string bitString(const BitWriter& w)
{
    std::string s;
    for (std::size_t i = 0; i < w.bitCount(); ++i)
        s += (w.bytes()[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return s;
}

std::string strip(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

struct BitCase {
    const char* name;
    std::function<void(BitWriter&)> write;
    const char* bits;   // spaces for reading only
};

void PrintTo(const BitCase& c, std::ostream* os)
{
    *os << c.name;
}

class BitCodes : public ::testing::TestWithParam<BitCase> {};

TEST_P(BitCodes, MatchTheFormatDescription)
{
    BitWriter w;
    GetParam().write(w);
    EXPECT_EQ(bitString(w), strip(GetParam().bits));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, BitCodes,
    ::testing::Values(
        // §2.2: 257, 0, 256, 15, 0 as bitshorts.
        BitCase{"ShortsOfEveryForm",
                [](BitWriter& w) {
                    for (int v : {257, 0, 256, 15, 0})
                        w.bs(std::int16_t(v));
                },
                "00 00000001 00000001 10 11 01 00001111 10"},
        BitCase{"NegativeShortIsWhole", [](BitWriter& w) { w.bs(-1); }, "00 11111111 11111111"},
        // §2.3: 257, 0, 15, 0 as bitlongs; 256 has no short form there.
        BitCase{"LongsOfEveryForm",
                [](BitWriter& w) {
                    for (int v : {257, 0, 15, 0, 256})
                        w.bl(v);
                },
                "00 00000001 00000001 00000000 00000000 10 01 00001111 10 "
                "00 00000000 00000001 00000000 00000000"},
        BitCase{"DoublesZeroOneOther",
                [](BitWriter& w) {
                    w.bd(0);
                    w.bd(1);
                    w.bd(2);
                },
                "10 01 00 00000000 00000000 00000000 00000000 00000000 00000000 00000000 01000000"},
        BitCase{"NegativeZeroKeepsItsSign", [](BitWriter& w) { w.bd(-0.0); },
                "00 00000000 00000000 00000000 00000000 00000000 00000000 00000000 10000000"},
        // §2.9: 2.0 against the default 2.0, then 1.0 (only the top bytes
        // differ: a whole double), then 2.0 + 2^-30 (low bytes only).
        BitCase{"DoublesWithDefault",
                [](BitWriter& w) {
                    w.dd(2, 2);
                    w.dd(1, 2);
                    w.dd(2 + 1.0 / (1 << 30), 2);
                },
                "00 11 00000000 00000000 00000000 00000000 00000000 00000000 11110000 00111111 "
                "01 00000000 00000000 00100000 00000000"},
        // 2.0 + 2^-10 changes byte 5: the six-byte patch, bytes 4 and 5 first.
        BitCase{"DoubleWithDefaultSixBytes", [](BitWriter& w) { w.dd(2 + 1.0 / (1 << 10), 2); },
                "10 00000000 00000010 00000000 00000000 00000000 00000000"},
        // §2.13: LAYER 5E7 as a hard pointer; the null handle has no bytes.
        BitCase{"Handles",
                [](BitWriter& w) {
                    w.h(5, 0x5E7);
                    w.h(4, 0);
                },
                "0101 0010 00000101 11100111 0100 0000"},
        BitCase{"TextIsLengthThenBytes", [](BitWriter& w) { w.t("AB"); },
                "01 00000010 01000001 01000010"},
        // R2000 extrusion (0,0,1) and thickness 0 are single set bits (§2.8, §2.10).
        BitCase{"DefaultExtrusionAndThickness",
                [](BitWriter& w) {
                    w.be(0, 0, 1);
                    w.bt(0);
                    w.bt(1);
                },
                "1 1 0 01"},
        // The size in bits patched in over a placeholder that starts mid-byte.
        BitCase{"LongPatchedMidByte",
                [](BitWriter& w) {
                    w.b(true);
                    w.rl(0);
                    w.b(true);
                    w.patchRl(1, 0x01020304);
                },
                "1 00000100 00000011 00000010 00000001 1"}),
    [](const ::testing::TestParamInfo<BitCase>& info) { return info.param.name; });

std::vector<std::uint8_t> modularChar(std::int64_t v, bool sign)
{
    std::vector<std::uint8_t> out;
    if (sign)
        dwgwrite::appendSignedModularChar(out, v);
    else
        dwgwrite::appendModularChar(out, std::uint64_t(v));
    return out;
}

// §2.6 and §2.7.
TEST(ModularNumbers, MatchTheFormatDescription)
{
    EXPECT_EQ(modularChar(4610, false), (std::vector<std::uint8_t>{0x82, 0x24}));
    EXPECT_EQ(modularChar(112823273, false), (std::vector<std::uint8_t>{0xE9, 0x97, 0xE6, 0x35}));
    EXPECT_EQ(modularChar(-1413, true), (std::vector<std::uint8_t>{0x85, 0x4B}));
    // 0x50 needs a second byte in the signed form, or it would read as negative.
    EXPECT_EQ(modularChar(0x50, true), (std::vector<std::uint8_t>{0xD0, 0x00}));
    EXPECT_EQ(modularChar(0x50, false), (std::vector<std::uint8_t>{0x50}));
    std::vector<std::uint8_t> ms;
    dwgwrite::appendModularShort(ms, 4650033);
    EXPECT_EQ(ms, (std::vector<std::uint8_t>{0x31, 0xF4, 0x8D, 0x00}));
    ms.clear();
    dwgwrite::appendModularShort(ms, 0x7FFF);
    EXPECT_EQ(ms, (std::vector<std::uint8_t>{0xFF, 0x7F}));
}

// The R14 file header of ch. 9 (five locators, so XOR 0x3CC4) and the
// ENDBLK object of §20.4.7 (seed 0xC0C1, over its size and data).
TEST(Crc16, MatchesTheDumpsOfTheFormatDescription)
{
    const std::vector<std::uint8_t> header{
        0x41, 0x43, 0x31, 0x30, 0x31, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x3F,
        0x0C, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x58, 0x00,
        0x00, 0x00, 0xED, 0x01, 0x00, 0x00, 0x01, 0x45, 0x02, 0x00, 0x00, 0x26, 0x00, 0x00,
        0x00, 0x02, 0x27, 0x0B, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x03, 0x77, 0x0B, 0x00,
        0x00, 0x35, 0x00, 0x00, 0x00, 0x04, 0x3B, 0x0C, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00};
    EXPECT_EQ(dwgwrite::crc16(0, header.data(), header.size()) ^ 0x3CC4, 0x5C2D);
    const std::vector<std::uint8_t> endblk{0x0F, 0x00, 0x41, 0x40, 0x46, 0xE2, 0x48, 0x00, 0x00,
                                           0x05, 0x5B, 0x18, 0x28, 0x87, 0xA0, 0x20, 0x20};
    EXPECT_EQ(dwgwrite::crc16(0xC0C1, endblk.data(), endblk.size()), 0x8B2E);
    // Continued in two parts, it is the same.
    const std::uint16_t half = dwgwrite::crc16(0xC0C1, endblk.data(), 5);
    EXPECT_EQ(dwgwrite::crc16(half, endblk.data() + 5, endblk.size() - 5), 0x8B2E);
}

}  // namespace
