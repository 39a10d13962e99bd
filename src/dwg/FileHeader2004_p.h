#pragma once
// The R2004 file header (format description §4.1): the plain fields at the
// start of the file and the 0x6C bytes at 0x80, encrypted by XOR with a
// pseudo-random sequence, that locate the page map and the section map.

#include "dwg/Sections.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace dwg::r2004 {

// The first 0x100 bytes of the pseudo-random sequence the header is
// encrypted with; the same sequence pads the gaps between pages.
std::array<std::uint8_t, 0x100> magicSequence();

struct FileHeader {
    Version version = Version::R2004;
    std::uint8_t maintenance = 0;
    std::uint16_t codepage = 0;
    std::uint64_t pageMapAddress = 0;  // file offset (the stored value + 0x100)
    std::uint32_t pageMapId = 0;
    std::uint32_t sectionMapId = 0;
};

// Reads and checks the header: version string, ID string and CRC-32.
bool readFileHeader(const std::uint8_t* file, std::size_t size, FileHeader& out, ContainerError& error);

}  // namespace dwg::r2004
