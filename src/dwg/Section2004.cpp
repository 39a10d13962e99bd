#include "dwg/Section2004_p.h"

#include "dwg/ContainerMessages.h"
#include "dwg/DataPage2004_p.h"

#include <algorithm>

namespace dwg::r2004 {

namespace {

// The densest the LZ77 variant gets is one input byte for 0xFF output bytes
// (each 0x00 of a long count); with the opcode around it, no page expands
// more than this. A declared size beyond what the stored pages can expand
// to, plus one page of zeros, is not believed: it would size an allocation
// from nothing but a forged field.
constexpr std::uint64_t kMaxExpansion = 256;
// The page size every writer uses; the page of zeros allowed past the
// stored pages is at most this large, whatever the section map claims.
constexpr std::uint64_t kUsualPageSize = 0x7400;

}  // namespace

bool readSection(const std::uint8_t* file, const PageMap& pages, const SectionDescription& section,
                 std::size_t mapAddress, std::set<std::int32_t>& used, std::vector<std::uint8_t>& out,
                 ContainerError& error)
{
    if (section.encrypted == 1) {
        error = {mapAddress, messages::kSectionEncrypted};
        return false;
    }
    if (section.maxPageSize == 0) {
        error = {mapAddress, messages::kSectionPageSize};
        return false;
    }
    std::vector<const PageLocation*> located;
    located.reserve(section.pages.size());
    std::uint64_t stored = 0;  // file bytes of the section's pages; no wrap: each is inside the file
    for (const SectionPage& p : section.pages) {
        const PageLocation* where = pages.find(p.number);
        if (where == nullptr) {
            error = {mapAddress, messages::kPageUnknown};
            return false;
        }
        if (!used.insert(p.number).second) {
            error = {where->address, messages::kPageUsedTwice};
            return false;
        }
        located.push_back(where);
        stored += where->size;
    }
    if (section.size > stored * kMaxExpansion + std::min<std::uint64_t>(section.maxPageSize, kUsualPageSize)) {
        error = {mapAddress, messages::kSectionTooLarge};
        return false;
    }

    out.assign(static_cast<std::size_t>(section.size), 0);
    // Pages decompress to the section's whole page size, the last one
    // padded with zeros past the section's end; each is unpacked here
    // first, and what lies inside the section copied.
    std::vector<std::uint8_t> page;
    std::uint64_t end = 0;  // where the previous page's data ended
    for (std::size_t i = 0; i < section.pages.size(); ++i) {
        const SectionPage& p = section.pages[i];
        const PageLocation& where = *located[i];
        if (p.start < end || p.start > section.size) {
            error = {where.address, messages::kPageOrder};
            return false;
        }
        // No page yields more than its stored bytes expand to, so a forged
        // page size cannot size this buffer beyond that.
        const std::uint64_t capacity = std::min<std::uint64_t>(section.maxPageSize, where.size * kMaxExpansion);
        page.resize(static_cast<std::size_t>(capacity));
        std::size_t produced = 0;
        if (!readDataPage(file, where, section, p, page.data(), page.size(), produced, error))
            return false;
        const auto start = static_cast<std::size_t>(p.start);
        const std::size_t kept = std::min(produced, out.size() - start);
        std::copy_n(page.begin(), kept, out.begin() + static_cast<std::ptrdiff_t>(start));
        end = p.start + kept;
    }
    return true;
}

}  // namespace dwg::r2004
