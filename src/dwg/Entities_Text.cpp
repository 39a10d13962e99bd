// TEXT, ATTRIB, ATTDEF and MTEXT (format description §20.4.3 to §20.4.5,
// §20.4.46),
// handed over as the DXF reader hands them: the text as written, its points,
// justification or attachment and sizes. The layout places it.

#include "dwg/Entities_p.h"
#include "dwg/EntitiesText_p.h"
#include "readers/Ocs.h"

#include <algorithm>
#include <cmath>

namespace dwg {

namespace {

// Columns a file may give; more are ignored.
constexpr std::size_t kMaxColumns = 1000;
// Linked columns announced and not yet met, over the whole file.
constexpr std::size_t kMaxPendingColumns = 100000;
constexpr std::uint8_t kUpsideDown = 4;

// Before R2018 an MTEXT's columns are in its extended data: between
// ACAD_MTEXT_COLUMN_INFO_BEGIN and _END, pairs of a 1070 naming a DXF code
// and its value; after code 50, that many column heights. Between
// ACAD_MTEXT_COLUMNS_BEGIN and _END, the MTEXTs that hold the further
// columns (1005), each in both byte orders.
void columnsFromExtendedData(Object& o, drawing::TextColumns& col, std::vector<std::uint64_t>& links)
{
    int state = 0, pending = 0, heights = 0;
    forEachExtendedItem(o, [&](const ExtendedItem& item) {
        if (item.code == 1000) {
            if (item.text == "ACAD_MTEXT_COLUMN_INFO_BEGIN" || item.text == "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN")
                state = 1;
            else if (item.text == "ACAD_MTEXT_COLUMNS_BEGIN")
                state = 2;
            else if (item.text == "ACAD_MTEXT_COLUMN_INFO_END" || item.text == "ACAD_MTEXT_DEFINED_HEIGHT_END" ||
                     item.text == "ACAD_MTEXT_COLUMNS_END")
                state = 0;
            pending = 0;
            return true;
        }
        if (state == 2 && item.code == 1005 && links.size() < 2 * kMaxColumns) {
            links.push_back(item.handle[0]);
            links.push_back(item.handle[1]);
        }
        if (state != 1)
            return true;
        const double value = item.code >= 1040 && item.code <= 1042 ? item.real : double(item.integer);
        if (heights > 0 && item.code == 1040) {
            --heights;
            col.heights.push_back(value);
            return true;
        }
        heights = 0;
        if (pending == 0) {
            pending = int(std::clamp<long long>(item.integer, -1, 1071));
            return true;
        }
        const int setting = pending;
        pending = 0;
        switch (setting) {
        case 75: col.type = int(std::clamp(value, 0.0, 2.0)); break;
        case 76: col.count = int(std::clamp(value, 0.0, 1000.0)); break;
        case 78: col.flowReversed = value != 0; break;
        case 79: col.autoHeight = value != 0; break;
        case 48: col.width = value; break;
        case 49: col.gutter = value; break;
        case 50: heights = int(std::clamp(value, 0.0, 1000.0)); break;
        case 46: col.definedHeight = value; break;
        default: break;
        }
        return true;
    });
}

// Files before R2018 keep each further column of an MTEXT in an MTEXT of
// its own, which the first lists by handle: the first is one column, and
// each listed one is laid out at the first one's column width and height
// (noted by Decoder::noteColumnLinks as the walk meets them).
void linkColumns(const Object& o, const std::vector<std::uint64_t>& links, drawing::TextColumns& columns)
{
    if (o.columnsOfMain)
        columns = *o.columnsOfMain;
    else if (!links.empty() && columns.type != 0)
        columns.linked = true;
}

}  // namespace

void Decoder::noteColumnLinks(Object& o)
{
    if (o.type != type::MText)
        return;
    const auto linked = linkedColumns.find(o.handle);
    if (linked != linkedColumns.end()) {
        o.columnsOfMain = std::make_shared<const drawing::TextColumns>(std::move(linked->second));
        linkedColumns.erase(linked);
        return;
    }
    drawing::TextColumns columns;
    std::vector<std::uint64_t> links;
    columnsFromExtendedData(o, columns, links);
    if (links.empty() || columns.type == 0)
        return;
    for (std::size_t k = 0; k < links.size() && linkedColumns.size() < kMaxPendingColumns; ++k) {
        const std::size_t column = k / 2;   // two readings of each handle
        linkedColumns[links[k]] = drawing::linkedColumn(columns, column);
    }
}

bool readTextData(Decoder& d, Object& o, TextData& t)
{
    BitReader& r = o.data;
    if (d.version() <= Version::R14) {
        t.elevation = r.bitDouble();
        t.first = read2RD(r);
        t.second = read2RD(r);
        t.normal = read3BD(r);
        r.bitDouble();   // thickness
        t.oblique = r.bitDouble();
        t.rotation = r.bitDouble();
        t.height = r.bitDouble();
        t.widthFactor = r.bitDouble();
        t.value = o.text();
        t.generation = r.bitShort();
        t.hJustify = r.bitShort();
        t.vJustify = r.bitShort();
        t.hasSecond = t.hJustify != 0 || t.vJustify != 0;
    } else {
        const unsigned flags = r.rawChar();
        if (!(flags & 0x01))
            t.elevation = r.rawDouble();
        t.first = read2RD(r);
        t.hasSecond = !(flags & 0x02);
        t.second = t.first;
        if (t.hasSecond) {
            t.second.x = r.bitDoubleDefault(t.first.x);
            t.second.y = r.bitDoubleDefault(t.first.y);
        }
        double n[3];
        r.extrusion(n);
        t.normal = {n[0], n[1], n[2]};
        r.thickness();
        if (!(flags & 0x04))
            t.oblique = r.rawDouble();
        if (!(flags & 0x08))
            t.rotation = r.rawDouble();
        t.height = r.rawDouble();
        if (!(flags & 0x10))
            t.widthFactor = r.rawDouble();
        t.value = o.text();
        if (!(flags & 0x20))
            t.generation = r.bitShort();
        if (!(flags & 0x40))
            t.hJustify = r.bitShort();
        if (!(flags & 0x80))
            t.vJustify = r.bitShort();
    }
    return !o.failed();
}

void emitText(Decoder& d, Object& o, const TextData& t, std::uint64_t style)
{
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
    const readers::Ocs ocs(t.normal.x, t.normal.y, t.normal.z);
    const TextStyle& st = d.style(style);
    drawing::Text e;
    e.formatted = t.value;
    e.height = t.height;
    e.widthFactor = t.widthFactor > 0 ? t.widthFactor : 1;
    e.oblique = t.oblique;
    e.generation = std::uint8_t(t.generation & 6);
    e.hJustify = std::uint8_t(std::clamp(t.hJustify, 0, 5));
    e.vJustify = std::uint8_t(std::clamp(t.vJustify, 0, 3));
    e.first = ocs.point(t.first.x, t.first.y, t.elevation);
    e.hasSecond = t.hasSecond;
    e.second = t.hasSecond ? ocs.point(t.second.x, t.second.y, t.elevation) : e.first;
    e.font = st.font;
    e.bold = st.bold;
    e.italic = st.italic;
    if (!finite(e.first) || !finite(e.second) || !finite(e.height) || !finite(t.rotation) ||
        !finite(e.widthFactor) || !finite(e.oblique) || !finite(t.elevation) || !(e.height > 0))
        return d.invalid();
    e.rotation = ocs.angle(t.rotation);
    // Seen from below, the text's y axis turns over while its x axis runs
    // where the object's does: mirrored glyphs, still upright on the page.
    if (ocs.kind() != readers::Ocs::Kind::Plain && ocs.flips())
        e.generation ^= kUpsideDown;
    d.sink.add(p, e);
}

bool readAttribTail(Decoder& d, Object& o, bool& invisible, std::string* tag)
{
    if (tag)
        tag->clear();
    BitReader& r = o.data;
    if (d.version() >= Version::R2010)
        r.rawChar();   // version
    unsigned kind = 1;
    if (d.version() >= Version::R2018)
        kind = r.rawChar();
    if (kind != 1) {
        // A multi-line attribute: its embedded MTEXT is not read; the
        // single-line text before it stands for it.
        invisible = false;
        return !o.failed();
    }
    std::string name = o.text();
    if (tag)
        *tag = std::move(name);
    r.bitShort();    // field length
    const unsigned flags = r.rawChar();
    if (d.version() >= Version::R2007)
        r.bit();     // lock position
    invisible = (flags & 1) != 0;
    return !o.failed();
}

namespace {

void decodeText(Decoder& d, Object& o)
{
    TextData t;
    const bool ok = readTextData(d, o, t);
    const std::uint64_t style = o.ref();
    if (!ok || o.failed())
        return d.invalid();
    emitText(d, o, t, style);
}

// Outside blocks (model space, a sheet) an attribute definition shows its
// tag; in a block it only defines the attributes of its inserts. A
// multi-line one (R2018) keeps its tag after an MTEXT not read: not shown.
void decodeAttdef(Decoder& d, Object& o)
{
    TextData t;
    bool invisible = false;
    std::string tag;
    bool ok = readTextData(d, o, t) && readAttribTail(d, o, invisible, &tag);
    if (ok && d.version() >= Version::R2010)
        o.data.rawChar();   // version
    const std::uint64_t style = o.ref();
    ok = ok && !o.failed();
    if (!ok)
        return d.invalid();
    if (d.inBlock() || invisible || tag.empty())
        return;
    t.value = std::move(tag);
    emitText(d, o, t, style);
}

void decodeMText(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    const Point3 at = read3BD(r);
    const Point3 normal = read3BD(r);
    const Point3 xAxis = read3BD(r);
    const double width = r.bitDouble();
    if (d.version() >= Version::R2007)
        r.bitDouble();   // rectangle height
    const double height = r.bitDouble();
    const int attachment = r.bitShort();
    const int direction = r.bitShort();
    r.bitDouble(), r.bitDouble();   // extents
    const std::string text = o.text();
    const std::uint64_t style = o.ref();
    int spacingStyle = 1;
    double spacing = 1;
    if (d.version() >= Version::R2000) {
        spacingStyle = r.bitShort();
        spacing = r.bitDouble();
        r.bit();
    }
    drawing::TextBackground background;
    if (d.version() >= Version::R2004) {
        background.flags = std::uint32_t(r.bitLong());
        if ((background.flags & 1) || (d.version() >= Version::R2018 && (background.flags & 0x10))) {
            background.scale = r.bitDouble();
            const CmColour c = r.colour(&o.strings());
            if (c.hasRgb)
                background.colour = {drawing::Colour::True, c.rgb};
            else if (c.index >= 1 && c.index <= 255)
                background.colour = {drawing::Colour::Index, std::uint32_t(c.index)};
            r.bitLong();   // transparency
        }
    }
    drawing::TextColumns columns;
    // R2018: the columns in the data when its bit ("is not annotative") is
    // set, else in the extended data as before.
    const bool columnsInData = d.version() >= Version::R2018 && r.bit();
    if (columnsInData) {
        r.bitShort();
        r.bit();
        o.handles.handle();   // registered application
        r.bitLong();
        read3BD(r), read3BD(r);
        r.bitDouble(), r.bitDouble(), r.bitDouble(), r.bitDouble();
        columns.type = std::clamp<int>(r.bitShort(), 0, 2);
        if (columns.type != 0) {
            const std::uint32_t count = std::uint32_t(r.bitLong());
            columns.width = r.bitDouble();
            columns.gutter = r.bitDouble();
            columns.autoHeight = r.bit();
            columns.flowReversed = r.bit();
            if (!columns.autoHeight && columns.type == 2) {
                if (count > r.remaining() / 2)
                    return d.invalid();
                for (std::uint32_t i = 0; i < count; ++i) {
                    const double h = r.bitDouble();
                    if (columns.heights.size() < 1000)
                        columns.heights.push_back(h);
                }
            }
            columns.count = int(std::min<std::uint32_t>(count, 1000));
        }
    }
    if (o.failed())
        return d.invalid();
    std::vector<std::uint64_t> links;
    if (!columnsInData)
        columnsFromExtendedData(o, columns, links);
    linkColumns(o, links, columns);
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
    const TextStyle& st = d.style(style);
    drawing::Text e;
    e.mtext = true;
    e.formatted = text;
    e.first = {at.x, at.y};
    e.height = height;
    e.referenceWidth = width;
    e.lineSpacing = spacing;
    e.lineSpacingStyle = std::uint8_t(std::clamp(spacingStyle, 1, 2));
    e.attachment = std::uint8_t(std::clamp(attachment, 1, 9));
    e.direction = std::uint8_t(std::clamp(direction, 1, 5));
    e.background = background;
    e.columns = std::move(columns);
    e.font = st.font;
    e.bold = st.bold;
    e.italic = st.italic;
    e.widthFactor = st.widthFactor;
    e.oblique = st.oblique;
    // The x axis is in world coordinates; the up axis is the extrusion ×
    // it: seen from below it points the other way on the page.
    const readers::Ocs ocs(normal.x, normal.y, normal.z);
    if (finite(xAxis.x) && finite(xAxis.y) && finite(xAxis.z) && (xAxis.x != 0 || xAxis.y != 0)) {
        e.rotation = std::atan2(xAxis.y, xAxis.x);
        double up[3];
        ocs.normalCross(xAxis.x, xAxis.y, xAxis.z, up);
        if (xAxis.x * up[1] - xAxis.y * up[0] < 0)
            e.generation = kUpsideDown;
    }
    if (!finite(e.first) || !finite(e.height) || !(e.height > 0) || !finite(e.referenceWidth) ||
        !finite(e.lineSpacing) || !finite(e.background.scale) || !finite(e.columns.width) ||
        !finite(e.columns.gutter) ||
        std::any_of(e.columns.heights.begin(), e.columns.heights.end(), [](double h) { return !finite(h); }))
        return d.invalid();
    d.sink.add(p, e);
}

const EntityKind kKinds[] = {
    {type::Text, "TEXT", decodeText},
    {type::MText, "MTEXT", decodeMText},
    {type::Attdef, "ATTDEF", decodeAttdef},
};

}  // namespace

KindGroup textKinds() { return {kKinds, sizeof kKinds / sizeof kKinds[0]}; }

}  // namespace dwg
