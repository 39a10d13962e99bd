/*
 * Reads one system page: checks that the header fits, then its type, compression and sizes,
 * verifies its checksum, then decompresses its data into out. Each failure sets error to the
 * page's offset and a message and returns false.
 */
#include "dwg/SystemPage2004_p.h"

#include "dwg/Checksum2004.h"
#include "dwg/ContainerMessages.h"
#include "dwg/LittleEndian2004_p.h"
#include "dwg/Lz77_2004.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace dwg::r2004 {

namespace {

constexpr std::size_t kHeaderSize = 0x14;
constexpr std::size_t kChecksumAt = 0x10;
constexpr std::uint32_t kLz77 = 2;

}  // namespace

bool readSystemPage(const std::uint8_t* file, std::size_t size, std::uint64_t address, std::uint32_t type,
                    std::size_t maxSize, std::vector<std::uint8_t>& out, ContainerError& error)
{
    // Testing address against size first keeps size - address from wrapping. For example, with
    // size 0x100 and address 0xF0 only 0x10 bytes remain, fewer than the header needs.
    if (address > size || size - address < kHeaderSize) {
        // Where the page was expected, even past the end.
        error = {static_cast<std::size_t>(std::min<std::uint64_t>(address, SIZE_MAX)), messages::kSystemPageOutside};
        return false;
    }
    const std::size_t at = static_cast<std::size_t>(address);
    const std::uint8_t* page = file + at;
    if (le32(page) != type) {
        error = {at, messages::kSystemPageType};
        return false;
    }
    // Header layout: type at 0, decompressed size at 4, compressed size at 8, compression method
    // at 0x0C, checksum at 0x10.
    const std::uint32_t decompressedSize = le32(page + 0x04);
    const std::uint32_t compressedSize = le32(page + 0x08);
    if (le32(page + 0x0C) != kLz77) {
        error = {at, messages::kSystemPageCompression};
        return false;
    }
    if (compressedSize > size - at - kHeaderSize) {
        error = {at, messages::kSystemPageOutside};
        return false;
    }
    // Refused here, before out.assign below allocates the declared size.
    if (decompressedSize > maxSize) {
        error = {at, messages::kSystemPageTooLarge};
        return false;
    }
    // First the header with a zero checksum field, then the data seeded
    // with that sum.
    std::uint8_t header[kHeaderSize];
    std::memcpy(header, page, kHeaderSize);
    putLe32(header + kChecksumAt, 0);
    const std::uint32_t sum = pageChecksum(pageChecksum(0, header, kHeaderSize), page + kHeaderSize, compressedSize);
    if (sum != le32(page + kChecksumAt)) {
        error = {at, messages::kSystemPageChecksum};
        return false;
    }
    out.assign(decompressedSize, 0);
    std::size_t produced = 0;
    // Output shorter than the declared size is rejected as well as a failed decode.
    if (decompressLz77_2004(page + kHeaderSize, compressedSize, out.data(), out.size(), produced) != Lz77Result::Ok ||
        produced != decompressedSize) {
        error = {at, messages::kSystemPageData};
        return false;
    }
    return true;
}

}  // namespace dwg::r2004
