#pragma once
// The 32-bit checksum of an R2007 data page's decompressed bytes (format
// description §5.4.1): two running sums modulo 0xfff1, started from a seed,
// over the bytes of every 8-byte group in the order 6 7 4 5 2 3 0 1.

#include <cstddef>
#include <cstdint>

namespace dwg {

std::uint32_t pageChecksum2007(const std::uint8_t* data, std::size_t size, std::uint64_t seed = 0);

}  // namespace dwg
