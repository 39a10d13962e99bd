// Bad input: files that are not DWG, too old, cut short, with wrong offsets
// or damaged objects, made by hand or from the R2000 sample. Each gives a
// message naming where and what, or reads on past a damaged object; none
// crashes or hangs.

#include "dwg/Containers.h"
#include "dwg/Crc.h"
#include "dwg/Decoder_p.h"
#include "dwg/DwgMessages.h"
#include "dwg/DwgReader.h"
#include "dwg/Parts_p.h"
#include "Recorder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> sample()
{
    std::ifstream f(std::string(DWG_FIXTURES) + "/sample_AC1015.dwg", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

readers::ReadResult read(const std::vector<std::uint8_t>& bytes, Recorder& r)
{
    return dwg::readBuffer(bytes.data(), bytes.size(), r);
}

std::vector<std::uint8_t> bytesOf(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// Where the object with this handle starts in the sample.
std::size_t offsetOf(const std::vector<std::uint8_t>& file, std::uint64_t handle)
{
    dwg::Sections s;
    dwg::ContainerError e;
    dwg::ObjectMap map;
    std::string error;
    std::size_t offset = 0, errorAt = 0;
    if (!dwg::readR13Sections(file.data(), file.size(), s, e) || !map.read(s, error, errorAt) ||
        !map.find(handle, offset))
        ADD_FAILURE() << "handle " << handle << " not found";
    return offset;
}

std::size_t count(const Recorder& r, const std::string& prefix)
{
    std::size_t n = 0;
    for (const std::string& c : r.calls)
        n += c.rfind(prefix, 0) == 0;
    return n;
}

TEST(BadInput, VersionsAndStrangersAreNamed)
{
    struct Case {
        const char* name;
        std::string bytes;
        readers::ReadResult::Status status;
        std::string message;
    } cases[] = {
        {"empty", "", readers::ReadResult::NotReadable, "The file is empty."},
        {"R12", std::string("AC1009") + std::string(200, '\0'), readers::ReadResult::NotReadable,
         "DWG R12 and older is not read (this file is AC1009)."},
        {"R2.10", "AC2.10" + std::string(200, '\0'), readers::ReadResult::NotReadable,
         "DWG R12 and older is not read (this file is AC2.10)."},
        {"unknown", "AC1099" + std::string(200, '\0'), readers::ReadResult::NotReadable,
         "The file is a DWG drawing of an unknown version: AC1099."},
        {"text", "hello, world", readers::ReadResult::NotReadable, "The file is not a DWG drawing."},
        {"five bytes", "AC101", readers::ReadResult::NotReadable, "The file is not a DWG drawing."},
        {"R2000 header only", "AC1015" + std::string(10, '\0'), readers::ReadResult::NotReadable,
         "byte 16: the file header ends early (expected the section locators at byte 21)."},
    };
    for (const Case& c : cases) {
        Recorder r;
        const readers::ReadResult res = read(bytesOf(c.bytes), r);
        EXPECT_EQ(res.status, c.status) << c.name;
        EXPECT_EQ(res.message, c.message) << c.name;
        EXPECT_TRUE(r.calls.empty()) << c.name;
    }
}

TEST(BadInput, DamagedContainerNamesTheByte)
{
    const std::vector<std::uint8_t> good = sample();
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::string message;
    } cases[] = {
        {"CRC", [](auto& b) { b[0x4F] ^= 1; }, "byte 79: the file header's CRC is 0x7D48, expected 0x7D49."},
        {"sentinel", [](auto& b) { b[0x51] ^= 1; }, "byte 81: expected the file header's end sentinel."},
        {"locator count",
         [](auto& b) { b[0x15] = 200; }, "byte 21: expected 3 to 6 section locators, found 200."},
        // The handle map starts at 1294004; its second page at 2036 in it.
        {"handle map page", [](auto& b) { b[1294004 + 2036 + 10] ^= 1; },
         "byte 1296040: the handle map cannot be read: the page's CRC does not match."},
        {"handle map page size", [](auto& b) { b[1294004] = 0x7F; },
         "byte 1294004: the handle map cannot be read: a page of 32754 bytes does not fit."},
        {"cut in half", [](auto& b) { b.resize(b.size() / 2); },
         "byte 43: section 2 at 1294004 of 3354 bytes lies outside the file of 648755 bytes."},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = good;
        c.damage(b);
        Recorder r;
        const readers::ReadResult res = read(b, r);
        EXPECT_EQ(res.status, readers::ReadResult::NotReadable) << c.name;
        EXPECT_EQ(res.message, c.message) << c.name;
    }
}

// A locator that points elsewhere, with the header's CRC made right again:
// the sentinels catch it.
// A place in a message: the file's byte where the sections lie in the file
// (R13-R2000), the section's own byte where they were decompressed (the
// difference of two separate buffers means nothing).
TEST(BadInput, PlacesAreBytesOfTheFileOrOfTheirSection)
{
    std::vector<std::uint8_t> file(100), decompressed(40), objects(60);
    dwg::Sections inPlace;
    inPlace.objects = {file.data(), file.size()};
    inPlace.handles = {file.data() + 70, 20};
    EXPECT_EQ(dwg::placeOf(inPlace, inPlace.handles, 5, "AcDb:Handles"), "byte 75: ");
    EXPECT_EQ(dwg::placeOf(inPlace, inPlace.objects, 9, "AcDb:AcDbObjects"), "byte 9: ");

    dwg::Sections unpacked;
    unpacked.owned.push_back(decompressed);
    unpacked.objects = {objects.data(), objects.size()};
    unpacked.handles = {decompressed.data(), decompressed.size()};
    EXPECT_EQ(dwg::placeOf(unpacked, unpacked.handles, 5, "AcDb:Handles"), "AcDb:Handles byte 5: ");
    EXPECT_EQ(dwg::placeOf(unpacked, unpacked.objects, 0, "AcDb:AcDbObjects"), "AcDb:AcDbObjects byte 0: ");
}

TEST(BadInput, WrongSectionOffsetIsCaughtBySentinels)
{
    std::vector<std::uint8_t> b = sample();
    b[0x1A] ^= 0x10;   // the header variables' seeker, low byte
    const std::uint16_t crc = dwg::crc16(0, b.data(), 0x4F) ^ 0x8461;   // 6 locators
    b[0x4F] = std::uint8_t(crc & 0xFF);
    b[0x50] = std::uint8_t(crc >> 8);
    Recorder r;
    const readers::ReadResult res = read(b, r);
    EXPECT_EQ(res.status, readers::ReadResult::NotReadable);
    EXPECT_EQ(res.message, "byte 13547: expected the start sentinel of the header variables.");
}

// An entity whose size is 0, or larger than the file: that entity is
// counted as invalid, the rest of the drawing reads.
TEST(BadInput, ObjectSizesZeroAndHuge)
{
    const std::vector<std::uint8_t> good = sample();
    Recorder whole;
    ASSERT_EQ(read(good, whole).status, readers::ReadResult::Ok);
    const std::size_t line = offsetOf(good, 0x2C7);   // a LINE of model space
    struct Case {
        const char* name;
        std::vector<std::uint8_t> size;   // the MS bytes written over the object's size
    } cases[] = {
        {"zero", {0x00, 0x00}},
        {"2^30 - 1", {0xFF, 0xFF, 0xFF, 0x7F}},
        {"2^31 (three modules)", {0x00, 0x80, 0x00, 0x80, 0x02, 0x00}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = good;
        std::copy(c.size.begin(), c.size.end(), b.begin() + std::ptrdiff_t(line));
        Recorder r;
        const readers::ReadResult res = read(b, r);
        EXPECT_EQ(res.status, readers::ReadResult::Ok) << c.name << ": " << res.message;
        EXPECT_EQ(res.invalid, 1u) << c.name;
        EXPECT_EQ(count(r, "LINE"), count(whole, "LINE") - 1) << c.name;
    }
}

TEST(BadInput, LostModelSpaceEndsTheReadWithItsOffset)
{
    std::vector<std::uint8_t> b = sample();
    const std::size_t at = offsetOf(b, 0x1F);   // *Model_Space's block record
    b[at] = 0;
    b[at + 1] = 0;
    Recorder r;
    const readers::ReadResult res = read(b, r);
    EXPECT_EQ(res.status, readers::ReadResult::NotReadable);
    EXPECT_EQ(res.message, dwg::messages::at(at) + dwg::messages::kNoModelSpace + ".");
}

// A damaged LAYOUT: that sheet's layout is missing, counted as invalid; the
// other sheets and their viewports read.
TEST(BadInput, DamagedLayoutLeavesTheOtherSheets)
{
    std::vector<std::uint8_t> b = sample();
    const std::size_t at = offsetOf(b, 0x5E);   // the LAYOUT of "Layout2"
    b[at] = 0;
    b[at + 1] = 0;
    Recorder r;
    const readers::ReadResult res = read(b, r);
    ASSERT_EQ(res.status, readers::ReadResult::Ok) << res.message;
    EXPECT_EQ(res.invalid, 1u);
    std::vector<std::string> names;
    for (const std::string& l : r.layouts)
        names.push_back(l.substr(0, l.find(" tab")));
    EXPECT_EQ(names, (std::vector<std::string>{"Layout1", "MyLayout"}));
    EXPECT_EQ(count(r, "VIEWPORT"), 6u);
}

// Bytes flipped all over the objects: any answer but a crash or a hang, and
// every number handed over finite.
TEST(BadInput, FlippedBytesNeverCrash)
{
    const std::vector<std::uint8_t> good = sample();
    for (std::size_t i = 0; i < 48; ++i) {
        std::vector<std::uint8_t> b = good;
        const std::size_t at = 0x4000 + i * (good.size() - 0x8000) / 48;
        for (std::size_t k = 0; k < 64; ++k)
            b[at + k] ^= std::uint8_t(0xA5 + k);
        Recorder r;
        read(b, r);
        EXPECT_TRUE(r.allFinite) << "flipped at " << at;
    }
}

TEST(BadInput, DirectoryIsRefusedBeforeReading)
{
    Recorder r;
    const readers::ReadResult res = dwg::readFile(DWG_FIXTURES, r, {});
    EXPECT_EQ(res.status, readers::ReadResult::CannotOpen);
    EXPECT_EQ(res.message, "The file cannot be opened: it is not a regular file.");
}

TEST(Progress, RunsOverTheWholeReadAndCancels)
{
    const std::vector<std::uint8_t> b = sample();
    std::vector<double> seen;
    Recorder r;
    ASSERT_EQ(dwg::readBuffer(b.data(), b.size(), r, [&](double f) { seen.push_back(f); return true; }).status,
              readers::ReadResult::Ok);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 1.0);

    Recorder cut;
    const readers::ReadResult stopped = dwg::readBuffer(b.data(), b.size(), cut, [](double) { return false; });
    EXPECT_EQ(stopped.status, readers::ReadResult::Cancelled);
    EXPECT_LT(cut.calls.size(), r.calls.size());
}

}  // namespace

namespace {

// The object type of the R2000 object at `offset`: a BS after its two-byte
// size; types from 256 on are written as code 0 and a raw short. The bit
// (from the type's first) of bit i of that short.
int typeAt(const std::vector<std::uint8_t>& b, std::size_t offset)
{
    auto bit = [&](std::size_t i) { return (b[offset + 2 + i / 8] >> (7 - i % 8)) & 1; };
    int code = bit(0) << 1 | bit(1), v = 0;
    for (int i = 0; i < 16; ++i)
        v |= bit(2 + std::size_t(i)) << (i < 8 ? 7 - i : 15 - (i - 8));
    return code == 0 ? v : -1;
}


void setTypeAt(std::vector<std::uint8_t>& b, std::size_t offset, int type)
{
    for (int i = 0; i < 16; ++i) {
        const std::size_t at = 2 + std::size_t(i);   // past the code
        const int value = (type >> (i < 8 ? 7 - i : 15 - (i - 8))) & 1;
        std::uint8_t& byte = b[offset + 2 + at / 8];
        const int shift = 7 - int(at % 8);
        byte = std::uint8_t((byte & ~(1 << shift)) | value << shift);
    }
}

}  // namespace

// An entity of a class the reader has no decoder for is drawn by the
// graphics it carries for programs that do not know it; one without them is
// counted as not drawn. The sample's two meshes turned into PDF underlays
// (type 543 for 517): their graphics, 132 and 128 lines.
TEST(BadInput, EntitiesOfClassesWithoutDecoderAreDrawnByTheirGraphics)
{
    std::vector<std::uint8_t> b = sample();
    Recorder whole;
    const readers::ReadResult wholeRes = read(b, whole);
    ASSERT_EQ(wholeRes.status, readers::ReadResult::Ok);
    for (std::uint64_t mesh : {0x343, 0x380}) {
        ASSERT_EQ(typeAt(b, offsetOf(b, mesh)), 517);
        setTypeAt(b, offsetOf(b, mesh), 543);
    }
    Recorder r;
    const readers::ReadResult res = read(b, r);
    ASSERT_EQ(res.status, readers::ReadResult::Ok);
    EXPECT_EQ(res.invalid, 0u);
    EXPECT_EQ(count(whole, "MESH") - count(r, "MESH"), 2u);
    EXPECT_EQ(count(r, "POLYLINE") - count(whole, "POLYLINE"), 260u);
    // Not counted as not drawn; the sample's own underlay, without
    // graphics, still is.
    EXPECT_EQ(res.skipped, wholeRes.skipped);
    EXPECT_EQ(res.skippedKinds, wholeRes.skippedKinds);
    EXPECT_EQ(wholeRes.skippedKinds,
              (std::vector<std::string>{"3DSOLID", "MLINE", "PDFUNDERLAY", "REGION", "SHAPE", "TOLERANCE"}));
}

// A file of several megabytes is held in memory taken another way than a
// small one's; read from disk it must give what the same bytes give in
// memory, up to its last byte (the sample padded: bytes after the sections
// are not read).
TEST(LargeFile, ReadFromDiskAsFromMemory)
{
    std::vector<std::uint8_t> big = sample();
    big.resize(std::size_t(5) << 20, 0xA5);
    const std::string path = ::testing::TempDir() + "/dwg_large_file_test.dwg";
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(big.data()), std::streamsize(big.size()));
        ASSERT_TRUE(f.good());
    }
    Recorder fromDisk, fromMemory;
    const readers::ReadResult disk = dwg::readFile(path, fromDisk, {});
    std::remove(path.c_str());
    const readers::ReadResult memory = read(big, fromMemory);
    EXPECT_EQ(disk.status, readers::ReadResult::Ok) << disk.message;
    EXPECT_EQ(memory.status, readers::ReadResult::Ok) << memory.message;
    EXPECT_GT(fromDisk.calls.size(), 100u);
    EXPECT_EQ(fromDisk.calls, fromMemory.calls);
}
