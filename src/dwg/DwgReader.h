#pragma once
// Reading a DWG file (R13 to R2018) into a drawing model, in this process,
// with a reader of our own: the same `drawing::Sink` calls as the DXF reader
// makes for the same drawing. Every number handed to the sink is finite;
// any bytes give a result with a message, never a crash or a hang.

#include "drawing/Entities.h"
#include "readers/ReadResult.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace dwg {

// Reads a file; a FIFO, a device or a directory is refused before a byte is
// read, and a file that changes while it is read gives status Changed.
// `progress` gets 0..1 over the whole read and returns false to stop it
// (status Cancelled).
readers::ReadResult readFile(const std::string& path, drawing::Sink& sink, const std::function<bool(double)>& progress);

// Reads DWG bytes in memory.
readers::ReadResult readBuffer(const std::uint8_t* data, std::size_t size, drawing::Sink& sink,
                           const std::function<bool(double)>& progress = {});

}  // namespace dwg
