#include "FontMetrics.h"

#include <cstdint>

namespace drawing {

namespace {

constexpr double kNarrowAdvance = 0.62;
constexpr double kWideAdvance = 1.0;
constexpr double kDescent = 0.25;
// Hangul Jamo start the blocks of characters a CJK font sets a full em wide.
constexpr std::uint32_t kFirstWide = 0x1100;

}  // namespace

double FallbackMetrics::advance(const FontFace&, std::string_view s) const
{
    double width = 0;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Lead byte to code point, far enough to tell wide characters.
        std::uint32_t cp = c;
        std::size_t len = 1;
        if (c >= 0xF0) { len = 4; cp = c & 0x07; }
        else if (c >= 0xE0) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xC0) { len = 2; cp = c & 0x1F; }
        for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        width += cp >= kFirstWide ? kWideAdvance : kNarrowAdvance;
        i += len;
    }
    return width;
}

double FallbackMetrics::descent(const FontFace&) const { return kDescent; }

const FontMetrics& fallbackMetrics()
{
    static const FallbackMetrics m;
    return m;
}

}  // namespace drawing
