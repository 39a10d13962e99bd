// The handle map: pages of handle and offset steps, each page starting again
// from handle 0 at offset 0, and the offset of a handle looked up in it.

#include "dwg/Crc.h"
#include "dwg/Parts_p.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Modular chars as §2.6 writes them: unsigned, and signed (the last byte's
// 0x40 the sign).
void putUnsigned(std::vector<std::uint8_t>& out, std::uint64_t v)
{
    // Each byte carries seven bits of the value, lowest group first, and 0x80 marks that another
    // byte follows: 4610 (0x1202) gives 0x82, then 36 as 0x24.
    for (; v >= 0x80; v >>= 7)
        out.push_back(std::uint8_t(0x80 | (v & 0x7F)));
    out.push_back(std::uint8_t(v));
}

void putSigned(std::vector<std::uint8_t>& out, long long v)
{
    const bool negative = v < 0;
    std::uint64_t m = std::uint64_t(negative ? -v : v);
    // The last byte keeps only six value bits under its 0x40 sign bit, so the loop goes on while
    // the magnitude is 0x40 or more: -200 gives 0xC8, then 1 | 0x40 = 0x41.
    for (; m >= 0x40; m >>= 7)
        out.push_back(std::uint8_t(0x80 | (m & 0x7F)));
    out.push_back(std::uint8_t(m | (negative ? 0x40 : 0)));
}

// Pages of (handle step, offset step), each with its size and CRC, then the
// empty last page.
std::vector<std::uint8_t> map(const std::vector<std::vector<std::pair<std::uint64_t, long long>>>& pages)
{
    std::vector<std::uint8_t> out;
    for (const auto& page : pages) {
        // Two placeholder bytes for the page size come first. The size counts them and the steps
        // but not the CRC.
        std::vector<std::uint8_t> p(2);
        for (const auto& [handle, offset] : page) {
            putUnsigned(p, handle);
            putSigned(p, offset);
        }
        // The size goes high byte first, as does the CRC after it.
        p[0] = std::uint8_t(p.size() >> 8);
        p[1] = std::uint8_t(p.size());
        // The CRC is seeded with 0xC0C1 and covers the size bytes and the steps.
        const std::uint16_t crc = dwg::crc16(0xC0C1, p.data(), p.size());
        p.push_back(std::uint8_t(crc >> 8));
        p.push_back(std::uint8_t(crc));
        out.insert(out.end(), p.begin(), p.end());
    }
    // A page holding only its size of 2 ends the map.
    const std::uint8_t last[2] = {0, 2};
    const std::uint16_t crc = dwg::crc16(0xC0C1, last, 2);
    out.insert(out.end(), {0, 2, std::uint8_t(crc >> 8), std::uint8_t(crc)});
    return out;
}

TEST(ObjectMap, OffsetOfEachHandle)
{
    // All ones mark a handle with no offset. The offset starts there, so a failed find must leave
    // it there or set it there.
    constexpr std::size_t kNone = ~std::size_t(0);
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<std::uint64_t, long long>>> pages;
        std::vector<std::pair<std::uint64_t, std::size_t>> lookups;   // handle, offset or kNone
    } cases[] = {
        {"numbered with gaps",
         {{{1, 100}, {1, 50}, {2, 30}}},
         {{0, kNone}, {1, 100}, {2, 150}, {3, kNone}, {4, 180}, {5, kNone}, {~std::uint64_t(0), kNone}}},
        {"a second page starts again from 0",
         {{{5, 100}}, {{2, 300}}},
         {{2, 300}, {5, 100}, {7, kNone}}},
        {"listed twice: the later entry",
         {{{1, 100}, {1, 50}}, {{2, 170}}},
         {{1, 100}, {2, 170}}},
        {"offsets stepping back",
         {{{1, 500}, {1, -200}, {1, -250}}},
         {{1, 500}, {2, 300}, {3, 50}}},
        {"handles far apart",
         {{{1, 100}, {0x100000, 10}}},
         {{1, 100}, {0x100000, kNone}, {0x100001, 110}, {0x100002, kNone}}},
        {"far apart and listed twice",
         {{{0x200000, 100}}, {{0x200000, 200}}},
         {{0x200000, 200}, {0, kNone}}},
        {"an offset outside the objects is left out",
         {{{1, 100}, {1, 5000}}},
         {{1, 100}, {2, kNone}}},
    };
    // The objects are 1000 bytes long. An offset past them, such as 100 + 5000 = 5100, is not
    // kept.
    std::vector<std::uint8_t> objects(1000);
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = map(c.pages);
        dwg::Sections s;
        s.handles = {bytes.data(), bytes.size()};
        s.objects = {objects.data(), objects.size()};
        dwg::ObjectMap m;
        std::string error;
        std::size_t errorAt = 0;
        ASSERT_TRUE(m.read(s, error, errorAt)) << c.name << ": " << error;
        // In "numbered with gaps" the steps add up to handles 1, 2, 4 at offsets 100, 150, 180.
        // Handles 0, 3 and 5 are never named and must not be found.
        for (const auto& [handle, expected] : c.lookups) {
            std::size_t offset = kNone;
            const bool found = m.find(handle, offset);
            EXPECT_EQ(found, expected != kNone) << c.name << ", handle " << handle;
            EXPECT_EQ(offset, expected) << c.name << ", handle " << handle;
        }
    }
}

}  // namespace
