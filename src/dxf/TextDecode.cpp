/*
 * Resolves caret escapes in one pass into a new string.
 */
#include "TextDecode.h"

namespace dxf {

std::string resolveCarets(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // A final caret is copied as it is; "^J" gives 'J' (0x4A) minus '@' (0x40), a line feed.
        if (c == '^' && i + 1 < s.size()) {
            const char n = s[i + 1];
            if (n == ' ') {
                out += '^';
                ++i;
                continue;
            }
            if (n >= '@' && n <= '_') {
                out += char(n - '@');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace dxf
