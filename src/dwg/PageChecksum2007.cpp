/*
 * Computes a page checksum by starting two running sums from the seed mixed with the size, adding
 * the bytes in groups of up to eight through a reordering table, and reducing both sums after each
 * chunk.
 */
#include "dwg/PageChecksum2007.h"

#include "dwg/GroupOrder2007_p.h"

#include <array>

namespace dwg {

namespace {

// The sums are reduced after this many bytes, before they can overflow.
constexpr std::size_t kChunk = 0x15b0;

}  // namespace

std::uint32_t pageChecksum2007(const std::uint8_t* data, std::size_t size, std::uint64_t seed)
{
    seed = (seed + size) * 0x343fdULL + 0x269ec3ULL;
    std::uint32_t sum1 = static_cast<std::uint32_t>(seed & 0xffff);
    std::uint32_t sum2 = static_cast<std::uint32_t>((seed >> 16) & 0xffff);
    while (size > 0) {
        std::size_t chunk = size < kChunk ? size : kChunk;
        size -= chunk;
        while (chunk > 0) {
            // A chunk's last group can be shorter than eight bytes, so row n of the table gives
            // the order for a group of n.
            const std::size_t n = chunk >= 8 ? 8 : chunk;
            for (std::size_t i = 0; i < n; ++i) {
                sum1 += data[kGroupOrder2007[n][i]];
                sum2 += sum1;
            }
            data += n;
            chunk -= n;
        }
        sum1 %= 0xfff1;
        sum2 %= 0xfff1;
    }
    return (sum2 << 16) | (sum1 & 0xffff);
}

}  // namespace dwg
