#pragma once
// One data section put together from its pages: each page's data at the
// start offset the section map gives, cut at the section's size, the gaps
// (pages of zeros, which are not stored) left as zeros.

#include "dwg/PageMap2004_p.h"
#include "dwg/SectionMap2004_p.h"
#include "dwg/Sections.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace dwg::r2004 {

// Reads `section` into `out` (its declared size). `used` marks the page
// numbers already placed (a page belongs to one place of one section);
// `mapAddress` is where errors about the section map point.
bool readSection(const std::uint8_t* file, const PageMap& pages, const SectionDescription& section,
                 std::size_t mapAddress, std::set<std::int32_t>& used, std::vector<std::uint8_t>& out,
                 ContainerError& error);

}  // namespace dwg::r2004
