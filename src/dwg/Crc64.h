#pragma once
// The 64-bit CRCs of R2007 files (format description §5.12): the "normal"
// one (ECMA-182 polynomial, shifting left, result inverted) and the
// "mirrored" one (reflected polynomial, shifting right, not inverted). Both
// take the bytes of every 8-byte group in the order 6 7 4 5 2 3 0 1, and a
// shorter tail in the order the format gives for its length.

#include <cstddef>
#include <cstdint>

namespace dwg {

std::uint64_t crc64Normal(const std::uint8_t* data, std::size_t size, std::uint64_t seed);
std::uint64_t crc64Mirrored(const std::uint8_t* data, std::size_t size, std::uint64_t seed);

// The two ways the format derives a CRC's start value from a seed and the
// length of the data; the file header's CRCs use the second, the pages'
// CRCs the first.
std::uint64_t crcSeed1(std::uint64_t seed, std::uint64_t length);
std::uint64_t crcSeed2(std::uint64_t seed, std::uint64_t length);

}  // namespace dwg
