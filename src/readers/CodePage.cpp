/*
 * Turns a drawing's text bytes into UTF-8. iconvName maps the page name from the header to an
 * iconv name. CodePage holds one iconv descriptor for that page, opened again on each setPage.
 * toUtf8 returns ASCII unchanged, sends UTF-8 text to repairUtf8, and converts everything else
 * through iconv in 1024-byte blocks. A byte that fails to decode becomes one replacement
 * character.
 */
#include "readers/CodePage.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace readers {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

bool isAscii(const std::string& s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

}  // namespace

// The name is upper-cased first, so "ansi_932" also gives "CP932". "DOS850" gives "CP850" and
// "ISO8859_1" gives "ISO-8859-1". Any other name, empty included, is read as CP1252.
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
    // When iconv does not know the mapped name, CP1252 is used instead. If that fails too, cd_
    // stays -1 and toUtf8 tries again before falling back to repairUtf8.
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
    // Resets the shift state, so state left by an earlier call does not carry over.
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
            // E2BIG only means buf is full. The loop carries on with an empty buffer from where
            // iconv stopped.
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
        // Lead bytes 0xC0, 0xC1 and 0xF5 and above leave len at 0, so they are replaced.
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
        // A sequence cut short by the end fails here. A trailing "\xE2\x82" gives two
        // replacements, because 0x82 alone is not a lead byte.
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

}  // namespace readers
