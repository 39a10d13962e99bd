// The R2004 LZ77 variant on hand-made streams: each opcode form, the
// literal length encodings, long counts and far offsets, and the ways a
// stream can be wrong (each must end in its error, within the output).

#include "dwg/Lz77_2004.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using dwg::Lz77Result;
using Bytes = std::vector<std::uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// 0x4000 bytes of a pattern no shorter period repeats, and its literal
// length: 0x00 starts at 0x0F, 64 zero bytes add 64 * 0xFF, 0x2E ends,
// plus 3 makes 0x4000.
Bytes pattern()
{
    Bytes p(0x4000);
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
    return p;
}
Bytes patternLength()
{
    Bytes l(66, 0x00);
    l.back() = 0x2E;
    return l;
}

Bytes repeat(const std::string& s, std::size_t n)
{
    Bytes out;
    while (out.size() < n)
        out.push_back(static_cast<std::uint8_t>(s[out.size() % s.size()]));
    return out;
}

struct Case {
    const char* name;
    Bytes input;
    std::size_t capacity;
    Lz77Result result;
    Bytes output;  // what was written, also on failure
};

std::vector<Case> cases()
{
    const Bytes abcd = cat({{0x01}, text("abcd")});  // literal length 1 + 3
    const Bytes p = pattern();
    return {
        {"EndMarkerOnly", {0x11}, 16, Lz77Result::Ok, {}},
        {"LiteralRunOnly", cat({{0x02}, text("abcde"), {0x11}}), 16, Lz77Result::Ok, text("abcde")},
        {"LiteralLengthFifteen", cat({{0x0C}, text("0123456789abcde"), {0x11}}), 16, Lz77Result::Ok,
         text("0123456789abcde")},
        // 0x00 0x02: 0x0F + 2 + 3 = 20 literals.
        {"LiteralLengthExtended", cat({{0x00, 0x02}, repeat("xyz", 20), {0x11}}), 64, Lz77Result::Ok,
         repeat("xyz", 20)},
        // 0x00 0x00 0x01: 0x0F + 0xFF + 1 + 3 = 274 literals.
        {"LiteralLengthWithZeroRun", cat({{0x00, 0x00, 0x01}, repeat("q", 274), {0x11}}), 300, Lz77Result::Ok,
         repeat("q", 274)},
        // 0x4D: copy 3 from 4 back (offset 3 in bits 2-3, opcode2 0), then
        // one literal.
        {"ShortCopyWithLiteral", cat({abcd, {0x4D, 0x00}, text("x"), {0x11}}), 16, Lz77Result::Ok,
         text("abcdabcx")},
        // 0xF2: copy 14 from 8 back (opcode2 1 << 2 | 3), then two literals.
        {"ShortCopyLongest", cat({{0x05}, text("abcdefgh"), {0xFE, 0x01}, text("yz"), {0x11}}), 32,
         Lz77Result::Ok, cat({text("abcdefgh"), text("abcdefghabcdef"), text("yz")})},
        // 0x25: copy 7 from 1 back, overlapping itself; literal count 0 and
        // then a Literal Length of none (0x11 has its high nibble set).
        {"OverlappingCopyRepeats", cat({abcd, {0x25, 0x00, 0x00, 0x11}}), 16, Lz77Result::Ok,
         text("abcdddddddd")},
        // 0x20: count 0xFF + 0xFF + 5 + 0x21 = 0x224 from 4 back.
        {"LongCountCopy", cat({abcd, {0x20, 0x00, 0x00, 0x05, 0x0C, 0x00, 0x11}}), 0x300, Lz77Result::Ok,
         repeat("abcd", 4 + 0x224)},
        // 0x12: count 4, offset 0 + 0x3FFF: the pattern's first byte.
        {"FarCopy", cat({patternLength(), p, {0x12, 0x00, 0x00, 0x11}}), 0x4100, Lz77Result::Ok,
         cat({p, Bytes(p.begin(), p.begin() + 4)})},
        // 0x10: count 3 + 9, offset 0 + 0x3FFF, two literals from the
        // Two Byte Offset's low bits.
        {"FarLongCountCopy", cat({patternLength(), p, {0x10, 0x03, 0x02, 0x00}, text("yz"), {0x11}}), 0x4100,
         Lz77Result::Ok, cat({p, Bytes(p.begin(), p.begin() + 12), text("yz")})},
        {"BytesAfterEndMarkerIgnored", cat({{0x02}, text("abcde"), {0x11, 0x00, 0x00}}), 16, Lz77Result::Ok,
         text("abcde")},

        {"OffsetBeforeOutputStart", cat({abcd, {0x4D, 0x01}, text("x"), {0x11}}), 16,
         Lz77Result::OffsetBeforeStart, text("abcd")},
        {"CopyIntoEmptyOutput", {0x25, 0x00, 0x00, 0x11}, 16, Lz77Result::OffsetBeforeStart, {}},
        {"FarOffsetBeforeOutputStart", cat({abcd, {0x12, 0x00, 0x00, 0x11}}), 16, Lz77Result::OffsetBeforeStart,
         text("abcd")},
        {"CopyOverrunsOutput", cat({abcd, {0x25, 0x00, 0x00, 0x11}}), 10, Lz77Result::OutputOverrun, text("abcd")},
        {"LiteralsOverrunOutput", cat({{0x02}, text("abcde"), {0x11}}), 4, Lz77Result::OutputOverrun, {}},
        {"LongCountOverrunsOutput", cat({abcd, {0x20, 0x00, 0x00, 0x05, 0x0C, 0x00, 0x11}}), 0x227,
         Lz77Result::OutputOverrun, text("abcd")},
        {"EmptyInput", {}, 16, Lz77Result::Truncated, {}},
        {"LiteralRunCut", cat({{0x02}, text("ab")}), 16, Lz77Result::Truncated, {}},
        {"EndMarkerMissing", abcd, 16, Lz77Result::Truncated, text("abcd")},
        {"TwoByteOffsetCut", cat({abcd, {0x25, 0x00}}), 16, Lz77Result::Truncated, text("abcd")},
        {"LongCountCut", cat({abcd, {0x20, 0x00, 0x00}}), 16, Lz77Result::Truncated, text("abcd")},
        {"LiteralLengthCut", cat({{0x00, 0x00, 0x00}}), 16, Lz77Result::Truncated, {}},
        {"LiteralsAfterCopyCut", cat({abcd, {0x4F, 0x00}, text("xy")}), 16, Lz77Result::Truncated,
         text("abcdabc")},
        {"LowOpcode", cat({abcd, {0x05}}), 16, Lz77Result::BadOpcode, text("abcd")},
    };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Lz77Stream : public testing::TestWithParam<Case> {};

TEST_P(Lz77Stream, DecompressesToExpectedOutput)
{
    const Case& c = GetParam();
    // The output buffer is exactly `capacity` long, so a write past it is
    // seen by the sanitizers; the input is a copy of its exact size.
    Bytes output(c.capacity, 0xEE);
    const Bytes input = c.input;
    std::size_t produced = 12345;
    const Lz77Result r = dwg::decompressLz77_2004(input.empty() ? nullptr : input.data(), input.size(),
                                                  output.data(), output.size(), produced);
    EXPECT_EQ(r, c.result);
    ASSERT_LE(produced, output.size());
    EXPECT_EQ(Bytes(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(produced)), c.output);
}

INSTANTIATE_TEST_SUITE_P(Forms, Lz77Stream, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
