#pragma once
// The parts of a DWG file the object decoder reads, whatever container they
// came out of. R13 to R2000 files store them uncompressed at the places their
// section locators give; R2004 and later in pages that are encrypted,
// compressed and spread over the file; R2007 with its own page coding. Each
// container reader turns its file into this one form, so everything after it
// is written once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dwg {

enum class Version : std::uint8_t { R13, R14, R2000, R2004, R2007, R2010, R2013, R2018 };

// A byte range the sections own or that lies in the file's bytes (R13-R2000
// objects are read in place).
struct Bytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

struct Sections {
    Version version = Version::R2000;
    std::uint8_t maintenance = 0;     // maintenance release of the writer
    std::uint16_t codepage = 0;       // the file header's code page number

    // Each as stored in the file, from its start sentinel where it has one
    // to its end sentinel: the header variables, the classes, the handle map
    // (object map). For R2004 and later these are the decompressed pages of
    // the named sections (AcDb:Header, AcDb:Classes, AcDb:Handles) laid end
    // to end.
    Bytes header, classes, handles;
    // The objects: offsets in the handle map count from `objects.data`. For
    // R13-R2000 the whole file (the map holds file offsets); for R2004 and
    // later the decompressed AcDb:AcDbObjects section.
    Bytes objects;

    // Storage of the decompressed sections (empty for R13-R2000, whose
    // ranges point into the file's bytes).
    std::vector<std::vector<std::uint8_t>> owned;
};

// A failure of the container: where in the file and what was expected
// there. `offset` is a byte offset in the file (for a decompressed section:
// the offset of the page that failed).
struct ContainerError {
    std::size_t offset = 0;
    std::string what;
};

}  // namespace dwg
