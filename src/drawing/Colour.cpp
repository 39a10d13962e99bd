/*
 * Resolves style colours and turns them into drawn colours. The palette is built once, on the
 * first call to aciRgb, as a 256-entry table. resolveRgb picks an RGB by the colour's mode,
 * falling back to the layer's colour for ByLayer. drawnArgb then maps any RGB onto the white
 * canvas, as Trace in CoarseCells does after styleRgb.
 */
#include "Colour.h"

#include <array>
#include <cmath>

namespace drawing {

std::uint32_t aciRgb(int index)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        const std::uint32_t fixed[] = {0xFFFFFF, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                       0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
        for (int i = 0; i < 10; ++i)
            t[std::size_t(i)] = fixed[i];
        // 10..249: 24 hues 15° apart; within each ten, five shades (value
        // 255, 165, 127, 76, 38), the even index at full saturation and the
        // odd one at half.
        const double values[] = {255, 165, 127, 76, 38};
        for (int i = 10; i < 250; ++i) {
            // Worked example for index 25: hue (2 − 1)·15 = 15°, value values[2] = 127, odd so lo
            // = 63.5. Sector 0.25 gives k = 0 and f = 0.25, so rise = 79.375 and RGB truncates to
            // 127, 79, 63.
            const double hue = (i / 10 - 1) * 15.0;
            const double v = values[(i % 10) / 2];
            const double lo = (i % 2) ? v / 2 : 0;
            const double sector = hue / 60;
            const int k = int(sector);
            const double f = sector - k;
            const double rise = lo + (v - lo) * f, fall = v - (v - lo) * f;
            double r = 0, g = 0, b = 0;
            switch (k) {
            case 0: r = v; g = rise; b = lo; break;
            case 1: r = fall; g = v; b = lo; break;
            case 2: r = lo; g = v; b = rise; break;
            case 3: r = lo; g = fall; b = v; break;
            case 4: r = rise; g = lo; b = v; break;
            default: r = v; g = lo; b = fall; break;
            }
            t[std::size_t(i)] = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
        }
        const std::uint32_t greys[] = {0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF};
        for (int i = 0; i < 6; ++i)
            t[std::size_t(250 + i)] = greys[i];
        return t;
    }();
    // Index 0 and anything outside 1..255 give kWhiteRgb.
    return index >= 1 && index <= 255 ? table[std::size_t(index)] : kWhiteRgb;
}

std::uint32_t drawnArgb(std::uint32_t rgb)
{
    rgb &= 0xFFFFFF;
    if (rgb == kWhiteRgb)
        return 0xFF000000;
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
    if (luma <= kMaxLuma)
        return 0xFF000000 | rgb;
    // Scaling every channel by one factor keeps the hue. For 0xFFFF00, luma 225.675 gives k ≈
    // 0.709, so red and green become 181 and blue stays 0.
    const double k = kMaxLuma / luma;
    return 0xFF000000 | (std::uint32_t(std::lround(r * k)) << 16) |
           (std::uint32_t(std::lround(g * k)) << 8) | std::uint32_t(std::lround(b * k));
}

std::uint32_t resolveRgb(const Model& m, Colour colour, std::uint32_t layer, const ColourContext& c)
{
    switch (colour.mode) {
    case Colour::Index: return aciRgb(int(colour.value));
    case Colour::True: return colour.value & 0xFFFFFF;
    case Colour::ByBlock: return c.byBlockRgb;
    case Colour::ByLayer: break;
    }
    // A layer index past the table reads layer 0. A layer colour that is not True goes through
    // aciRgb.
    const Colour& lc = m.layers[layer < m.layers.size() ? layer : 0].colour;
    return lc.mode == Colour::True ? (lc.value & 0xFFFFFF) : aciRgb(int(lc.value));
}

}  // namespace drawing
