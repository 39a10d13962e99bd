#pragma once
// Every message of the DXF reader, in one table; those about any file
// (empty, cannot open, changed under the read, no memory) are both readers'
// (readers/ReadMessages.h). The window shows them under the file's path; a
// message about a place in the file starts with where (formatted by `at`).

#include <string>

namespace dxf::messages {

inline constexpr const char* kNotDxf = "The file is not a DXF drawing.";
inline constexpr const char* kNotDxfUtf16 = "The file is not a DXF drawing: it is UTF-16 text.";
inline constexpr const char* kTruncated = "The file is truncated: it ends before its EOF marker.";
inline constexpr const char* kCannotReadPrefix = "The file cannot be read: ";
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
