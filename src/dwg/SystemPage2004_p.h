#pragma once
// A system page (format description §4.3): the page map or the section map,
// one page each with a 0x14-byte header, a checksum and compressed data.

#include "dwg/Sections.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dwg::r2004 {

inline constexpr std::uint32_t kPageMapType = 0x41630E3B;
inline constexpr std::uint32_t kSectionMapType = 0x4163003B;

// Reads the system page of `type` at file offset `address` and decompresses
// it into `out`. A declared decompressed size above `maxSize` (what the
// caller knows the file can need) is refused before anything is allocated.
bool readSystemPage(const std::uint8_t* file, std::size_t size, std::uint64_t address, std::uint32_t type,
                    std::size_t maxSize, std::vector<std::uint8_t>& out, ContainerError& error);

}  // namespace dwg::r2004
