/*
 * Turns TEXT codes into UTF-8. symbolCode decodes one code at a position. parseTextCodes walks the
 * string, flips line styles and gathers characters into spans.
 */
#include "TextCodes.h"

#include "Utf8.h"

#include <charconv>

namespace drawing {

std::size_t symbolCode(std::string_view s, std::size_t i, std::string& out)
{
    // The `i + 7` bound guarantees four digit positions. from_chars must consume all four hex
    // digits.
    if (s[i] == '\\' && i + 7 <= s.size() && (s[i + 1] == 'U' || s[i + 1] == 'u') && s[i + 2] == '+') {
        std::uint32_t cp = 0;
        const auto r = std::from_chars(s.data() + i + 3, s.data() + i + 7, cp, 16);
        if (r.ec == std::errc() && r.ptr == s.data() + i + 7 && cp != 0) {
            appendUtf8(out, cp);
            return 7;
        }
        // A bad `\U+`, or code point zero, returns 0, so the caller emits the backslash as a plain
        // character.
        return 0;
    }
    if (s[i] != '%' || i + 2 >= s.size() || s[i + 1] != '%')
        return 0;
    // OR-ing with 0x20 folds ASCII capitals to lower case, so `%%D` matches `%%d`.
    switch (s[i + 2] | 0x20) {
    case 'd': appendUtf8(out, 0x00B0); return 3;
    case 'p': appendUtf8(out, 0x00B1); return 3;
    case 'c': appendUtf8(out, 0x2300); return 3;
    default: break;
    }
    if (s[i + 2] == '%') {
        out += '%';
        return 3;
    }
    // Up to three digits are read. For example, `%%176` appends code 176 and returns 5; `%%0`
    // appends U+FFFD.
    if (s[i + 2] >= '0' && s[i + 2] <= '9') {
        std::size_t k = i + 2;
        std::uint32_t v = 0;
        while (k < s.size() && k < i + 5 && s[k] >= '0' && s[k] <= '9')
            v = v * 10 + std::uint32_t(s[k++] - '0');
        appendUtf8(out, v == 0 ? 0xFFFD : v);
        return k - i;
    }
    return 0;
}

std::vector<Paragraph> parseTextCodes(std::string_view s, const SpanStyle& base)
{
    // Always exactly one paragraph, since nothing here starts another.
    std::vector<Paragraph> ps(1);
    SpanStyle st = base;
    auto add = [&](std::string_view text) {
        auto& spans = ps.back().spans;
        // A new span starts only when the style differs from the last span's.
        if (spans.empty() || !(spans.back().style == st))
            spans.push_back(Span{Span::Chars, {}, {}, '/', st});
        spans.back().text += text;
    };
    std::string sym;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        // The switches are caught before symbolCode, which returns 0 for them. Each one flips its
        // flag, so a second `%%u` ends the underline.
        if (c == '%' && i + 2 < s.size() && s[i + 1] == '%') {
            const char k = char(s[i + 2] | 0x20);
            if (k == 'u' || k == 'o' || k == 'k') {
                bool& flag = k == 'u' ? st.underline : k == 'o' ? st.overline : st.strike;
                flag = !flag;
                i += 3;
                continue;
            }
        }
        sym.clear();
        if (const std::size_t n = symbolCode(s, i, sym)) {
            add(sym);
            i += n;
            continue;
        }
        // The cast keeps bytes of 0x80 and above, such as UTF-8 continuation bytes, from counting
        // as control characters.
        add(static_cast<unsigned char>(c) < 0x20 ? std::string_view(" ") : std::string_view(&s[i], 1));
        ++i;
    }
    return ps;
}

}  // namespace drawing
