#include "dwg/Crc.h"

#include <array>

namespace dwg {

namespace {

// The table the format description prints, computed here from its
// polynomial (0xA001 is 0x8005 with its bits reversed) rather than copied.
constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned v = i;
        for (int k = 0; k < 8; ++k)
            v = (v & 1) ? (v >> 1) ^ 0xA001u : v >> 1;
        t[i] = std::uint16_t(v);
    }
    return t;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();
static_assert(kTable[1] == 0xC0C1 && kTable[255] == 0x4040, "the table of format description §2.14.1");

}  // namespace

std::uint16_t crc16(std::uint16_t seed, const std::uint8_t* data, std::size_t n)
{
    unsigned dx = seed;
    for (std::size_t i = 0; i < n; ++i)
        dx = (dx >> 8) ^ kTable[(data[i] ^ dx) & 0xFF];
    return std::uint16_t(dx);
}

}  // namespace dwg
