#include "dwg/PageMap2004_p.h"

#include "dwg/ContainerMessages.h"
#include "dwg/LittleEndian2004_p.h"

#include <algorithm>

namespace dwg::r2004 {

namespace {

constexpr std::size_t kFirstPage = 0x100;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kGapExtra = 16;  // parent, left, right, zero

}  // namespace

std::size_t maxPageMapSize(std::size_t fileSize)
{
    return (fileSize / 0x20 + 1) * (kEntrySize + kGapExtra);
}

bool PageMap::parse(const std::vector<std::uint8_t>& data, std::size_t fileSize, std::size_t mapAddress,
                    ContainerError& error)
{
    pages_.clear();
    // 64-bit: the sum of 32-bit sizes, at most one per 8 map bytes, cannot
    // wrap.
    std::uint64_t address = kFirstPage;
    std::size_t at = 0;
    while (at < data.size()) {
        if (data.size() - at < kEntrySize) {
            error = {mapAddress, messages::kPageMapTruncated};
            return false;
        }
        const auto number = static_cast<std::int32_t>(le32(data.data() + at));
        const std::size_t pageSize = le32(data.data() + at + 4);
        at += kEntrySize;
        if (number < 0) {
            if (data.size() - at < kGapExtra) {
                error = {mapAddress, messages::kPageMapTruncated};
                return false;
            }
            at += kGapExtra;
        } else {
            if (address >= fileSize) {
                error = {mapAddress, messages::kPageOutside};
                return false;
            }
            // The last page (the page map itself, in every sample) declares
            // more than the file has left; what lies past the end is no
            // part of any page.
            const auto start = static_cast<std::size_t>(address);
            pages_.push_back({number, start, std::min(pageSize, fileSize - start)});
        }
        address += pageSize;
    }
    std::sort(pages_.begin(), pages_.end(),
              [](const PageLocation& a, const PageLocation& b) { return a.number < b.number; });
    const auto repeated = std::adjacent_find(pages_.begin(), pages_.end(),
        [](const PageLocation& a, const PageLocation& b) { return a.number == b.number; });
    if (repeated != pages_.end()) {
        error = {mapAddress, messages::kPageNumberRepeated};
        return false;
    }
    return true;
}

const PageLocation* PageMap::find(std::int32_t number) const
{
    const auto it = std::lower_bound(pages_.begin(), pages_.end(), number,
                                     [](const PageLocation& p, std::int32_t n) { return p.number < n; });
    return it != pages_.end() && it->number == number ? &*it : nullptr;
}

}  // namespace dwg::r2004
