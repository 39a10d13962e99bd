#pragma once
// The two checks R2004 and later files carry (format description §4.2 and
// §2.14.2): the section page checksum over a page's header and data, and the
// CRC-32 over the decrypted file header.

#include <cstddef>
#include <cstdint>

namespace dwg {

// The page checksum: two running sums modulo 0xFFF1 started from the
// seed's halves (an Adler-32 with a free seed). Chaining holds:
// pageChecksum(pageChecksum(s, a), b) equals the checksum of a then b.
std::uint32_t pageChecksum(std::uint32_t seed, const std::uint8_t* data, std::size_t size);

// The reflected CRC-32 of polynomial 0xEDB88320 (the one zip uses), started
// from `seed` (0 for a fresh sum) so it can be continued.
std::uint32_t crc32(std::uint32_t seed, const std::uint8_t* data, std::size_t size);

}  // namespace dwg
