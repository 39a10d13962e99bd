/*
 * Writes DWG bit codes into a growing byte buffer, most significant bit first, with bitPos_
 * counting the bits written so far. Every writer goes down to b() or bits(), which append a zero
 * byte only when the position reaches a byte boundary, so the last byte may be partly filled until
 * padToByte(). The compressed forms pick a one- or two-bit code and then only the raw bytes the
 * value needs, while patchRl rewrites bits already in the buffer. The free functions give the CRC
 * and the byte-oriented modular encodings used outside the bit stream.
 */
#include "BitWriter.h"

#include <algorithm>
#include <cstring>

namespace dwgwrite {

void BitWriter::b(bool bit)
{
    // buf_.back() is always the byte that holds bit bitPos_, because a new byte is pushed exactly
    // when the position sits on a boundary.
    if ((bitPos_ & 7) == 0)
        buf_.push_back(0);
    if (bit)
        buf_.back() |= std::uint8_t(0x80u >> (bitPos_ & 7));
    ++bitPos_;
}

void BitWriter::bits(std::uint32_t value, int count)
{
    // As many bits at a time as the current byte has room for.
    while (count > 0) {
        if ((bitPos_ & 7) == 0)
            buf_.push_back(0);
        // Example: at bitPos_ 5 with value 0b10110 and count 5, room is 3, so 0b101 fills the low
        // three bits; the next pass starts a new byte and puts 0b10 in its top two bits.
        const int room = 8 - int(bitPos_ & 7);
        const int take = std::min(room, count);
        const std::uint32_t chunk = (value >> (count - take)) & ((1u << take) - 1);
        buf_.back() |= std::uint8_t(chunk << (room - take));
        bitPos_ += std::size_t(take);
        count -= take;
    }
}

void BitWriter::rs(std::int16_t v)
{
    // Low byte first: -2 (0xFFFE) is written as FE then FF.
    const auto u = std::uint16_t(v);
    rc(std::uint8_t(u & 0xFF));
    rc(std::uint8_t(u >> 8));
}

void BitWriter::rl(std::int32_t v)
{
    const auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i)
        rc(std::uint8_t(u >> (8 * i)));
}

void BitWriter::rd(double v)
{
    std::uint8_t raw[8];
    std::memcpy(raw, &v, 8);
    for (std::uint8_t c : raw)
        rc(c);
}

// Codes 2 and 3 stand for 0 and 256 with no data, and code 1 carries one byte for 1 through 255.
// Any other value, negatives included, takes code 0 and a full raw short, so 300 is written as
// code 0, then 2C 01.
void BitWriter::bs(std::int16_t v)
{
    if (v == 0)
        bb(2);
    else if (v == 256)
        bb(3);
    else if (v > 0 && v < 256) {
        bb(1);
        rc(std::uint8_t(v));
    } else {
        bb(0);
        rs(v);
    }
}

// The same scheme without a code for 256, so 256 takes the full raw long.
void BitWriter::bl(std::int32_t v)
{
    if (v == 0)
        bb(2);
    else if (v > 0 && v < 256) {
        bb(1);
        rc(std::uint8_t(v));
    } else {
        bb(0);
        rl(v);
    }
}

void BitWriter::bd(double v)
{
    // Compared by bits: -0.0 must keep its sign.
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    if (u == 0)
        bb(2);
    else if (v == 1.0)
        bb(1);
    else {
        bb(0);
        rd(v);
    }
}

void BitWriter::dd(double v, double dflt)
{
    std::uint8_t nv[8], dv[8];
    std::memcpy(nv, &v, 8);
    std::memcpy(dv, &dflt, 8);
    // The bytes are compared in memory order. When the top four bytes match the default, only the
    // low four are written. When only the top two match, bytes 4–5 come first, then 0–3. Anything
    // else is a whole raw double.
    if (std::memcmp(nv, dv, 8) == 0) {
        bb(0);
    } else if (std::memcmp(nv + 4, dv + 4, 4) == 0) {
        bb(1);
        for (int i = 0; i < 4; ++i)
            rc(nv[i]);
    } else if (std::memcmp(nv + 6, dv + 6, 2) == 0) {
        bb(2);
        rc(nv[4]);
        rc(nv[5]);
        for (int i = 0; i < 4; ++i)
            rc(nv[i]);
    } else {
        bb(3);
        rd(v);
    }
}

void BitWriter::h(std::uint8_t code, std::uint32_t handle)
{
    // Counts the significant bytes: handle 0x1A3 needs 2, and the null handle needs 0, so h(code,
    // 0) writes only the two nibbles.
    int count = 0;
    for (std::uint32_t x = handle; x != 0; x >>= 8)
        ++count;
    bits(code, 4);
    bits(std::uint32_t(count), 4);
    for (int i = count - 1; i >= 0; --i)
        rc(std::uint8_t(handle >> (8 * i)));
}

void BitWriter::t(const std::string& latin1)
{
    // The length is a bitshort: a longer text is cut rather than wrapped.
    const std::size_t n = std::min<std::size_t>(latin1.size(), 32767);
    bs(std::int16_t(n));
    for (std::size_t i = 0; i < n; ++i)
        rc(std::uint8_t(latin1[i]));
}

void BitWriter::be(double x, double y, double z)
{
    if (x == 0 && y == 0 && z == 1) {
        b(true);
    } else {
        b(false);
        bd3(x, y, z);
    }
}

void BitWriter::bt(double thickness)
{
    if (thickness == 0) {
        b(true);
    } else {
        b(false);
        bd(thickness);
    }
}

void BitWriter::patchRl(std::size_t bitPos, std::int32_t v)
{
    const auto u = std::uint32_t(v);
    // Bit i of the patch is bit 7 - i%8 of byte i/8 of the value, the order rl() produces through
    // rc(). Nothing is appended here, so the 32 bits must already lie inside buf_.
    for (int i = 0; i < 32; ++i) {
        // Raw longs are little-endian bytes, each written high bit first.
        const int byte = i / 8, bit = 7 - i % 8;
        const bool set = (u >> (8 * byte + bit)) & 1u;
        const std::size_t p = bitPos + std::size_t(i);
        const auto mask = std::uint8_t(0x80u >> (p & 7));
        if (set)
            buf_[p >> 3] |= mask;
        else
            buf_[p >> 3] &= std::uint8_t(~mask);
    }
}

void BitWriter::padToByte()
{
    // Does nothing on a boundary, so it never adds a whole zero byte.
    while (bitPos_ & 7)
        b(false);
}

std::uint16_t crc16(std::uint16_t seed, const std::uint8_t* data, std::size_t size)
{
    // Built once, on the first call: the reflected table for polynomial 0xA001, one entry per byte
    // value.
    static const auto table = [] {
        struct T { std::uint16_t v[256]; } t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
            t.v[i] = std::uint16_t(c);
        }
        return t;
    }();
    std::uint16_t crc = seed;
    for (std::size_t i = 0; i < size; ++i)
        crc = std::uint16_t((crc >> 8) ^ table.v[(crc ^ data[i]) & 0xFF]);
    return crc;
}

void appendModularChar(std::vector<std::uint8_t>& out, std::uint64_t v)
{
    // Seven bits per byte, lowest group first, with 0x80 marking that another byte follows: 300
    // gives AC 02.
    while (v >= 0x80) {
        out.push_back(std::uint8_t(0x80 | (v & 0x7F)));
        v >>= 7;
    }
    out.push_back(std::uint8_t(v));
}

void appendSignedModularChar(std::vector<std::uint8_t>& out, std::int64_t v)
{
    const bool negative = v < 0;
    // Negated in unsigned arithmetic, so even the most negative int64 has a magnitude.
    std::uint64_t m = negative ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
    // The last byte holds only six value bits plus 0x40 for the sign, so the loop runs until the
    // magnitude fits in six: -5 gives 45, and 100 gives E4 00.
    while (m >= 0x40) {
        out.push_back(std::uint8_t(0x80 | (m & 0x7F)));
        m >>= 7;
    }
    out.push_back(std::uint8_t(m | (negative ? 0x40 : 0)));
}

void appendModularShort(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Two bytes per 15-bit group, low byte first, with 0x80 in the second byte marking more:
    // 0x12345 gives 45 A3 02 00.
    while (v >= 0x8000) {
        out.push_back(std::uint8_t(v & 0xFF));
        out.push_back(std::uint8_t(0x80 | ((v >> 8) & 0x7F)));
        v >>= 15;
    }
    out.push_back(std::uint8_t(v & 0xFF));
    out.push_back(std::uint8_t(v >> 8));
}

}  // namespace dwgwrite
