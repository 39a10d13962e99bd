#pragma once
// The parts of reading a file that tests reach into: the checks that run
// before the library sees a byte, and a child process whose behaviour a test
// can replace to show that a crash or a hang stays inside it.

#include "DxfReader.h"

#include <cstdio>
#include <functional>
#include <optional>

namespace dxf {

// What the first and last bytes of a file say: binary DXF, not DXF at all
// (no group code 0 or 999 first, UTF-16, empty), or cut off before its EOF.
ReadResult checkBytes(const char* head, std::size_t headSize, const char* tail, std::size_t tailSize);

// Runs the library over an open stream into `sink`; `tick` is called every
// few thousand groups. Returns the entities of kinds not drawn (those inside
// blocks only when `countBlocks`).
std::size_t runLibrary(std::FILE* fp, drawing::Sink& sink, const std::function<void()>& tick,
                       bool countBlocks = true);

// Where a large file is cut so that two children read it at once: the first
// reads up to `split` and ends the entities there; the second reads up to
// `entities` (header, tables, blocks) and goes on from `split`.
struct Split {
    long long entities = 0;   // first byte after the line "ENTITIES"
    long long split = 0;      // start of the group 0 of an entity in the middle
};
// None when the file's sections are not in the usual order or no entity
// boundary lies near the middle.
std::optional<Split> findSplit(int fd, long long size);

struct ChildOptions {
    // Runs in the child before the file is read (a test makes it crash or hang).
    std::function<void()> childHook;
    // Seconds without a byte from the child before it counts as hung.
    double silenceLimit = 30;
    // Files from this size on are read by two children, one half each.
    long long splitAbove = 4 << 20;
};

ReadResult readFileWith(const std::string& path, drawing::Sink& sink, const std::function<bool(double)>& progress,
                        const ChildOptions& options);

}  // namespace dxf
