/*
 * Reads one data page of an R2004-family file. It decrypts the 32-byte header into a local copy
 * and checks its type, section id, data size and start offset against the section map. It then
 * verifies the data checksum and then the header checksum, and finally copies or decompresses the
 * data into the caller's buffer. Every failure stores the page's file address with its message.
 */
#include "dwg/DataPage2004_p.h"

#include "dwg/Checksum2004.h"
#include "dwg/ContainerMessages.h"
#include "dwg/LittleEndian2004_p.h"
#include "dwg/Lz77_2004.h"

#include <cstring>

namespace dwg::r2004 {

namespace {

constexpr std::uint32_t kDataPageType = 0x4163043B;
constexpr std::uint32_t kMaskBase = 0x4164536B;
constexpr std::size_t kHeaderChecksumAt = 0x18;
constexpr std::size_t kDataChecksumAt = 0x1C;

}  // namespace

bool readDataPage(const std::uint8_t* file, const PageLocation& where, const SectionDescription& section,
                  const SectionPage& page, std::uint8_t* out, std::size_t capacity, std::size_t& produced,
                  ContainerError& error)
{
    produced = 0;
    const auto fail = [&](const char* what) {
        error = {where.address, what};
        return false;
    };
    if (where.size < kDataPageHeaderSize)
        return fail(messages::kDataPageSize);

    // Each 32-bit word is XORed with the mask; the offset's low 32 bits
    // are what the mask takes.
    const std::uint32_t mask = kMaskBase ^ static_cast<std::uint32_t>(where.address);
    std::uint8_t h[kDataPageHeaderSize];
    for (std::size_t i = 0; i < kDataPageHeaderSize; i += 4)
        putLe32(h + i, le32(file + where.address + i) ^ mask);

    const std::uint32_t dataSize = le32(h + 0x08);
    if (le32(h) != kDataPageType || le32(h + 0x04) != section.id || dataSize != page.dataSize ||
        le64(h + 0x10) != page.start)
        return fail(messages::kDataPageHeader);
    // where.size is at least the header size here, so the subtraction cannot wrap. A page of
    // 0x1000 bytes allows at most 0xFE0 data bytes.
    if (dataSize > where.size - kDataPageHeaderSize)
        return fail(messages::kDataPageSize);

    const std::uint8_t* data = file + where.address + kDataPageHeaderSize;
    // The data checksum is computed first because it seeds the header checksum below.
    const std::uint32_t dataSum = pageChecksum(0, data, dataSize);
    if (dataSum != le32(h + kDataChecksumAt))
        return fail(messages::kDataPageChecksum);
    const std::uint32_t storedHeaderSum = le32(h + kHeaderChecksumAt);
    // The field is cleared only in the decrypted copy, since the header checksum is taken with
    // that field as zero.
    putLe32(h + kHeaderChecksumAt, 0);
    if (pageChecksum(dataSum, h, kDataPageHeaderSize) != storedHeaderSum)
        return fail(messages::kDataPageHeaderChecksum);

    if (!section.compressed) {
        if (dataSize > capacity)
            return fail(messages::kDataPageData);
        if (dataSize != 0)
            std::memcpy(out, data, dataSize);
        produced = dataSize;
        return true;
    }
    if (decompressLz77_2004(data, dataSize, out, capacity, produced) != Lz77Result::Ok)
        return fail(messages::kDataPageData);
    return true;
}

}  // namespace dwg::r2004
