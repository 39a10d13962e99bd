#include "PdfPageBoxes.h"

#include <cmath>
#include <cstdio>

namespace pdfboxes {

namespace {

constexpr const char* kBox = "/MediaBox [0 0 ";

// `v` written in exactly `width` bytes: as many decimals as fit, then
// leading zeros (a PDF number may have them). Empty when it cannot be.
std::string fixedWidth(double v, std::size_t width)
{
    if (!std::isfinite(v) || v < 0)
        return {};
    for (int decimals = 6; decimals >= 0; --decimals) {
        char buf[64];
        const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        if (n <= 0 || std::size_t(n) >= sizeof buf)
            return {};
        if (std::size_t(n) <= width)
            return std::string(width - std::size_t(n), '0') + buf;
    }
    return {};
}

bool isNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

// Replaces the number starting at `at`; the position after it.
std::size_t setNumber(std::string& pdf, std::size_t at, double v, bool& ok)
{
    std::size_t end = at;
    while (end < pdf.size() && isNumberChar(pdf[end]))
        ++end;
    const std::string text = fixedWidth(v, end - at);
    if (text.empty() || end == at)
        ok = false;
    else
        pdf.replace(at, end - at, text);
    return end;
}

}  // namespace

bool setMediaBoxes(std::string& pdf, const std::vector<PageSize>& pages)
{
    std::vector<std::size_t> boxes;
    for (std::size_t at = pdf.find(kBox); at != std::string::npos; at = pdf.find(kBox, at + 1))
        boxes.push_back(at + std::char_traits<char>::length(kBox));
    if (boxes.size() != pages.size())
        return false;
    bool ok = true;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        std::size_t at = setNumber(pdf, boxes[i], pages[i].width, ok);
        if (at < pdf.size() && pdf[at] == ' ')
            setNumber(pdf, at + 1, pages[i].height, ok);
        else
            ok = false;
    }
    return ok;
}

}  // namespace pdfboxes
