#pragma once
// The parts of reading a file that tests reach into: the checks that run
// before the library sees a byte, and a child process whose behaviour a test
// can replace to show that a crash or a hang stays inside it.

#include "DxfReader.h"

#include <cstdio>
#include <functional>

namespace dxf {

// What the first and last bytes of a file say: binary DXF, not DXF at all
// (no group code 0 or 999 first, UTF-16, empty), or cut off before its EOF.
ReadResult checkBytes(const char* head, std::size_t headSize, const char* tail, std::size_t tailSize);

// Runs the library over an open stream into `sink`; `tick` is called every
// few thousand groups. Returns the entities of kinds not drawn.
std::size_t runLibrary(std::FILE* fp, dwg::Sink& sink, const std::function<void()>& tick);

struct ChildOptions {
    // Runs in the child before the file is read (a test makes it crash or hang).
    std::function<void()> childHook;
    // Seconds without a byte from the child before it counts as hung.
    double silenceLimit = 30;
};

ReadResult readFileWith(const std::string& path, dwg::Sink& sink, const std::function<bool(double)>& progress,
                        const ChildOptions& options);

}  // namespace dxf
