#pragma once
// Text of a drawing file as UTF-8, for either reader: bytes written in the
// drawing's code page ($DWGCODEPAGE) decoded, and UTF-8 that is not
// well formed repaired.

#include <iconv.h>

#include <string>

namespace readers {

// Decodes bytes written in a drawing's code page ($DWGCODEPAGE, e.g. "ANSI_932")
// to UTF-8. Files of AutoCAD 2007 and later are UTF-8 whatever the page
// says. Bytes that do not decode become U+FFFD.
class CodePage {
public:
    CodePage() = default;
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    // `page` as in the header; an unknown page is read as Windows-1252.
    void setPage(const std::string& page);
    void setUtf8(bool utf8);
    std::string toUtf8(const std::string& bytes);

private:
    void reopen();
    std::string page_ = "ANSI_1252";
    bool utf8_ = false;
    iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

// The iconv name of a DXF code page ("ANSI_932" gives "CP932").
std::string iconvName(const std::string& page);

// Replaces every byte that is not part of well-formed UTF-8 by U+FFFD.
std::string repairUtf8(const std::string& s);

}  // namespace readers
