#pragma once
// Every message of the DWG reader, in one table; the generic ones (no
// memory, a file changed under the read, cannot open) are the DXF reader's
// (dxf::messages). A message about a place in the file starts with the byte
// offset, as `at` formats it, and says what was expected there.

#include <string>

namespace dwg::messages {

inline constexpr const char* kEmpty = "The file is empty.";
inline constexpr const char* kNotDwg = "The file is not a DWG drawing.";
// Followed by the version string the file gives, e.g. "AC1009".
inline constexpr const char* kTooOldPrefix = "DWG R12 and older is not read (this file is ";
inline constexpr const char* kUnknownVersionPrefix = "The file is a DWG drawing of an unknown version: ";
inline constexpr const char* kTooLarge = "The file is too large to be read as a DWG drawing.";
inline constexpr const char* kNotReadYet = "DWG files of this version are not read yet.";
// What the reader found instead of what it expected, after `at`.
inline constexpr const char* kHeaderVariables = "the header variables cannot be read: ";
inline constexpr const char* kClasses = "the classes cannot be read: ";
inline constexpr const char* kHandleMap = "the handle map cannot be read: ";
inline constexpr const char* kNoModelSpace = "expected the model space block record, found no object with its handle";
inline constexpr const char* kTableControl = "expected a table's control object";

// "byte 4096: "
inline std::string at(unsigned long long offset) { return "byte " + std::to_string(offset) + ": "; }

}  // namespace dwg::messages
