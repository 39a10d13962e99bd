// MULTILEADER (format description §20.4.48 with its embedded context data,
// §20.4.86): leaders, each with its lines and a landing (dogleg), and the
// content, an MTEXT or a block. Decoded here into the facts both readers
// draw a multileader from (readers/MLeaderDrawing.h).

#include "dwg/Entities_p.h"
#include "readers/MLeaderDrawing.h"

namespace dwg {

namespace {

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
    readers::MLeader ml;
    for (std::uint32_t i = 0; i < roots && !r.failed(); ++i) {
        readers::MLeader::Leader l;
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
            std::vector<drawing::Point2> line;
            const std::uint32_t points = std::uint32_t(r.bitLong());
            if (!fits(r, points, 6))
                return d.invalid();
            for (std::uint32_t m = 0; m < points; ++m) {
                const Point3 q = read3BD(r);
                line.push_back({q.x, q.y});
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
        if (ml.leaders.size() < 10000)
            ml.leaders.push_back(std::move(l));
    }
    r.bitDouble();   // overall scale
    read3BD(r);      // content base point
    ml.textHeight = r.bitDouble();
    ml.arrowSize = r.bitDouble();
    r.bitDouble();   // landing gap
    r.bitShort(), r.bitShort();
    r.bitShort();    // text align type
    r.bitShort();    // attachment type
    ml.hasText = r.bit();
    std::uint64_t block = 0;
    if (ml.hasText) {
        ml.text = o.text();
        read3BD(r);        // normal
        o.handles.handle();   // text style
        const Point3 at = read3BD(r), dir = read3BD(r);
        ml.textPos = {at.x, at.y};
        ml.textDir = {dir.x, dir.y};
        r.bitDouble();     // rotation
        ml.textWidth = r.bitDouble();
        r.bitDouble();     // boundary height
        r.bitDouble();     // line spacing
        r.bitShort();
        r.colour(&o.strings());
        ml.textAlign = r.bitShort();
    } else {
        ml.hasBlock = r.bit();
        if (ml.hasBlock) {
            block = o.ref();
            read3BD(r);    // normal
            const Point3 at = read3BD(r), scale = read3BD(r);
            ml.blockPos = {at.x, at.y};
            ml.blockScale = {scale.x, scale.y};
            ml.blockRotation = r.bitDouble();
        }
    }
    if (o.failed())
        return d.invalid();
    // The leader type (0: invisible leaders) comes after the rest of the
    // context and the overrides; read on a copy, so that a damaged tail
    // costs only that flag.
    {
        BitReader t = r;
        BitReader names = o.strings();
        if (ml.hasText) {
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
        } else if (ml.hasBlock) {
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
        if (!t.failed() && type == 0)
            ml.leadersShown = false;
    }
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
    if (ml.hasBlock)
        ml.block = d.blockName(block);
    if (!readers::drawMLeader(ml, p, d.sink))
        d.invalid();
}

const EntityKind kKinds[] = {
    {-1, "MULTILEADER", decodeMLeader},
};

}  // namespace

KindGroup mleaderKinds() { return {kKinds, sizeof kKinds / sizeof kKinds[0]}; }

}  // namespace dwg
