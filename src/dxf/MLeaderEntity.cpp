// MULTILEADER: its context data holds the geometry as laid out: leaders,
// each with its lines and a landing (dogleg), and the content, an MTEXT or
// a block. Read here into the facts both readers draw a multileader from
// (readers/MLeaderDrawing.h).

#include "EntityState_p.h"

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
            if (s.ml.leaders.size() < 10000)
                s.ml.leaders.emplace_back();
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
            if (!s.ml.leaders.empty() && s.ml.leaders.back().lines.size() < 10000)
                s.ml.leaders.back().lines.emplace_back();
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
        if (s.ml.leaders.empty() || s.ml.leaders.back().lines.empty())
            return;
        auto& v = s.ml.leaders.back().lines.back();
        if (c == 10 && v.size() < 100000)
            v.push_back({number(g, bad), 0});
        else if (c == 20 && !v.empty())
            v.back().y = number(g, bad);
        return;
    }
    if (s.mlDepth == 2) {
        if (s.ml.leaders.empty())
            return;
        readers::MLeader::Leader& l = s.ml.leaders.back();
        switch (c) {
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
        case 41: s.ml.textHeight = number(g, bad); return;
        case 140: s.ml.arrowSize = number(g, bad); return;
        case 290: if (g.integerOr(0)) s.mlContent = 1, s.ml.hasText = true; return;
        case 296: if (g.integerOr(0)) s.mlContent = 2, s.ml.hasBlock = true; return;
        default: break;
        }
        if (s.mlContent == 1) {
            switch (c) {
            case 304: s.ml.text.assign(g.value); return;
            case 12: s.ml.textPos.x = number(g, bad); return;
            case 22: s.ml.textPos.y = number(g, bad); return;
            case 13: s.ml.textDir.x = number(g, bad); return;
            case 23: s.ml.textDir.y = number(g, bad); return;
            case 43: s.ml.textWidth = number(g, bad); return;
            case 171: s.ml.textAlign = g.integerOr(1); return;
            default: return;
            }
        }
        if (s.mlContent == 2) {
            switch (c) {
            case 341: s.mlBlockHandle.assign(g.trimmed()); return;
            case 15: s.ml.blockPos.x = number(g, bad); return;
            case 25: s.ml.blockPos.y = number(g, bad); return;
            case 16: s.ml.blockScale.x = number(g, bad); return;
            case 26: s.ml.blockScale.y = number(g, bad); return;
            case 46: s.ml.blockRotation = number(g, bad); return;
            default: return;
            }
        }
        return;
    }
    // The entity's own settings after the context data.
    if (c == 170)
        s.ml.leadersShown = g.integerOr(1) != 0;
}

void EntityReader::emitMLeader()
{
    State& s = *s_;
    drawing::Props p;
    if (!startProps(p))
        return;
    if (s.bad)
        return cx_.invalid();
    // The text in UTF-8 with its carets resolved, the block by its name.
    if (s.ml.hasText)
        s.ml.text = resolveCarets(cx_.decode(s.ml.text));
    if (s.ml.hasBlock) {
        const auto it = cx_.blockRecords.find(upperKey(s.mlBlockHandle));
        if (it != cx_.blockRecords.end())
            s.ml.block = it->second;
    }
    if (!readers::drawMLeader(s.ml, p, cx_.sink))
        cx_.invalid();
}

}  // namespace dxf
