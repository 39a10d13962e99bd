#pragma once
// The 16-bit check of DWG files up to R2000 (format description §2.14.1): the
// reflected CRC with polynomial 0x8005 (table entries 0xC0C1...), started
// from a seed the part of the file chooses, carried from call to call.

#include <cstddef>
#include <cstdint>

namespace dwg {

std::uint16_t crc16(std::uint16_t seed, const std::uint8_t* data, std::size_t n);

}  // namespace dwg
