#pragma once
// Colour rules: the AutoCAD Colour Index palette, how ByLayer and ByBlock
// resolve (an entity on layer "0" inside a block takes the layer of the
// insert that draws it, a ByBlock colour the insert's colour), and the colour
// in which a resolved colour is drawn on the white background.

#include "Model.h"

#include <cstdint>

namespace drawing {

// Named indices of the palette's fixed colours.
inline constexpr int kAciRed = 1;
inline constexpr int kAciYellow = 2;
inline constexpr int kAciGreen = 3;
inline constexpr int kAciCyan = 4;
inline constexpr int kAciBlue = 5;
inline constexpr int kAciMagenta = 6;
inline constexpr int kAciWhite = 7;   // white on a dark screen, drawn black on ours
inline constexpr int kAciDarkGrey = 8;
inline constexpr int kAciLightGrey = 9;

// Colour 7's RGB; also ByBlock outside any block.
inline constexpr std::uint32_t kWhiteRgb = 0xFFFFFF;
// The canvas every view is drawn on (opaque ARGB): white, which is why
// colour 7 is drawn black and light colours darkened (drawnArgb).
inline constexpr std::uint32_t kCanvasArgb = 0xFF000000 | kWhiteRgb;

// The AutoCAD Colour Index as 0xRRGGBB (1..255; other indices give 7's white).
std::uint32_t aciRgb(int index);

// The opaque ARGB in which a colour is drawn on the white background: white
// (colour 7's) becomes black, and colours too light to see are darkened to
// a luma of at most kMaxLuma, keeping their hue.
inline constexpr double kMaxLuma = 160;
std::uint32_t drawnArgb(std::uint32_t rgb);

// Where the layer-0 entities and the ByBlock colours of a block come from:
// the insert that draws it.
// Linetypes resolve the same way: ByLayer to the effective layer's,
// ByBlock to the insert's.
struct ColourContext {
    bool inBlock = false;
    std::uint32_t layer = 0;
    std::uint32_t byBlockRgb = kWhiteRgb;
    std::uint32_t byBlockLinetype = kLinetypeContinuous;
};

// The layer that decides for an item with this style: its own, or inside a
// block for layer "0", the insert's.
inline std::uint32_t effectiveLayer(const Style& s, const ColourContext& c)
{
    return s.layer == 0 && c.inBlock ? c.layer : s.layer;
}

// The RGB a colour asks for on `layer` in context `c`.
std::uint32_t resolveRgb(const Model& m, Colour colour, std::uint32_t layer, const ColourContext& c);

// The RGB of an item with this style in context `c`.
inline std::uint32_t styleRgb(const Model& m, const Style& s, const ColourContext& c)
{
    return resolveRgb(m, s.colour, effectiveLayer(s, c), c);
}

// The linetype index an item with this style is drawn with in context `c`.
inline std::uint32_t styleLinetype(const Model& m, const Style& s, const ColourContext& c)
{
    std::uint32_t lt = s.linetype;
    if (lt == kLinetypeByBlock)
        lt = c.byBlockLinetype;
    else if (lt == kLinetypeByLayer) {
        const std::uint32_t layer = effectiveLayer(s, c);
        lt = m.layers[layer < m.layers.size() ? layer : 0].linetype;
    }
    return lt < m.linetypes.size() ? lt : kLinetypeContinuous;
}

// The context in which an insert with style `s`, itself drawn in `c`, draws
// its block.
inline ColourContext insertContext(const Model& m, const Style& s, const ColourContext& c)
{
    return ColourContext{true, effectiveLayer(s, c), styleRgb(m, s, c), styleLinetype(m, s, c)};
}

}  // namespace drawing
