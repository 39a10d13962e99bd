// The group stream: text line ends and blanks, binary code widths and value
// types, numbers, the guard rails against bytes that are not DXF, files that
// change under the read, and cancelling.

#include "dxf/Tokenizer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Status = dxf::Tokenizer::Status;

// Names a status as it appears in Read::end; the trailing "?" covers a value outside the
// enumerators, which the switch does not handle.
const char* statusName(Status s)
{
    switch (s) {
    case Status::Ok: return "Ok";
    case Status::End: return "End";
    case Status::Cancelled: return "Cancelled";
    case Status::Changed: return "Changed";
    case Status::Error: return "Error";
    }
    return "?";
}

// Everything a read yields, as text: "code|value" per group (numbers of a
// binary file printed with %.17g), then how it ended and where.
struct Read {
    std::vector<std::string> groups;
    // One entry per group, taken right after next returns it: a line number for text input and a
    // byte offset for binary, as the tests below check.
    std::vector<unsigned long long> positions;
    std::string end;   // "End", "Error 3: a group code was expected" ...
    // What the tokenizer reports through binary() once the read has ended.
    bool binary = false;
};

// A group read from text, and any binary group that isn't a number, is shown by its raw value; a
// binary number goes through %.17g, so -0.1 read as a double shows as -0.10000000000000001.
std::string shown(const dxf::Group& g)
{
    if (!g.binaryNumber)
        return std::to_string(g.code) + "|" + std::string(g.value);
    char num[40];
    std::snprintf(num, sizeof num, "%.17g", g.number);
    return std::to_string(g.code) + "|" + num;
}

// Reads groups until next stops returning Ok; a block of 0 keeps the tokenizer's own size. On
// Error the position and message are appended, giving e.g. "Error 3: a group code was expected"
// for a bad code on the third line.
Read readAll(readers::Source& src, std::size_t block = 0)
{
    dxf::Tokenizer t(src);
    if (block)
        t.setBlockSize(block);
    Read r;
    dxf::Group g;
    Status s;
    while ((s = t.next(g)) == Status::Ok) {
        r.groups.push_back(shown(g));
        r.positions.push_back(t.position());
    }
    r.end = statusName(s);
    if (s == Status::Error)
        r.end += " " + std::to_string(t.position()) + ": " + t.message();
    r.binary = t.binary();
    // Once ended, it stays ended.
    EXPECT_EQ(t.next(g), s);
    return r;
}

Read readBytes(const std::string& bytes, std::size_t block = 0)
{
    // The source reads straight from the string, which outlives it because the whole read finishes
    // before this returns.
    readers::MemorySource src(bytes.data(), bytes.size());
    return readAll(src, block);
}

// Block sizes that make every group straddle a block boundary somewhere.
const std::size_t kBlocks[] = {0, 1, 2, 3, 5, 7};

std::string blockName(std::size_t b) { return b ? std::to_string(b) + "-byte blocks" : "default blocks"; }

using Groups = std::vector<std::string>;

TEST(Tokenizer, TextCases)
{
    struct Case {
        const char* name;
        std::string in;
        Groups groups;
        std::string end;
    };
    // 5000 NUL bytes: a line past the 4096-byte limit for control bytes, but well under the 1 MiB
    // line limit.
    const std::string nuls(5000, '\0');
    const Case cases[] = {
        {"LF", "  0\nSECTION\n  2\nENTITIES\n", {"0|SECTION", "2|ENTITIES"}, "End"},
        {"CRLF", "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n", {"0|SECTION", "2|ENTITIES"}, "End"},
        {"CR", "  0\rSECTION\r  2\rENTITIES\r", {"0|SECTION", "2|ENTITIES"}, "End"},
        {"mixed line ends", "  0\r\nSECTION\n  2\rENTITIES\r\n", {"0|SECTION", "2|ENTITIES"}, "End"},
        {"CR LF seen as one line end, not an empty line", "  1\r\n\r\n  2\r\nB\r\n", {"1|", "2|B"}, "End"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF  0\nEOF\n", {"0|EOF"}, "End"},
        {"blanks and tabs around the code", " \t 10 \t\n1.5\n", {"10|1.5"}, "End"},
        {"the value keeps its blanks", "  1\n  two words\t \n", {"1|  two words\t "}, "End"},
        {"empty value", "  1\n\n  0\nEOF\n", {"1|", "0|EOF"}, "End"},
        {"last line without a line end", "  0\nEOF", {"0|EOF"}, "End"},
        {"signed codes", "-1\nx\n+5\ny\n", {"-1|x", "5|y"}, "End"},
        {"short line with control bytes is a value", "  1\na\x01" "b\n", {"1|a\x01" "b"}, "End"},
        {"empty file", "", {}, "End"},
        {"truncated pair", "  0\nSECTION\n  2\n", {"0|SECTION"}, "End"},
        {"truncated pair, code without line end", "  0\nSECTION\n  2", {"0|SECTION"}, "End"},
        {"truncated pair, CR", "  0\rSECTION\r  2\r", {"0|SECTION"}, "End"},
        {"code that is a word", "  0\nSECTION\nabc\nx\n", {"0|SECTION"}, "Error 3: a group code was expected"},
        {"code with trailing junk", "10x\n1\n", {}, "Error 1: a group code was expected"},
        {"code with a fraction", "10.0\n1\n", {}, "Error 1: a group code was expected"},
        {"code of ten digits", "1234567890\nx\n", {}, "Error 1: a group code was expected"},
        {"blank code line", "  0\nA\n \n x\n", {"0|A"}, "Error 3: a group code was expected"},
        {"lone sign", "-\nx\n", {}, "Error 1: a group code was expected"},
        {"long line of NUL bytes", "  0\nSECTION\n" + nuls + "\n  0\nEOF\n", {"0|SECTION"},
         "Error 3: a line of more than 4096 bytes holds control characters"},
        {"long value with a control byte after 4096", "  1\n" + std::string(5000, 'a') + "\x1f\n", {},
         "Error 2: a line of more than 4096 bytes holds control characters"},
        {"long value with a control byte before 4096", "  1\n\x0e" + std::string(5000, 'a') + "\n", {},
         "Error 2: a line of more than 4096 bytes holds control characters"},
        {"long value of text and tabs", "  1\n" + std::string(4000, 'a') + "\t\t" + std::string(1000, 'b') + "\n",
         {"1|" + std::string(4000, 'a') + "\t\t" + std::string(1000, 'b')}, "End"},
        {"line of exactly 1 MiB", "  1\n" + std::string(1 << 20, 'a') + "\n", {"1|" + std::string(1 << 20, 'a')},
         "End"},
        {"line over 1 MiB", "  0\nA\n  1\n" + std::string((1 << 20) + 1, 'a') + "\n", {"0|A"},
         "Error 4: a line is longer than 1 MiB"},
    };
    for (const Case& c : cases)
        for (std::size_t block : kBlocks) {
            if (c.in.size() > 100000 && block && block < 7)
                continue;   // a megabyte in 1-byte blocks proves nothing more
            // Every case is read in each block size, and groups, end and the text flag must come
            // out the same in all of them.
            const Read r = readBytes(c.in, block);
            EXPECT_EQ(r.groups, c.groups) << c.name << ", " << blockName(block);
            EXPECT_EQ(r.end, c.end) << c.name << ", " << blockName(block);
            EXPECT_FALSE(r.binary) << c.name;
        }
}

TEST(Tokenizer, TextPositionsAreCodeLines)
{
    for (std::size_t block : kBlocks) {
        // A byte order mark, then CR LF, CR and LF endings: the groups' code lines are 1, 3 and 5,
        // so the mark takes no line and every kind of line end counts as one.
        const Read r = readBytes("\xEF\xBB\xBF  0\r\nSECTION\r\n  2\rHEADER\r  9\n$ACADVER\n", block);
        EXPECT_EQ(r.positions, (std::vector<unsigned long long>{1, 3, 5})) << blockName(block);
    }
}

// A source of a head, then gigabytes of NUL bytes, then the end of a file,
// made up as it is read; it remembers how far it was read.
class NulSea : public readers::Source {
public:
    explicit NulSea(std::string head) : head_(std::move(head)) {}
    // Serves any byte range without storing the gigabytes: past the end it returns 0, and a longer
    // request is cut to what remains before each byte is picked.
    long long read(unsigned long long offset, char* out, std::size_t n) override
    {
        if (offset >= size())
            return 0;
        n = std::size_t(std::min<unsigned long long>(n, size() - offset));
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned long long at = offset + i;
            // Offsets below the head's size come from the head, the last tail_.size() offsets from
            // the tail, and everything between is NUL.
            out[i] = at < head_.size() ? head_[at] : at >= size() - tail_.size() ? tail_[at - (size() - tail_.size())] : '\0';
        }
        // furthest records the highest offset handed out, so the test can bound how much of the
        // source the tokenizer pulled in.
        furthest = std::max(furthest, offset + n);
        return (long long)n;
    }
    unsigned long long size() const override { return head_.size() + kNuls + tail_.size(); }
    unsigned long long furthest = 0;
    // 3 GiB of NULs, so a read that ran on to the tail would show a furthest in the gigabytes.
    static constexpr unsigned long long kNuls = 3ULL << 30;

private:
    std::string head_;
    // A line end, then a final EOF group, so the source is a complete file if read to its end.
    std::string tail_ = "\n  0\nEOF\n";
};

TEST(Tokenizer, GigabytesOfNulBytesEndTheReadWithinAFewKilobytes)
{
    for (std::size_t block : {std::size_t(0), std::size_t(1024)}) {
        NulSea sea("  0\nSECTION\n  2\nENTITIES\n");
        const Read r = readAll(sea, block);
        EXPECT_EQ(r.groups, (Groups{"0|SECTION", "2|ENTITIES"}));
        EXPECT_EQ(r.end, "Error 5: a line of more than 4096 bytes holds control characters");
        // With the default block size the bound uses the tokenizer's own kBlockSize; with
        // 1024-byte blocks furthest may reach at most 25 + 4097 + 1024 = 5146.
        const std::size_t b = block ? block : dxf::Tokenizer::kBlockSize;
        // The line is judged once 4097 of its bytes are in; reads come in whole blocks.
        EXPECT_LE(sea.furthest, 25 + 4097 + b) << blockName(block);
    }
}

// ------------------------------------------------------------------ binary

// Writes binary DXF by hand, each value in the encoding its code has by the
// DXF reference, so that a wrong range in the tokenizer shows.
class Bin {
public:
    // The 22-byte sentinel: the 18 characters of the title, CR LF, 0x1A and a NUL, so binary
    // groups start at offset 22.
    explicit Bin(bool wide) : wide_(wide) { bytes.assign("AutoCAD Binary DXF\r\n\x1a\0", 22); }
    // Wide codes are always two little-endian bytes; narrow codes below 255 take one byte, and any
    // other is the escape byte 0xFF followed by two bytes, e.g. 1000 becomes FF E8 03.
    Bin& code(int c)
    {
        if (wide_) {
            put(std::uint64_t(c), 2);
        } else if (c < 255) {
            bytes += char(c);
        } else {
            bytes += '\xff';
            put(std::uint64_t(c), 2);
        }
        return *this;
    }
    Bin& str(int c, const std::string& s) { code(c); bytes += s; bytes += '\0'; return *this; }
    // The double's bit pattern is copied into an integer and written as eight little-endian bytes,
    // so a NaN or infinity goes into the file unchanged.
    Bin& real(int c, double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        code(c);
        put(bits, 8);
        return *this;
    }
    // put keeps only the low bytes, so a negative value comes out in two's complement, e.g.
    // i32(420, -1) writes FF FF FF FF.
    Bin& i16(int c, int v) { code(c); put(std::uint64_t(v), 2); return *this; }
    Bin& i32(int c, long v) { code(c); put(std::uint64_t(v), 4); return *this; }
    Bin& i64(int c, long long v) { code(c); put(std::uint64_t(v), 8); return *this; }
    Bin& boolean(int c, int v) { code(c); bytes += char(v); return *this; }
    // A chunk is its length in one byte, then the bytes themselves.
    Bin& chunk(int c, const std::string& b) { code(c); bytes += char(b.size()); bytes += b; return *this; }
    std::string bytes;

private:
    // Little-endian: byte i holds bits 8i to 8i+7 of v.
    void put(std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            bytes += char(v >> (8 * i) & 0xff);
    }
    bool wide_;
};

TEST(Tokenizer, BinaryValueTypesInBothCodeWidths)
{
    for (bool wide : {true, false}) {
        Bin b(wide);
        // One group of each value type, with codes taken from both ends of their ranges and from
        // the extended-data codes above 1000.
        b.str(0, "SECTION").str(2, "ENTITIES")
            .real(10, 1.5).real(20, -0.1).real(1041, 1e300)
            .i16(62, -3).i16(70, 32767).i16(280, 2).i16(1070, -5)
            .i32(90, 100000).i32(420, -1).i32(1071, 70000)
            .i64(160, 1LL << 40)
            .boolean(290, 1).boolean(291, 0)
            .chunk(310, std::string("\0\x01\xfe\xff", 4)).chunk(1004, "")
            .str(1000, "").str(999, "comment")
            .str(0, "EOF");
        // Binary chunks show as their raw bytes, so the 310 group's NUL and high bytes must come
        // through intact.
        const Groups expected = {
            "0|SECTION", "2|ENTITIES",
            "10|1.5", "20|-0.10000000000000001", "1041|1.0000000000000001e+300",
            "62|-3", "70|32767", "280|2", "1070|-5",
            "90|100000", "420|-1", "1071|70000",
            "160|1099511627776",
            "290|1", "291|0",
            std::string("310|\0\x01\xfe\xff", 8), "1004|",
            "1000|", "999|comment",
            "0|EOF",
        };
        // Blocks of 1, 3 and 8 bytes split codes, strings and doubles at every offset.
        for (std::size_t block : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(8)}) {
            const Read r = readBytes(b.bytes, block);
            const std::string name = std::string(wide ? "2-byte" : "1-byte") + " codes, " + blockName(block);
            EXPECT_TRUE(r.binary) << name;
            EXPECT_EQ(r.groups, expected) << name;
            EXPECT_EQ(r.end, "End") << name;
            ASSERT_EQ(r.positions.size(), expected.size()) << name;
            // Byte offsets: the sentinel, then (0, "SECTION") of 1 or 2 + 8 bytes.
            EXPECT_EQ(r.positions[0], 22u) << name;
            EXPECT_EQ(r.positions[1], wide ? 32u : 31u) << name;
        }
    }
}

TEST(Tokenizer, BinaryEndsAndErrors)
{
    struct Case {
        const char* name;
        std::string in;
        Groups groups;
        std::string end;
    };
    // Both heads are the 22-byte sentinel plus (0, "SECTION"), 32 bytes with wide codes and 31
    // with narrow ones; each case's own bytes start right after.
    const std::string head = Bin(true).str(0, "SECTION").bytes;
    const std::string headNarrow = Bin(false).str(0, "SECTION").bytes;
    // A value cut off by the end of the input ends the read as End after the last whole group, not
    // as an error; only an impossible code or an oversize string is an Error, reported at offset
    // 32 where that group begins.
    const Case cases[] = {
        {"truncated double", head + std::string("\x0a\0\0\0\0\0\xf8\x3f", 8), {"0|SECTION"}, "End"},
        {"truncated code", head + std::string("\x0a", 1), {"0|SECTION"}, "End"},
        {"truncated escaped code", headNarrow + "\xff\xe8", {"0|SECTION"}, "End"},
        {"string without its NUL", head + std::string("\x02\0ENTIT", 7), {"0|SECTION"}, "End"},
        {"truncated chunk", head + std::string("\x36\x01\x05" "abc", 6), {"0|SECTION"}, "End"},
        {"sentinel alone", Bin(true).bytes, {}, "End"},
        {"code beyond DXF's", head + std::string("\x30\x04x\0", 4), {"0|SECTION"},
         "Error 32: a group code was expected"},
        {"string over 1 MiB", head + std::string("\x01\0", 2) + std::string((1 << 20) + 10, 'a'), {"0|SECTION"},
         "Error 32: a string value is longer than 1 MiB"},
    };
    for (const Case& c : cases)
        for (std::size_t block : {std::size_t(0), std::size_t(1), std::size_t(5)}) {
            // Over a megabyte in tiny blocks is left out, as it would only repeat the
            // default-block result slowly.
            if (c.in.size() > 100000 && block)
                continue;
            const Read r = readBytes(c.in, block);
            EXPECT_TRUE(r.binary) << c.name;
            EXPECT_EQ(r.groups, c.groups) << c.name << ", " << blockName(block);
            EXPECT_EQ(r.end, c.end) << c.name << ", " << blockName(block);
        }
}

// Without a leading (0, "SECTION"), the width comes from the version: one
// byte up to R12, two from R13 (AC1012) on.
TEST(Tokenizer, BinaryCodeWidthFromTheVersion)
{
    // AC1012 is the first version listed with two-byte codes; AC1009 and below keep one byte.
    const std::pair<const char*, bool> versions[] = {
        {"AC1006", false}, {"AC1009", false}, {"AC1012", true},
        {"AC1014", true},  {"AC1015", true},  {"AC1032", true},
    };
    for (const auto& [version, wide] : versions) {
        Bin b(wide);
        // A 999 comment comes first so that the stream does not open with (0, "SECTION"), yet
        // every later group must still decode, which needs the right width.
        b.str(999, "a comment first").str(9, "$ACADVER").str(1, version).str(0, "EOF");
        const Read r = readBytes(b.bytes);
        EXPECT_EQ(r.groups, (Groups{"999|a comment first", "9|$ACADVER", std::string("1|") + version, "0|EOF"}))
            << version;
    }
}

TEST(Tokenizer, ValueTypeByCodeRange)
{
    using V = dxf::ValueType;
    // Each range is probed at its first and last code where both are listed, e.g. 60 and 79 for
    // Int16, so an off-by-one boundary in valueType fails here.
    const std::pair<int, V> cases[] = {
        {0, V::String},   {9, V::String},   {10, V::Real},    {39, V::Real},    {59, V::Real},
        {60, V::Int16},   {79, V::Int16},   {90, V::Int32},   {99, V::Int32},   {100, V::String},
        {105, V::String}, {110, V::Real},   {149, V::Real},   {160, V::Int64},  {169, V::Int64},
        {170, V::Int16},  {210, V::Real},   {239, V::Real},   {270, V::Int16},  {289, V::Int16},
        {290, V::Bool},   {299, V::Bool},   {300, V::String}, {310, V::Binary}, {319, V::Binary},
        {330, V::String}, {370, V::Int16},  {389, V::Int16},  {390, V::String}, {400, V::Int16},
        {410, V::String}, {420, V::Int32},  {430, V::String}, {440, V::Int32},  {459, V::Int32},
        {460, V::Real},   {470, V::String}, {999, V::String}, {1000, V::String}, {1004, V::Binary},
        {1005, V::String}, {1010, V::Real}, {1059, V::Real},  {1060, V::Int16}, {1070, V::Int16},
        {1071, V::Int32}, {-1, V::String},
    };
    // The enum is compared as int so that a mismatch prints as a number.
    for (const auto& [code, type] : cases)
        EXPECT_EQ(int(dxf::valueType(code)), int(type)) << "code " << code;
}

// ------------------------------------------------------------------ numbers

dxf::Group text(const char* v)
{
    // A group carrying only a text value, for testing the number parsers on strings.
    dxf::Group g;
    g.value = v;
    return g;
}

TEST(Tokenizer, RealsFromText)
{
    struct Case {
        const char* in;
        bool ok;
        double out;
    };
    // Blanks around the number are allowed; anything else left over, a second sign, words such as
    // nan and inf, hexadecimal, and values out of double range such as 1e999 are refused.
    const Case cases[] = {
        {"1.5", true, 1.5},           {" \t+2.5 \t", true, 2.5},  {"-0.1", true, -0.1},
        {"0.1", true, 0.1},           {"1e3", true, 1000},        {"1E-3", true, 0.001},
        {".5", true, 0.5},            {"5.", true, 5},            {"-0", true, 0},
        {"123456.789", true, 123456.789}, {"1e308", true, 1e308},
        {"", false, 0},               {"  ", false, 0},           {"abc", false, 0},
        {"1.5x", false, 0},           {"1.5 2", false, 0},        {"+-1", false, 0},
        {"++1", false, 0},            {"nan", false, 0},          {"inf", false, 0},
        {"-infinity", false, 0},      {"1e999", false, 0},        {"0x10", false, 0},
    };
    for (const Case& c : cases) {
        // -7 is a value no case produces, so a failed parse must leave it untouched.
        double v = -7;
        EXPECT_EQ(text(c.in).real(v), c.ok) << '"' << c.in << '"';
        if (c.ok)
            EXPECT_EQ(v, c.out) << '"' << c.in << '"';
        else
            EXPECT_EQ(v, -7) << "left alone: \"" << c.in << '"';
        // realOr gives the parsed value or, on failure, the fallback -9.
        EXPECT_EQ(text(c.in).realOr(-9), c.ok ? c.out : -9) << '"' << c.in << '"';
    }
}

TEST(Tokenizer, IntegersFromText)
{
    struct Case {
        const char* in;
        bool ok;
        long long out;
    };
    // Whole-valued reals such as "1.0" and "1e3" count as integers; "1.5" does not, and "1e19"
    // lies beyond long long's range of about 9.22e18.
    const Case cases[] = {
        {"42", true, 42},       {" -7 ", true, -7},   {"+3", true, 3},
        {"1.0", true, 1},       {"  256.000 ", true, 256}, {"1e3", true, 1000},
        {"9223372036854775807", true, std::numeric_limits<long long>::max()},
        {"-9223372036854775808", true, std::numeric_limits<long long>::min()},
        {"1.5", false, 0},      {"abc", false, 0},    {"", false, 0},
        {"1e19", false, 0},     {"7 8", false, 0},    {"nan", false, 0},
    };
    for (const Case& c : cases) {
        long long v = -77;
        EXPECT_EQ(text(c.in).integer(v), c.ok) << '"' << c.in << '"';
        EXPECT_EQ(v, c.ok ? c.out : -77) << '"' << c.in << '"';
        EXPECT_EQ(text(c.in).integerOr(-9), c.ok ? c.out : -9) << '"' << c.in << '"';
    }
    // trimmed drops blanks and tabs at both ends but keeps the inner blank.
    EXPECT_EQ(text(" \tLayer 1 \t").trimmed(), "Layer 1");
}

TEST(Tokenizer, NumbersOfBinaryGroups)
{
    dxf::Group g;
    // A binary number goes through the same real and integer checks as text: 3 passes both, 2.5
    // only real.
    g.binaryNumber = true;
    double r = 0;
    long long i = 0;
    g.number = 3;
    EXPECT_TRUE(g.real(r));
    EXPECT_EQ(r, 3);
    EXPECT_TRUE(g.integer(i));
    EXPECT_EQ(i, 3);
    g.number = 2.5;
    EXPECT_FALSE(g.integer(i));
    // Non-finite numbers fail both conversions, and realOr falls back.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        g.number = bad;
        EXPECT_FALSE(g.real(r)) << bad;
        EXPECT_FALSE(g.integer(i)) << bad;
        EXPECT_EQ(g.realOr(4), 4) << bad;
    }
    // A non-finite double in a file reaches the reader as "not a number".
    const std::string nanBytes = Bin(true).str(0, "SECTION").real(10, std::nan("")).bytes;
    readers::MemorySource src(nanBytes.data(), nanBytes.size());
    dxf::Tokenizer t(src);
    ASSERT_EQ(t.next(g), Status::Ok);
    ASSERT_EQ(t.next(g), Status::Ok);
    EXPECT_EQ(g.code, 10);
    EXPECT_FALSE(g.real(r));
}

// ------------------------------------------------------------------ fixtures

std::string fileBytes(const std::string& path)
{
    // Reads a whole file; a path that cannot be opened yields an empty string, which the caller
    // checks.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// ezdxf's text and binary saves of one drawing give the same groups: the
// same codes, the same strings, the same numbers (text parsed exactly as the
// binary's doubles), binary chunks as the text's hexadecimal digits.
TEST(Tokenizer, TextAndBinarySavesReadAlike)
{
    for (const char* version : {"R12", "R2018"}) {
        const std::string base = std::string(DXF_FIXTURES) + "/tokens_" + version;
        // Both files are read fully into memory and tokenized side by side, group for group.
        const std::string textBytes = fileBytes(base + ".dxf"), binBytes = fileBytes(base + "_bin.dxf");
        ASSERT_FALSE(textBytes.empty()) << base;
        readers::MemorySource textSrc(textBytes.data(), textBytes.size()), binSrc(binBytes.data(), binBytes.size());
        dxf::Tokenizer tt(textSrc), tb(binSrc);
        dxf::Group a, b;
        std::size_t groups = 0, numbers = 0, chunks = 0;
        Status sa, sb;
        while ((sa = tt.next(a)) == Status::Ok) {
            sb = tb.next(b);
            ASSERT_EQ(sb, Status::Ok) << version << " group " << groups;
            ASSERT_EQ(a.code, b.code) << version << " group " << groups;
            ++groups;
            // Comparison by value type: strings must match byte for byte, binary chunks must match
            // once the binary's bytes are written as uppercase hexadecimal, and every other type
            // must parse from text to exactly the double the binary holds.
            const dxf::ValueType type = dxf::valueType(a.code);
            if (type == dxf::ValueType::String) {
                ASSERT_EQ(a.value, b.value) << version << " group " << groups;
            } else if (type == dxf::ValueType::Binary) {
                std::string hex;
                for (unsigned char c : b.value) {
                    char h[3];
                    std::snprintf(h, sizeof h, "%02X", c);
                    hex += h;
                }
                // The text line is trimmed before it is compared with the hex.
                ASSERT_EQ(a.trimmed(), hex) << version << " group " << groups;
                ++chunks;
            } else {
                double x = 0, y = 0;
                ASSERT_TRUE(a.real(x)) << version << " " << a.code << " " << a.value;
                ASSERT_TRUE(b.real(y)) << version << " " << b.code;
                ASSERT_EQ(x, y) << version << " code " << a.code << " text " << a.value;
                ++numbers;
            }
        }
        EXPECT_EQ(sa, Status::End) << version;
        EXPECT_EQ(tb.next(b), Status::End) << version;
        EXPECT_FALSE(tt.binary());
        EXPECT_TRUE(tb.binary());
        // Lower bounds on the counts keep the comparison from passing on a nearly empty fixture.
        EXPECT_GT(groups, 500u) << version;
        EXPECT_GT(numbers, 100u) << version;
        EXPECT_GE(chunks, 1u) << version;
    }
}

// ------------------------------------------------------------------ files

struct TempDir {
    // mkdtemp replaces the XXXXXX with a unique suffix and creates the directory.
    TempDir()
    {
        char tmpl[] = "/tmp/tokenizer-test-XXXXXX";
        path = mkdtemp(tmpl);
    }
    // Removes the directory with all the files a test left in it.
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string operator/(const char* name) const { return path + "/" + name; }
    std::string path;
};

void writeFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, destroyed at the end of the statement, so the file is closed and
    // complete before the next line opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// n groups (10, "i.5") and a closing EOF, n + 1 groups in all; a group is 8 bytes for i below 10,
// 9 below 100 and 10 below 1000.
std::string manyGroups(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += " 10\n" + std::to_string(i) + ".5\n";
    return s + "  0\nEOF\n";
}

TEST(Tokenizer, FileSourceRefusesWhatIsNotARegularFileWithoutBlocking)
{
    TempDir dir;
    const std::string fifo = dir / "f.dxf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened on another thread: if the open blocked, as opening a FIFO for reading does while no
    // writer exists, the test thread can still time out and recover.
    auto opening = std::async(std::launch::async, [&] {
        readers::FileSource::Open why = readers::FileSource::Open::Ok;
        const bool opened = readers::FileSource::open(fifo, why) != nullptr;
        return std::make_pair(opened, why);
    });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Give the blocked open its writer so that the test ends.
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ADD_FAILURE() << "opening a FIFO blocked";
        opening.wait();
        if (w >= 0)
            ::close(w);
        return;
    }
    const auto [opened, why] = opening.get();
    EXPECT_FALSE(opened);
    EXPECT_EQ(int(why), int(readers::FileSource::Open::NotRegular));

    readers::FileSource::Open why2 = readers::FileSource::Open::Ok;
    // A directory is refused as not regular, and a missing path as one that cannot be opened.
    EXPECT_EQ(readers::FileSource::open(dir.path, why2), nullptr);
    EXPECT_EQ(int(why2), int(readers::FileSource::Open::NotRegular));
    EXPECT_EQ(readers::FileSource::open(dir / "missing.dxf", why2), nullptr);
    EXPECT_EQ(int(why2), int(readers::FileSource::Open::CannotOpen));
}

TEST(Tokenizer, FileSourceReadsAFileInBlocks)
{
    TempDir dir;
    const std::string path = dir / "a.dxf";
    const std::string bytes = manyGroups(2000);
    writeFile(path, bytes);
    readers::FileSource::Open why;
    auto f = readers::FileSource::open(path, why);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->size(), bytes.size());
    // 1000-byte blocks are compared with the default, over the 2001 groups of manyGroups(2000).
    const Read fromFile = readAll(*f, 1000);
    const Read fromMemory = readBytes(bytes);
    EXPECT_EQ(fromFile.groups, fromMemory.groups);
    EXPECT_EQ(fromFile.end, "End");
    EXPECT_EQ(fromFile.groups.size(), 2001u);
    // Nothing touched the file, so it is reported unchanged.
    EXPECT_FALSE(f->changed());
}

TEST(Tokenizer, AFileThatShrinksUnderTheReadIsChanged)
{
    TempDir dir;
    const std::string path = dir / "a.dxf";
    writeFile(path, manyGroups(20000));
    readers::FileSource::Open why;
    auto f = readers::FileSource::open(path, why);
    ASSERT_TRUE(f);
    const unsigned long long size = f->size();
    char buf[64];
    // A read across the end returns the 10 bytes there, and one starting at the end returns 0.
    EXPECT_EQ(f->read(size - 10, buf, sizeof buf), 10);
    EXPECT_EQ(f->read(size, buf, sizeof buf), 0);

    bool cut = false;
    // The progress callback, called as blocks are read, cuts the file to 5000 bytes the first time
    // and never cancels, so the read can only stop on seeing the change.
    dxf::Tokenizer t(*f, [&](double) {
        if (!cut)
            cut = truncate(path.c_str(), 5000) == 0;
        return true;
    });
    t.setBlockSize(4096);
    dxf::Group g;
    Status s;
    int groups = 0;
    while ((s = t.next(g)) == Status::Ok)
        ++groups;
    EXPECT_TRUE(cut);
    EXPECT_EQ(s, Status::Changed);
    EXPECT_LT(groups, 20000);
    // A read at 6000, inside the size at open but past the cut, returns -1 rather than a short
    // count.
    EXPECT_EQ(f->read(6000, buf, sizeof buf), -1);
    EXPECT_TRUE(f->changed());
}

TEST(Tokenizer, ChangedSeesWritesAndReplacements)
{
    TempDir dir;
    const std::string path = dir / "a.dxf";
    writeFile(path, manyGroups(10));
    readers::FileSource::Open why;
    auto written = readers::FileSource::open(path, why);
    auto replaced = readers::FileSource::open(path, why);
    ASSERT_TRUE(written && replaced);
    EXPECT_FALSE(written->changed());

    // Same size, new bytes: only the times tell.
    struct timespec old[2];
    struct stat st {};
    stat(path.c_str(), &st);
    old[0] = st.st_atim;
    old[1] = st.st_mtim;
    // The modification time is moved by one nanosecond, wrapping within the second, while the
    // access time is written back unchanged.
    old[1].tv_nsec = (old[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    EXPECT_TRUE(written->changed());

    // Another file of the same size renamed over it: the path's inode differs.
    auto fresh = readers::FileSource::open(path, why);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->changed());
    writeFile(dir / "b.dxf", manyGroups(10));
    // rename replaces the path's entry atomically, so both fresh and the older replaced see a
    // different file at the path.
    ASSERT_EQ(rename((dir / "b.dxf").c_str(), path.c_str()), 0);
    EXPECT_TRUE(fresh->changed());
    EXPECT_TRUE(replaced->changed());
}

// ------------------------------------------------------------------ progress

TEST(Tokenizer, ProgressAfterEveryBlockAndCancel)
{
    // manyGroups(1000) is 10 × 8 + 90 × 9 + 900 × 10 + 8 = 9898 bytes.
    const std::string bytes = manyGroups(1000);
    {
        readers::MemorySource src(bytes.data(), bytes.size());
        std::vector<double> seen;
        dxf::Tokenizer t(src, [&](double f) {
            seen.push_back(f);
            return true;
        });
        t.setBlockSize(1000);
        dxf::Group g;
        while (t.next(g) == Status::Ok) {
        }
        // One call per block: ceil(9898 / 1000) = 10 calls, rising from 1000 / 9898 after the
        // first block to exactly 1.0 after the last.
        ASSERT_EQ(seen.size(), (bytes.size() + 999) / 1000);
        for (std::size_t i = 1; i < seen.size(); ++i)
            EXPECT_LT(seen[i - 1], seen[i]);
        EXPECT_EQ(seen.front(), 1000.0 / double(bytes.size()));
        EXPECT_EQ(seen.back(), 1.0);
    }
    {
        readers::MemorySource src(bytes.data(), bytes.size());
        int calls = 0;
        // Returns true for calls 1 and 2 and false for the third, which cancels the read.
        dxf::Tokenizer t(src, [&](double) { return ++calls < 3; });
        t.setBlockSize(1000);
        dxf::Group g;
        int groups = 0;
        Status s;
        while ((s = t.next(g)) == Status::Ok)
            ++groups;
        EXPECT_EQ(s, Status::Cancelled);
        EXPECT_EQ(calls, 3);
        // The groups of the two blocks read: 10 of 8 bytes (" 10\n0.5\n"),
        // 90 of 9 and 111 of 10 make exactly 2000 bytes.
        EXPECT_EQ(groups, 211);
        // Once cancelled, next keeps reporting Cancelled without calling the callback again.
        EXPECT_EQ(t.next(g), Status::Cancelled);
        EXPECT_EQ(calls, 3);
    }
}

}  // namespace
