#include "DrawingRead.h"

#include "dwg/DwgReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A DWG file starts with its version, "AC10" and two digits (AC1009 for
// R12 up to AC1032); no DXF can start so. Only a regular file is looked
// into: O_NONBLOCK keeps a FIFO without a writer from holding the open,
// and anything else goes to the DXF reader, which refuses it with its
// own message.
bool startsAsDwg(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    char id[6] = {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool whole = regular && ::read(fd, id, sizeof id) == ssize_t(sizeof id);
    ::close(fd);
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return whole && id[0] == 'A' && id[1] == 'C' && id[2] == '1' && id[3] == '0' && digit(id[4]) && digit(id[5]);
}

}  // namespace

readers::ReadResult readDrawingFile(const std::string& path, drawing::Sink& sink,
                                const std::function<bool(double)>& progress)
{
    // The content picks the reader, never the name: a DXF saved as .dwg
    // still reads.
    if (startsAsDwg(path))
        return dwg::readFile(path, sink, progress);
    return dxf::readFile(path, sink, progress);
}
