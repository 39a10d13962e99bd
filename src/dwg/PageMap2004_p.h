#pragma once
// The section page map (format description §4.4): every page of the file in
// file order, by number and size, the first at 0x100 and each next one
// right after the one before. Negative numbers are gaps (unused space).

#include "dwg/Sections.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dwg::r2004 {

struct PageLocation {
    std::int32_t number = 0;
    std::size_t address = 0;  // file offset of the page
    std::size_t size = 0;     // bytes the page takes in the file (up to its end)
};

class PageMap {
public:
    // Parses the decompressed page map; every page must start in the file
    // (`fileSize`) and its number be unique. Gaps are passed over.
    bool parse(const std::vector<std::uint8_t>& data, std::size_t fileSize, std::size_t mapAddress,
               ContainerError& error);

    // The page numbered `number`, or nullptr.
    const PageLocation* find(std::int32_t number) const;
    std::size_t count() const { return pages_.size(); }

private:
    std::vector<PageLocation> pages_;  // sorted by number
};

// The largest decompressed page map a file of `fileSize` bytes can need:
// each page takes at least 0x20 bytes of the file and at most 24 bytes of
// map (a gap's entry).
std::size_t maxPageMapSize(std::size_t fileSize);

}  // namespace dwg::r2004
