#pragma once
// TEXT's and ATTRIB's own codes, as the file writes them: %%d degree,
// %%p plus-minus, %%c diameter, %%% percent, %%nnn a character by number,
// \U+XXXX a character by code point; %%u, %%o and %%k switch under-, over-
// and strike-through lines on and off. MTEXT knows the symbols too.

#include "MTextCodes.h"

#include <string>
#include <string_view>
#include <vector>

namespace drawing {

// A %% symbol or \U+XXXX at s[i]: appends its UTF-8 to `out` and returns the
// bytes it took; 0 when s[i] starts none (the line switches included).
std::size_t symbolCode(std::string_view s, std::size_t i, std::string& out);

// A TEXT's content as one paragraph, its lines switched by %%u, %%o and %%k;
// control characters (a line feed too: a TEXT has one line) show as blanks.
std::vector<Paragraph> parseTextCodes(std::string_view s, const SpanStyle& base);

}  // namespace drawing
