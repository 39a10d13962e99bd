// The tables the drawing needs (format description §20.4.51 to §20.4.58):
// each read from its control object's list of entries, in that order.

#include "core/AsciiCase.h"
#include "dwg/Decoder_p.h"
#include "dwg/DwgMessages.h"
#include "dwg/Lineweight_p.h"

#include <algorithm>
#include <cmath>

namespace dwg {

namespace {

// What every table entry starts with: its name and xref flags.
std::string entryName(Object& o)
{
    std::string name = o.text();
    o.data.bit();        // 64-flag
    // The xref index is not written from R2007 on (the samples show it;
    // the format description lists it for every version).
    if (o.data.version() < Version::R2007)
        o.data.bitShort();   // xref index + 1
    o.data.bit();        // xref dependent
    return name;
}

// The family and bold/italic flags a text style's extended data gives:
// its first string, and a long of flags.
void styleExtendedData(Object& o, TextStyle& st)
{
    bool family = false;
    forEachExtendedItem(o, [&](const ExtendedItem& item) {
        if (item.code == 1000 && !family && !item.text.empty()) {
            st.font = item.text;
            family = true;
        } else if (item.code == 1071) {
            st.bold = (item.integer & 0x2000000) != 0;
            st.italic = (item.integer & 0x1000000) != 0;
        }
        return true;
    });
}

}  // namespace

bool Decoder::readControl(std::uint64_t handle, int controlType, std::vector<std::uint64_t>& entries,
                          std::string& error)
{
    Object o;
    std::size_t offset = 0;
    map_.find(handle, offset);
    if (!open(handle, o, false) || o.type != controlType) {
        error = messages::at(offset) + messages::controlType(controlType) + ".";
        return false;
    }
    const std::uint32_t count = std::uint32_t(o.data.bitLong());
    // Block records: model space and paper space after the counted ones.
    const std::uint32_t extra = controlType == type::BlockControl ? 2 : 0;
    if (o.failed() || count > o.handles.remaining() / 8) {
        error = messages::at(offset) + messages::tableTooLarge(count) + ".";
        return false;
    }
    std::vector<std::uint64_t> list;
    // Handles are references to objects owned: an absolute handle each.
    for (std::uint32_t i = 0; i < count + extra && o.handles.remaining() >= 8; ++i) {
        const std::uint64_t h = o.ref();
        if (h != 0)
            list.push_back(h);
    }
    entries = std::move(list);
    return true;
}

void Decoder::readLinetypes(const std::vector<std::uint64_t>& entries)
{
    linetypes_[header_.byLayer] = drawing::kLinetypeByLayer;
    linetypes_[header_.byBlock] = drawing::kLinetypeByBlock;
    linetypes_[header_.continuous] = drawing::kLinetypeContinuous;
    std::unordered_map<std::string, std::uint32_t> byName;
    std::uint32_t next = 1;
    Object o;
    for (std::uint64_t h : entries) {
        if (!tick())
            return;
        if (!open(h, o, false) || o.type != type::Ltype) {
            ++invalid_;
            continue;
        }
        drawing::Linetype lt;
        lt.name = entryName(o);
        BitReader& d = o.data;
        o.text();          // description
        d.bitDouble();     // pattern length
        d.rawChar();       // alignment
        const unsigned dashes = d.rawChar();
        std::vector<double> pattern;
        bool textArea = false;
        for (unsigned i = 0; i < dashes && !d.failed(); ++i) {
            pattern.push_back(d.bitDouble());
            d.bitShort();   // shape number
            d.rawDouble(), d.rawDouble();
            d.bitDouble(), d.bitDouble();
            const unsigned shapeFlag = std::uint16_t(d.bitShort());
            if (shapeFlag & 2)
                textArea = true;
        }
        if (version() <= Version::R2004)
            d.seek(d.position() + 256 * 8);
        else if (textArea)
            d.seek(d.position() + 512 * 8);
        if (o.failed()) {
            ++invalid_;
            continue;
        }
        const std::string key = upperAscii(lt.name);
        if (key == "BYLAYER") {
            linetypes_[h] = drawing::kLinetypeByLayer;
            continue;
        }
        if (key == "BYBLOCK") {
            linetypes_[h] = drawing::kLinetypeByBlock;
            continue;
        }
        if (key == "CONTINUOUS") {
            linetypes_[h] = drawing::kLinetypeContinuous;
            continue;
        }
        if (const auto it = byName.find(key); it != byName.end()) {
            linetypes_[h] = it->second;
            continue;
        }
        // A pattern of nothing but zeros has no length to repeat.
        if (std::any_of(pattern.begin(), pattern.end(), [](double x) { return x != 0; }) &&
            std::all_of(pattern.begin(), pattern.end(), [](double x) { return std::isfinite(x); }))
            lt.pattern = std::move(pattern);
        byName.emplace(key, next);
        linetypes_[h] = next++;
        sink.addLinetype(lt);
    }
}

void Decoder::readLayers(const std::vector<std::uint64_t>& entries)
{
    struct Entry {
        std::uint64_t handle;
        drawing::Layer layer;
    };
    std::vector<Entry> list;
    Object o;
    for (std::uint64_t h : entries) {
        if (!tick())
            return;
        if (!open(h, o, false) || o.type != type::Layer) {
            ++invalid_;
            continue;
        }
        drawing::Layer l;
        l.name = entryName(o);
        bool frozen = false, on = true;
        if (version() <= Version::R14) {
            frozen = o.data.bit();
            // The samples: this bit set turns the layer off, as the flag of
            // later versions does.
            on = !o.data.bit();
            o.data.bit();   // frozen in new viewports
            o.data.bit();   // locked
        } else {
            const unsigned flags = std::uint16_t(o.data.bitShort());
            frozen = (flags & 1) != 0;
            on = (flags & 2) == 0;   // the samples: bit 2 set turns the layer off
            const std::int16_t weight = lineweightFromCode((flags & 0x03E0) >> 5);
            // A layer's weight is never ByLayer or ByBlock.
            if (weight >= 0)
                l.lineweight = weight;
        }
        const CmColour c = o.data.colour(&o.strings());
        o.handles.handle();   // xref block
        if (version() >= Version::R2000)
            o.handles.handle();   // plot style
        if (version() >= Version::R2007)
            o.handles.handle();   // material
        const std::uint64_t linetype = o.ref();
        if (o.failed()) {
            ++invalid_;
            continue;
        }
        if (c.hasRgb)
            l.colour = {drawing::Colour::True, c.rgb};
        else if (c.index >= -255 && c.index <= 255 && c.index != 0)
            l.colour = {drawing::Colour::Index, std::uint32_t(c.index < 0 ? -c.index : c.index)};
        // The flag or, as in DXF, a negative colour turns the layer off.
        l.frozen = frozen;
        l.visible = on && c.index >= 0 && !frozen;
        const auto lt = linetypes_.find(linetype);
        l.linetype = lt == linetypes_.end() || lt->second == drawing::kLinetypeByLayer ||
                             lt->second == drawing::kLinetypeByBlock
                         ? drawing::kLinetypeContinuous
                         : lt->second;
        list.push_back({h, std::move(l)});
    }
    // Layer "0" first, as the model numbers it.
    const auto zero = std::find_if(list.begin(), list.end(), [](const Entry& e) { return e.layer.name == "0"; });
    if (zero != list.end())
        std::rotate(list.begin(), zero, zero + 1);
    else
        list.insert(list.begin(), Entry{0, drawing::Layer{"0"}});
    std::uint32_t index = 0;
    for (const Entry& e : list) {
        sink.addLayer(e.layer);
        layers_.emplace(e.handle, index++);
    }
}

void Decoder::readStyles(const std::vector<std::uint64_t>& entries)
{
    Object o;
    for (std::uint64_t h : entries) {
        if (!tick())
            return;
        if (!open(h, o, false) || o.type != type::Style) {
            ++invalid_;
            continue;
        }
        entryName(o);
        BitReader& d = o.data;
        d.bit(), d.bit();   // vertical, shape file
        d.bitDouble();      // fixed height
        const double width = d.bitDouble();
        const double oblique = d.bitDouble();
        d.rawChar();        // generation
        d.bitDouble();      // last height
        const std::string font = o.text();
        o.text();           // big font
        if (o.failed()) {
            ++invalid_;
            continue;
        }
        TextStyle st;
        st.widthFactor = width > 0 && std::isfinite(width) ? width : 1;
        st.oblique = std::isfinite(oblique) ? oblique : 0;
        st.font = font;
        styleExtendedData(o, st);
        styles_[h] = std::move(st);
    }
}

bool Decoder::readBlockRecord(std::uint64_t handle, BlockRecord& out)
{
    Object o;
    if (!open(handle, o, false) || o.type != type::BlockHeader)
        return false;
    BitReader& d = o.data;
    out.handle = handle;
    out.name = entryName(o);
    out.anonymous = d.bit();
    d.bit();   // has attribute definitions
    const bool xref = d.bit();
    const bool overlaid = d.bit();
    out.xref = xref || overlaid;
    if (version() >= Version::R2000)
        d.bit();   // loaded
    std::uint32_t owned = 0;
    if (version() >= Version::R2004)
        owned = std::uint32_t(d.bitLong());
    out.base.x = d.bitDouble();
    out.base.y = d.bitDouble();
    d.bitDouble();
    o.text();   // xref path
    std::uint32_t inserts = 0;
    if (version() >= Version::R2000) {
        while (d.rawChar() != 0 && !d.failed())
            ++inserts;
        o.text();   // description
        const std::uint32_t preview = std::uint32_t(d.bitLong());
        if (preview > d.remaining() / 8)
            return false;
        d.seek(d.position() + std::size_t(preview) * 8);
    }
    // Handles: after the common ones, a null one and the BLOCK entity.
    o.handles.handle();
    o.handles.handle();
    if (version() >= Version::R2004) {
        if (!readHandleList(o, owned, out.entities))
            return false;
    } else if (!out.xref) {
        out.firstEntity = o.ref();
        out.lastEntity = o.ref();
    }
    if (o.failed())
        return false;
    if (!std::isfinite(out.base.x) || !std::isfinite(out.base.y))
        out.base = {};
    return true;
}

bool Decoder::readWipeoutFrame(bool& frame)
{
    std::vector<std::pair<std::string, std::uint64_t>> root;
    if (!readDictionary(header_.namedObjects, root))
        return false;
    std::uint64_t entry = 0;
    for (const auto& [name, h] : root)
        if (name == "ACAD_WIPEOUT_VARS")
            entry = h;
    Object o;
    if (!open(entry, o, false) || kindName(o.type) != "WIPEOUTVARIABLES")
        return false;
    const int value = o.data.bitShort();   // DXF 70: the frame shown
    if (o.failed())
        return false;
    frame = value != 0;
    return true;
}

bool Decoder::readTables(std::string& error)
{
    std::vector<std::uint64_t> entries;
    if (!readControl(header_.linetypeControl, type::LtypeControl, entries, error))
        return false;
    readLinetypes(entries);
    if (!readControl(header_.layerControl, type::LayerControl, entries, error))
        return false;
    readLayers(entries);
    if (!readControl(header_.styleControl, type::StyleControl, entries, error))
        return false;
    readStyles(entries);
    return !cancelled_;
}

}  // namespace dwg
