/*
 * Checks the first 0x100 bytes of an R2004-family file and fills a FileHeader. The version string
 * at offset 0 picks the Version and two plain fields are copied. The 0x6C bytes at 0x80 are XORed
 * with magicSequence(), then checked by ID and CRC-32, and the page and section map fields are
 * read from them. Each failure sets `error` to an offset and message and returns false, with `out`
 * possibly partly filled.
 */
#include "dwg/FileHeader2004_p.h"

#include "dwg/Checksum2004.h"
#include "dwg/ContainerMessages.h"
#include "dwg/LittleEndian2004_p.h"

#include <cstring>

namespace dwg::r2004 {

namespace {

constexpr std::size_t kEncryptedAt = 0x80;
constexpr std::size_t kEncryptedSize = 0x6C;
constexpr std::size_t kCrcAt = 0x68;  // within the decrypted bytes

// Compares the first six bytes with each known string; on no match `version` is left untouched.
bool versionOf(const std::uint8_t* file, Version& version)
{
    struct Known {
        const char* text;
        Version version;
    };
    static constexpr Known kKnown[] = {{"AC1018", Version::R2004},
                                       {"AC1024", Version::R2010},
                                       {"AC1027", Version::R2013},
                                       {"AC1032", Version::R2018}};
    for (const Known& k : kKnown)
        if (std::memcmp(file, k.text, 6) == 0) {
            version = k.version;
            return true;
        }
    return false;
}

}  // namespace

std::array<std::uint8_t, 0x100> magicSequence()
{
    std::array<std::uint8_t, 0x100> bytes{};
    std::uint32_t seed = 1;
    for (std::uint8_t& b : bytes) {
        // The 32-bit seed wraps modulo 2^32, and each byte is its bits 16 to 23, so every call
        // yields the same bytes.
        seed = seed * 0x343FDu + 0x269EC3u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

bool readFileHeader(const std::uint8_t* file, std::size_t size, FileHeader& out, ContainerError& error)
{
    if (size < 0x100) {
        error = {0, messages::kNoFileHeader};
        return false;
    }
    if (!versionOf(file, out.version)) {
        error = {0, messages::kNotR2004};
        return false;
    }
    out.maintenance = file[0x0B];
    out.codepage = le16(file + 0x13);

    // Built once on the first call; a function-local static's initialisation is thread-safe in
    // C++11.
    static const std::array<std::uint8_t, 0x100> magic = magicSequence();
    std::uint8_t h[kEncryptedSize];
    for (std::size_t i = 0; i < kEncryptedSize; ++i)
        h[i] = file[kEncryptedAt + i] ^ magic[i];

    // Twelve bytes include the literal's terminating NUL, so the byte at 0x80 + 11 must decrypt to
    // zero.
    if (std::memcmp(h, "AcFssFcAJMB", 12) != 0) {
        error = {kEncryptedAt, messages::kHeaderId};
        return false;
    }
    // The CRC covers all 0x6C bytes with its own field taken as zero.
    const std::uint32_t stored = le32(h + kCrcAt);
    // Only the local copy is zeroed; the file's bytes stay as read.
    putLe32(h + kCrcAt, 0);
    if (crc32(0, h, kEncryptedSize) != stored) {
        error = {kEncryptedAt + kCrcAt, messages::kHeaderCrc};
        return false;
    }
    out.pageMapId = le32(h + 0x50);
    // Stored relative to the end of the header's 0x100 bytes; a value near
    // 2^64 would wrap, so it is capped here and found outside the file later.
    const std::uint64_t relative = le64(h + 0x54);
    // For example, a stored 0x1000 gives the file offset 0x1100.
    out.pageMapAddress = relative > UINT64_MAX - 0x100 ? UINT64_MAX : relative + 0x100;
    out.sectionMapId = le32(h + 0x5C);
    return true;
}

}  // namespace dwg::r2004
