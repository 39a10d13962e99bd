#include "dwg/Containers.h"

#include "dwg/Crc64.h"
#include "dwg/Decompress2007.h"
#include "dwg/PageChecksum2007.h"
#include "dwg/R2007Messages.h"
#include "dwg/ReedSolomon2007.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// An R2007 file (format description chapter 5): after 0x80 bytes of version
// data, a Reed-Solomon coded file header gives where the page map and the
// section map are. The page map gives every page's place in the file, the
// section map every section's pages. The maps are "system pages", the
// sections' pages "data pages"; both are Reed-Solomon coded, usually
// compressed, and carry CRCs, which are checked here before anything is
// believed.

namespace dwg {

namespace {

constexpr std::size_t kFileHeaderAt = 0x80;
constexpr std::size_t kFileHeaderPage = 0x400;
constexpr std::size_t kFileHeaderBlocks = 3;   // 3 * 255 coded bytes
constexpr std::size_t kFileHeaderFields = 0x110;
// Page offsets in the page map count from the first page map's start.
constexpr std::size_t kPagesBase = 0x480;
constexpr std::size_t kPageMapEntry = 16;
constexpr std::size_t kSectionRecord = 64;
constexpr std::size_t kPageRecord = 56;

constexpr std::size_t kMaintenanceAt = 0x0b;
constexpr std::size_t kCodepageAt = 0x13;

// Zero pages are not stored, so a section may be larger than its pages; it
// may not be larger than this many times the file, nor than kMaxSection.
constexpr std::uint64_t kMaxExpansion = 64;
constexpr std::uint64_t kMaxSection = std::uint64_t{1} << 30;
// The maps describe pages of the file (a page map entry is 16 bytes, a
// page at least 0x20), so they are smaller than the file; this allows a
// small file's maps some room.
constexpr std::uint64_t kMapSlack = 0x10000;
constexpr std::uint64_t kSmallestPage = 0x20;

std::uint64_t le64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::uint32_t le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::uint64_t align8(std::uint64_t n) { return (n + 7) & ~std::uint64_t{7}; }

std::uint64_t rotateLeft(std::uint64_t value, std::uint64_t control)
{
    const unsigned shift = static_cast<unsigned>(control & 0x1f);
    return shift == 0 ? value : (value << shift) | (value >> (64 - shift));
}

// The fields of the decoded file header this reader uses (§5.2).
struct FileHeader {
    std::uint64_t fileSize = 0;
    std::uint64_t pageMapCrcCompressed = 0, pageMapFactor = 0, pageMapOffset = 0;
    std::uint64_t pageMapSizeCompressed = 0, pageMapSizeUncompressed = 0, pageMapCrcUncompressed = 0;
    std::uint64_t sectionMapCrcUncompressed = 0, sectionMapSizeCompressed = 0, sectionMapId = 0;
    std::uint64_t sectionMapSizeUncompressed = 0, sectionMapCrcCompressed = 0, sectionMapFactor = 0;
    std::uint64_t crcSeed = 0;

    explicit FileHeader(const std::uint8_t* f)
        : fileSize(le64(f + 0x08)), pageMapCrcCompressed(le64(f + 0x10)), pageMapFactor(le64(f + 0x18)),
          pageMapOffset(le64(f + 0x38)), pageMapSizeCompressed(le64(f + 0x50)),
          pageMapSizeUncompressed(le64(f + 0x58)), pageMapCrcUncompressed(le64(f + 0x80)),
          sectionMapCrcUncompressed(le64(f + 0xa8)), sectionMapSizeCompressed(le64(f + 0xb0)),
          sectionMapId(le64(f + 0xc0)), sectionMapSizeUncompressed(le64(f + 0xc8)),
          sectionMapCrcCompressed(le64(f + 0xd0)), sectionMapFactor(le64(f + 0xd8)), crcSeed(le64(f + 0xf0))
    {
    }
};

// What a system page is declared to hold, from the file header.
struct SystemPage {
    std::uint64_t compressed, uncompressed, crcCompressed, crcUncompressed, factor;
};

struct PageLocation {
    std::uint64_t fileOffset;
    std::uint64_t size;
};

struct DataPage {
    std::uint64_t offset, id, uncompressed, compressed, checksum, crc;
};

struct SectionEntry {
    std::string name;   // the ASCII of the UTF-16 name
    std::uint64_t size = 0, encryption = 0, encoding = 0;
    std::vector<DataPage> pages;
};

const char* decompressText(Decompress2007Status status)
{
    switch (status) {
    case Decompress2007Status::Truncated: return messages::kR2007DecompressTruncated;
    case Decompress2007Status::OffsetBeforeStart: return messages::kR2007DecompressBeforeStart;
    case Decompress2007Status::OutputOverrun: return messages::kR2007DecompressOverrun;
    case Decompress2007Status::OutputShort: return messages::kR2007DecompressShort;
    case Decompress2007Status::Ok: break;
    }
    return "";
}

class Reader {
public:
    Reader(const std::uint8_t* file, std::size_t size, Sections& out, ContainerError& error)
        : file_(file), size_(size), out_(out), error_(error)
    {
        limit_ = size > kMaxSection / kMaxExpansion ? kMaxSection : size * kMaxExpansion;
    }

    bool run();

private:
    bool fail(std::uint64_t offset, const std::string& what)
    {
        error_ = {static_cast<std::size_t>(offset), what};
        return false;
    }
    bool fileHeaderAt(std::size_t at, std::array<std::uint8_t, kFileHeaderFields>& fields) const;
    bool readSystemPage(std::uint64_t at, const SystemPage& page, std::vector<std::uint8_t>& data);
    bool readPageMap(const FileHeader& header);
    bool readSectionMap(const FileHeader& header, std::vector<SectionEntry>& sections);
    bool readSection(const std::vector<SectionEntry>& sections, const char* name, Bytes& into);
    bool readDataPage(const SectionEntry& section, const DataPage& page, std::uint8_t* to);

    const std::uint8_t* file_;
    std::size_t size_;
    Sections& out_;
    ContainerError& error_;
    std::uint64_t limit_ = 0;
    std::uint64_t crcSeed_ = 0;  // the pages' CRCs start from it
    std::uint64_t sectionMapAt_ = 0;  // where a section's description was read
    Sections result_;            // handed to `out_` only when complete
    std::map<std::uint64_t, PageLocation> pages_;
};

// The file header's coded bytes hold one block (check values, the size and
// the data, padded to 8 bytes) repeated as often as it fits (§5.2.1.5);
// the first copy whose three CRCs match is taken.
bool Reader::fileHeaderAt(std::size_t at, std::array<std::uint8_t, kFileHeaderFields>& fields) const
{
    std::array<std::uint8_t, kFileHeaderBlocks * kRsSystemData> block{};
    rsDataBytes(file_ + at, kFileHeaderBlocks, kRsSystemData, true, block.data());
    constexpr std::size_t kPrefix = 32;
    std::size_t copy = 0;
    // A copy's padding may end past the block: `copy` may exceed its size.
    while (copy < block.size() && block.size() - copy >= kPrefix) {
        const std::uint8_t* p = block.data() + copy;
        const std::uint64_t checkCrc = le64(p), checkKey = le64(p + 8), dataCrc = le64(p + 16);
        const auto declared = static_cast<std::int32_t>(le32(p + 24));
        // A negative length marks data stored without compression.
        const std::uint64_t length =
            declared < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(declared))
                         : static_cast<std::uint64_t>(declared);
        if (length == 0 || length > block.size() - copy - kPrefix)
            return false;
        const std::uint8_t* data = p + kPrefix;

        std::array<std::uint8_t, 16> check{};
        const std::uint64_t key2 = rotateLeft(checkKey, checkKey);
        for (int i = 0; i < 8; ++i) {
            check[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(checkKey >> (8 * i));
            check[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(key2 >> (8 * i));
        }
        bool good = crc64Normal(check.data(), check.size(), crcSeed1(0, check.size())) == checkCrc &&
                    crc64Normal(data, length, crcSeed2(0, length)) == dataCrc;
        if (good) {
            if (declared > 0)
                good = decompress2007(data, length, fields.data(), fields.size()) == Decompress2007Status::Ok;
            else if (length >= fields.size())
                std::memcpy(fields.data(), data, fields.size());
            else
                good = false;
        }
        if (good) {
            // The last field is the CRC of all of them, taken with itself 0.
            const std::uint64_t stored = le64(fields.data() + kFileHeaderFields - 8);
            std::memset(fields.data() + kFileHeaderFields - 8, 0, 8);
            if (crc64Normal(fields.data(), fields.size(), crcSeed2(0, fields.size())) == stored)
                return true;
        }
        copy += align8(kPrefix + length);
    }
    return false;
}

// A system page holds its (compressed) data repeated `factor` times, each
// copy padded to 8 bytes, as the data bytes of interleaved code words
// (§5.3); the first copy that matches its CRC is taken.
bool Reader::readSystemPage(std::uint64_t at, const SystemPage& page, std::vector<std::uint8_t>& data)
{
    if (at > size_)
        return fail(at, messages::kR2007MapOutside);
    const std::uint64_t room = size_ - at;
    if (page.compressed == 0 || page.compressed > page.uncompressed || page.factor == 0)
        return fail(at, messages::kR2007MapSizes);
    if (page.uncompressed > size_ + kMapSlack)
        return fail(at, messages::kR2007MapTooLarge);
    const std::uint64_t copySize = align8(page.compressed);
    if (page.factor > room / copySize)
        return fail(at, messages::kR2007MapOutside);
    const std::uint64_t blocks = (copySize * page.factor + kRsSystemData - 1) / kRsSystemData;
    if (blocks > room / kRsCodeWord)
        return fail(at, messages::kR2007MapOutside);

    std::vector<std::uint8_t> decoded(static_cast<std::size_t>(blocks * kRsSystemData));
    rsDataBytes(file_ + at, static_cast<std::size_t>(blocks), kRsSystemData, true, decoded.data());
    const std::uint64_t seed = crcSeed1(crcSeed_, page.compressed);
    for (std::uint64_t copy = 0; copy < page.factor; ++copy) {
        const std::uint8_t* stored = decoded.data() + copy * copySize;
        if (crc64Mirrored(stored, page.compressed, seed) != page.crcCompressed)
            continue;
        data.assign(static_cast<std::size_t>(page.uncompressed), 0);
        if (page.compressed < page.uncompressed) {
            const Decompress2007Status status =
                decompress2007(stored, page.compressed, data.data(), data.size());
            if (status != Decompress2007Status::Ok)
                return fail(at, std::string(messages::kR2007DecompressPrefix) + decompressText(status));
        } else {
            std::memcpy(data.data(), stored, data.size());
        }
        if (crc64Mirrored(data.data(), data.size(), crcSeed1(crcSeed_, data.size())) != page.crcUncompressed)
            return fail(at, messages::kR2007MapDamaged);
        return true;
    }
    return fail(at, messages::kR2007MapDamaged);
}

// Pairs of a page's size and its number, the pages lying end to end from
// kPagesBase; a negative number marks a gap (§5.2).
bool Reader::readPageMap(const FileHeader& header)
{
    if (header.pageMapOffset > size_ - kPagesBase)
        return fail(kPagesBase, messages::kR2007MapOutside);
    const std::uint64_t at = kPagesBase + header.pageMapOffset;
    std::vector<std::uint8_t> map;
    if (!readSystemPage(at,
                        {header.pageMapSizeCompressed, header.pageMapSizeUncompressed, header.pageMapCrcCompressed,
                         header.pageMapCrcUncompressed, header.pageMapFactor},
                        map))
        return false;
    if (map.size() % kPageMapEntry != 0 || map.size() / kPageMapEntry > size_ / kSmallestPage + 16)
        return fail(at, messages::kR2007PageMapMalformed);
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < map.size(); i += kPageMapEntry) {
        const std::uint64_t size = le64(map.data() + i);
        const auto id = static_cast<std::int64_t>(le64(map.data() + i + 8));
        if (size > size_ - kPagesBase - offset)
            return fail(at, messages::kR2007PageOutside);
        if (id > 0)
            pages_[static_cast<std::uint64_t>(id)] = {kPagesBase + offset, size};
        offset += size;
    }
    return true;
}

// Per section: 8 numbers, its UTF-16 name, then 7 numbers per page (§5.2).
// The name's length counts bytes, its terminating 0 included (the sample
// shows it; the format description reads as if it counted characters).
bool Reader::readSectionMap(const FileHeader& header, std::vector<SectionEntry>& sections)
{
    const auto found = pages_.find(header.sectionMapId);
    if (found == pages_.end())
        return fail(kFileHeaderAt, messages::kR2007NoSectionMap);
    const std::uint64_t at = found->second.fileOffset;
    sectionMapAt_ = at;
    std::vector<std::uint8_t> map;
    if (!readSystemPage(at,
                        {header.sectionMapSizeCompressed, header.sectionMapSizeUncompressed,
                         header.sectionMapCrcCompressed, header.sectionMapCrcUncompressed, header.sectionMapFactor},
                        map))
        return false;
    std::size_t pos = 0;
    while (map.size() - pos >= kSectionRecord) {
        const std::uint8_t* r = map.data() + pos;
        SectionEntry s;
        s.size = le64(r);
        s.encryption = le64(r + 0x10);
        const std::uint64_t nameBytes = le64(r + 0x20);
        s.encoding = le64(r + 0x30);
        const std::uint64_t pageCount = le64(r + 0x38);
        pos += kSectionRecord;
        if (nameBytes > map.size() - pos)
            return fail(at, messages::kR2007SectionMapMalformed);
        for (std::size_t i = 0; i + 1 < nameBytes; i += 2) {
            const unsigned c = map[pos + i] | (map[pos + i + 1] << 8);
            if (c == 0)
                break;
            s.name.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
        pos += static_cast<std::size_t>(nameBytes);
        if (pageCount > (map.size() - pos) / kPageRecord)
            return fail(at, messages::kR2007SectionMapMalformed);
        s.pages.reserve(static_cast<std::size_t>(pageCount));
        for (std::uint64_t p = 0; p < pageCount; ++p, pos += kPageRecord) {
            const std::uint8_t* e = map.data() + pos;
            s.pages.push_back({le64(e), le64(e + 0x10), le64(e + 0x18), le64(e + 0x20), le64(e + 0x28),
                               le64(e + 0x30)});
        }
        sections.push_back(std::move(s));
    }
    return true;
}

// A data page: its compressed bytes as the data bytes of 251-byte code
// words, interleaved for encoding 4 (§5.4), then its CRC, decompression
// and the checksum of the result.
bool Reader::readDataPage(const SectionEntry& section, const DataPage& page, std::uint8_t* to)
{
    const auto found = pages_.find(page.id);
    if (found == pages_.end())
        return fail(kPagesBase, messages::kR2007PageUnknown);
    const PageLocation& where = found->second;  // inside the file: checked with the page map
    if (page.compressed == 0 || page.compressed > page.uncompressed || page.compressed > where.size)
        return fail(where.fileOffset, messages::kR2007PageSizes);
    const std::uint64_t blocks = (align8(page.compressed) + kRsPageData - 1) / kRsPageData;
    if (blocks > where.size / kRsCodeWord)
        return fail(where.fileOffset, messages::kR2007PageSizes);

    std::vector<std::uint8_t> data(static_cast<std::size_t>(blocks * kRsPageData));
    rsDataBytes(file_ + where.fileOffset, static_cast<std::size_t>(blocks), kRsPageData, section.encoding == 4,
                data.data());
    const std::size_t compressed = static_cast<std::size_t>(page.compressed);
    const std::size_t uncompressed = static_cast<std::size_t>(page.uncompressed);
    if (crc64Mirrored(data.data(), compressed, crcSeed1(crcSeed_, compressed)) != page.crc)
        return fail(where.fileOffset, messages::kR2007PageDamaged);
    if (compressed < uncompressed) {
        const Decompress2007Status status = decompress2007(data.data(), compressed, to, uncompressed);
        if (status != Decompress2007Status::Ok)
            return fail(where.fileOffset, std::string(messages::kR2007DecompressPrefix) + decompressText(status));
    } else {
        std::memcpy(to, data.data(), uncompressed);
    }
    if (pageChecksum2007(to, uncompressed) != static_cast<std::uint32_t>(page.checksum))
        return fail(where.fileOffset, messages::kR2007PageChecksum);
    return true;
}

bool Reader::readSection(const std::vector<SectionEntry>& sections, const char* name, Bytes& into)
{
    const auto named = std::find_if(sections.begin(), sections.end(),
                                    [name](const SectionEntry& e) { return e.name == name; });
    if (named == sections.end())
        return fail(sectionMapAt_, std::string(messages::kR2007SectionMissing) + name);
    const SectionEntry* s = &*named;
    if (s->encryption != 0)
        return fail(sectionMapAt_, std::string(messages::kR2007SectionEncrypted) + name);
    if (s->encoding != 1 && s->encoding != 4)
        return fail(sectionMapAt_, std::string(messages::kR2007SectionEncoding) + name);
    if (s->size > limit_)
        return fail(sectionMapAt_, std::string(messages::kR2007SectionTooLarge) + name);

    // Pages of zeros are not stored: the bytes no page covers stay 0. The
    // pages follow each other without overlapping, so the work is bounded by
    // the section's size.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(s->size), 0);
    std::uint64_t end = 0;
    for (const DataPage& page : s->pages) {
        if (page.offset < end || page.offset > s->size || page.uncompressed > s->size - page.offset) {
            const auto found = pages_.find(page.id);
            return fail(found != pages_.end() ? found->second.fileOffset : kPagesBase,
                        messages::kR2007PageOutsideSection);
        }
        if (!readDataPage(*s, page, bytes.data() + page.offset))
            return false;
        end = page.offset + page.uncompressed;
    }
    result_.owned.push_back(std::move(bytes));
    into = {result_.owned.back().data(), result_.owned.back().size()};
    return true;
}

bool Reader::run()
{
    if (size_ < kFileHeaderAt + kFileHeaderPage)
        return fail(0, messages::kR2007TooSmall);
    std::array<std::uint8_t, kFileHeaderFields> fields{};
    // A second copy of the file header ends the file (§5.2.1.8).
    if (!fileHeaderAt(kFileHeaderAt, fields) &&
        (size_ < kFileHeaderAt + 2 * kFileHeaderPage || !fileHeaderAt(size_ - kFileHeaderPage, fields)))
        return fail(kFileHeaderAt, messages::kR2007FileHeaderDamaged);
    const FileHeader header(fields.data());
    if (header.fileSize > size_)
        return fail(size_, messages::kR2007Truncated);
    crcSeed_ = header.crcSeed;

    std::vector<SectionEntry> sections;
    if (!readPageMap(header) || !readSectionMap(header, sections))
        return false;

    result_.version = Version::R2007;
    result_.maintenance = file_[kMaintenanceAt];
    result_.codepage = static_cast<std::uint16_t>(file_[kCodepageAt] | (file_[kCodepageAt + 1] << 8));
    if (!readSection(sections, "AcDb:Header", result_.header) ||
        !readSection(sections, "AcDb:Classes", result_.classes) ||
        !readSection(sections, "AcDb:Handles", result_.handles) ||
        !readSection(sections, "AcDb:AcDbObjects", result_.objects))
        return false;
    // Moving the storage keeps the sections' bytes where they are.
    out_ = std::move(result_);
    return true;
}

}  // namespace

bool readR2007Sections(const std::uint8_t* file, std::size_t size, Sections& out, ContainerError& error)
{
    return Reader(file, size, out, error).run();
}

}  // namespace dwg
