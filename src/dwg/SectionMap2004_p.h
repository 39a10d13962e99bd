#pragma once
// The data section map (format description §4.5): for each section its
// name, size, page size and flags, and where each of its pages goes.

#include "dwg/Sections.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dwg::r2004 {

struct SectionPage {
    std::int32_t number = 0;     // in the page map
    std::uint32_t dataSize = 0;  // bytes stored (compressed or not)
    std::uint64_t start = 0;     // offset of its data within the section
};

struct SectionDescription {
    std::string name;
    std::uint64_t size = 0;          // the whole section, decompressed
    std::uint32_t maxPageSize = 0;   // most a page decompresses to
    bool compressed = true;
    std::uint32_t encrypted = 0;     // 1: encrypted (a password is needed)
    std::uint32_t id = 0;            // repeated in each page's header
    std::vector<SectionPage> pages;  // as listed (pages of zeros left out)
};

// Parses the decompressed section map. `pageCount` (the page map's) bounds
// how many pages the sections may list; `mapAddress` is where errors point.
bool parseSectionMap(const std::vector<std::uint8_t>& data, std::size_t pageCount, std::size_t mapAddress,
                     std::vector<SectionDescription>& out, ContainerError& error);

// The largest decompressed section map a file with `pageCount` pages can
// need.
std::size_t maxSectionMapSize(std::size_t pageCount);

}  // namespace dwg::r2004
