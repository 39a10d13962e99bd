// TEXT, ATTRIB, ATTDEF and MTEXT as the file states them: the content decoded from
// the file's encoding, the points, justification or attachment and sizes.
// Where the text lands, and what its codes mean, is the layout's.

#include "EntityState_p.h"

#include <algorithm>

namespace dxf {

namespace {

// Columns a file may give; more are ignored.
constexpr std::size_t kMaxColumns = 1000;
// Linked columns announced and not yet met, over the whole file.
constexpr std::size_t kMaxPendingColumns = 100000;
constexpr std::uint8_t kUpsideDown = 4;

void applyStyle(drawing::Text& e, const TextStyle& st)
{
    e.font = st.font;
    e.bold = st.bold;
    e.italic = st.italic;
}

}  // namespace

void EntityReader::textGroup(const Group& g)
{
    State& s = *s_;
    const int c = g.code;
    if (s.kind != EntityKind::MText) {
        if (s.embedded)
            return;
        // An attribute's own groups end with its lock flag (a 280 after
        // its tag); a multi-line attribute then gives its text part, whose
        // 71 is that part's setting, not the generation flags.
        if (s.kind == EntityKind::Attrib && c == 2 && s.attributePart == 0)
            s.attributePart = 1;
        else if (s.kind == EntityKind::Attrib && c == 280 && s.attributePart == 1)
            s.attributePart = 2;
        if (c == 71 && s.attributePart == 2)
            return;
        if (c == 1) {
            if (s.text1.empty())
                s.text1.assign(g.value);
        } else if (c == 2 && s.kind == EntityKind::AttDef) {
            if (s.name2.empty())
                s.name2.assign(g.value);
        } else if (c == 7) {
            s.style7.assign(g.trimmed());
        } else {
            s.slots.take(g);
        }
        return;
    }

    // MTEXT's extended data: the column settings of files before R2018, as
    // pairs of a 1070 naming the setting and its value.
    if (c >= 1000) {
        if (c == 1000) {
            const std::string_view v = g.trimmed();
            if (v == "ACAD_MTEXT_COLUMN_INFO_BEGIN" || v == "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN")
                s.mtextColumnXdata = 1;
            else if (v == "ACAD_MTEXT_COLUMNS_BEGIN")
                s.mtextColumnXdata = 2;
            else if (v == "ACAD_MTEXT_COLUMN_INFO_END" || v == "ACAD_MTEXT_DEFINED_HEIGHT_END" ||
                     v == "ACAD_MTEXT_COLUMNS_END")
                s.mtextColumnXdata = 0;
            s.xdataPendingCode = 0;
            return;
        }
        // The further columns' MTEXTs, after their count (47).
        if (s.mtextColumnXdata == 2) {
            if (c == 1005 && s.columnLinks.size() < kMaxColumns)
                s.columnLinks.push_back(upperKey(g.trimmed()));
            return;
        }
        if (s.mtextColumnXdata != 1 || s.columnsFromEmbedded)
            return;
        if (s.xdataHeights > 0 && c == 1040) {
            --s.xdataHeights;
            s.columns.heights.push_back(g.realOr(0));
            return;
        }
        s.xdataHeights = 0;
        if (s.xdataPendingCode == 0) {
            s.xdataPendingCode = int(std::clamp<long long>(g.integerOr(-1), -1, 1071));
            return;
        }
        const int setting = s.xdataPendingCode;
        s.xdataPendingCode = 0;
        switch (setting) {
        case 75: s.columns.type = int(std::clamp<long long>(g.integerOr(0), 0, 2)); break;
        case 76: s.columns.count = int(std::clamp<long long>(g.integerOr(0), 0, 1000)); break;
        case 78: s.columns.flowReversed = g.integerOr(0) != 0; break;
        case 79: s.columns.autoHeight = g.integerOr(0) != 0; break;
        case 48: s.columns.width = g.realOr(0); break;
        case 49: s.columns.gutter = g.realOr(0); break;
        case 50: s.xdataHeights = int(std::clamp<long long>(g.integerOr(0), 0, 1000)); break;
        // The column height, in a group of its own after the settings.
        case 46: s.columns.definedHeight = g.realOr(0); break;
        default: break;
        }
        return;
    }
    if (c == 101) {
        s.columnsFromEmbedded = true;
        s.columns = {};
        return;
    }
    if (s.embedded) {
        // The R2018 embedded object: column settings. It repeats 10/11/40
        // (direction and insertion swapped), which never override the
        // entity's own values.
        drawing::TextColumns& col = s.columns;
        switch (c) {
        case 71: col.type = int(std::clamp<long long>(g.integerOr(0), 0, 2)); break;
        case 72: col.count = int(std::clamp<long long>(g.integerOr(0), 0, 1000)); break;
        case 44: col.width = g.realOr(0); break;
        case 45: col.gutter = g.realOr(0); break;
        case 73: col.autoHeight = g.integerOr(0) != 0; break;
        case 74: col.flowReversed = g.integerOr(0) != 0; break;
        case 41: col.definedHeight = g.realOr(0); break;
        case 42: col.totalWidth = g.realOr(0); break;
        case 43: col.totalHeight = g.realOr(0); break;
        case 46:
            if (col.heights.size() < 1000)
                col.heights.push_back(g.realOr(0));
            break;
        default: break;
        }
        return;
    }
    switch (c) {
    case 1:
        s.text1.assign(g.value);
        return;
    case 3:
        if (s.text3.size() < (std::size_t(64) << 20))
            s.text3.append(g.value);
        return;
    case 7:
        s.style7.assign(g.trimmed());
        return;
    case 50:
        // After the column settings, 50 gives column heights.
        if (s.slots.has(75)) {
            if (s.columns.heights.size() < 1000)
                s.columns.heights.push_back(g.realOr(0));
        } else if (!s.rotationSeen) {
            s.rotationSeen = true;
            s.rotation50 = g.realOr(std::nan(""));
        }
        return;
    case 421:
        if (!s.hasBgTrue) {
            s.hasBgTrue = true;
            s.bgColourTrue = std::uint32_t(g.integerOr(0)) & 0xFFFFFFu;
        }
        return;
    default:
        s.slots.take(g);
        return;
    }
}

void EntityReader::emitText(bool attrib)
{
    State& s = *s_;
    const Slots& v = s.slots;
    // Flag 1 marks an invisible attribute.
    if (attrib && (v.i(70) & 1))
        return;
    drawing::Props p;
    if (!startProps(p))
        return;
    const readers::Ocs o = s.ocs();
    const TextStyle& st = cx_.style(s.style7);
    drawing::Text e;
    e.formatted = resolveCarets(cx_.decode(s.text1));
    e.height = v.r(40, 1);
    const double rotation = v.r(50) * kDegree;
    // A TEXT carries its own width factor and obliquing, copied from its
    // style when it was made; the file leaves them out at 1 and 0.
    e.widthFactor = v.has(41) && v.r(41) > 0 ? v.r(41) : 1;
    e.oblique = v.r(51) * kDegree;
    e.generation = std::uint8_t(v.i(71) & 6);
    e.hJustify = std::uint8_t(std::clamp<long long>(v.i(72), 0, 5));
    e.vJustify = std::uint8_t(std::clamp<long long>(v.i(attrib ? 74 : 73), 0, 3));
    const double z = v.r(30);
    e.first = o.point(v.r(10), v.r(20), z);
    e.hasSecond = v.has(11);
    e.second = e.hasSecond ? o.point(v.r(11), v.r(21), z) : e.first;
    applyStyle(e, st);
    if (!finite(e.first) || !finite(e.second) || !finite(e.height) || !finite(rotation) || !finite(e.widthFactor) ||
        !finite(e.oblique) || !finite(z) || !(e.height > 0))
        return cx_.invalid();
    e.rotation = o.angle(rotation);
    // Seen from below, the text's y axis turns over while its x axis runs
    // where the object's does: mirrored glyphs, still upright on the page.
    if (o.kind() != readers::Ocs::Kind::Plain && o.flips())
        e.generation ^= kUpsideDown;
    cx_.sink.add(p, e);
}

void EntityReader::emitAttDef()
{
    State& s = *s_;
    if (s.inBlock && !inPaper())
        return;
    s.text1 = std::move(s.name2);
    emitText(true);
}

// Files before R2018 keep each further column of an MTEXT in an MTEXT of
// its own, which the first lists by handle: the first is one column, and
// each listed one is laid out at the first one's column width and height.
void EntityReader::linkColumns(State& s, drawing::TextColumns& columns)
{
    const auto linked = s.linkedColumns.find(upperKey(s.handle));
    if (!s.handle.empty() && linked != s.linkedColumns.end()) {
        columns = std::move(linked->second);
        s.linkedColumns.erase(linked);
        return;
    }
    if (s.columnLinks.empty() || s.columnsFromEmbedded || columns.type == 0)
        return;
    columns.linked = true;
    for (std::size_t k = 0; k < s.columnLinks.size() && s.linkedColumns.size() < kMaxPendingColumns; ++k) {
        s.linkedColumns[s.columnLinks[k]] = drawing::linkedColumn(columns, k);
    }
}

void EntityReader::emitMText()
{
    State& s = *s_;
    const Slots& v = s.slots;
    drawing::Props p;
    if (!startProps(p))
        return;
    const TextStyle& st = cx_.style(s.style7);
    drawing::Text e;
    e.mtext = true;
    s.text3 += s.text1;
    e.formatted = resolveCarets(cx_.decode(s.text3));
    e.first = {v.r(10), v.r(20)};
    e.height = v.r(40, 1);
    e.referenceWidth = v.r(41);
    e.lineSpacing = v.r(44, 1);
    e.lineSpacingStyle = std::uint8_t(std::clamp<long long>(v.i(73, 1), 1, 2));
    e.attachment = std::uint8_t(std::clamp<long long>(v.i(71, 1), 1, 9));
    e.direction = std::uint8_t(std::clamp<long long>(v.i(72, 1), 1, 5));
    e.background.flags = std::uint32_t(v.i(90));
    if (s.hasBgTrue)
        e.background.colour = {drawing::Colour::True, s.bgColourTrue};
    else if (v.has(63))
        e.background.colour = {drawing::Colour::Index, std::uint32_t(std::clamp<long long>(v.i(63), 1, 255))};
    e.background.scale = v.r(45, 1.5);
    e.columns = std::move(s.columns);
    if (!s.columnsFromEmbedded && v.has(75)) {
        e.columns.type = int(std::clamp<long long>(v.i(75), 0, 2));
        e.columns.count = int(std::clamp<long long>(v.i(76), 0, 1000));
        e.columns.flowReversed = v.i(78) != 0;
        e.columns.autoHeight = v.i(79) != 0;
        e.columns.width = v.r(48);
        e.columns.gutter = v.r(49);
    }
    if (!e.columns.definedHeight)
        e.columns.definedHeight = v.r(46);
    linkColumns(s, e.columns);
    applyStyle(e, st);
    e.widthFactor = st.widthFactor;
    e.oblique = st.oblique;
    // The direction vector (world) wins over the angle, given in degrees in
    // the object's plane. The text's up axis is the extrusion × its
    // direction: seen from below it points the other way on the page.
    const readers::Ocs o = s.ocs();
    const double dx = v.r(11), dy = v.r(21), dz = v.r(31);
    drawing::Point2 along, up;
    if (v.has(11) && finite(dx) && finite(dy) && finite(dz) && (dx != 0 || dy != 0)) {
        along = {dx, dy};
        double n[3];
        o.normalCross(dx, dy, dz, n);
        up = {n[0], n[1]};
    } else {
        const double a = s.rotationSeen ? s.rotation50 * kDegree : 0;
        along = o.direction(std::cos(a), std::sin(a));
        up = o.direction(-std::sin(a), std::cos(a));
    }
    e.rotation = std::atan2(along.y, along.x);
    if (along.x * up.y - along.y * up.x < 0)
        e.generation = kUpsideDown;
    if (!finite(e.first) || !finite(e.height) || !finite(e.rotation) || !(e.height > 0) ||
        !finite(e.referenceWidth) || !finite(e.lineSpacing) || !finite(e.background.scale) ||
        !finite(e.columns.width) || !finite(e.columns.gutter) || !finite(e.columns.definedHeight) ||
        !finite(e.columns.totalWidth) || !finite(e.columns.totalHeight) ||
        std::any_of(e.columns.heights.begin(), e.columns.heights.end(), [](double h) { return !finite(h); }))
        return cx_.invalid();
    cx_.sink.add(p, e);
}

}  // namespace dxf
