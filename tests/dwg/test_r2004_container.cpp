// The R2004 to R2018 container reader on the sample drawings, and on copies
// of the smallest one damaged in the ways a broken or forged file can be:
// each must end in its own error at the place it names, never in a read
// outside the file or a section made of garbage.
//
// The expected section sizes and CRC-32s come from a separate transcription
// of the format description's algorithms, not from this reader.

#include "dwg/Checksum2004.h"
#include "dwg/Containers.h"
#include "dwg/Lz77_2004.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes load(const std::string& name)
{
    std::ifstream f(std::string(DWG_FIXTURES) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

std::uint32_t rd32(const std::uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void wr32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void wr64(std::uint8_t* p, std::uint64_t v)
{
    wr32(p, static_cast<std::uint32_t>(v));
    wr32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

std::uint32_t crcOf(const Bytes& b) { return dwg::crc32(0, b.data(), b.size()); }
Bytes range(dwg::Bytes r) { return Bytes(r.data, r.data + r.size); }

// The sentinels of the format description's chapters 9 and 10.
const Bytes kHeaderStart = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                            0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const Bytes kHeaderEnd = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                          0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
const Bytes kClassesStart = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                             0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
// The end sentinel, then the 8 bytes R2004 and later add (zeros here).
const Bytes kClassesEnd = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A, 0x3F, 0x23, 0x0B, 0xA0,
                           0x18, 0x30, 0x49, 0x75, 0, 0, 0, 0, 0, 0, 0, 0};

// ---------------------------------------------------------------- samples

struct Sample {
    const char* file;
    dwg::Version version;
    std::uint8_t maintenance;
    std::size_t headerSize, classesSize, handlesSize, objectsSize;
    std::uint32_t headerCrc, classesCrc, handlesCrc, objectsCrc;
};

void PrintTo(const Sample& s, std::ostream* os) { *os << s.file; }

class R2004Sample : public testing::TestWithParam<Sample> {};

TEST_P(R2004Sample, SectionsAreWholeAndInPlace)
{
    const Sample& s = GetParam();
    const Bytes file = load(s.file);
    ASSERT_FALSE(file.empty());
    dwg::Sections out;
    dwg::ContainerError error;
    ASSERT_TRUE(dwg::readR2004Sections(file.data(), file.size(), out, error)) << error.offset << ": " << error.what;
    EXPECT_EQ(out.version, s.version);
    EXPECT_EQ(out.maintenance, s.maintenance);
    EXPECT_EQ(out.codepage, 30);

    const Bytes header = range(out.header), classes = range(out.classes);
    const Bytes handles = range(out.handles), objects = range(out.objects);
    EXPECT_EQ(header.size(), s.headerSize);
    EXPECT_EQ(classes.size(), s.classesSize);
    EXPECT_EQ(handles.size(), s.handlesSize);
    EXPECT_EQ(objects.size(), s.objectsSize);
    ASSERT_GE(header.size(), 32u);
    ASSERT_GE(classes.size(), 40u);
    EXPECT_EQ(Bytes(header.begin(), header.begin() + 16), kHeaderStart);
    EXPECT_EQ(Bytes(header.end() - 16, header.end()), kHeaderEnd);
    EXPECT_EQ(Bytes(classes.begin(), classes.begin() + 16), kClassesStart);
    EXPECT_EQ(Bytes(classes.end() - 24, classes.end()), kClassesEnd);
    // Every byte in its place: a page put at the wrong offset, cut short
    // or left out changes these.
    EXPECT_EQ(crcOf(header), s.headerCrc);
    EXPECT_EQ(crcOf(classes), s.classesCrc);
    EXPECT_EQ(crcOf(handles), s.handlesCrc);
    EXPECT_EQ(crcOf(objects), s.objectsCrc);
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, R2004Sample,
    testing::Values(
        Sample{"sample_AC1018.dwg", dwg::Version::R2004, 104, 630, 3720, 3236, 1298807,
               0x8B571219, 0x10CEF087, 0x173C1495, 0x0FD10D5E},
        Sample{"sample_AC1024.dwg", dwg::Version::R2010, 226, 869, 6296, 2972, 1589684,
               0x8E06BCA9, 0x8CBE139D, 0x2B547A22, 0xBDA5C1C8},
        Sample{"sample_AC1027.dwg", dwg::Version::R2013, 125, 870, 6296, 2725, 1196380,
               0xCC8A6098, 0xB35D322E, 0x1BCA61DE, 0xE42461EB},
        Sample{"sample_AC1032.dwg", dwg::Version::R2018, 0, 870, 6296, 2642, 1192851,
               0x494A8F5A, 0x3B2743DD, 0xCC693D11, 0xC5C7217E},
        Sample{"empty.dwg", dwg::Version::R2018, 0, 826, 1858, 415, 32265,
               0xC46A9B40, 0x8D547FFD, 0x068D57CD, 0xD474E12E},
        // Its page map has gaps (negative page numbers).
        Sample{"export_sample.dwg", dwg::Version::R2018, 0, 845, 2440, 2350, 99758,
               0x89CD0635, 0x83AAAC24, 0x15BE3556, 0xAEE16BB2},
        Sample{"geoloc.dwg", dwg::Version::R2018, 0, 822, 2104, 436, 39482,
               0x411C7258, 0xB6C63D6E, 0x3D4EB240, 0x7AF8517C}),
    [](const testing::TestParamInfo<Sample>& info) {
        std::string n = info.param.file;
        return n.substr(0, n.find('.'));
    });

// ------------------------------------------------ rewriting a sample's maps

// Independent of the reader: the file header's XOR sequence.
Bytes magic()
{
    Bytes m(0x6C);
    std::uint32_t seed = 1;
    for (std::uint8_t& b : m) {
        seed = seed * 0x343FD + 0x269EC3;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return m;
}

// Decrypts the file header, lets `edit` change it, and stores it back
// encrypted with a fresh CRC.
void editFileHeader(Bytes& file, const std::function<void(std::uint8_t*)>& edit)
{
    const Bytes m = magic();
    std::uint8_t h[0x6C];
    for (std::size_t i = 0; i < 0x6C; ++i)
        h[i] = file[0x80 + i] ^ m[i];
    edit(h);
    wr32(h + 0x68, 0);
    wr32(h + 0x68, dwg::crc32(0, h, 0x6C));
    for (std::size_t i = 0; i < 0x6C; ++i)
        file[0x80 + i] = h[i] ^ m[i];
}

std::size_t pageMapAddress(const Bytes& file)
{
    const Bytes m = magic();
    std::uint8_t h[0x6C];
    for (std::size_t i = 0; i < 0x6C; ++i)
        h[i] = file[0x80 + i] ^ m[i];
    return rd32(h + 0x54) + 0x100;
}

Bytes readSystemPage(const Bytes& file, std::size_t at)
{
    Bytes data(rd32(&file[at + 4]));
    std::size_t produced = 0;
    EXPECT_EQ(dwg::decompressLz77_2004(&file[at + 0x14], rd32(&file[at + 8]), data.data(), data.size(), produced),
              dwg::Lz77Result::Ok);
    return data;
}

// A system page holding `data` as one literal run, with its checksum.
Bytes systemPage(std::uint32_t type, const Bytes& data)
{
    Bytes stream;
    const std::size_t n = data.size();  // at least 0x13 here
    stream.push_back(0x00);
    const std::size_t rest = n - 0x12;  // 0x0F + zero bytes * 0xFF + last + 3
    for (std::size_t k = 0; k < (rest - 1) / 0xFF; ++k)
        stream.push_back(0x00);
    stream.push_back(static_cast<std::uint8_t>(rest - (rest - 1) / 0xFF * 0xFF));
    stream.insert(stream.end(), data.begin(), data.end());
    stream.push_back(0x11);

    Bytes page(0x14);
    wr32(&page[0], type);
    wr32(&page[4], static_cast<std::uint32_t>(n));
    wr32(&page[8], static_cast<std::uint32_t>(stream.size()));
    wr32(&page[12], 2);
    const std::uint32_t seed = dwg::pageChecksum(0, page.data(), page.size());
    wr32(&page[16], dwg::pageChecksum(seed, stream.data(), stream.size()));
    page.insert(page.end(), stream.begin(), stream.end());
    return page;
}

struct MapEntry {
    std::int32_t number;
    std::uint32_t size;
    Bytes gap;  // the 16 bytes after a gap's entry
};

std::vector<MapEntry> pageMap(const Bytes& file)
{
    const Bytes d = readSystemPage(file, pageMapAddress(file));
    std::vector<MapEntry> entries;
    for (std::size_t at = 0; at + 8 <= d.size();) {
        MapEntry e{static_cast<std::int32_t>(rd32(&d[at])), rd32(&d[at + 4]), {}};
        at += 8;
        if (e.number < 0) {
            e.gap.assign(d.begin() + static_cast<std::ptrdiff_t>(at), d.begin() + static_cast<std::ptrdiff_t>(at) + 16);
            at += 16;
        }
        entries.push_back(e);
    }
    return entries;
}

// Writes the page map back (uncompressed, so larger: it is the last page
// and only the header's second copy follows, which the reader ignores).
void writePageMap(Bytes& file, const std::vector<MapEntry>& entries)
{
    Bytes d;
    for (const MapEntry& e : entries) {
        d.resize(d.size() + 8);
        wr32(&d[d.size() - 8], static_cast<std::uint32_t>(e.number));
        wr32(&d[d.size() - 4], e.size);
        d.insert(d.end(), e.gap.begin(), e.gap.end());
    }
    const Bytes page = systemPage(0x41630E3B, d);
    const std::size_t at = pageMapAddress(file);
    if (file.size() < at + page.size())
        file.resize(at + page.size());
    std::copy(page.begin(), page.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}

std::size_t addressOf(const std::vector<MapEntry>& entries, std::int32_t number)
{
    std::size_t address = 0x100;
    for (const MapEntry& e : entries) {
        if (e.number == number)
            return address;
        address += e.size;
    }
    ADD_FAILURE() << "no page " << number;
    return 0;
}

constexpr std::int32_t kSectionMapId = 17;  // empty.dwg's
constexpr std::size_t kPageMapAt = 0x76A0;
constexpr std::size_t kSectionMapAt = 0x7460;
constexpr std::size_t kHeaderPageAt = 0x70C0;
constexpr std::size_t kObjectsSecondPageAt = 0x5DA0;
// Where editSectionMap puts the new section map: after the page map's
// page, whose entry reserves 1504 bytes.
constexpr std::size_t kNewSectionMapAt = kPageMapAt + 1504;

// Lets `edit` change the decompressed section map, then stores it as a new
// page at the end of the file, under the section map's page number (the
// old page is renumbered out of the way).
void editSectionMap(Bytes& file, const std::function<void(Bytes&)>& edit)
{
    Bytes d = readSystemPage(file, kSectionMapAt);
    edit(d);
    const Bytes page = systemPage(0x4163003B, d);
    std::vector<MapEntry> entries = pageMap(file);
    for (MapEntry& e : entries)
        if (e.number == kSectionMapId)
            e.number = 1000;
    entries.push_back({kSectionMapId, static_cast<std::uint32_t>(page.size()), {}});
    writePageMap(file, entries);
    ASSERT_EQ(addressOf(entries, kSectionMapId), kNewSectionMapAt);
    file.resize(kNewSectionMapAt);
    file.insert(file.end(), page.begin(), page.end());
}

// The offset of the named section's description in a section map.
std::size_t description(const Bytes& map, const char* name)
{
    std::size_t at = 0x14;
    for (std::uint32_t i = 0; i < rd32(&map[0]); ++i) {
        if (std::strcmp(reinterpret_cast<const char*>(&map[at + 0x20]), name) == 0)
            return at;
        at += 0x60 + 0x10 * rd32(&map[at + 8]);
    }
    ADD_FAILURE() << "no section " << name;
    return 0;
}

// ------------------------------------------------------------ bad input

struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
    std::size_t offset;
    const char* what;
};

std::vector<Damage> damages()
{
    return {
        {"CutInsideFileHeader", [](Bytes& f) { f.resize(0x90); }, 0, "a file header of 0x100 bytes was expected"},
        {"EmptyFile", [](Bytes& f) { f.clear(); }, 0, "a file header of 0x100 bytes was expected"},
        {"R2000Version", [](Bytes& f) { std::memcpy(f.data(), "AC1015", 6); }, 0, "an R2004 to R2018 version (AC1018, AC1024, AC1027, AC1032) was expected"},
        {"FileHeaderIdDamaged", [](Bytes& f) { f[0x80] ^= 1; }, 0x80, "the file ID AcFssFcAJMB was expected in the decrypted file header"},
        {"FileHeaderByteFlipped", [](Bytes& f) { f[0x80 + 0x30] ^= 1; }, 0x80 + 0x68, "a decrypted file header matching its CRC-32 was expected"},
        {"CutBeforePageMap", [](Bytes& f) { f.resize(kPageMapAt - 0x20); }, kPageMapAt, "a system page inside the file was expected"},
        {"CutInsidePageMap", [](Bytes& f) { f.resize(kPageMapAt + 0x30); }, kPageMapAt, "a system page inside the file was expected"},
        {"PageMapAddressPastEnd",
         [](Bytes& f) { editFileHeader(f, [](std::uint8_t* h) { wr64(h + 0x54, 0xFFFFFFFFFFFFull); }); },
         0xFFFFFFFFFFFFull + 0x100, "a system page inside the file was expected"},
        {"PageMapAtSectionMap",
         [](Bytes& f) { editFileHeader(f, [](std::uint8_t* h) { wr64(h + 0x54, kSectionMapAt - 0x100); }); },
         kSectionMapAt, "a page map or section map page was expected"},
        {"PageMapDataDamaged", [](Bytes& f) { f[kPageMapAt + 0x14 + 3] ^= 1; }, kPageMapAt, "a system page matching its checksum was expected"},
        {"PageMapSizeForged", [](Bytes& f) { wr32(&f[kPageMapAt + 4], 0x7FFFFFFF); }, kPageMapAt,
         "a system page no larger than the file can describe was expected"},
        {"PageMapCompressedSizePastEnd", [](Bytes& f) { wr32(&f[kPageMapAt + 8], 0x10000); }, kPageMapAt,
         "a system page inside the file was expected"},
        {"SectionMapDataDamaged", [](Bytes& f) { f[kSectionMapAt + 0x14 + 3] ^= 1; }, kSectionMapAt,
         "a system page matching its checksum was expected"},
        {"DataPageDataDamaged", [](Bytes& f) { f[kHeaderPageAt + 0x20 + 5] ^= 1; }, kHeaderPageAt,
         "data matching the data page's checksum was expected"},
        {"DataPageHeaderChecksumDamaged", [](Bytes& f) { f[kHeaderPageAt + 0x18] ^= 1; }, kHeaderPageAt,
         "a data page header matching its checksum was expected"},
        {"DataPageOfAnotherSection", [](Bytes& f) { f[kHeaderPageAt + 4] ^= 1; }, kHeaderPageAt,
         "a data page header matching the section map was expected"},

        {"PageMapEntryPastEnd",
         [](Bytes& f) {
             auto e = pageMap(f);
             e[3].size = 0x7FFFFFFF;  // every later page now starts past the end
             writePageMap(f, e);
         },
         kPageMapAt, "a page map entry inside the file was expected"},
        {"PageNumberRepeated",
         [](Bytes& f) {
             auto e = pageMap(f);
             e[3].number = e[4].number;
             writePageMap(f, e);
         },
         kPageMapAt, "page numbers unique within the page map were expected"},
        {"SectionMapPageUnlisted",
         [](Bytes& f) {
             auto e = pageMap(f);
             for (MapEntry& m : e)
                 if (m.number == kSectionMapId)
                     m.number = 1000;
             writePageMap(f, e);
         },
         kPageMapAt, "a page number the page map lists was expected"},
        {"CompressedSizeLargerThanPage",
         [](Bytes& f) {
             // The header section's page shrinks to 0x40 bytes; a gap takes
             // the rest, so every other page keeps its place.
             auto e = pageMap(f);
             for (std::size_t i = 0; i < e.size(); ++i)
                 if (addressOf(e, e[i].number) == kHeaderPageAt) {
                     const std::uint32_t rest = e[i].size - 0x40;
                     e[i].size = 0x40;
                     e.insert(e.begin() + static_cast<std::ptrdiff_t>(i) + 1, MapEntry{-999, rest, Bytes(16, 0)});
                     break;
                 }
             writePageMap(f, e);
         },
         kHeaderPageAt, "a data page whose data fits the page was expected"},

        {"SectionCountBeyondMap", [](Bytes& f) { editSectionMap(f, [](Bytes& m) { wr32(&m[0], 0x10000000); }); },
         kNewSectionMapAt, "a whole section map (descriptions and pages) was expected"},
        {"SectionPageCountBeyondPageMap",
         [](Bytes& f) {
             editSectionMap(f, [](Bytes& m) { wr32(&m[description(m, "AcDb:Header") + 8], 0x7FFFFFFF); });
         },
         kNewSectionMapAt, "a whole section map (descriptions and pages) was expected"},
        {"HeaderSectionMissing",
         [](Bytes& f) { editSectionMap(f, [](Bytes& m) { m[description(m, "AcDb:Header") + 0x20 + 10] = 'x'; }); },
         kNewSectionMapAt, "the sections AcDb:Header, AcDb:Classes, AcDb:Handles and AcDb:AcDbObjects were expected"},
        {"SectionSizeBeyondItsPages",
         [](Bytes& f) { editSectionMap(f, [](Bytes& m) { wr64(&m[description(m, "AcDb:Header")], 1ull << 40); }); },
         kNewSectionMapAt, "a section size its stored pages can hold was expected"},
        {"SectionEncrypted",
         [](Bytes& f) { editSectionMap(f, [](Bytes& m) { wr32(&m[description(m, "AcDb:Header") + 0x1C], 1); }); },
         kNewSectionMapAt, "an unencrypted section was expected (protected drawings are not read)"},
        {"PageUsedTwice",
         [](Bytes& f) {
             editSectionMap(f, [](Bytes& m) {
                 const std::uint32_t headerPage = rd32(&m[description(m, "AcDb:Header") + 0x60]);
                 wr32(&m[description(m, "AcDb:Classes") + 0x60], headerPage);
             });
         },
         kHeaderPageAt, "each page in one place of one section was expected"},
        {"PagesOverlap",
         [](Bytes& f) {
             // The objects' second page claimed to start inside the first.
             editSectionMap(f, [](Bytes& m) { wr64(&m[description(m, "AcDb:AcDbObjects") + 0x60 + 0x10 + 8], 0x100); });
         },
         kObjectsSecondPageAt, "pages in rising order, without overlap, inside their section were expected"},
        {"PageStartPastSectionEnd",
         [](Bytes& f) {
             editSectionMap(f, [](Bytes& m) { wr64(&m[description(m, "AcDb:Header") + 0x60 + 8], 0x7400); });
         },
         kHeaderPageAt, "pages in rising order, without overlap, inside their section were expected"},
    };
}

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedFile : public testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, GivesItsError)
{
    const Damage& d = GetParam();
    Bytes file = load("empty.dwg");
    ASSERT_EQ(file.size(), 30639u);
    d.apply(file);
    // A copy of exactly the damaged size, so a read past it is seen by the
    // sanitizers.
    const Bytes exact = file;
    dwg::Sections out;
    out.maintenance = 77;
    dwg::ContainerError error;
    EXPECT_FALSE(dwg::readR2004Sections(exact.empty() ? nullptr : exact.data(), exact.size(), out, error));
    EXPECT_EQ(error.offset, d.offset);
    EXPECT_EQ(error.what, d.what);
    // A failed read leaves the output as it was.
    EXPECT_EQ(out.maintenance, 77);
    EXPECT_TRUE(out.owned.empty());
}

INSTANTIATE_TEST_SUITE_P(EmptyDwg, DamagedFile, testing::ValuesIn(damages()),
                         [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(R2004Container, RewrittenMapsStillRead)
{
    // The fixtures' rewriting alone (maps stored uncompressed, the section
    // map moved) keeps the file readable, so each damage above is what
    // makes its error.
    Bytes file = load("empty.dwg");
    editSectionMap(file, [](Bytes&) {});
    dwg::Sections out;
    dwg::ContainerError error;
    ASSERT_TRUE(dwg::readR2004Sections(file.data(), file.size(), out, error)) << error.offset << ": " << error.what;
    EXPECT_EQ(crcOf(range(out.objects)), 0xD474E12Eu);
}

TEST(R2004Container, EveryCutBeforeTheMapsEndFails)
{
    // The maps are the file's last pages: cut anywhere before their end,
    // the file cannot be read, and no cut reads outside what is left.
    const Bytes file = load("empty.dwg");
    for (std::size_t cut = 0; cut < 0x7730; cut += 0x1F) {
        const Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
        dwg::Sections out;
        dwg::ContainerError error;
        EXPECT_FALSE(dwg::readR2004Sections(part.empty() ? nullptr : part.data(), part.size(), out, error))
            << "cut at " << cut;
    }
}

}  // namespace
