// The handle map (format description §23): pages of at most 2032 bytes,
// each with its size (big-endian) and CRC, holding handle and offset
// steps as modular chars.

#include "dwg/BitReader.h"
#include "dwg/Crc.h"
#include "dwg/DwgMessages.h"
#include "dwg/Parts_p.h"

#include <algorithm>

namespace dwg {

namespace {

// Calls visit(handle, offset) for each entry whose offset lies within the
// objects, page after page; false (with the error) at a page that cannot
// be read.
template <class Visit>
bool forEachEntry(const Sections& s, std::string& error, std::size_t& errorAt, Visit visit)
{
    const std::uint8_t* p = s.handles.data;
    const std::size_t n = s.handles.size;
    std::size_t at = 0;
    for (;;) {
        if (n - at < 2) {
            errorAt = at;
            error = messages::kNoPageSize;
            return false;
        }
        const std::size_t pageSize = std::size_t(p[at]) << 8 | p[at + 1];
        if (pageSize == 2)
            return true;   // the last page: its size and CRC only
        if (pageSize < 2 || pageSize > 2040 || pageSize + 2 > n - at) {
            errorAt = at;
            error = messages::pageTooLarge(pageSize);
            return false;
        }
        const std::uint16_t stored = std::uint16_t(p[at + pageSize] << 8 | p[at + pageSize + 1]);
        const std::uint16_t computed = crc16(0xC0C1, p + at, pageSize);
        if (stored != computed) {
            errorAt = at;
            error = messages::kPageCrc;
            return false;
        }
        // Each page starts again from handle 0 at offset 0 (the samples
        // show it; the format description reads as if once for all pages).
        std::uint64_t handle = 0;
        long long location = 0;
        BitReader r(p + at + 2, (pageSize - 2) * 8, s.version);
        while (r.remaining() > 0) {
            const std::uint64_t step = r.modularCharUnsigned();
            const long long move = r.modularChar();
            if (r.failed()) {
                errorAt = at;
                error = messages::kPageCut;
                return false;
            }
            handle += step;
            location += move;
            if (location >= 0 && std::size_t(location) < s.objects.size)
                visit(handle, std::size_t(location));
        }
        at += pageSize + 2;
    }
}

}  // namespace

bool ObjectMap::read(const Sections& s, std::string& error, std::size_t& errorAt)
{
    entries_.clear();
    direct_.clear();
    count_ = 0;
    // A first pass checks the pages and finds how many handles there are
    // and how far they reach; the second keeps them, in a table by handle
    // where they are dense. The table takes a quarter of a list of pairs,
    // and memory new to the process costs more than reading the map twice.
    std::uint64_t largest = 0;
    if (!forEachEntry(s, error, errorAt, [&](std::uint64_t h, std::size_t) {
            ++count_;
            largest = std::max(largest, h);
        }))
        return false;
    if (count_ > 0 && s.objects.size < 0xFFFFFFFFu && largest < std::uint64_t(count_) * 4 + 4096) {
        direct_.assign(std::size_t(largest) + 1, 0);
        // A handle listed twice: the later entry is the object's newer copy.
        return forEachEntry(s, error, errorAt, [&](std::uint64_t h, std::size_t offset) {
            direct_[std::size_t(h)] = std::uint32_t(offset + 1);
        });
    }
    entries_.reserve(count_);
    bool sorted = true;
    if (!forEachEntry(s, error, errorAt, [&](std::uint64_t h, std::size_t offset) {
            if (!entries_.empty() && h <= entries_.back().first)
                sorted = false;
            entries_.emplace_back(h, offset);
        }))
        return false;
    if (!sorted)
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

bool ObjectMap::find(std::uint64_t handle, std::size_t& offset) const
{
    if (!direct_.empty()) {
        if (handle >= direct_.size() || direct_[std::size_t(handle)] == 0)
            return false;
        offset = direct_[std::size_t(handle)] - 1;
        return true;
    }
    auto it = std::lower_bound(entries_.begin(), entries_.end(), handle,
                               [](const auto& e, std::uint64_t h) { return e.first < h; });
    if (it == entries_.end() || it->first != handle)
        return false;
    // A handle listed twice: the later entry is the object's newer copy.
    while (it + 1 != entries_.end() && (it + 1)->first == handle)
        ++it;
    offset = it->second;
    return true;
}

std::string codePageName(unsigned number)
{
    // The numbers the file header uses for its code page; the samples'
    // 30 is the DXF twin's ANSI_1252.
    static const char* const kNames[] = {
        "", "ANSI_1252", "ISO8859_1", "ISO8859_2", "ISO8859_3", "ISO8859_4", "ISO8859_5", "ISO8859_6",
        "ISO8859_7", "ISO8859_8", "ISO8859_9", "DOS437", "DOS850", "DOS852", "DOS855", "DOS857",
        "DOS860", "DOS861", "DOS863", "DOS864", "DOS865", "DOS869", "ANSI_932", "MACINTOSH",
        "BIG5", "KSC5601", "JOHAB", "DOS866", "ANSI_1250", "ANSI_1251", "ANSI_1252", "GB2312",
        "ANSI_1253", "ANSI_1254", "ANSI_1255", "ANSI_1256", "ANSI_1257", "ANSI_874", "ANSI_932", "ANSI_936",
        "ANSI_949", "ANSI_950", "ANSI_1361", "", "ANSI_1258"};
    if (number < sizeof kNames / sizeof kNames[0] && kNames[number][0])
        return kNames[number];
    return "ANSI_1252";
}

}  // namespace dwg
