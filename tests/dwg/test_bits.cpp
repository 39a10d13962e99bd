// The bit stream: each type of the format's chapter 2 read from bit strings
// written out by hand, and reads past the end of the range.

#include "dwg/BitReader.h"
#include "dwg/Crc.h"
#include "dwg/Object_p.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using dwg::BitReader;
using dwg::Version;

namespace {

// "01 00000011" -> the bits, spaces ignored; the bytes are padded with ones
// so that a reader that strays past its end reads something visible.
struct Bits {
    std::vector<std::uint8_t> bytes;
    std::size_t count = 0;
    explicit Bits(const std::string& s)
    {
        for (char c : s) {
            if (c != '0' && c != '1')
                continue;
            if (count % 8 == 0)
                bytes.push_back(0xFF);
            const unsigned shift = 7 - count % 8;
            if (c == '0')
                bytes.back() &= std::uint8_t(~(1u << shift));
            ++count;
        }
    }
    BitReader reader(Version v = Version::R2000) const { return BitReader(bytes.data(), count, v); }
    // The same range where eight more bytes of ones may be loaded (as the
    // rest of a section follows an object): values are read in whole words
    // then, and must come out the same.
    BitReader wideReader(Version v = Version::R2000)
    {
        padded = bytes;
        padded.resize(bytes.size() + 8, 0xFF);
        return BitReader(padded.data(), count, v, padded.size());
    }
    std::vector<std::uint8_t> padded;
};

// Both kinds of reader of the same bits, named for a failure's message.
std::vector<std::pair<const char*, BitReader>> readers(Bits& b, Version v = Version::R2000)
{
    return {{"bytes only", b.reader(v)}, {"bytes after it", b.wideReader(v)}};
}

std::string bitsOfDouble(double d)
{
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    std::string s;
    for (int i = 0; i < 8; ++i)
        for (int b = 7; b >= 0; --b)
            s += ((v >> (8 * i + b)) & 1) ? '1' : '0';
    return s;
}

struct IntCase {
    const char* name;
    std::function<long long(BitReader&)> read;
    std::string bits;
    long long expected;
    Version version = Version::R2000;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }

class IntegerTypes : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntegerTypes, ReadsTheWholeValueAndNothingMore)
{
    const IntCase& c = GetParam();
    Bits b(c.bits);
    for (auto& [kind, r] : readers(b, c.version)) {
        EXPECT_EQ(c.read(r), c.expected) << kind;
        EXPECT_FALSE(r.failed()) << kind;
        EXPECT_EQ(r.position(), b.count) << kind << ": every bit of the value is read";
    }
}

long long bs(BitReader& r) { return r.bitShort(); }
long long bl(BitReader& r) { return r.bitLong(); }
long long bll(BitReader& r) { return (long long)r.bitLongLong(); }
long long mc(BitReader& r) { return r.modularChar(); }
long long mcu(BitReader& r) { return (long long)r.modularCharUnsigned(); }
long long ms(BitReader& r) { return r.modularShort(); }
long long ot(BitReader& r) { return r.objectType(); }
long long b3(BitReader& r) { return r.bits3(); }

const IntCase kIntegers[] = {
    {"B_one", [](BitReader& r) { return (long long)r.bit(); }, "1", 1},
    {"BB_two", [](BitReader& r) { return (long long)r.bits2(); }, "10", 2},
    {"ThreeB_zeroStops", b3, "0", 0},
    {"ThreeB_ten", b3, "10", 2},
    {"ThreeB_threeBitsAtMost", b3, "111", 7},
    {"BS_short257", bs, "00 00000001 00000001", 257},
    {"BS_shortMinusOne", bs, "00 11111111 11111111", -1},
    {"BS_char15", bs, "01 00001111", 15},
    {"BS_zero", bs, "10", 0},
    {"BS_256", bs, "11", 256},
    {"BL_long257", bl, "00 00000001 00000001 00000000 00000000", 257},
    {"BL_char15", bl, "01 00001111", 15},
    {"BL_zero", bl, "10", 0},
    // BLL: three bits give the byte count (the samples' proxy graphics
    // sizes), not a 3B.
    {"BLL_twoBytes", bll, "010 00110100 00010010", 0x1234},
    {"BLL_fourBytes", bll, "100 01111000 01010110 00110100 00010010", 0x12345678},
    {"BLL_none", bll, "000", 0},
    {"RC", [](BitReader& r) { return (long long)r.rawChar(); }, "10101010", 0xAA},
    {"RS_littleEndian", [](BitReader& r) { return (long long)r.rawShort(); }, "00110100 00010010", 0x1234},
    {"RL_littleEndian", [](BitReader& r) { return (long long)r.rawLong(); },
     "01111000 01010110 00110100 00010010", 0x12345678},
    {"RS_offByteBoundary", [](BitReader& r) { r.bit(); return (long long)r.rawShort(); },
     "1 00110100 00010010", 0x1234},
    {"RL_offByteBoundary", [](BitReader& r) { r.bits3(); return (long long)r.rawLong(); },
     "110 01111000 01010110 00110100 10010010", -0x6DCBA988},
    {"RawBits57_offByteBoundary", [](BitReader& r) { r.bits3(); return (long long)r.rawBits(57); },
     "10 " + std::string(56, '0') + "1", 1},
    {"RawBits64_highBitSet", [](BitReader& r) { r.bit(); return (long long)(r.rawBits(64) >> 4); },
     "0 1001" + std::string(56, '0') + "0110", 0x0900000000000000},
    // The format description's own examples (§2.6, §2.7).
    {"MC_4610", mc, "10000010 00100100", 4610},
    {"MC_112823273", mc, "11101001 10010111 11100110 00110101", 112823273},
    {"MC_negative1413", mc, "10000101 01001011", -1413},
    {"MCunsigned_0x40IsData", mcu, "01000001", 0x41},
    {"MS_4650033", ms, "00110001 11110100 10001101 00000000", 4650033},
    {"OT_bitShortBeforeR2010", ot, "01 00010011", 0x13},
    {"OT_byte", ot, "00 00010011", 0x13, Version::R2010},
    {"OT_bytePlus0x1F0", ot, "01 00000011", 0x1F3, Version::R2010},
    {"OT_rawShort", ot, "10 11110100 00000001", 0x1F4, Version::R2010},
};

INSTANTIATE_TEST_SUITE_P(Bits, IntegerTypes, ::testing::ValuesIn(kIntegers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitReaderDoubles, BitDoubleCodes)
{
    Bits b("01 10 00" + bitsOfDouble(-2.5));
    for (auto& [kind, r] : readers(b)) {
        EXPECT_EQ(r.bitDouble(), 1.0) << kind;
        EXPECT_EQ(r.bitDouble(), 0.0) << kind;
        EXPECT_EQ(r.bitDouble(), -2.5) << kind;
        EXPECT_EQ(r.position(), b.count) << kind;
        EXPECT_FALSE(r.failed()) << kind;
    }
    // The code 11 is not used: a stream that has it is not read as a number.
    const Bits bad("11");
    BitReader rb = bad.reader();
    EXPECT_EQ(rb.bitDouble(), 0.0);
    EXPECT_TRUE(rb.failed());
}

TEST(BitReaderDoubles, DefaultDoublePatchesBytesOfTheDefault)
{
    // Default 1.0 = 00 00 00 00 00 00 F0 3F.
    // 01: four bytes replace bytes 0..3; 10: two replace bytes 4..5, four
    // replace 0..3; 11: a whole double; 00: the default.
    const std::string four = "00000001 00000000 00000000 00000000";
    const std::string six = "00000001 00000000 " + four;
    Bits b("00 01 " + four + " 10 " + six + " 11 " + bitsOfDouble(7.25));
    std::uint64_t bitsA = 0x3FF0000000000001ull, bitsB = 0x3FF0000100000001ull;
    double a, c;
    std::memcpy(&a, &bitsA, 8);
    std::memcpy(&c, &bitsB, 8);
    for (auto& [kind, r] : readers(b)) {
        EXPECT_EQ(r.bitDoubleDefault(1.0), 1.0) << kind;
        EXPECT_EQ(r.bitDoubleDefault(1.0), a) << kind;
        EXPECT_EQ(r.bitDoubleDefault(1.0), c) << kind;
        EXPECT_EQ(r.bitDoubleDefault(1.0), 7.25) << kind;
        EXPECT_EQ(r.position(), b.count) << kind;
    }
}

TEST(BitReaderDoubles, ExtrusionAndThicknessByVersion)
{
    // R2000: one bit for the common value.
    const Bits common("1 1");
    BitReader r = common.reader(Version::R2000);
    double e[3] = {9, 9, 9};
    r.extrusion(e);
    EXPECT_EQ(e[0], 0.0);
    EXPECT_EQ(e[1], 0.0);
    EXPECT_EQ(e[2], 1.0);
    EXPECT_EQ(r.thickness(), 0.0);
    EXPECT_EQ(r.position(), 2u);
    // R2000 without the bit, and R14 always: three bit doubles, one for BT.
    const Bits full("0 10 10 00" + bitsOfDouble(-1) + " 0 00" + bitsOfDouble(2));
    BitReader f = full.reader(Version::R2000);
    f.extrusion(e);
    EXPECT_EQ(e[2], -1.0);
    EXPECT_EQ(f.thickness(), 2.0);
    EXPECT_EQ(f.position(), full.count);
    const Bits r14("10 10 01 01");
    BitReader o = r14.reader(Version::R14);
    o.extrusion(e);
    EXPECT_EQ(e[2], 1.0);
    EXPECT_EQ(o.thickness(), 1.0);
    EXPECT_EQ(o.position(), r14.count);
}

struct HandleCase {
    const char* name;
    std::string bits;
    unsigned code;
    std::uint64_t value;
    std::uint64_t absolute;   // relative to handle 0x100
};

class Handles : public ::testing::TestWithParam<HandleCase> {};

TEST_P(Handles, CodeCounterAndBytes)
{
    const HandleCase& c = GetParam();
    Bits b(c.bits);
    for (auto& [kind, r] : readers(b)) {
        const dwg::HandleRef h = r.handle();
        EXPECT_EQ(h.code, c.code) << kind;
        EXPECT_EQ(h.value, c.value) << kind;
        EXPECT_EQ(h.absolute(0x100), c.absolute) << kind;
        EXPECT_FALSE(r.failed()) << kind;
        EXPECT_EQ(r.position(), b.count) << kind;
    }
}

const HandleCase kHandles[] = {
    // §2.13's example: a hard pointer to layer 5E7.
    {"HardPointer5E7", "0101 0010 00000101 11100111", 5, 0x5E7, 0x5E7},
    {"LayerZero", "0101 0001 00001111", 5, 0xF, 0xF},
    {"Null", "0100 0000", 4, 0, 0},
    {"PlusOne", "0110 0000", 6, 0, 0x101},
    {"MinusOne", "1000 0000", 8, 0, 0xFF},
    {"PlusOffset", "1010 0001 00010000", 10, 0x10, 0x110},
    {"MinusOffset", "1100 0001 00010000", 12, 0x10, 0xF0},
    {"SevenBytes", "0011 0111 00000001 00000010 00000011 00000100 00000101 00000110 00000111", 3,
     0x01020304050607, 0x01020304050607},
    {"EightBytes", "0011 1000 10000001 00000010 00000011 00000100 00000101 00000110 00000111 00001000", 3,
     0x8102030405060708, 0x8102030405060708},
};

INSTANTIATE_TEST_SUITE_P(Bits, Handles, ::testing::ValuesIn(kHandles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitReaderHandles, MoreThanEightBytesFails)
{
    const Bits b("0101 1001" + std::string(9 * 8, '0'));
    BitReader r = b.reader();
    r.handle();
    EXPECT_TRUE(r.failed());
}

TEST(BitReaderColours, IndexBeforeR2004AndTrueColourAfter)
{
    const Bits r15("01 00000101");
    BitReader a = r15.reader(Version::R2000);
    EXPECT_EQ(a.colour().index, 5);
    EXPECT_EQ(a.position(), r15.count);

    // CMC R2004+: BS 0, BL 0xC2112233, RC 0: a true colour.
    const Bits cmc("10 00 00110011 00100010 00010001 11000010 00000000");
    BitReader b = cmc.reader(Version::R2004);
    const dwg::CmColour c = b.colour();
    EXPECT_TRUE(c.hasRgb);
    EXPECT_EQ(c.rgb, 0x112233u);
    EXPECT_EQ(b.position(), cmc.count);

    // ENC: flags 0x8000 | 0x2000 with index 1, the RGB as a BL, then the
    // transparency BL.
    const Bits enc("00 00000001 10100000 00 01000100 00110011 00100010 11000010 01 00000011");
    BitReader e = enc.reader(Version::R2004);
    const dwg::CmColour ec = e.entityColour();
    EXPECT_TRUE(ec.hasRgb);
    EXPECT_EQ(ec.rgb, 0x223344u);
    EXPECT_FALSE(e.failed());
    EXPECT_EQ(e.position(), enc.count);

    // ENC plain index 0 (ByBlock) with the colour-book flag.
    const Bits book("00 00000000 01000000");
    BitReader k = book.reader(Version::R2004);
    const dwg::CmColour kc = k.entityColour();
    EXPECT_EQ(kc.index, 0);
    EXPECT_TRUE(kc.bookHandle);

    // ENC of a colour book's colour (0x8000 | 0x4000, index 42), as the
    // samples write it: no RGB follows, the colour object holds it.
    const Bits bookRgb("00 00101010 11000000");
    BitReader g = bookRgb.reader(Version::R2004);
    const dwg::CmColour gc = g.entityColour();
    EXPECT_EQ(gc.index, 42);
    EXPECT_FALSE(gc.hasRgb);
    EXPECT_TRUE(gc.bookHandle);
    EXPECT_FALSE(g.failed());
    EXPECT_EQ(g.position(), bookRgb.count);
}

TEST(BitReaderTexts, EightBitAndUnicode)
{
    // T: BS 3, "AB\0" (the closing zero is dropped), off byte boundary.
    const Bits t("01 00000011 01000001 01000010 00000000");
    BitReader a = t.reader(Version::R2000);
    bool utf8 = true;
    EXPECT_EQ(a.text(utf8), "AB");
    EXPECT_FALSE(utf8);
    EXPECT_EQ(a.position(), t.count);

    // TU: BS 2, U+00E9 and U+20AC.
    const Bits u("01 00000010 11101001 00000000 10101100 00100000");
    BitReader b = u.reader(Version::R2007);
    EXPECT_EQ(b.text(utf8), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_TRUE(utf8);
    EXPECT_EQ(b.position(), u.count);

    // A surrogate pair and a lone surrogate.
    const std::uint16_t units[] = {0xD83D, 0xDE00, 0xDC00};
    EXPECT_EQ(dwg::utf16ToUtf8(units, 3), "\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

// Lengths and reads past the end fail the reader instead of reading outside.
TEST(BitReaderEnd, ReadsPastTheEndFailAndStayFailed)
{
    struct Case {
        const char* name;
        std::string bits;
        std::function<void(BitReader&)> read;
    } cases[] = {
        {"BS short cut", "00 00000001", [](BitReader& r) { r.bitShort(); }},
        {"RD cut", "00000000", [](BitReader& r) { r.rawDouble(); }},
        {"BD cut", "00 0000", [](BitReader& r) { r.bitDouble(); }},
        {"T longer than the rest", "01 11111111 01000001", [](BitReader& r) { r.text8(); }},
        {"TU longer than the rest", "01 00000010 01000001 00000000", [](BitReader& r) { r.textUnicode(); }},
        {"MC never ends", "10000000 10000000", [](BitReader& r) { r.modularChar(); }},
        {"MS three modules", "11111111 11111111 11111111 11111111 00000000 00000000",
         [](BitReader& r) { r.modularShort(); }},
        {"handle cut", "0101 0011 00000001", [](BitReader& r) { r.handle(); }},
        {"seek past end", "0000", [](BitReader& r) { r.seek(5); }},
        {"BL code 11", "11", [](BitReader& r) { r.bitLong(); }},
    };
    for (const Case& c : cases) {
        const Bits b(c.bits);
        BitReader r = b.reader(Version::R2007);
        c.read(r);
        EXPECT_TRUE(r.failed()) << c.name;
        EXPECT_EQ(r.position(), r.end()) << c.name;
        EXPECT_EQ(r.rawChar(), 0) << c.name << ": a failed reader gives zeros";
        EXPECT_TRUE(r.failed()) << c.name;
    }
}

TEST(BitReaderEnd, NarrowedEndIsTheLimit)
{
    const Bits b("00000001 00000010");
    BitReader r = b.reader();
    r.setEnd(8);
    EXPECT_EQ(r.rawChar(), 1);
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.bit(), 0u);
    EXPECT_TRUE(r.failed());
    BitReader w = b.reader();
    w.setEnd(17);   // never wider than the range
    EXPECT_TRUE(w.failed());
}

// R2007's string stream (§20.1): found from the end of the data by its
// present bit and its size, before the size.
TEST(BitReaderEnd, LastBitsOfTheReadableBytesWithNothingAfterThem)
{
    // The bytes end where the process may read no further: a reader that
    // loaded a word past them would stop the test.
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(map) + page, page, PROT_NONE), 0);
    std::uint8_t* bytes = static_cast<std::uint8_t*>(map) + page - 16;
    std::memset(bytes, 0, 16);
    bytes[15] = 0x01;
    for (unsigned n : {1u, 8u, 13u, 57u, 64u}) {
        BitReader r(bytes, 128, Version::R2000);
        r.seek(128 - n);
        EXPECT_EQ(r.rawBits(n), 1u) << n << " bits";
        EXPECT_FALSE(r.failed()) << n << " bits";
        EXPECT_EQ(r.bit(), 0u) << n << " bits";
        EXPECT_TRUE(r.failed()) << n << " bits";
    }
    munmap(map, 2 * page);
}

TEST(StringStream, FoundFromTheEndOfTheData)
{
    // Data "101", the stream (TU "A"), its size 26 as a raw short, the bit.
    const std::string text = "01 00000001 01000001 00000000";
    const Bits b("101 " + text + " 00011010 00000000 1");
    BitReader strings;
    ASSERT_TRUE(dwg::findStringStream(b.bytes.data(), b.count, Version::R2007, strings));
    EXPECT_EQ(strings.position(), 3u);
    EXPECT_EQ(strings.end(), 29u);
    EXPECT_EQ(strings.textUnicode(), "A");
    EXPECT_FALSE(strings.failed());

    // No strings: an empty stream.
    const Bits none("101 0");
    ASSERT_TRUE(dwg::findStringStream(none.bytes.data(), none.count, Version::R2007, strings));
    EXPECT_EQ(strings.end(), 0u);

    // A size larger than the data before it, and one whose high part
    // (0x8000 set) would need bits before the start.
    const Bits big("101 " + text + " 11001000 00000000 1");
    EXPECT_FALSE(dwg::findStringStream(big.bytes.data(), big.count, Version::R2007, strings));
    const Bits high("0000 00000000 10000000 1");
    EXPECT_FALSE(dwg::findStringStream(high.bytes.data(), high.count, Version::R2007, strings));
}

// CRC-16 against the definition: the bitwise reflected CRC with polynomial
// 0x8005 from seed 0 gives 0xBB3D for "123456789" (its published check
// value); the header CRC seed 0xC0C1 of §9 and a run split in two.
TEST(Crc16, MatchesTheDefinition)
{
    const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(dwg::crc16(0, digits, 9), 0xBB3D);
    EXPECT_EQ(dwg::crc16(0, digits, 0), 0);
    EXPECT_EQ(dwg::crc16(dwg::crc16(0, digits, 4), digits + 4, 5), 0xBB3D);
    auto bitwise = [](std::uint16_t crc, const std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            crc ^= p[i];
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
        }
        return crc;
    };
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[std::size_t(i)] = std::uint8_t(i * 37 + 11);
    EXPECT_EQ(dwg::crc16(0xC0C1, all.data(), all.size()), bitwise(0xC0C1, all.data(), all.size()));
}

}  // namespace
