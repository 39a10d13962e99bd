#include "dwg/BitReader.h"

#include "core/Utf8.h"

#include <cstring>
#include <vector>

namespace dwg {

std::uint64_t HandleRef::absolute(std::uint64_t reference) const
{
    switch (code) {
    case 0x6: return reference + 1;
    case 0x8: return reference - 1;
    case 0xA: return reference + value;
    case 0xC: return reference - value;
    default: return value;
    }
}

void BitReader::seek(std::size_t bit)
{
    if (bit > end_)
        return fail();
    pos_ = bit;
}

void BitReader::setEnd(std::size_t bit)
{
    if (bit < pos_ || bit > end_)
        return fail();
    end_ = bit;
}

// Near the end of the readable bytes (or for more than 57 bits): byte by
// byte. The caller has checked that the n bits lie within the range.
std::uint64_t BitReader::rawBitsSlow(unsigned n)
{
    std::uint64_t v = 0;
    std::size_t p = pos_;
    unsigned left = n;
    // The first byte's remaining bits, then whole bytes, then the head of
    // the last.
    while (left > 0) {
        const unsigned inByte = 8 - unsigned(p & 7);
        const unsigned take = left < inByte ? left : inByte;
        const unsigned byte = data_[p >> 3];
        const unsigned chunk = (byte >> (inByte - take)) & ((1u << take) - 1);
        v = (v << take) | chunk;
        p += take;
        left -= take;
    }
    pos_ = p;
    return v;
}

unsigned BitReader::bit() { return unsigned(rawBits(1)); }
unsigned BitReader::bits2() { return unsigned(rawBits(2)); }

unsigned BitReader::bits3()
{
    unsigned v = 0;
    for (int i = 0; i < 3; ++i) {
        const unsigned b = bit();
        v = (v << 1) | b;
        if (b == 0)
            break;
    }
    return v;
}

std::uint8_t BitReader::rawChar() { return std::uint8_t(rawBits(8)); }

// Raw values are little-endian: the bits read first are the low byte.
std::int16_t BitReader::rawShort()
{
    return std::int16_t(__builtin_bswap16(std::uint16_t(rawBits(16))));
}

std::int32_t BitReader::rawLong()
{
    return std::int32_t(__builtin_bswap32(std::uint32_t(rawBits(32))));
}

double BitReader::rawDouble()
{
    const std::uint64_t first = rawBits(32);
    const std::uint64_t v = __builtin_bswap64(first << 32 | rawBits(32));
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

std::int16_t BitReader::bitShort()
{
    switch (bits2()) {
    case 0: return rawShort();
    case 1: return rawChar();
    case 2: return 0;
    default: return 256;
    }
}

std::int32_t BitReader::bitLong()
{
    switch (bits2()) {
    case 0: return rawLong();
    case 1: return rawChar();
    case 2: return 0;
    default:
        // "not used": a stream that says so is not a DWG stream.
        fail();
        return 0;
    }
}

std::uint64_t BitReader::bitLongLong()
{
    // The byte count in three plain bits (the samples show it: a 3B, as
    // the format description has it, could not count four bytes).
    const unsigned n = unsigned(rawBits(3));
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v |= std::uint64_t(rawChar()) << (8 * i);
    return v;
}

double BitReader::bitDouble()
{
    switch (bits2()) {
    case 0: return rawDouble();
    case 1: return 1.0;
    case 2: return 0.0;
    default:
        fail();
        return 0.0;
    }
}

std::int64_t BitReader::modularChar()
{
    std::uint64_t v = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        const std::uint8_t b = rawChar();
        if (failed_)
            return 0;
        if (!(b & 0x80)) {
            // The last byte's 0x40 is the sign.
            v |= std::uint64_t(b & 0x3F) << shift;
            return (b & 0x40) ? -std::int64_t(v) : std::int64_t(v);
        }
        v |= std::uint64_t(b & 0x7F) << shift;
    }
    fail();   // more than nine bytes: no number is that long
    return 0;
}

std::uint64_t BitReader::modularCharUnsigned()
{
    std::uint64_t v = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        const std::uint8_t b = rawChar();
        if (failed_)
            return 0;
        v |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
    fail();
    return 0;
}

std::uint32_t BitReader::modularShort()
{
    std::uint32_t v = 0;
    for (unsigned shift = 0; shift < 30; shift += 15) {
        const std::uint16_t s = std::uint16_t(rawShort());
        if (failed_)
            return 0;
        v |= std::uint32_t(s & 0x7FFF) << shift;
        if (!(s & 0x8000))
            return v;
    }
    fail();   // three modules: past 2^30, no object is that large
    return 0;
}

double BitReader::bitDoubleDefault(double fallback)
{
    // The bytes read replace the default's low bytes (1: bytes 0-3; 2:
    // bytes 4 and 5, then 0-3).
    std::uint64_t v;
    std::memcpy(&v, &fallback, 8);
    switch (bits2()) {
    case 0: return fallback;
    case 1: v = (v & ~std::uint64_t(0xFFFFFFFF)) | __builtin_bswap32(std::uint32_t(rawBits(32))); break;
    case 2: {
        const std::uint64_t high = __builtin_bswap16(std::uint16_t(rawBits(16)));
        const std::uint64_t low = __builtin_bswap32(std::uint32_t(rawBits(32)));
        v = (v & ~std::uint64_t(0xFFFFFFFFFFFF)) | high << 32 | low;
        break;
    }
    default: return rawDouble();
    }
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

void BitReader::extrusion(double out[3])
{
    if (version_ >= Version::R2000 && bit()) {
        out[0] = 0, out[1] = 0, out[2] = 1;
        return;
    }
    out[0] = bitDouble();
    out[1] = bitDouble();
    out[2] = bitDouble();
}

double BitReader::thickness()
{
    if (version_ >= Version::R2000 && bit())
        return 0;
    return bitDouble();
}

int BitReader::objectType()
{
    if (version_ < Version::R2010)
        return std::uint16_t(bitShort());
    switch (bits2()) {
    case 0: return rawChar();
    case 1: return 0x1F0 + rawChar();
    default: return std::uint16_t(rawShort());
    }
}

HandleRef BitReader::handle()
{
    HandleRef h;
    const unsigned head = rawChar();
    h.code = std::uint8_t(head >> 4);
    const unsigned n = head & 15;
    if (n > 8) {
        fail();   // a handle has at most eight bytes
        return h;
    }
    // The bytes, highest first: one read of up to seven.
    if (n == 8)
        h.value = rawBits(32) << 32 | rawBits(32);
    else
        h.value = rawBits(8 * n);
    return h;
}

CmColour BitReader::colour(BitReader* strings)
{
    BitReader& names = strings ? *strings : *this;
    CmColour c;
    c.index = bitShort();
    if (version_ < Version::R2004)
        return c;
    const std::uint32_t rgb = std::uint32_t(bitLong());
    const unsigned flags = rawChar();
    bool utf8;
    if (flags & 1)
        names.text(utf8);
    if (flags & 2)
        names.text(utf8);
    // The top byte says how the colour is given: 0xC2 a true colour, 0xC3 an
    // ACI number in the low byte, 0xC0/0xC1 ByLayer/ByBlock.
    switch (rgb >> 24) {
    case 0xC0: c.index = 256; break;
    case 0xC1: c.index = 0; break;
    case 0xC2: c.hasRgb = true; c.rgb = rgb & 0xFFFFFF; break;
    case 0xC3: c.index = int(rgb & 0xFF); break;
    default: break;
    }
    return c;
}

CmColour BitReader::entityColour()
{
    if (version_ < Version::R2004)
        return colour();
    CmColour c;
    const unsigned v = std::uint16_t(bitShort());
    c.index = int(v & 0x1FF);
    // A colour from a colour book is the colour object's: the data holds
    // no RGB value then, only the handle stream a reference (the samples
    // show it; the format description reads as if both were written).
    if ((v & 0x8000) && !(v & 0x4000)) {
        const std::uint32_t rgb = std::uint32_t(bitLong());
        if ((rgb >> 24) == 0xC2 || (rgb >> 24) == 0) {
            c.hasRgb = true;
            c.rgb = rgb & 0xFFFFFF;
        } else if ((rgb >> 24) == 0xC3) {
            c.index = int(rgb & 0xFF);
        } else if ((rgb >> 24) == 0xC1) {
            c.index = 0;
        } else if ((rgb >> 24) == 0xC0) {
            c.index = 256;
        }
    }
    if (v & 0x4000)
        c.bookHandle = true;
    if (v & 0x2000)
        bitLong();   // transparency: not drawn
    return c;
}

std::string BitReader::text8()
{
    const std::size_t n = std::uint16_t(bitShort());
    if (failed_ || n > remaining() / 8) {
        fail();
        return {};
    }
    std::string s(n, '\0');
    if ((pos_ & 7) == 0) {
        std::memcpy(&s[0], data_ + (pos_ >> 3), n);
        pos_ += 8 * n;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            s[i] = char(rawChar());
    }
    // Some writers count a closing zero in the length.
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

std::string BitReader::textUnicode()
{
    const std::size_t n = std::uint16_t(bitShort());
    if (failed_ || n > remaining() / 16) {
        fail();
        return {};
    }
    std::vector<std::uint16_t> units(n);
    for (std::size_t i = 0; i < n; ++i)
        units[i] = std::uint16_t(rawShort());
    while (!units.empty() && units.back() == 0)
        units.pop_back();
    return utf16ToUtf8(units.data(), units.size());
}

std::string BitReader::text(bool& utf8)
{
    utf8 = version_ >= Version::R2007;
    return utf8 ? textUnicode() : text8();
}

std::string utf16ToUtf8(const std::uint16_t* units, std::size_t n)
{
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace dwg
