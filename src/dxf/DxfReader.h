#pragma once
// Reading a DXF file, text or binary, into a drawing model: the file's
// sections and entities turned into `drawing::Sink` calls (two-dimensional,
// radians, UTF-8), in this process, at about the speed of a scan of the file.
// Every number handed to the sink is finite.

#include "drawing/Entities.h"
#include "readers/ReadResult.h"

#include <cstddef>
#include <functional>
#include <string>

namespace readers {
class Source;
}

namespace dxf {

// Reads from any source; `progress` gets 0..1 after every block read and
// returns false to stop (status Cancelled).
readers::ReadResult readSource(readers::Source& source, drawing::Sink& sink, const std::function<bool(double)>& progress);

// Reads DXF bytes in memory.
readers::ReadResult parseBuffer(const char* data, std::size_t size, drawing::Sink& sink);

// Reads a file; a FIFO, a device or a directory is refused before a byte is
// read, and a file that changes while it is read gives status Changed. A
// large file is split into groups and its numbers parsed on a thread of its
// own (which also calls `progress`) while the calling thread reads the
// entities into the sink.
readers::ReadResult readFile(const std::string& path, drawing::Sink& sink, const std::function<bool(double)>& progress);

}  // namespace dxf
