// MULTILEADER: its context data holds the geometry as laid out: leaders,
// each with its lines and a landing (dogleg), and the content, an MTEXT or
// a block. It is drawn as polylines, a filled arrowhead at the start of
// each line, and the content.

#include "EntityState_p.h"

#include <algorithm>

namespace dxf {

void EntityReader::mleaderGroup(const Group& g)
{
    State& s = *s_;
    const int c = g.code;
    bool& bad = s.bad;
    switch (c) {
    case 300:
        s.mlDepth = 1;
        return;
    case 301:
        s.mlDepth = 0;
        return;
    case 302:
        if (s.mlDepth == 1 && g.trimmed() == "LEADER{") {
            s.mlDepth = 2;
            if (s.leaders.size() < 10000)
                s.leaders.emplace_back();
            return;
        }
        break;
    case 303:
        if (s.mlDepth == 2) {
            s.mlDepth = 1;
            return;
        }
        break;
    case 304:
        if (s.mlDepth == 2 && g.trimmed() == "LEADER_LINE{") {
            s.mlDepth = 3;
            if (!s.leaders.empty() && s.leaders.back().lines.size() < 10000)
                s.leaders.back().lines.emplace_back();
            return;
        }
        break;
    case 305:
        if (s.mlDepth == 3) {
            s.mlDepth = 2;
            return;
        }
        break;
    default:
        break;
    }

    if (s.mlDepth == 3) {
        if (s.leaders.empty() || s.leaders.back().lines.empty())
            return;
        auto& v = s.leaders.back().lines.back().vertices;
        if (c == 10 && v.size() < 100000)
            v.push_back({number(g, bad), 0});
        else if (c == 20 && !v.empty())
            v.back().y = number(g, bad);
        return;
    }
    if (s.mlDepth == 2) {
        if (s.leaders.empty())
            return;
        State::Leader& l = s.leaders.back();
        switch (c) {
        case 290: l.hasLast = g.integerOr(0) != 0; return;
        case 291: l.hasDogleg = g.integerOr(0) != 0; return;
        case 10: l.last.x = number(g, bad); return;
        case 20: l.last.y = number(g, bad); return;
        case 11: l.dogleg.x = number(g, bad); return;
        case 21: l.dogleg.y = number(g, bad); return;
        case 40: l.doglegLength = number(g, bad); return;
        default: return;
        }
    }
    if (s.mlDepth == 1) {
        switch (c) {
        // The overall scale: nothing drawn uses it, but like every number
        // of the entity it must be one.
        case 40: number(g, bad); return;
        case 41: s.mlTextHeight = number(g, bad); return;
        case 140: s.mlArrowSize = number(g, bad); return;
        case 290: if (g.integerOr(0)) s.mlContent = 1, s.mlHasText = true; return;
        case 296: if (g.integerOr(0)) s.mlContent = 2, s.mlHasBlock = true; return;
        default: break;
        }
        if (s.mlContent == 1) {
            switch (c) {
            case 304: s.mlText.assign(g.value); return;
            case 12: s.mlTextPos.x = number(g, bad); return;
            case 22: s.mlTextPos.y = number(g, bad); return;
            case 13: s.mlTextDir.x = number(g, bad); return;
            case 23: s.mlTextDir.y = number(g, bad); return;
            case 43: s.mlTextWidth = number(g, bad); return;
            case 171: s.mlTextAlign = g.integerOr(1); return;
            default: return;
            }
        }
        if (s.mlContent == 2) {
            switch (c) {
            case 341: s.mlBlockHandle.assign(g.trimmed()); return;
            case 15: s.mlBlockPos.x = number(g, bad); return;
            case 25: s.mlBlockPos.y = number(g, bad); return;
            case 16: s.mlBlockScale.x = number(g, bad); return;
            case 26: s.mlBlockScale.y = number(g, bad); return;
            case 46: s.mlBlockRotation = number(g, bad); return;
            default: return;
            }
        }
        return;
    }
    // The entity's own settings after the context data.
    if (c == 170)
        s.mlLineType = g.integerOr(1);
}

void EntityReader::emitMLeader()
{
    State& s = *s_;
    drawing::Props p;
    if (!startProps(p))
        return;
    if (s.bad)
        return cx_.invalid();
    bool drawn = false;
    if (s.mlLineType != 0) {
        for (const State::Leader& l : s.leaders) {
            for (const State::LeaderLine& line : l.lines) {
                drawing::Polyline pl;
                for (const drawing::Point2& q : line.vertices)
                    pl.vertices.push_back({q.x, q.y, 0, 0, 0});
                pl.vertices.push_back({l.last.x, l.last.y, 0, 0, 0});
                if (pl.vertices.size() < 2)
                    continue;
                cx_.sink.add(p, pl);
                drawn = true;
                // A closed filled arrowhead at the line's start, pointing
                // away from the next vertex: length s, half width s / 6.
                const double size = s.mlArrowSize;
                const drawing::Vertex& a = pl.vertices[0];
                const drawing::Vertex& b = pl.vertices[1];
                const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
                if (size > 0 && len > 0 && finite(size)) {
                    const double ux = dx / len, uy = dy / len;
                    const drawing::Point2 tip{a.x, a.y};
                    const drawing::Point2 base{a.x + ux * size, a.y + uy * size};
                    const drawing::Point2 l1{base.x - uy * size / 6, base.y + ux * size / 6};
                    const drawing::Point2 l2{base.x + uy * size / 6, base.y - ux * size / 6};
                    cx_.sink.add(p, drawing::Solid{{tip, l1, l2, l2}});
                }
            }
            if (l.hasDogleg && l.doglegLength != 0 && !l.lines.empty()) {
                const double len = std::hypot(l.dogleg.x, l.dogleg.y);
                if (len > 0) {
                    const drawing::Point2 e{l.last.x + l.dogleg.x / len * l.doglegLength,
                                            l.last.y + l.dogleg.y / len * l.doglegLength};
                    if (finite(e))
                        cx_.sink.add(p, drawing::Line{l.last, e});
                }
            }
        }
    }
    if (s.mlHasText && !s.mlText.empty()) {
        drawing::Text t;
        t.mtext = true;
        t.formatted = resolveCarets(cx_.decode(s.mlText));
        t.first = s.mlTextPos;
        t.height = s.mlTextHeight > 0 ? s.mlTextHeight : 1;
        t.referenceWidth = s.mlTextWidth;
        t.rotation = (s.mlTextDir.x != 0 || s.mlTextDir.y != 0) ? std::atan2(s.mlTextDir.y, s.mlTextDir.x) : 0;
        t.attachment = std::uint8_t(std::clamp<long long>(s.mlTextAlign, 1, 3));
        if (finite(t.first) && finite(t.rotation) && finite(t.height) && finite(t.referenceWidth)) {
            cx_.sink.add(p, t);
            drawn = true;
        }
    }
    if (s.mlHasBlock) {
        const auto it = cx_.blockRecords.find(upperKey(s.mlBlockHandle));
        if (it != cx_.blockRecords.end()) {
            drawing::Insert e;
            e.block = it->second;
            e.position = s.mlBlockPos;
            e.scaleX = s.mlBlockScale.x;
            e.scaleY = s.mlBlockScale.y;
            e.rotation = s.mlBlockRotation;
            if (finite(e.position) && finite(e.scaleX) && finite(e.scaleY) && finite(e.rotation) && e.scaleX != 0 &&
                e.scaleY != 0) {
                cx_.sink.add(p, e);
                drawn = true;
            }
        }
    }
    if (!drawn)
        cx_.invalid();
}

}  // namespace dxf
