#pragma once
// Reading a DXF file into a drawing model. The parsing is libdxflib's; this
// reader turns its callbacks into `drawing::Sink` calls (two-dimensional, radians,
// UTF-8) and keeps a malformed file that crashes or hangs the library from
// taking the viewer with it.

#include "drawing/Entities.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace dxf {

struct ReadResult {
    enum Status { Ok, CannotOpen, NotDxf, Truncated, Binary, Cancelled, Changed, Failed };
    Status status = Ok;
    std::string message;      // what is wrong, for the message box (empty when Ok)
    std::size_t skipped = 0;  // entities of kinds not drawn
    std::size_t invalid = 0;  // entities of drawn kinds whose data cannot be drawn
    std::vector<std::string> skippedKinds;   // the kinds not drawn, sorted, each once
};

// Parses DXF bytes in this process; every coordinate handed to the sink is finite.
ReadResult parseBuffer(const char* data, std::size_t size, drawing::Sink& sink);

// Reads a file as the viewer does: the library runs in a child process so a malformed file
// that crashes or hangs it cannot take the viewer down; progress gets 0..1 and returns false to cancel.
ReadResult readFile(const std::string& path, drawing::Sink& sink, const std::function<bool(double)>& progress);

}  // namespace dxf
