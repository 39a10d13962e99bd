#include "dwg/Checksum2004.h"

#include <algorithm>
#include <array>

namespace dwg {

namespace {

constexpr std::uint32_t kModulus = 0xFFF1;
// Bytes summed before the sums are reduced; the format fixes this chunking
// (it is what keeps 32-bit sums from overflowing, and the result depends on
// where the reductions fall only through that).
constexpr std::size_t kChunk = 0x15B0;

std::array<std::uint32_t, 256> makeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}

}  // namespace

std::uint32_t pageChecksum(std::uint32_t seed, const std::uint8_t* data, std::size_t size)
{
    // 64-bit sums: a seed's halves may exceed the modulus, and the chunk
    // bound is then no longer a proof against overflow in 32 bits.
    std::uint64_t sum1 = seed & 0xFFFF;
    std::uint64_t sum2 = seed >> 16;
    while (size != 0) {
        const std::size_t chunk = std::min(kChunk, size);
        size -= chunk;
        for (std::size_t i = 0; i < chunk; ++i) {
            sum1 += *data++;
            sum2 += sum1;
        }
        sum1 %= kModulus;
        sum2 %= kModulus;
    }
    return static_cast<std::uint32_t>((sum2 << 16) | (sum1 & 0xFFFF));
}

std::uint32_t crc32(std::uint32_t seed, const std::uint8_t* data, std::size_t size)
{
    static const std::array<std::uint32_t, 256> table = makeCrcTable();
    std::uint32_t c = ~seed;
    for (std::size_t i = 0; i < size; ++i)
        c = (c >> 8) ^ table[(c ^ data[i]) & 0xFF];
    return ~c;
}

}  // namespace dwg
