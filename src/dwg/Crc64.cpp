/*
 * Computes the two 64-bit CRCs of R2007 files and the start values they are seeded with. Both
 * 256-entry tables are built at compile time. One template walks the data, taking each 8-byte
 * group's bytes in the order kGroupOrder2007[8] gives and a shorter tail in the order listed for
 * its length. It hands each byte to a step lambda that differs between the left-shifting and
 * right-shifting forms.
 */
#include "dwg/Crc64.h"

#include "dwg/GroupOrder2007_p.h"

#include <array>

namespace dwg {

namespace {

constexpr std::uint64_t kNormalPolynomial = 0x42f0e1eba9ea3693ULL;
constexpr std::uint64_t kMirroredPolynomial = 0x95ac9329ac4bc9b5ULL;

using Table = std::array<std::uint64_t, 256>;

constexpr Table normalTable()
{
    Table t{};
    for (std::uint64_t i = 0; i < 256; ++i) {
        // The index goes into the top byte, since this table serves the form that shifts left and
        // reads the high byte.
        std::uint64_t c = i << 56;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & (1ULL << 63)) ? (c << 1) ^ kNormalPolynomial : c << 1;
        t[i] = c;
    }
    return t;
}

constexpr Table mirroredTable()
{
    Table t{};
    for (std::uint64_t i = 0; i < 256; ++i) {
        std::uint64_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ kMirroredPolynomial : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr Table kNormal = normalTable();
constexpr Table kMirrored = mirroredTable();

template <typename Step>
std::uint64_t crc64(const std::uint8_t* data, std::size_t size, std::uint64_t crc, Step step)
{
    // Whole groups with a fixed order, which the compiler unrolls.
    const auto& group = kGroupOrder2007[8];
    for (; size >= 8; data += 8, size -= 8)
        for (std::size_t i = 0; i < 8; ++i)
            crc = step(crc, data[group[i]]);
    // Here size is below 8. For 11 bytes, one group has already been taken and the last 3 come in
    // the order kGroupOrder2007[3] gives.
    for (std::size_t i = 0; i < size; ++i)
        crc = step(crc, data[kGroupOrder2007[size][i]]);
    return crc;
}

}  // namespace

std::uint64_t crc64Normal(const std::uint8_t* data, std::size_t size, std::uint64_t seed)
{
    return ~crc64(data, size, seed, [](std::uint64_t crc, std::uint8_t b) {
        return kNormal[(b ^ (crc >> 56)) & 0xff] ^ (crc << 8);
    });
}

std::uint64_t crc64Mirrored(const std::uint8_t* data, std::size_t size, std::uint64_t seed)
{
    return crc64(data, size, seed, [](std::uint64_t crc, std::uint8_t b) {
        return kMirrored[(crc ^ b) & 0xff] ^ (crc >> 8);
    });
}

// Unsigned arithmetic: both wrap modulo 2^64 as the format intends.
std::uint64_t crcSeed1(std::uint64_t seed, std::uint64_t length)
{
    seed = (seed + length) * 0x343fdULL + 0x269ec3ULL;
    // Both the multiplier and the added term have zero low 32 bits. The OR therefore leaves the
    // low word of the first result unchanged and only sets bits in the high word.
    seed |= seed * (0x343fdULL << 32) + (0x269ec3ULL << 32);
    return ~seed;
}

std::uint64_t crcSeed2(std::uint64_t seed, std::uint64_t length)
{
    seed = (seed + length) * 0x343fdULL + 0x269ec3ULL;
    seed = seed * ((1ULL << 32) + 0x343fdULL) + (length + 0x269ec3ULL);
    return ~seed;
}

}  // namespace dwg
