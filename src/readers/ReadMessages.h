#pragma once
// The messages both readers give, in one table: what goes wrong with any
// file (it cannot be opened, it changed under the read, memory ran out).
// The window shows them under the file's path. Each reader's own messages
// are in its own table (dxf/ReadMessages.h, dwg/DwgMessages.h).

#include <cerrno>
#include <cstring>
#include <string>

namespace readers::messages {

inline constexpr const char* kEmpty = "The file is empty.";
inline constexpr const char* kChanged = "The file changed while it was being read.";
inline constexpr const char* kNotRegular = "The file cannot be opened: it is not a regular file.";
inline constexpr const char* kCannotOpenPrefix = "The file cannot be opened: ";
inline constexpr const char* kNoMemory = "The drawing needs more memory than is available.";
// The model could not be built from what was read (an exception other than
// running out of memory).
inline constexpr const char* kNotBuilt = "The drawing could not be built.";

// Why a file could not be opened: not a regular file, or the system's
// reason for `error` (an errno value; 0 reads as "no such file").
inline std::string cannotOpen(bool notRegular, int error)
{
    if (notRegular)
        return kNotRegular;
    return kCannotOpenPrefix + std::string(std::strerror(error ? error : ENOENT)) + ".";
}

}  // namespace readers::messages
