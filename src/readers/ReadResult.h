#pragma once
// What a read of a drawing file gives back, whichever reader read it.

#include <cstddef>
#include <string>
#include <vector>

namespace readers {

struct ReadResult {
    // NotReadable: the bytes are not a drawing this reader reads (another
    // format, a version it does not read, or damage where it must find its
    // structure).
    enum Status { Ok, CannotOpen, NotReadable, Truncated, Cancelled, Changed, Failed };
    Status status = Ok;
    std::string message;      // what is wrong, for the message box (empty when Ok)
    std::size_t skipped = 0;  // entities of kinds not drawn
    std::size_t invalid = 0;  // entities of drawn kinds whose data cannot be drawn
    std::vector<std::string> skippedKinds;   // the kinds not drawn, sorted, each once
};

}  // namespace readers
