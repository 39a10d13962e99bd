// The page checksum and the CRC-32 against values worked out from the
// format's definitions (§4.2, §2.14.2). With a seed of 1 the page checksum
// is Adler-32, whose published values serve as well.

#include "dwg/Checksum2004.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::uint32_t page(std::uint32_t seed, const std::string& s)
{
    return dwg::pageChecksum(seed, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

std::uint32_t crc(std::uint32_t seed, const std::string& s)
{
    return dwg::crc32(seed, reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

TEST(PageChecksum, MatchesTheDefinition)
{
    EXPECT_EQ(page(1, "abc"), 0x024D0127u);
    EXPECT_EQ(page(1, "Wikipedia"), 0x11E60398u);
    EXPECT_EQ(page(0xABCD1234, "DWG page"), 0x485D14D3u);
    // No data: the seed's halves come back as they are.
    EXPECT_EQ(page(0x12345678, ""), 0x12345678u);
}

TEST(PageChecksum, ReducesLongInputs)
{
    // Three whole chunks of 0x15B0 bytes and a few more, all 0xFF: both sums
    // pass the modulus many times over, and a seed whose halves are above
    // it takes them to the edge of 32 bits.
    const std::vector<std::uint8_t> ff(0x15B0 * 3 + 7, 0xFF);
    EXPECT_EQ(dwg::pageChecksum(0, ff.data(), ff.size()), 0xC78FD9A9u);
    EXPECT_EQ(dwg::pageChecksum(0xFFFFFFFF, ff.data(), ff.size()), 0x571BD9B7u);
}

TEST(PageChecksum, ContinuesFromAnEarlierSum)
{
    // How a page's checksum is taken: the header's sum seeds the data's.
    EXPECT_EQ(page(page(0, "DWG "), "page"), page(0, "DWG page"));
}

TEST(Crc32, MatchesTheDefinition)
{
    EXPECT_EQ(crc(0, "123456789"), 0xCBF43926u);
    EXPECT_EQ(crc(0, ""), 0x00000000u);
    EXPECT_EQ(crc(crc(0, "1234"), "56789"), 0xCBF43926u);
}

}  // namespace
