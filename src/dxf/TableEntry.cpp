/*
 * Gathers one table entry's groups between start and finish, then finish hands it to the context
 * as a linetype, layer, text style or block-record name. start resets each field, so one object
 * serves entry after entry; names are decoded from the file's code page only in finish.
 */
#include "TableEntry_p.h"

#include "core/Angles.h"

#include <cmath>
#include <cstdlib>

namespace dxf {

void TableEntry::start(std::string_view type)
{
    // Any other table gives None: group still stores its values, but finish discards them.
    kind = type == "LTYPE" ? Linetype : type == "LAYER" ? Layer : type == "STYLE" ? Style
         : type == "BLOCK_RECORD" ? BlockRecord : None;
    name.clear();
    handle.clear();
    linetype.clear();
    font.clear();
    family.clear();
    flags = fontFlags = 0;
    colour = 7;
    trueColour = -1;
    lineweight = drawing::kLineweightDefault;
    width = 1;
    oblique = 0;
    dashes.clear();
    xdata = false;
}

void TableEntry::group(const Group& g)
{
    const int c = g.code;
    // From the first 1001 on, every group of the entry counts as extended data until the next
    // start.
    if (c == 1001)
        xdata = true;
    if (xdata) {
        // A style's font family and its bold/italic flags.
        if (kind == Style && c == 1000 && family.empty())
            family.assign(g.value);
        else if (kind == Style && c == 1071)
            fontFlags = g.integerOr(0);
        return;
    }
    switch (c) {
    case 2: name.assign(g.value); break;
    case 5: handle.assign(g.trimmed()); break;
    case 6: linetype.assign(g.trimmed()); break;
    case 3: if (kind == Style) font.assign(g.value); break;
    case 70: flags = g.integerOr(0); break;
    case 62: colour = g.integerOr(7); break;
    case 420: trueColour = g.integerOr(-1); break;
    case 370: lineweight = g.integerOr(drawing::kLineweightDefault); break;
    case 41: if (kind == Style) width = g.realOr(1); break;
    case 50: if (kind == Style) oblique = g.realOr(0); break;
    case 49:
        // At most 1000 dashes are kept; an unreadable 49 keeps its place as 0, so the later dashes
        // keep their positions.
        if (kind == Linetype && dashes.size() < 1000) {
            double v = 0;
            dashes.push_back(g.real(v) ? v : 0);
        }
        break;
    default: break;
    }
}

void TableEntry::finish(Context& cx)
{
    switch (kind) {
    case None:
        return;
    case Linetype: {
        drawing::Linetype lt;
        lt.name = cx.decode(name);
        // A pattern of nothing but zeros has no length to repeat.
        if (std::any_of(dashes.begin(), dashes.end(), [](double d) { return d != 0; }))
            lt.pattern = dashes;
        cx.tableLinetype(std::move(lt));
        return;
    }
    case Layer: {
        drawing::Layer l;
        l.name = cx.decode(name);
        // A 420 wins over 62; an index of 0 or beyond ±255 leaves the layer's default colour, and
        // -3 gives index 3 on a layer that is off.
        if (trueColour >= 0)
            l.colour = {drawing::Colour::True, std::uint32_t(trueColour) & 0xFFFFFFu};
        else if (colour >= -255 && colour <= 255 && colour != 0)
            l.colour = {drawing::Colour::Index, std::uint32_t(colour < 0 ? -colour : colour)};
        // A negative colour turns the layer off; flag 1 freezes it.
        l.frozen = (flags & 1) != 0;
        l.visible = colour >= 0 && !l.frozen;
        // A layer's weight is a weight or the default, never by layer or block.
        l.lineweight = lineweight >= 0 && lineweight <= 211 ? std::int16_t(lineweight) : drawing::kLineweightDefault;
        if (!handle.empty())
            cx.layerHandles[upperKey(handle)] = name;
        cx.tableLayer(std::move(l), linetype);
        return;
    }
    case Style: {
        TextStyle st;
        // A width that is zero, negative or not finite becomes 1; the oblique is turned from
        // degrees with angles::kDegree.
        st.widthFactor = width > 0 && std::isfinite(width) ? width : 1;
        st.oblique = std::isfinite(oblique) ? oblique * angles::kDegree : 0;
        // A family from the extended data is used in place of the font file (3).
        st.font = cx.decode(family.empty() ? font : family);
        // The font flags of the ACAD extended data: 0x2000000 bold,
        // 0x1000000 italic.
        st.bold = (fontFlags & 0x2000000) != 0;
        st.italic = (fontFlags & 0x1000000) != 0;
        // Keyed by the upper-cased decoded name, so a later style of the same name replaces an
        // earlier one.
        cx.styles[upperKey(cx.decode(name))] = std::move(st);
        return;
    }
    case BlockRecord:
        if (!handle.empty())
            cx.blockRecords[upperKey(handle)] = cx.decode(name);
        return;
    }
}

}  // namespace dxf
