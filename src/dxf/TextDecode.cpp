#include "TextDecode.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace dxf {

namespace {

void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

const char kReplacement[] = "\xEF\xBF\xBD";

bool isAscii(const std::string& s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// \U+XXXX at s[i]: the code point and the escape's length, or 0.
std::size_t unicodeEscape(const std::string& s, std::size_t i, std::uint32_t& cp)
{
    if (i + 7 > s.size() || s[i] != '\\' || (s[i + 1] != 'U' && s[i + 1] != 'u') || s[i + 2] != '+')
        return 0;
    cp = 0;
    for (std::size_t k = 3; k < 7; ++k) {
        const int h = hexValue(s[i + k]);
        if (h < 0)
            return 0;
        cp = cp * 16 + static_cast<std::uint32_t>(h);
    }
    return 7;
}

}  // namespace

std::string iconvName(const std::string& page)
{
    std::string p;
    for (char c : page)
        p += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (p.rfind("ANSI_", 0) == 0)
        return "CP" + p.substr(5);
    if (p.rfind("DOS", 0) == 0)
        return "CP" + p.substr(3);
    if (p == "UTF8" || p == "UTF-8")
        return "UTF-8";
    if (p == "BIG5" || p == "GB2312" || p == "KSC5601" || p == "JOHAB")
        return p;
    if (p.rfind("ISO8859_", 0) == 0)
        return "ISO-8859-" + p.substr(8);
    return "CP1252";
}

CodePage::~CodePage()
{
    if (cd_ != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd_);
}

void CodePage::setPage(const std::string& page)
{
    page_ = page;
    reopen();
}

void CodePage::setUtf8(bool utf8) { utf8_ = utf8; }

void CodePage::reopen()
{
    if (cd_ != reinterpret_cast<iconv_t>(-1))
        iconv_close(cd_);
    cd_ = iconv_open("UTF-8", iconvName(page_).c_str());
    if (cd_ == reinterpret_cast<iconv_t>(-1))
        cd_ = iconv_open("UTF-8", "CP1252");
}

std::string CodePage::toUtf8(const std::string& bytes)
{
    if (isAscii(bytes))
        return bytes;
    if (utf8_ || iconvName(page_) == "UTF-8")
        return repairUtf8(bytes);
    if (cd_ == reinterpret_cast<iconv_t>(-1))
        reopen();
    if (cd_ == reinterpret_cast<iconv_t>(-1))
        return repairUtf8(bytes);

    std::string out;
    out.reserve(bytes.size() * 2);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        const std::size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // An invalid or incomplete sequence: one replacement, one byte on.
            out += kReplacement;
            ++in;
            --inLeft;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::string repairUtf8(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

std::string resolveEscapes(const std::string& s)
{
    if (s.find('\\') == std::string::npos && s.find("%%") == std::string::npos)
        return s;
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::uint32_t cp = 0;
        if (const std::size_t n = unicodeEscape(s, i, cp)) {
            appendUtf8(out, cp);
            i += n;
            continue;
        }
        if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%') {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 2])));
            if (c == 'd') {
                appendUtf8(out, 0x00B0);
                i += 3;
                continue;
            }
            if (c == 'p') {
                appendUtf8(out, 0x00B1);
                i += 3;
                continue;
            }
            if (c == 'c') {
                appendUtf8(out, 0x2300);
                i += 3;
                continue;
            }
            if (c == '%') {
                out += '%';
                i += 3;
                continue;
            }
            if (c == 'u' || c == 'o' || c == 'k') {
                i += 3;
                continue;
            }
            if (std::isdigit(static_cast<unsigned char>(c))) {
                std::size_t k = i + 2;
                std::uint32_t v = 0;
                while (k < s.size() && k < i + 5 && std::isdigit(static_cast<unsigned char>(s[k])))
                    v = v * 10 + static_cast<std::uint32_t>(s[k++] - '0');
                appendUtf8(out, v == 0 ? 0xFFFD : v);
                i = k;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

std::string stripMText(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '{' || c == '}') {
            ++i;
            continue;
        }
        if (c != '\\' || i + 1 >= s.size()) {
            out += c;
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        if (const std::size_t n = unicodeEscape(s, i, cp)) {
            out.append(s, i, n);   // resolved with the other escapes later
            i += n;
            continue;
        }
        const char code = s[i + 1];
        switch (code) {
        case 'P':
        case 'N':
            out += '\n';
            i += 2;
            break;
        case '~':
            out += ' ';
            i += 2;
            break;
        case '\\':
        case '{':
        case '}':
            out += code;
            i += 2;
            break;
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k':
            i += 2;
            break;
        case 'S': {
            // Stacked text up to ';': numerator and denominator around ^, / or #.
            std::size_t k = i + 2;
            while (k < s.size() && s[k] != ';') {
                const char t = s[k];
                out += (t == '^' || t == '#') ? '/' : t;
                ++k;
            }
            i = k < s.size() ? k + 1 : k;
            break;
        }
        case 'f': case 'F': case 'H': case 'h': case 'W': case 'w': case 'Q': case 'q':
        case 'T': case 't': case 'A': case 'a': case 'C': case 'c': case 'p': {
            // A switch with an argument that ends at ';'.
            const std::size_t semi = s.find(';', i + 2);
            i = semi == std::string::npos ? s.size() : semi + 1;
            break;
        }
        default:
            out += code;
            i += 2;
            break;
        }
    }
    return out;
}

}  // namespace dxf
