#pragma once
// A data section page (format description §4.6): a 32-byte header encrypted
// by XOR with a mask made from the page's file offset, then the page's
// data, compressed or not.
//
// The samples (R2004 to R2018 alike) place the header's fields differently
// from the description's table: the start offset takes 8 bytes (0x10), the
// header checksum follows at 0x18 and the data checksum at 0x1C. The header
// checksum is taken over all 32 decrypted bytes, its own field as zero,
// seeded with the data checksum.

#include "dwg/PageMap2004_p.h"
#include "dwg/SectionMap2004_p.h"
#include "dwg/Sections.h"

#include <cstddef>
#include <cstdint>

namespace dwg::r2004 {

inline constexpr std::size_t kDataPageHeaderSize = 0x20;

// Checks the page at `where` against what the section map says of it
// (`page`, of the section `section`) and unpacks its data into `out`, at
// most `capacity` bytes; `produced` tells how many.
bool readDataPage(const std::uint8_t* file, const PageLocation& where, const SectionDescription& section,
                  const SectionPage& page, std::uint8_t* out, std::size_t capacity, std::size_t& produced,
                  ContainerError& error);

}  // namespace dwg::r2004
