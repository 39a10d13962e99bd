#pragma once
// Strings of a DXF file as Unicode: the file's code page decoded to UTF-8
// (readers/CodePage.h) and the caret escapes resolved here. That is all of
// a text's encoding; what is markup (\U+XXXX, %% codes, MTEXT's inline
// codes) is the layout's to read (drawing/Entities.h, Text).

#include <string>

namespace dxf {

// The caret escapes of DXF strings as the characters they stand for: ^@ to
// ^_ the control characters 0 to 31 (^J a line feed, ^I a tab), "^ " a
// caret; any other caret stays as it is.
std::string resolveCarets(const std::string& s);

}  // namespace dxf
