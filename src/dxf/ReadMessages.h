#pragma once
// Every message the reader gives, in one table. The window shows them under
// the file's path; a message about a place in the file starts with where
// (formatted by `at`).

#include <string>

namespace dxf::messages {

inline constexpr const char* kEmpty = "The file is empty.";
inline constexpr const char* kNotDxf = "The file is not a DXF drawing.";
inline constexpr const char* kNotDxfUtf16 = "The file is not a DXF drawing: it is UTF-16 text.";
inline constexpr const char* kTruncated = "The file is truncated: it ends before its EOF marker.";
inline constexpr const char* kChanged = "The file changed while it was being read.";
inline constexpr const char* kNotRegular = "The file cannot be opened: it is not a regular file.";
inline constexpr const char* kCannotOpenPrefix = "The file cannot be opened: ";
inline constexpr const char* kCannotReadPrefix = "The file cannot be read: ";
inline constexpr const char* kNoMemory = "The drawing needs more memory than is available.";
// The model could not be built from what was read (an exception other than
// running out of memory).
inline constexpr const char* kNotBuilt = "The drawing could not be built.";
inline constexpr const char* kFailed = "The DXF reader failed.";
// After a position: what the reader found instead of what it expected.
inline constexpr const char* kCodeExpected = "a group code was expected";
inline constexpr const char* kControlBytes = "a line of more than 4096 bytes holds control characters";
inline constexpr const char* kLineTooLong = "a line is longer than 1 MiB";
inline constexpr const char* kStringTooLong = "a string value is longer than 1 MiB";

// "line 12: " for text files, "byte 4096: " for binary ones.
inline std::string at(bool binary, unsigned long long position)
{
    return (binary ? "byte " : "line ") + std::to_string(position) + ": ";
}

}  // namespace dxf::messages
