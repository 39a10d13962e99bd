// The R2007 container: its decompressor and checks on hand-made input, and
// the sample drawing, whole and with its pages, maps and header damaged.

#include "dwg/Containers.h"
#include "dwg/Crc64.h"
#include "dwg/Decompress2007.h"
#include "dwg/PageChecksum2007.h"
#include "dwg/ReedSolomon2007.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using dwg::Decompress2007Status;

// Returns the bytes from `from` to `to`, both included, each cut to its low eight bits;
// counting(1, 8) gives the eight bytes 1 to 8, and counting(0, 255) gives all 256 values once.
Bytes counting(int from, int to)
{
    Bytes b;
    for (int i = from; i <= to; ++i)
        b.push_back(static_cast<std::uint8_t>(i));
    return b;
}

// Takes the left side by value and appends to that copy, so expressions such as kEight +
// Bytes{0x37, 0x00} build a stream without changing either operand.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Repeats `pattern` cyclically and cuts the last round short; times(counting(1, 8), 30) is 1 to 8
// three times, then 1 to 6. The pattern must not be empty, since its size is used as a modulus.
Bytes times(const Bytes& pattern, std::size_t n)
{
    Bytes b;
    while (b.size() < n)
        b.push_back(pattern[b.size() % pattern.size()]);
    return b;
}

// ---- Decompression ---------------------------------------------------------

struct DecompressCase {
    const char* name;
    Bytes stream;
    // The room handed to the decompressor. The expected status depends on it as much as on the
    // stream: the same kEight gives Ok at 8, OutputOverrun at 7 and OutputShort at 9.
    std::size_t outputSize;
    Decompress2007Status status;
    Bytes output;  // checked when the status is Ok
};

// Failures name the case, not its bytes.
void PrintTo(const DecompressCase& c, std::ostream* os) { *os << c.name; }

// A literal of eight bytes 1..8 opens most streams: opcode 0x00 is a
// literal of 0 + 8 bytes, which keep their order.
const Bytes kEight = Bytes{0x00} + counting(1, 8);

class Decompress : public testing::TestWithParam<DecompressCase> {};

// Runs one stream into a buffer of exactly outputSize bytes and checks both the status and that
// nothing was written past that size.
TEST_P(Decompress, GivesTheBytesOrTheFault)
{
    const DecompressCase& c = GetParam();
    // Guard bytes after the output catch a write past its end.
    Bytes out(c.outputSize + 16, 0xee);
    const Decompress2007Status status =
        dwg::decompress2007(c.stream.data(), c.stream.size(), out.data(), c.outputSize);
    // Statuses are compared as ints, so a failure prints two numbers.
    EXPECT_EQ(static_cast<int>(status), static_cast<int>(c.status));
    // Checked for every case, failing ones too: a decompressor that stops with an error must still
    // not have written past its room.
    EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(c.outputSize), out.end()), Bytes(16, 0xee));
    // On a failure the first outputSize bytes are left unchecked, so a partial output is allowed.
    if (c.status == Decompress2007Status::Ok) {
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.outputSize)), c.output);
    }
}

// Literal lengths are traced from the opcode. 0x02 and 0x07 add 8, giving 10 and 15 bytes. 0x0f
// gives 0x17 plus the next byte: 0x0f, 0x01 is 24 and 0x0f, 0x11 is 40. The expected outputs show
// the order literals are stored in: runs of 32 come back as four 8-byte groups, last group first,
// and the 8 bytes left over follow. In the copy cases the bytes past the literal repeat earlier
// output. For example, 30 bytes from an 8-byte literal means a 22-byte copy that reads its own
// output, and 19 threes means a copy one byte back.
const DecompressCase kDecompressCases[] = {
    {"LiteralOfEightKeepsItsOrder", kEight, 8, Decompress2007Status::Ok, counting(1, 8)},
    {"LiteralOfTenIsShuffled", Bytes{0x02} + counting(1, 10), 10, Decompress2007Status::Ok,
     Bytes{10, 2, 3, 4, 5, 6, 7, 8, 9, 1}},
    {"LiteralOfFifteenReversesItsPairs", Bytes{0x07} + counting(1, 15), 15, Decompress2007Status::Ok,
     Bytes{15, 14, 10, 11, 12, 13, 2, 3, 4, 5, 6, 7, 8, 9, 1}},
    {"ExtendedLiteralLength", Bytes{0x0f, 0x01} + counting(1, 24), 24, Decompress2007Status::Ok,
     counting(17, 24) + counting(9, 16) + counting(1, 8)},
    {"LiteralOfFortyIsAChunkOf32AndOneOf8", Bytes{0x0f, 0x11} + counting(1, 40), 40, Decompress2007Status::Ok,
     counting(25, 32) + counting(17, 24) + counting(9, 16) + counting(1, 8) + counting(33, 40)},
    {"StreamOpeningWithAnEmptyCopy", Bytes{0x20, 0x00, 0x00, 0x02, 1, 2}, 2, Decompress2007Status::Ok,
     Bytes{2, 1}},
    {"CopyOpcodeHighNibble3To15", kEight + Bytes{0x37, 0x00}, 11, Decompress2007Status::Ok,
     counting(1, 8) + counting(1, 3)},
    {"CopyOpcode1", kEight + Bytes{0x10, 0x07, 0x00}, 11, Decompress2007Status::Ok, counting(1, 8) + counting(1, 3)},
    {"CopyOpcode0OverlapsItsOutput", kEight + Bytes{0x03, 0x07, 0x00}, 30, Decompress2007Status::Ok,
     times(counting(1, 8), 30)},
    {"CopyOpcode0TakesTheNextOpcodesTopBit", kEight + Bytes{0x00, 0x07, 0x80}, 43, Decompress2007Status::Ok,
     times(counting(1, 8), 43)},
    {"CopyOpcode2Short", kEight + Bytes{0x23, 0x08, 0x00, 0x00}, 11, Decompress2007Status::Ok,
     counting(1, 8) + counting(1, 3)},
    {"CopyOpcode2Long", kEight + Bytes{0x28, 0x07, 0x00, 0x00, 0x00}, 264, Decompress2007Status::Ok,
     times(counting(1, 8), 264)},
    {"CopyThenShortLiteral", kEight + Bytes{0x37, 0x02, 9, 10}, 13, Decompress2007Status::Ok,
     counting(1, 8) + counting(1, 3) + Bytes{10, 9}},
    {"CopyThenCopyAfterOpcode15", kEight + Bytes{0x37, 0x00, 0xf0, 0x00, 0x00}, 30, Decompress2007Status::Ok,
     counting(1, 8) + counting(1, 3) + Bytes(19, 3)},
    {"CopyThenLongLiteral", kEight + Bytes{0x37, 0x00, 0x00} + counting(11, 18), 19, Decompress2007Status::Ok,
     counting(1, 8) + counting(1, 3) + counting(11, 18)},
    {"EmptyStreamEmptyOutput", Bytes{}, 0, Decompress2007Status::Ok, Bytes{}},

    {"CopyFromBeforeTheStart", kEight + Bytes{0x37, 0x08}, 11, Decompress2007Status::OffsetBeforeStart, {}},
    {"CopyPastTheOutput", kEight + Bytes{0x37, 0x00}, 10, Decompress2007Status::OutputOverrun, {}},
    {"LongCopyPastTheOutput", kEight + Bytes{0x28, 0x07, 0x00, 0x00, 0xf8}, 1000, Decompress2007Status::OutputOverrun,
     {}},
    {"LiteralPastTheOutput", kEight, 7, Decompress2007Status::OutputOverrun, {}},
    {"LiteralPastTheStream", Bytes{0x00, 1, 2, 3}, 8, Decompress2007Status::Truncated, {}},
    {"CopyInstructionCutShort", kEight + Bytes{0x10, 0x07}, 11, Decompress2007Status::Truncated, {}},
    {"ExtendedLengthCutShort", Bytes{0x0f, 0xff, 0x01}, 300, Decompress2007Status::Truncated, {}},
    {"OpeningCopyCutShort", Bytes{0x20, 0x00}, 2, Decompress2007Status::Truncated, {}},
    {"ShortLiteralMissing", kEight + Bytes{0x37, 0x02}, 13, Decompress2007Status::Truncated, {}},
    {"OutputNotFilled", kEight, 9, Decompress2007Status::OutputShort, {}},
};

// Each instance is named after its case, so a failure names the stream's purpose rather than its
// bytes.
INSTANTIATE_TEST_SUITE_P(R2007, Decompress, testing::ValuesIn(kDecompressCases),
                         [](const testing::TestParamInfo<DecompressCase>& i) { return std::string(i.param.name); });

// Traced: 0x0f starts at 0x17, the byte 0xff adds 0xff and switches to 16-bit little-endian words,
// and the word 0x0001 adds 1 and ends the length. That is 0x17 + 0xff + 1 = 0x117 = 279 literal
// bytes, which exactly fill the output.
TEST(Decompress2007, LengthInSixteenBitWords)
{
    // 0x0f: 0x17, then 0xff: +0xff and words follow, 0x0001 ends them.
    const Bytes stream = Bytes{0x0f, 0xff, 0x01, 0x00} + times(counting(0, 255), 0x117);
    Bytes out(0x117);
    EXPECT_EQ(static_cast<int>(dwg::decompress2007(stream.data(), stream.size(), out.data(), out.size())),
              static_cast<int>(Decompress2007Status::Ok));
    // The same stream with one byte less room must report an overrun, not cut the literal short.
    EXPECT_EQ(static_cast<int>(dwg::decompress2007(stream.data(), stream.size(), out.data(), out.size() - 1)),
              static_cast<int>(Decompress2007Status::OutputOverrun));
}

// ---- Reed-Solomon, CRCs, checksum --------------------------------------------

TEST(ReedSolomon2007, InterleavedBlocksAreTakenByteAfterByte)
{
    // Three 255-byte code words whose bytes hold their own positions (mod 256), so each byte taken
    // shows where it was read from.
    Bytes coded(3 * 255);
    for (std::size_t i = 0; i < coded.size(); ++i)
        coded[i] = static_cast<std::uint8_t>(i);
    Bytes data(3 * 239);
    // Interleaved, data byte j of block b is coded byte b + 3j: data[238] is coded byte 0 + 3 *
    // 238 = 714, whose value is 714 & 0xff = 202.
    dwg::rsDataBytes(coded.data(), 3, 239, true, data.data());
    // Byte j of block b is coded byte b + 3j.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 3), (Bytes{0, 3, 6}));
    EXPECT_EQ(data[238], 714 & 0xff);
    EXPECT_EQ(Bytes(data.begin() + 239, data.begin() + 242), (Bytes{1, 4, 7}));
    EXPECT_EQ(Bytes(data.begin() + 478, data.begin() + 481), (Bytes{2, 5, 8}));

    // Not interleaved, the 717 data bytes are simply the first 717 coded bytes, so data[239] is
    // 239 and not the first byte of a second 255-byte block.
    dwg::rsDataBytes(coded.data(), 3, 239, false, data.data());
    // Not interleaved: all data first, the three words' parity after it.
    EXPECT_EQ(Bytes(data.begin() + 237, data.begin() + 241), (Bytes{237, 238, 239, 240}));
    EXPECT_EQ(data[716], 716 & 0xff);
}

TEST(Crc64, BothKindsOverAGroupAndATail)
{
    const Bytes data = counting(1, 13);  // a group of 8 and a tail of 5
    // Both seeds are derived from the length 13. Each CRC kind is checked from a zero seed and
    // from one of these seeds, so a seed that is ignored or mixed in the wrong way shows up.
    EXPECT_EQ(dwg::crcSeed1(0, 13), 0x40072910ffaeed63ULL);
    EXPECT_EQ(dwg::crcSeed2(0, 13), 0xffaeec5b40072903ULL);
    EXPECT_EQ(dwg::crc64Normal(data.data(), data.size(), 0), 0x55792bf9f616643fULL);
    EXPECT_EQ(dwg::crc64Mirrored(data.data(), data.size(), 0), 0x50b8f03e8c35af7aULL);
    EXPECT_EQ(dwg::crc64Normal(data.data(), data.size(), dwg::crcSeed2(0, 13)), 0x22a266b73050e1beULL);
    EXPECT_EQ(dwg::crc64Mirrored(data.data(), data.size(), dwg::crcSeed1(0, 13)), 0x9b27dae435511d88ULL);
}

TEST(PageChecksum2007, GroupTailSeedAndReduction)
{
    const Bytes data = counting(1, 13);
    EXPECT_EQ(dwg::pageChecksum2007(data.data(), data.size()), 0xf45c12f7u);
    EXPECT_EQ(dwg::pageChecksum2007(data.data(), data.size(), 5), 0x37f466e8u);
    // Longer than one reduction chunk (0x15b0 bytes).
    Bytes longer(0x15b0 + 13);
    for (std::size_t i = 0; i < longer.size(); ++i)
        longer[i] = static_cast<std::uint8_t>(i * 7 + 3);
    EXPECT_EQ(dwg::pageChecksum2007(longer.data(), longer.size()), 0x066963b2u);
}

// ---- The sample --------------------------------------------------------------

Bytes readFile(const std::string& path)
{
    // A missing fixture gives an empty vector rather than an error; the size assertion in SetUp is
    // what catches it.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian: the loop starts at the most significant byte and shifts it up eight bits for each
// byte after it.
std::uint64_t le64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The inverse of le64, so that a value written by put64 and read back by le64 round-trips.
void put64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Read {
    bool ok = false;
    dwg::Sections sections;
    dwg::ContainerError error;
};

// The read's output and its error are kept together so a test can assert on either.
Read readSections(const Bytes& file)
{
    Read r;
    r.ok = dwg::readR2007Sections(file.data(), file.size(), r.sections, r.error);
    return r;
}

// Where the sample keeps its parts (read off its file header and maps).
constexpr std::size_t kPagesBase = 0x480;  // page offsets count from here
// The page map sits at the base offset itself, so a page offset of zero points to it.
constexpr std::size_t kPageMapAt = 0x480;
constexpr std::size_t kPageMapBlocks = 6;
constexpr std::size_t kSectionMapAt = 0xffb00;
// Only 24 code words are decoded when reading, while storeMaps lets a rewritten section map use
// the 26 its page has room for.
constexpr std::size_t kSectionMapBlocks = 24;  // its page has room for 26
constexpr std::size_t kHeaderPageAt = 0xff700;  // AcDb:Header's one page

const Bytes kHeaderStart = {0xcf, 0x7b, 0x1f, 0x23, 0xfd, 0xde, 0x38, 0xa9,
                            0x5f, 0x7c, 0x68, 0xb8, 0x4e, 0x6d, 0x33, 0x5f};
const Bytes kHeaderEnd = {0x30, 0x84, 0xe0, 0xdc, 0x02, 0x21, 0xc7, 0x56,
                          0xa0, 0x83, 0x97, 0x47, 0xb1, 0x92, 0xcc, 0xa0};
const Bytes kClassesStart = {0x8d, 0xa1, 0xc4, 0xb8, 0xc4, 0xa9, 0xf8, 0xc5,
                             0xc0, 0xdc, 0xf4, 0x5f, 0xe7, 0xcf, 0xb6, 0x8a};

// The sample, with its file header and maps decoded here so that a test
// can change them and write them back, stored without compression and with
// fresh CRCs; what the reader then finds is only the planted change.
class R2007Sample : public testing::Test {
protected:
    void SetUp() override
    {
        // The fixture is read afresh for every test, so damage planted by one test never reaches
        // another.
        file = readFile(std::string(DWG_FIXTURES) + "/sample_AC1021.dwg");
        // Every constant offset above belongs to this one file, so its exact size is pinned before
        // any of them is used.
        ASSERT_EQ(file.size(), 1063168u);
        Bytes block(3 * 239);
        // The file header at 0x80 is three interleaved code words, whose data bytes are 717 in
        // all.
        dwg::rsDataBytes(file.data() + 0x80, 3, 239, true, block.data());
        // The first 16 bytes are kept untouched so that storeFileHeader can put them back as they
        // were.
        checkValues.assign(block.begin(), block.begin() + 16);
        // Only the low 16 bits at 24 are taken as the compressed length of the fields that start
        // at 32.
        const std::uint32_t length = block[24] | block[25] << 8;
        fields.resize(0x110);
        ASSERT_EQ(static_cast<int>(dwg::decompress2007(block.data() + 32, length, fields.data(), fields.size())),
                  static_cast<int>(Decompress2007Status::Ok));
        // The page map and the section map are decoded using the sizes the file header gives:
        // compressed sizes at 0x50 and 0xb0, decompressed sizes at 0x58 and 0xc8.
        pageMap = systemPage(kPageMapAt, kPageMapBlocks, 0x50, 0x58);
        sectionMap = systemPage(kSectionMapAt, kSectionMapBlocks, 0xb0, 0xc8);
    }

    // Undoes the interleaving of `blocks` code words at `at`, then decompresses as many bytes as
    // the field at compressedField says into a buffer sized by the field at sizeField. A failed
    // decompression is flagged, but the buffer is still returned.
    Bytes systemPage(std::size_t at, std::size_t blocks, std::size_t compressedField, std::size_t sizeField) const
    {
        Bytes data(blocks * 239);
        dwg::rsDataBytes(file.data() + at, blocks, 239, true, data.data());
        Bytes out(le64(&fields[sizeField]));
        const std::uint64_t compressed = le64(&fields[compressedField]);
        EXPECT_EQ(static_cast<int>(dwg::decompress2007(data.data(), compressed, out.data(), out.size())),
                  static_cast<int>(Decompress2007Status::Ok));
        return out;
    }

    // Stores `data` twice, uncompressed, as the page at `at` (in no more
    // than `room` code words), and points the file header's fields for it
    // (sizes, CRCs, repeat count) at it.
    void storeSystemPage(std::size_t at, std::size_t room, const Bytes& data, std::size_t crcCompressed,
                         std::size_t compressed, std::size_t uncompressed, std::size_t crcUncompressed,
                         std::size_t factor)
    {
        // Each copy is padded up to a multiple of 8 bytes; 100 bytes give a copy of 104, and two
        // copies then take (208 + 238) / 239 = 1 code word.
        const std::size_t copy = (data.size() + 7) & ~std::size_t{7};
        const std::size_t blocks = (2 * copy + 238) / 239;
        ASSERT_LE(blocks, room);
        // The code words are zero-filled, so the bytes after the two copies are zeros.
        Bytes plain(blocks * 239, 0);
        std::copy(data.begin(), data.end(), plain.begin());
        std::copy(data.begin(), data.end(), plain.begin() + static_cast<std::ptrdiff_t>(copy));
        // The same layout rsDataBytes reads: data byte j of block b goes to at + b + j * blocks.
        // Only data bytes are written here, never parity.
        for (std::size_t b = 0; b < blocks; ++b)
            for (std::size_t j = 0; j < 239; ++j)
                file[at + b + j * blocks] = plain[b * 239 + j];
        // The data is stored as is, so one CRC, seeded from the data's length, serves as both the
        // compressed and the decompressed CRC.
        const std::uint64_t crc = dwg::crc64Mirrored(data.data(), data.size(), dwg::crcSeed1(0, data.size()));
        put64(&fields[crcCompressed], crc);
        put64(&fields[crcUncompressed], crc);
        put64(&fields[compressed], data.size());
        put64(&fields[uncompressed], data.size());
        // The repeat count matches the two copies written above.
        put64(&fields[factor], 2);
    }

    // Writes the file header at 0x80, uncompressed, with its CRCs.
    void storeFileHeader()
    {
        // The CRC field is zeroed before the CRC over all 0x110 bytes is taken, so the CRC does
        // not cover its own old value.
        put64(&fields[0x108], 0);
        put64(&fields[0x108], dwg::crc64Normal(fields.data(), fields.size(), dwg::crcSeed2(0, fields.size())));
        Bytes block(3 * 239, 0);
        std::copy(checkValues.begin(), checkValues.end(), block.begin());
        // The same CRC is also put in the block right after the 16 check values.
        put64(&block[16], dwg::crc64Normal(fields.data(), fields.size(), dwg::crcSeed2(0, fields.size())));
        // The length at 24 is stored as the negation of the fields' size: 0u - 0x110 gives
        // 0xFFFFFEF0.
        const std::uint32_t negative = 0u - static_cast<std::uint32_t>(fields.size());
        std::memcpy(&block[24], &negative, 4);
        std::copy(fields.begin(), fields.end(), block.begin() + 32);
        // Only the copy at 0x80 is rewritten; the header's copy near the file's end keeps its old
        // fields.
        for (std::size_t b = 0; b < 3; ++b)
            for (std::size_t j = 0; j < 239; ++j)
                file[0x80 + b + j * 3] = block[b * 239 + j];
    }

    void storeMaps()
    {
        // Arguments in order: CRC of the compressed data, compressed size, decompressed size, CRC
        // of the decompressed data, repeat count. The page map's fields are at 0x10, 0x50, 0x58,
        // 0x80 and 0x18; the section map's are at 0xd0, 0xb0, 0xc8, 0xa8 and 0xd8.
        storeSystemPage(kPageMapAt, kPageMapBlocks, pageMap, 0x10, 0x50, 0x58, 0x80, 0x18);
        storeSystemPage(kSectionMapAt, 26, sectionMap, 0xd0, 0xb0, 0xc8, 0xa8, 0xd8);
        // Must come after both pages, because storing them changes the fields whose CRC is written
        // here.
        storeFileHeader();
    }

    // Where the description of `name` starts in the section map, and where
    // its first page's.
    std::size_t sectionRecord(const std::string& name) const
    {
        // The name is searched for as two bytes per character, low byte first, which only holds
        // for plain ASCII names.
        Bytes utf16;
        for (char c : name)
            utf16 = utf16 + Bytes{static_cast<std::uint8_t>(c), 0};
        const auto at = std::search(sectionMap.begin(), sectionMap.end(), utf16.begin(), utf16.end());
        EXPECT_NE(at, sectionMap.end());
        // The record starts 64 bytes before its name. If the name is absent, the EXPECT above
        // already fails the test.
        return static_cast<std::size_t>(at - sectionMap.begin()) - 64;
    }
    std::size_t firstPageRecord(const std::string& name) const
    {
        const std::size_t record = sectionRecord(name);
        // The first page's record follows the 64-byte head and the name, whose length in bytes is
        // read at record + 0x20.
        return record + 64 + le64(&sectionMap[record + 0x20]);
    }

    Bytes file, fields, checkValues, pageMap, sectionMap;
};

// Copies n bytes starting at `from`; callers keep from + n within b.size.
Bytes range(const dwg::Bytes& b, std::size_t from, std::size_t n)
{
    return Bytes(b.data + from, b.data + from + n);
}

TEST_F(R2007Sample, FindsTheFourSections)
{
    const Read r = readSections(file);
    ASSERT_TRUE(r.ok) << r.error.offset << ": " << r.error.what;
    const dwg::Sections& s = r.sections;
    EXPECT_EQ(s.version, dwg::Version::R2007);
    EXPECT_EQ(s.maintenance, 50);  // the DXF twin's $ACADMAINTVER
    EXPECT_EQ(s.codepage, 30);     // ANSI_1252
    EXPECT_EQ(s.header.size, 0x350u);
    EXPECT_EQ(s.classes.size, 0x1895u);
    EXPECT_EQ(s.handles.size, 0xbacu);
    EXPECT_EQ(s.objects.size, 0x14d57cu);
    EXPECT_EQ(range(s.header, 0, 16), kHeaderStart);
    EXPECT_EQ(range(s.header, s.header.size - 16, 16), kHeaderEnd);
    EXPECT_EQ(range(s.classes, 0, 16), kClassesStart);
    // Each section's pointer and size must equal one of the owned buffers exactly, so every
    // section's bytes live in memory the result holds.
    for (const dwg::Bytes* b : {&s.header, &s.classes, &s.handles, &s.objects}) {
        const bool owned = std::any_of(s.owned.begin(), s.owned.end(), [b](const Bytes& o) {
            return o.data() == b->data && o.size() == b->size;
        });
        EXPECT_TRUE(owned);
    }
}

// A modular char: 7 bits a byte, low first; signed, the last byte's bit
// 0x40 is the sign (location offsets), unsigned it is a value bit (handle
// offsets, which only rise; format description §2.6).
std::int64_t modularChar(const dwg::Bytes& b, std::size_t& pos, std::size_t end, bool isSigned)
{
    std::int64_t value = 0;
    int shift = 0;
    // The shift limit stops the loop after nine bytes. Running out of input or reaching the limit
    // returns 0.
    while (pos < end && shift < 63) {
        const std::uint8_t c = b.data[pos++];
        if (c & 0x80) {
            value |= static_cast<std::int64_t>(c & 0x7f) << shift;
            shift += 7;
            continue;
        }
        if (!isSigned)
            return value | static_cast<std::int64_t>(c) << shift;
        // Traced: the bytes 0x85, 0x41 give 5, then 0x41 adds 1 << 7 and sets the sign, so the
        // value is -133. Read as unsigned, the same bytes give 5 + (0x41 << 7) = 8325.
        value |= static_cast<std::int64_t>(c & 0x3f) << shift;
        return (c & 0x40) ? -value : value;
    }
    return 0;
}

TEST_F(R2007Sample, HandleMapsFirstPagePointsIntoTheObjects)
{
    const Read r = readSections(file);
    ASSERT_TRUE(r.ok);
    const dwg::Bytes& h = r.sections.handles;
    // A page's size is big-endian and counts itself, not its 2-byte CRC.
    const std::size_t pageSize = static_cast<std::size_t>(h.data[0]) << 8 | h.data[1];
    ASSERT_GT(pageSize, 2u);
    ASSERT_LE(pageSize, 2032u);
    ASSERT_LE(pageSize + 2, h.size);
    std::size_t pos = 2;
    std::int64_t location = 0;
    int entries = 0;
    // Each entry is a handle step followed by a signed location delta. Locations are summed from
    // zero, so every running sum must fall inside the objects section.
    while (pos < pageSize) {
        const std::int64_t step = modularChar(h, pos, pageSize, false);
        location += modularChar(h, pos, pageSize, true);
        EXPECT_GT(step, 0) << "entry " << entries;
        EXPECT_GE(location, 0) << "entry " << entries;
        EXPECT_LT(location, static_cast<std::int64_t>(r.sections.objects.size)) << "entry " << entries;
        ++entries;
    }
    // The last entry must end exactly at the page's size, not run past it.
    EXPECT_EQ(pos, pageSize);
    EXPECT_GT(entries, 100);
}

// Flips data byte `i` of the interleaved code words at `at`.
void flipData(Bytes& file, std::size_t at, std::size_t blocks, std::size_t i)
{
    // Data byte i is in block i / 239 at row i % 239. With six blocks, byte 237 is block 0, row
    // 237, at at + 1422.
    file[at + i / 239 + (i % 239) * blocks] ^= 1;
}

struct Damage {
    const char* name;
    std::size_t at;  // the byte flipped
    bool readable;   // a copy elsewhere stands in
    std::size_t errorOffset;
    const char* error;
};

// Failures name the case, not its bytes.
void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }

class R2007Damage : public R2007Sample, public testing::WithParamInterface<Damage> {};

TEST_P(R2007Damage, IsReportedOrOutvoted)
{
    const Damage& d = GetParam();
    // A raw file byte is changed, not a decoded data byte, so the damage can hit any copy the
    // layout puts there.
    file[d.at] ^= 0x5a;
    const Read r = readSections(file);
    EXPECT_EQ(r.ok, d.readable);
    if (!d.readable) {
        EXPECT_EQ(r.error.offset, d.errorOffset);
        EXPECT_EQ(r.error.what, d.error);
    }
}

// Damaged data pages fail and report the page's start rather than the byte hit; damage to a
// repeated map copy or to one file header place is outvoted and the read succeeds.
const Damage kDamages[] = {
    {"HeaderPageData", kHeaderPageAt + 40, false, kHeaderPageAt, "a data page is damaged: its data does not match its CRC"},
    {"ObjectsPageData", 0x12280 + 1000, false, 0x12280, "a data page is damaged: its data does not match its CRC"},
    // The first coded byte belongs to the first of the repeated copies.
    {"PageMapFirstCopy", kPageMapAt, true, 0, ""},
    {"SectionMapFirstCopy", kSectionMapAt + 26, true, 0, ""},
    {"FileHeaderAt0x80", 0x80 + 9, true, 0, ""},  // its second copy stands in
    {"FileHeaderCopyAtTheEnd", 1063168 - 0x400 + 9, true, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(R2007, R2007Damage, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

TEST_F(R2007Sample, DamageInEveryFileHeaderCopyIsReported)
{
    // The file header's block (200 bytes here) fits three times in each of
    // its two places, at 0x80 and at the end.
    const std::size_t end = file.size() - 0x400;
    // Data byte 3 of the first 200-byte copy in each place is hit. At 0x80 that is coded byte 0x80
    // + 3 * 3.
    flipData(file, 0x80, 3, 3);
    flipData(file, end, 3, 3);
    Read r = readSections(file);
    EXPECT_TRUE(r.ok) << "the second copies stand in";
    // Three 200-byte copies need 600 of the 717 data bytes, so bytes 203 and 403 are the same byte
    // in the second and third copies.
    for (std::size_t copy = 1; copy < 3; ++copy)
        flipData(file, 0x80, 3, copy * 200 + 3);
    r = readSections(file);
    EXPECT_TRUE(r.ok) << "the place at the end stands in";
    for (std::size_t copy = 1; copy < 3; ++copy)
        flipData(file, end, 3, copy * 200 + 3);
    r = readSections(file);
    // Once every copy in both places is damaged, the error is reported at the first place, 0x80.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.offset, 0x80u);
    EXPECT_EQ(r.error.what, "the R2007 file header's CRCs do not match in any of its copies (it is damaged)");
}

// Six copies of 232 bytes take 1392 of the six code words' 1434 data bytes.
TEST_F(R2007Sample, DamageInEveryPageMapCopyIsReported)
{
    // Six copies of 232 bytes; one byte of each is hit.
    for (std::size_t copy = 0; copy < 6; ++copy)
        flipData(file, kPageMapAt, kPageMapBlocks, copy * 232 + 5);
    const Read r = readSections(file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.offset, kPageMapAt);
    EXPECT_EQ(r.error.what, "a page map or section map page is damaged: no copy of its data matches its CRC");
}

TEST_F(R2007Sample, TruncationIsReported)
{
    struct Cut {
        std::size_t size, offset;
        const char* error;
    };
    // Cuts shorter than 0x480 fail on the file header itself. From 0x480 on, the header reads and
    // the declared size is what fails, reported at the cut.
    for (const Cut& c : {Cut{0, 0, "an R2007 drawing has a 0x400-byte file header at 0x80; the file is shorter"}, Cut{0x300, 0, "an R2007 drawing has a 0x400-byte file header at 0x80; the file is shorter"},
                         Cut{0x480, 0x480, "the file is shorter than the size its file header declares (it is truncated)"},
                         Cut{kHeaderPageAt, kHeaderPageAt, "the file is shorter than the size its file header declares (it is truncated)"},
                         Cut{file.size() - 1, file.size() - 1, "the file is shorter than the size its file header declares (it is truncated)"}}) {
        // Each cut is a fresh vector of exactly that size, so a read past its end runs outside the
        // buffer.
        const Read r = readSections(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(c.size)));
        EXPECT_FALSE(r.ok) << c.size;
        EXPECT_EQ(r.error.offset, c.offset) << c.size;
        EXPECT_EQ(r.error.what, c.error) << c.size;
    }
}

TEST_F(R2007Sample, RewrittenMapsReadAsBefore)
{
    // With no change planted, rewriting both maps and the header must leave the file readable.
    // This is what lets the tests below blame their errors on the change alone.
    storeMaps();
    const Read r = readSections(file);
    ASSERT_TRUE(r.ok) << r.error.offset << ": " << r.error.what;
    EXPECT_EQ(r.sections.header.size, 0x350u);
    EXPECT_EQ(range(r.sections.classes, 0, 16), kClassesStart);
}

TEST_F(R2007Sample, PageMapEntryOutsideTheFile)
{
    // The page map's 35th entry (number 34, the header's page) made huge.
    put64(&pageMap[33 * 16], 0x1000000);
    storeMaps();
    const Read r = readSections(file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.offset, kPageMapAt);
    EXPECT_EQ(r.error.what, "a page map entry points outside the file");
}

TEST_F(R2007Sample, FileHeaderFieldsAreChecked)
{
    struct Change {
        const char* name;
        std::size_t field;
        std::uint64_t value;
        std::size_t offset;
        const char* error;
    };
    // Each change starts from the real fields, and storeFileHeader gives it fresh CRCs, so only
    // the planted value is wrong.
    const Bytes original = fields;
    for (const Change& c : {
             // A page map placed outside the file is reported at the base that page offsets count
             // from. A repeat count of zero is rejected as invalid, while a huge one makes the
             // copies reach past the file.
             Change{"page map decompressed size", 0x58, std::uint64_t{1} << 40, kPageMapAt,
                    "a page map or section map larger than the file could hold was declared"},
             Change{"page map place", 0x38, std::uint64_t{1} << 40, kPagesBase, "a page map or section map was expected here, but it lies outside the file"},
             Change{"page map repeat count 0", 0x18, 0, kPageMapAt, "a page map or section map with valid sizes and repeat count was expected"},
             Change{"page map repeat count huge", 0x18, std::uint64_t{1} << 40, kPageMapAt,
                    "a page map or section map was expected here, but it lies outside the file"},
             Change{"section map page number", 0xc0, 99, 0x80, "the page the file header names for the section map is not in the page map"},
         }) {
        fields = original;
        put64(&fields[c.field], c.value);
        storeFileHeader();
        const Read r = readSections(file);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error.offset, c.offset) << c.name;
        EXPECT_EQ(r.error.what, c.error) << c.name;
    }
}

struct MapChange {
    const char* name;
    const char* section;
    std::size_t field;  // from the section's record, or its first page's
    bool pageField;
    std::uint64_t value;
    std::size_t errorOffset;
    // A std::string so that the expected text can end in the section's name.
    std::string error;
};

// Failures name the case, not its bytes.
void PrintTo(const MapChange& c, std::ostream* os) { *os << c.name; }

class R2007SectionMap : public R2007Sample, public testing::WithParamInterface<MapChange> {};

TEST_P(R2007SectionMap, ChangeIsReported)
{
    const MapChange& c = GetParam();
    // The field's offset counts from the section's record, or from its first page's record when
    // pageField is set.
    const std::size_t at = c.pageField ? firstPageRecord(c.section) : sectionRecord(c.section);
    // The change goes into the decoded section map; storeMaps then writes it back uncompressed
    // with matching CRCs and header fields.
    put64(&sectionMap[at + c.field], c.value);
    storeMaps();
    const Read r = readSections(file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.offset, c.errorOffset);
    EXPECT_EQ(r.error.what, c.error);
}

// Sizes are traced against the header's 0x350 bytes: 0x351 exceeds the page's decompressed size,
// while 0x2f0 passes the size check and fails on the CRC. Page records are 56 bytes apart, so 56 +
// 0x00 is the objects' second page, whose start set to 0x100 lies inside the first page. In
// NameOfARequiredSection, the 8 bytes written over the name turn its second code unit into 'X' and
// the next three into zero, so the section is no longer found.
const MapChange kMapChanges[] = {
    {"CompressedSizeLargerThanThePage", "AcDb:Header", 0x20, true, 0x500, kHeaderPageAt,
     "a data page whose compressed size fits the page and is at most its decompressed size was expected"},
    {"CompressedSizeLargerThanDecompressed", "AcDb:Header", 0x20, true, 0x351, kHeaderPageAt,
     "a data page whose compressed size fits the page and is at most its decompressed size was expected"},
    {"CompressedSizeShorter", "AcDb:Header", 0x20, true, 0x2f0, kHeaderPageAt,
     "a data page is damaged: its data does not match its CRC"},
    {"PageChecksumWrong", "AcDb:Header", 0x28, true, 0x282ed0eb, kHeaderPageAt,
     "a data page's decompressed bytes do not match its checksum"},
    {"PageBeyondItsSection", "AcDb:Header", 0x00, true, 0x10, kHeaderPageAt,
     "a data page lies outside its section's size or overlaps the page before it"},
    {"PageOverlapsThePageBefore", "AcDb:AcDbObjects", 56 + 0x00, true, 0x100, 0x7d00,
     "a data page lies outside its section's size or overlaps the page before it"},
    {"PageNotInThePageMap", "AcDb:Header", 0x10, true, 99, 0x480, "a section's page is not in the page map"},
    {"SectionLargerThanTheFileCouldHold", "AcDb:Header", 0x00, false, std::uint64_t{1} << 40, kSectionMapAt,
     std::string("the section is larger than the file could hold: ") + "AcDb:Header"},
    {"PageCountLargerThanTheMap", "AcDb:Header", 0x38, false, std::uint64_t{1} << 60, kSectionMapAt,
     "the section map ends inside a section's description"},
    {"EncryptedSection", "AcDb:Classes", 0x10, false, 1, kSectionMapAt,
     std::string("the section is encrypted, which is not supported: ") + "AcDb:Classes"},
    {"NameOfARequiredSection", "AcDb:Handles", 0x40 + 2, false, 0x0058, kSectionMapAt,
     std::string("a section the drawing needs is missing from the section map: ") + "AcDb:Handles"},
};

// Cases are named after their entries, so a failure names the change rather than its bytes.
INSTANTIATE_TEST_SUITE_P(R2007, R2007SectionMap, testing::ValuesIn(kMapChanges),
                         [](const testing::TestParamInfo<MapChange>& i) { return std::string(i.param.name); });

}  // namespace
