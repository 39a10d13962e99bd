// R13 to R2000: a plain file. Its header (format description §3.2) lists
// where the header variables, the classes and the object map lie; the
// objects lie between them, at the file offsets the map gives. Nothing is
// compressed, so the sections are ranges of the file's own bytes.

#include "dwg/Containers.h"
#include "dwg/Crc.h"
#include "dwg/DwgMessages.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace dwg {

namespace {

constexpr std::uint8_t kFileHeaderEnd[16] = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                             0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
constexpr std::uint8_t kHeaderStart[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                           0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
constexpr std::uint8_t kHeaderEnd[16] = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                                         0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
constexpr std::uint8_t kClassesStart[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                            0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
constexpr std::uint8_t kClassesEnd[16] = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                          0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};

// §3.2.6: the locator records start at 0x15 with their count.
constexpr std::size_t kCountAt = 0x15;
constexpr std::size_t kRecordsAt = 0x19;
constexpr std::size_t kRecordSize = 9;

std::uint32_t u32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

std::string hex(unsigned v)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%04X", v);
    return b;
}

}  // namespace

bool readR13Sections(const std::uint8_t* file, std::size_t size, Sections& out, ContainerError& error)
{
    if (size < kRecordsAt) {
        error = {size, messages::kNoLocators};
        return false;
    }
    const std::string id(reinterpret_cast<const char*>(file), 6);
    out.version = id == "AC1012" ? Version::R13 : id == "AC1014" ? Version::R14 : Version::R2000;
    out.maintenance = file[0x0B];
    out.codepage = std::uint16_t(file[0x13] | file[0x14] << 8);

    // The writers known write 3 to 6 records; the CRC's final XOR is known
    // for those counts only.
    const std::uint32_t count = u32(file + kCountAt);
    static const std::uint16_t kMagic[] = {0xA598, 0x8101, 0x3CC4, 0x8461};
    if (count < 3 || count > 6) {
        error = {kCountAt, messages::locatorCount(count)};
        return false;
    }
    const std::size_t crcAt = kRecordsAt + count * kRecordSize;
    if (size < crcAt + 2 + 16) {
        error = {size, messages::kNoHeaderCrc};
        return false;
    }
    const std::uint16_t stored = std::uint16_t(file[crcAt] | file[crcAt + 1] << 8);
    const std::uint16_t computed = crc16(0, file, crcAt) ^ kMagic[count - 3];
    if (stored != computed) {
        error = {crcAt, messages::fileHeaderCrc(hex(stored), hex(computed))};
        return false;
    }
    if (std::memcmp(file + crcAt + 2, kFileHeaderEnd, 16) != 0) {
        error = {crcAt + 2, messages::kFileHeaderSentinel};
        return false;
    }

    Bytes ranges[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint8_t* r = file + kRecordsAt + i * kRecordSize;
        const std::size_t at = kRecordsAt + i * kRecordSize;
        if (r[0] != i) {
            error = {at, messages::locatorNumber(i, r[0])};
            return false;
        }
        const std::uint32_t start = u32(r + 1), length = u32(r + 5);
        if (start > size || length > size - start) {
            error = {at, messages::sectionOutside(i, start, length, size)};
            return false;
        }
        ranges[i] = {file + start, length};
    }

    // The header variables and the classes run from one sentinel to another.
    struct Fenced {
        Bytes range;
        const std::uint8_t* start;
        const std::uint8_t* end;
        const char* name;
    } fenced[] = {{ranges[0], kHeaderStart, kHeaderEnd, "header variables"},
                  {ranges[1], kClassesStart, kClassesEnd, "classes"}};
    for (const Fenced& f : fenced) {
        const std::size_t at = std::size_t(f.range.data - file);
        if (f.range.size < 32 + 4 + 2) {
            error = {at, messages::sectionTooShort(f.name)};
            return false;
        }
        if (std::memcmp(f.range.data, f.start, 16) != 0) {
            error = {at, messages::startSentinel(f.name)};
            return false;
        }
        if (std::memcmp(f.range.data + f.range.size - 16, f.end, 16) != 0) {
            error = {at + f.range.size - 16, messages::endSentinel(f.name)};
            return false;
        }
    }
    out.header = ranges[0];
    out.classes = ranges[1];
    out.handles = ranges[2];
    out.objects = {file, size};
    return true;
}

}  // namespace dwg
