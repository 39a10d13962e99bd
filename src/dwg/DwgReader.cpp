// The entry: the version from the file's first six bytes, the container of
// that version taken apart into sections, then the drawing decoded from them.

#include "dwg/DwgReader.h"

#include "dwg/Containers.h"
#include "dwg/Decoder_p.h"
#include "dwg/DwgMessages.h"
#include "dwg/FileBytes_p.h"
#include "readers/FileSource.h"
#include "readers/ReadMessages.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <vector>

namespace dwg {

namespace {

readers::ReadResult failure(readers::ReadResult::Status status, std::string message)
{
    readers::ReadResult r;
    r.status = status;
    r.message = std::move(message);
    return r;
}

enum class Kind { Read, TooOld, Unknown, NotDwg };

Kind versionOf(const std::uint8_t* data, std::size_t size, Version& v, std::string& id)
{
    if (size < 6)
        return Kind::NotDwg;
    id.assign(reinterpret_cast<const char*>(data), 6);
    static const std::pair<const char*, Version> kKnown[] = {
        {"AC1012", Version::R13}, {"AC1014", Version::R14}, {"AC1015", Version::R2000},
        {"AC1018", Version::R2004}, {"AC1021", Version::R2007}, {"AC1024", Version::R2010},
        {"AC1027", Version::R2013}, {"AC1032", Version::R2018},
    };
    for (const auto& [name, version] : kKnown)
        if (id == name) {
            v = version;
            return Kind::Read;
        }
    // R12 and older: AC1009 down to AC1001, "AC2.10", "AC1.50"..., "MC0.0".
    if (id.compare(0, 2, "AC") == 0 && id[2] >= '0' && id[2] <= '9') {
        const bool digits = id.find_first_not_of("0123456789", 2) == std::string::npos;
        if (!digits || id < "AC1012")
            return Kind::TooOld;
        return Kind::Unknown;
    }
    if (id.compare(0, 5, "MC0.0") == 0)
        return Kind::TooOld;
    return Kind::NotDwg;
}

// Printable for a message: other bytes as '?'.
std::string printable(std::string s)
{
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            c = '?';
    return s;
}

readers::ReadResult readBytes(const std::uint8_t* data, std::size_t size, drawing::Sink& sink,
                          const std::function<bool(double)>& progress)
{
    if (size == 0)
        return failure(readers::ReadResult::NotReadable, readers::messages::kEmpty);
    Version version = Version::R2000;
    std::string id;
    switch (versionOf(data, size, version, id)) {
    case Kind::NotDwg: return failure(readers::ReadResult::NotReadable, messages::kNotDwg);
    case Kind::TooOld: return failure(readers::ReadResult::NotReadable, messages::kTooOldPrefix + printable(id) + ").");
    case Kind::Unknown: return failure(readers::ReadResult::NotReadable, messages::kUnknownVersionPrefix + printable(id) + ".");
    case Kind::Read: break;
    }
    Sections sections;
    ContainerError error;
    bool ok = false;
    if (version <= Version::R2000)
        ok = readR13Sections(data, size, sections, error);
    else if (version == Version::R2007)
        ok = readR2007Sections(data, size, sections, error);
    else
        ok = readR2004Sections(data, size, sections, error);
    if (!ok) {
        if (error.what == "this DWG version is not read yet")
            return failure(readers::ReadResult::Failed, messages::kNotReadYet);
        return failure(readers::ReadResult::NotReadable, messages::at(error.offset) + error.what + ".");
    }
    sections.version = version;
    // The model makes room by the size of a DXF file; the objects of a DWG
    // hold as much as a DXF file of about three times their size (the
    // city plan: 16.6 MB of objects, 52.6 MB as DXF), and room asked for
    // but never filled costs address space only.
    sink.expectBytes(std::uint64_t(sections.objects.size) * 3);
    Decoder decoder(sections, sink, progress);
    return decoder.run();
}

}  // namespace

readers::ReadResult readBuffer(const std::uint8_t* data, std::size_t size, drawing::Sink& sink,
                           const std::function<bool(double)>& progress)
{
    try {
        return readBytes(data, size, sink, progress);
    } catch (const std::bad_alloc&) {
        return failure(readers::ReadResult::Failed, readers::messages::kNoMemory);
    }
}

readers::ReadResult readFile(const std::string& path, drawing::Sink& sink, const std::function<bool(double)>& progress)
{
    readers::FileSource::Open why = readers::FileSource::Open::Ok;
    errno = 0;
    const std::unique_ptr<readers::FileSource> source = readers::FileSource::open(path, why);
    if (!source)
        return failure(readers::ReadResult::CannotOpen,
                       readers::messages::cannotOpen(why == readers::FileSource::Open::NotRegular, errno));
    // The whole file is held: objects refer to each other across it. Its
    // sections decompressed add about as much again.
    const unsigned long long size = source->size();
    if (size > (1ull << 31))
        return failure(readers::ReadResult::Failed, messages::kTooLarge);
    // Left uninitialised: every byte is read over at once, and filling
    // the buffer with zeros first took a tenth of the whole read.
    const std::size_t total = std::size_t(size);
    const FileBytes bytes(total);
    if (!bytes.data())
        return failure(readers::ReadResult::Failed, readers::messages::kNoMemory);
    constexpr std::size_t kBlock = 1 << 20;
    for (std::size_t at = 0; at < total;) {
        const std::size_t n = std::min(kBlock, total - at);
        const long long got = source->read(at, reinterpret_cast<char*>(bytes.data() + at), n);
        if (got <= 0)
            return failure(readers::ReadResult::Changed, readers::messages::kChanged);
        at += std::size_t(got);
    }
    readers::ReadResult r = readBuffer(bytes.data(), total, sink, progress);
    if (r.status != readers::ReadResult::Cancelled && source->changed())
        return failure(readers::ReadResult::Changed, readers::messages::kChanged);
    return r;
}

}  // namespace dwg
