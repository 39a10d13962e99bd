#pragma once
// The bit codes of the DWG format (format description ch. 2) written, for
// the test writer of R2000 drawings: bits go most significant first into
// bytes, multi-byte raw values are little-endian. Only what an R2000 file
// needs is here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dwgwrite {

class BitWriter {
public:
    void b(bool bit);
    void bits(std::uint32_t value, int count);   // most significant first
    void bb(std::uint8_t code) { bits(code, 2); }
    void rc(std::uint8_t v) { bits(v, 8); }
    void rs(std::int16_t v);
    void rl(std::int32_t v);
    void rd(double v);
    void bs(std::int16_t v);
    void bl(std::int32_t v);
    void bd(double v);
    // BitDouble with a default (§2.9): nothing when equal to the default,
    // else the shortest patch of its bytes.
    void dd(double v, double dflt);
    void rd2(double x, double y) { rd(x); rd(y); }
    void bd2(double x, double y) { bd(x); bd(y); }
    void bd3(double x, double y, double z) { bd(x); bd(y); bd(z); }
    // Handle reference: code, byte count, the handle's bytes most
    // significant first (§2.13); the null handle has no bytes.
    void h(std::uint8_t code, std::uint32_t handle);
    void t(const std::string& latin1);     // BS length, then the bytes (at most 32767)
    void cmc(std::int16_t index) { bs(index); }   // R2000: a colour index
    void be001() { b(true); }              // extrusion (0,0,1)
    void btZero() { b(true); }             // thickness 0
    void be(double x, double y, double z);
    void bt(double thickness);

    // Rewrites 32 bits at `bitPos` as an RL (the object's size in bits).
    void patchRl(std::size_t bitPos, std::int32_t v);
    void padToByte();

    std::size_t bitCount() const { return bitPos_; }
    const std::vector<std::uint8_t>& bytes() const { return buf_; }

private:
    std::vector<std::uint8_t> buf_;
    std::size_t bitPos_ = 0;
};

// The format's 16-bit CRC (§2.14.1), continued from `seed`.
std::uint16_t crc16(std::uint16_t seed, const std::uint8_t* data, std::size_t size);

// Byte forms used outside the bit streams: modular chars (§2.6, the signed
// form keeps 0x40 of the last byte for the sign) and the modular short (§2.7).
void appendModularChar(std::vector<std::uint8_t>& out, std::uint64_t v);
void appendSignedModularChar(std::vector<std::uint8_t>& out, std::int64_t v);
void appendModularShort(std::vector<std::uint8_t>& out, std::uint32_t v);

}  // namespace dwgwrite
