/*
 * Parses the decompressed section map into SectionDescription values. The map is a 0x14-byte
 * header whose first 32 bits count the sections; each section then has a 0x60-byte description
 * followed by its own 0x10-byte page entries. Every read is checked against the buffer size first.
 * Any shortfall reports the same truncation error at mapAddress, and `out` keeps the sections
 * already parsed.
 */
#include "dwg/SectionMap2004_p.h"

#include "dwg/ContainerMessages.h"
#include "dwg/LittleEndian2004_p.h"

#include <cstring>

namespace dwg::r2004 {

namespace {

constexpr std::size_t kMapHeaderSize = 0x14;
constexpr std::size_t kDescriptionSize = 0x60;
constexpr std::size_t kNameSize = 64;
constexpr std::size_t kPageEntrySize = 0x10;
// Writers use about fifteen sections; this leaves room for many more
// without letting a forged count size the map.
constexpr std::size_t kMaxSections = 1024;
constexpr std::uint32_t kUncompressed = 1;

}  // namespace

std::size_t maxSectionMapSize(std::size_t pageCount)
{
    // With 10 pages: 0x14 + 1024 * 0x60 + 10 * 0x10 = 20 + 98304 + 160 = 98484 bytes.
    return kMapHeaderSize + kMaxSections * kDescriptionSize + pageCount * kPageEntrySize;
}

bool parseSectionMap(const std::vector<std::uint8_t>& data, std::size_t pageCount, std::size_t mapAddress,
                     std::vector<SectionDescription>& out, ContainerError& error)
{
    out.clear();
    const auto fail = [&] {
        error = {mapAddress, messages::kSectionMapTruncated};
        return false;
    };
    if (data.size() < kMapHeaderSize)
        return fail();
    const std::uint32_t count = le32(data.data());
    // Dividing the remaining bytes avoids the overflow that count * 0x60 could cause. This check
    // alone does not reserve room for page entries.
    if (count > kMaxSections || count > (data.size() - kMapHeaderSize) / kDescriptionSize)
        return fail();
    std::size_t listed = 0;
    std::size_t at = kMapHeaderSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Checked again for each section, because the page entries of earlier sections use up
        // space.
        if (data.size() - at < kDescriptionSize)
            return fail();
        const std::uint8_t* d = data.data() + at;
        SectionDescription s;
        s.size = le64(d);
        const std::uint32_t pages = le32(d + 0x08);
        s.maxPageSize = le32(d + 0x0C);
        // Only the value 1 means uncompressed; any other value counts as compressed.
        s.compressed = le32(d + 0x14) != kUncompressed;
        s.id = le32(d + 0x18);
        s.encrypted = le32(d + 0x1C);
        const char* name = reinterpret_cast<const char*>(d + 0x20);
        // A name with no terminator within its 64 bytes is cut at 64.
        s.name.assign(name, strnlen(name, kNameSize));
        at += kDescriptionSize;

        // Every page listed is a distinct page of the page map.
        if (pages > pageCount - listed || pages > (data.size() - at) / kPageEntrySize)
            return fail();
        // The check above keeps `listed` at or below pageCount, so pageCount - listed never wraps.
        listed += pages;
        s.pages.reserve(pages);
        for (std::uint32_t p = 0; p < pages; ++p, at += kPageEntrySize) {
            const std::uint8_t* e = data.data() + at;
            // The fields are the page number (read as signed), the stored size at +4 and the start
            // within the section at +8.
            s.pages.push_back({static_cast<std::int32_t>(le32(e)), le32(e + 4), le64(e + 8)});
        }
        out.push_back(std::move(s));
    }
    return true;
}

}  // namespace dwg::r2004
