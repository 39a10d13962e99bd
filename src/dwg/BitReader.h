#pragma once
// The bit stream every part of a DWG file after its container is written in
// (format description §2): values packed bit after bit, most significant bit
// of each byte first, with short codes for common values (0, 1.0, 256...).
//
// A reader covers one range of bits, usually one object's. Reading past its
// end gives zero, the position stops at the end and `failed()` stays true
// from then on, so a decoder reads a whole object and asks once at the end
// whether the object was whole. Values are taken from the bytes eight at a
// time where the caller says that many can be read (an object's bytes are
// followed by the rest of its section); memory outside those bytes is
// never touched.

#include "dwg/Sections.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace dwg {

// A handle reference (§2.13): code, and the handle or offset it gives.
struct HandleRef {
    std::uint8_t code = 0;
    std::uint64_t value = 0;

    // The handle it names, for offset codes relative to `reference` (the
    // handle of the object it is read in). 0 names no object.
    std::uint64_t absolute(std::uint64_t reference) const;
};

// A colour as the file stores it, before it is resolved for the sink: an ACI
// number (0 ByBlock, 256 ByLayer) or, where `rgb` is set, a true colour.
struct CmColour {
    int index = 256;
    bool hasRgb = false;
    std::uint32_t rgb = 0;   // 0xRRGGBB
    bool bookHandle = false; // ENC: a colour book handle follows in the handle stream
};

class BitReader {
public:
    BitReader() = default;
    // `bits` bits from `data`; the caller guarantees bits <= 8 * bytes at data.
    BitReader(const std::uint8_t* data, std::size_t bits, Version version)
        : data_(data), end_(bits), readable_((bits + 7) / 8), version_(version)
    {
    }
    // The same, where `readable` bytes from `data` may be read (at least
    // those the bits take): values are read in whole words up to there.
    BitReader(const std::uint8_t* data, std::size_t bits, Version version, std::size_t readable)
        : data_(data), end_(bits), readable_(readable < (bits + 7) / 8 ? (bits + 7) / 8 : readable), version_(version)
    {
    }

    Version version() const { return version_; }
    std::size_t position() const { return pos_; }
    std::size_t end() const { return end_; }
    std::size_t remaining() const { return end_ - pos_; }
    bool failed() const { return failed_; }
    void fail() { failed_ = true; pos_ = end_; }
    // A position past the end fails the reader.
    void seek(std::size_t bit);
    // Narrows the range to end at `bit` (never widens it); past the current
    // end it fails the reader.
    void setEnd(std::size_t bit);
    void alignByte() { seek((pos_ + 7) & ~std::size_t(7)); }

    // §2: B, BB, 3B, BS, BL, BLL, BD, RC, RS, RL, RD.
    unsigned bit();
    unsigned bits2();
    unsigned bits3();
    std::int16_t bitShort();
    std::int32_t bitLong();
    std::uint64_t bitLongLong();
    double bitDouble();
    std::uint8_t rawChar();
    std::int16_t rawShort();
    std::int32_t rawLong();
    double rawDouble();
    // n raw bits (n <= 64), first bit most significant.
    std::uint64_t rawBits(unsigned n);

    // §2.6 and §2.7: modular chars (signed and unsigned) and modular shorts.
    std::int64_t modularChar();
    std::uint64_t modularCharUnsigned();
    std::uint32_t modularShort();

    // §2.9: BitDouble with default.
    double bitDoubleDefault(double fallback);
    // §2.8 (BE) and §2.10 (BT): the extrusion's (x, y, z) and the thickness.
    void extrusion(double out[3]);
    double thickness();
    // §2.12: the object type, a bit short until R2007, its own code after.
    int objectType();
    // §2.13: a handle reference.
    HandleRef handle();

    // §2.11: CMC (table entries, header) and ENC (entities, R2004 on).
    // Names of a colour book (CMC R2004+) are read and dropped; from R2007
    // on they are in the string stream `strings` when one is given.
    CmColour colour(BitReader* strings = nullptr);
    CmColour entityColour();

    // Texts (T: 8-bit in the drawing's code page; TU: UTF-16 from R2007 on)
    // as their bytes, TU already as UTF-8. The length is checked against the
    // bits that remain before anything is allocated. TV is T before R2007
    // and TU from then on: `text()` reads it, and says through `utf8` which.
    std::string text8();
    std::string textUnicode();
    std::string text(bool& utf8);

private:
    std::uint64_t rawBitsSlow(unsigned n);

    const std::uint8_t* data_ = nullptr;
    std::size_t pos_ = 0, end_ = 0;
    std::size_t readable_ = 0;   // bytes from data_ that may be read
    Version version_ = Version::R2000;
    bool failed_ = false;
};

// Every value is read through here: most reads lie well inside the readable
// bytes and take one unaligned load of the eight bytes from the current one,
// which hold any 57 bits from the current position.
inline std::uint64_t BitReader::rawBits(unsigned n)
{
    if (n == 0)
        return 0;
    if (n > end_ - pos_) {
        fail();
        return 0;
    }
    const std::size_t byte = pos_ >> 3;
    if (n > 57 || readable_ - byte < 8)
        return rawBitsSlow(n);
    std::uint64_t w;
    std::memcpy(&w, data_ + byte, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    const std::uint64_t v = (w << (pos_ & 7)) >> (64 - n);
    pos_ += n;
    return v;
}

// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const std::uint16_t* units, std::size_t n);

}  // namespace dwg
