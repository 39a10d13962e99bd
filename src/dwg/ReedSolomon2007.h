#pragma once
// The Reed-Solomon coding of R2007 pages, read without correction: every
// 255-byte code word holds k data bytes and 255 - k parity bytes (k = 239
// for system pages and the file header, 251 for data pages). Interleaved,
// byte j of word i sits at i + j * blocks; not interleaved, the data bytes
// of all words come first and their parity after them (the sample's
// single-page sections of encoding 1 are stored so). The
// parity is not used: the pages' CRCs tell a damaged page, and the system
// pages and the file header carry repeated copies of their data to fall back
// on (format description §5.13).

#include <cstddef>
#include <cstdint>

namespace dwg {

inline constexpr std::size_t kRsCodeWord = 255;
inline constexpr std::size_t kRsSystemData = 239;
inline constexpr std::size_t kRsPageData = 251;

// Copies the data bytes of `blocks` code words at `coded` (blocks * 255
// bytes) to `data` (blocks * dataPerBlock bytes), word after word.
void rsDataBytes(const std::uint8_t* coded, std::size_t blocks, std::size_t dataPerBlock,
                 bool interleaved, std::uint8_t* data);

}  // namespace dwg
