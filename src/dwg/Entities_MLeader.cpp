// MULTILEADER (format description §20.4.48 with its embedded context data,
// §20.4.86): leaders, each with its lines and a landing (dogleg), and the
// content, an MTEXT or a block. Drawn as the DXF reader draws it: polylines,
// a filled arrowhead at the start of each line, the landing and the content.

#include "dwg/Entities_p.h"

#include <algorithm>
#include <cmath>

namespace dwg {

namespace {

struct LeaderLine {
    std::vector<drawing::Point2> points;
};

struct LeaderRoot {
    drawing::Point2 last, dogleg;
    bool hasDogleg = false;
    double doglegLength = 0;
    std::vector<LeaderLine> lines;
};

bool fits(BitReader& r, std::uint32_t count, std::size_t minBits) { return count <= r.remaining() / minBits; }

void decodeMLeader(Decoder& d, Object& o)
{
    BitReader& r = o.data;
    if (d.version() >= Version::R2010)
        r.bitShort();   // version
    // The context data (§20.4.86): leader roots first.
    const std::uint32_t roots = std::uint32_t(r.bitLong());
    if (!fits(r, roots, 8))
        return d.invalid();
    std::vector<LeaderRoot> leaders;
    for (std::uint32_t i = 0; i < roots && !r.failed(); ++i) {
        LeaderRoot l;
        r.bit();                      // content valid
        l.hasDogleg = r.bit();
        const Point3 c = read3BD(r);
        const Point3 dir = read3BD(r);
        l.last = {c.x, c.y};
        l.dogleg = {dir.x, dir.y};
        const std::uint32_t breaks = std::uint32_t(r.bitLong());
        if (!fits(r, breaks, 12))
            return d.invalid();
        for (std::uint32_t k = 0; k < breaks; ++k)
            read3BD(r), read3BD(r);
        r.bitLong();   // leader index
        l.doglegLength = r.bitDouble();
        const std::uint32_t lines = std::uint32_t(r.bitLong());
        if (!fits(r, lines, 8))
            return d.invalid();
        for (std::uint32_t k = 0; k < lines && !r.failed(); ++k) {
            LeaderLine line;
            const std::uint32_t points = std::uint32_t(r.bitLong());
            if (!fits(r, points, 6))
                return d.invalid();
            for (std::uint32_t m = 0; m < points; ++m) {
                const Point3 q = read3BD(r);
                line.points.push_back({q.x, q.y});
            }
            // The breaks: per segment, its index and start/end pairs (the
            // samples show the pairs only where a count says so).
            const std::uint32_t breakInfos = std::uint32_t(r.bitLong());
            if (!fits(r, breakInfos, 4))
                return d.invalid();
            for (std::uint32_t m = 0; m < breakInfos && !r.failed(); ++m) {
                r.bitLong();   // segment index
                const std::uint32_t pairs = std::uint32_t(r.bitLong());
                if (!fits(r, pairs, 12))
                    return d.invalid();
                for (std::uint32_t q = 0; q < pairs; ++q)
                    read3BD(r), read3BD(r);
            }
            r.bitLong();   // line index
            if (d.version() >= Version::R2010) {
                r.bitShort();
                r.colour(&o.strings());
                o.handles.handle();
                r.bitLong();
                r.bitDouble();
                o.handles.handle();
                r.bitLong();
            }
            if (l.lines.size() < 10000)
                l.lines.push_back(std::move(line));
        }
        if (d.version() >= Version::R2010)
            r.bitShort();   // attachment direction
        if (leaders.size() < 10000)
            leaders.push_back(std::move(l));
    }
    r.bitDouble();   // overall scale
    read3BD(r);      // content base point
    const double textHeight = r.bitDouble();
    const double arrowSize = r.bitDouble();
    r.bitDouble();   // landing gap
    r.bitShort(), r.bitShort();
    r.bitShort();    // text align type
    r.bitShort();    // attachment type
    bool hasText = r.bit(), hasBlock = false;
    std::string text;
    drawing::Point2 textPos, textDir, blockPos, blockScale{1, 1};
    double textWidth = 0, blockRotation = 0;
    int textAlign = 1;
    std::uint64_t block = 0;
    if (hasText) {
        text = o.text();
        read3BD(r);        // normal
        o.handles.handle();   // text style
        const Point3 at = read3BD(r), dir = read3BD(r);
        textPos = {at.x, at.y};
        textDir = {dir.x, dir.y};
        r.bitDouble();     // rotation
        textWidth = r.bitDouble();
        r.bitDouble();     // boundary height
        r.bitDouble();     // line spacing
        r.bitShort();
        r.colour(&o.strings());
        textAlign = r.bitShort();
    } else {
        hasBlock = r.bit();
        if (hasBlock) {
            block = o.ref();
            read3BD(r);    // normal
            const Point3 at = read3BD(r), scale = read3BD(r);
            blockPos = {at.x, at.y};
            blockScale = {scale.x, scale.y};
            blockRotation = r.bitDouble();
        }
    }
    if (o.failed())
        return d.invalid();
    // The leader type (0: invisible leaders) comes after the rest of the
    // context and the overrides; read on a copy, so that a damaged tail
    // costs only that flag.
    int leaderType = 1;
    {
        BitReader t = r;
        BitReader names = o.strings();
        if (hasText) {
            t.bitShort();             // flow direction
            t.colour(&names);         // background colour
            t.bitDouble();            // background scale
            t.bitLong();              // background transparency
            t.bit(), t.bit();         // background fill, mask
            t.bitShort();             // column type
            t.bit();                  // automatic height
            t.bitDouble(), t.bitDouble();
            t.bit();                  // flow reversed
            const std::uint32_t sizes = std::uint32_t(t.bitLong());
            if (fits(t, sizes, 2))
                for (std::uint32_t i = 0; i < sizes; ++i)
                    t.bitDouble();
            else
                t.fail();
            t.bit(), t.bit();         // word break, unknown
        } else if (hasBlock) {
            t.colour(&names);
            for (int i = 0; i < 16; ++i)
                t.bitDouble();        // the block's transformation
        }
        read3BD(t), read3BD(t), read3BD(t);   // base point, direction, vertical
        t.bit();                      // normal reversed
        if (d.version() >= Version::R2010)
            t.bitShort(), t.bitShort();
        t.bitLong();                  // override flags
        const int type = t.bitShort();
        if (!t.failed() && type >= 0 && type <= 2)
            leaderType = type;
    }
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
    bool drawn = false;
    if (leaderType == 0)
        leaders.clear();
    for (const LeaderRoot& l : leaders) {
        for (const LeaderLine& line : l.lines) {
            drawing::Polyline pl;
            for (const drawing::Point2& q : line.points)
                pl.vertices.push_back({q.x, q.y, 0, 0, 0});
            pl.vertices.push_back({l.last.x, l.last.y, 0, 0, 0});
            bool ok = pl.vertices.size() >= 2;
            for (const drawing::Vertex& v : pl.vertices)
                ok = ok && finite(v.x) && finite(v.y);
            if (!ok)
                continue;
            d.sink.add(p, pl);
            drawn = true;
            // A closed filled arrowhead at the line's start, pointing away
            // from the next vertex: length s, half width s / 6.
            const drawing::Vertex& a = pl.vertices[0];
            const drawing::Vertex& b = pl.vertices[1];
            const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            if (arrowSize > 0 && len > 0 && finite(arrowSize)) {
                const double ux = dx / len, uy = dy / len;
                const drawing::Point2 tip{a.x, a.y};
                const drawing::Point2 base{a.x + ux * arrowSize, a.y + uy * arrowSize};
                const drawing::Point2 l1{base.x - uy * arrowSize / 6, base.y + ux * arrowSize / 6};
                const drawing::Point2 l2{base.x + uy * arrowSize / 6, base.y - ux * arrowSize / 6};
                d.sink.add(p, drawing::Solid{{tip, l1, l2, l2}});
            }
        }
        if (l.hasDogleg && l.doglegLength != 0 && !l.lines.empty()) {
            const double len = std::hypot(l.dogleg.x, l.dogleg.y);
            if (len > 0) {
                const drawing::Point2 e{l.last.x + l.dogleg.x / len * l.doglegLength,
                                        l.last.y + l.dogleg.y / len * l.doglegLength};
                if (finite(e) && finite(l.last))
                    d.sink.add(p, drawing::Line{l.last, e});
            }
        }
    }
    if (hasText && !text.empty()) {
        drawing::Text t;
        t.mtext = true;
        t.formatted = text;
        t.first = textPos;
        t.height = textHeight > 0 ? textHeight : 1;
        t.referenceWidth = textWidth;
        t.rotation = (textDir.x != 0 || textDir.y != 0) ? std::atan2(textDir.y, textDir.x) : 0;
        t.attachment = std::uint8_t(std::clamp(textAlign, 1, 3));
        if (finite(t.first) && finite(t.rotation) && finite(t.height) && finite(t.referenceWidth)) {
            d.sink.add(p, t);
            drawn = true;
        }
    }
    if (hasBlock) {
        drawing::Insert e;
        e.block = d.blockName(block);
        e.position = blockPos;
        e.scaleX = blockScale.x;
        e.scaleY = blockScale.y;
        e.rotation = blockRotation;
        if (!e.block.empty() && finite(e.position) && finite(e.scaleX) && finite(e.scaleY) && finite(e.rotation) &&
            e.scaleX != 0 && e.scaleY != 0) {
            d.sink.add(p, e);
            drawn = true;
        }
    }
    if (!drawn)
        d.invalid();
}

const EntityKind kKinds[] = {
    {-1, "MULTILEADER", decodeMLeader},
};

}  // namespace

KindGroup mleaderKinds() { return {kKinds, sizeof kKinds / sizeof kKinds[0]}; }

}  // namespace dwg
