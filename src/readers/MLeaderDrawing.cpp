/*
 * Hands a multileader's parts to the sink one by one. drawLeader turns each leader's lines into
 * polylines ending at the leader's last point, puts an arrowhead at the first vertex and adds the
 * landing line. drawMLeader then adds the MTEXT and block content. Each part is checked for finite
 * numbers on its own, and the result tells whether anything at all reached the sink.
 */
#include "MLeaderDrawing.h"

#include <algorithm>
#include <cmath>

namespace readers {

namespace {

bool finite(drawing::Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A closed filled arrowhead at `a`, pointing away from `b`: length `size`,
// half width size / 6.
void addArrowhead(const drawing::Props& p, drawing::Sink& sink, drawing::Point2 a, drawing::Point2 b, double size)
{
    // E.g. a = (0, 0), b = (10, 0), size 3: the base centre is (3, 0) and its corners are (3, 0.5)
    // and (3, -0.5), with the tip at a. A size that is not positive, or coincident points, add
    // nothing.
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (!(size > 0) || !std::isfinite(size) || !(len > 0))
        return;
    const double ux = dx / len, uy = dy / len;
    const drawing::Point2 base{a.x + ux * size, a.y + uy * size};
    const drawing::Point2 l1{base.x - uy * size / 6, base.y + ux * size / 6};
    const drawing::Point2 l2{base.x + uy * size / 6, base.y - ux * size / 6};
    sink.add(p, drawing::Solid{{a, l1, l2, l2}});
}

bool drawLeader(const MLeader::Leader& l, double arrowSize, const drawing::Props& p, drawing::Sink& sink)
{
    bool drawn = false;
    for (const std::vector<drawing::Point2>& line : l.lines) {
        drawing::Polyline pl;
        for (const drawing::Point2& q : line)
            pl.vertices.push_back({q.x, q.y, 0, 0, 0});
        pl.vertices.push_back({l.last.x, l.last.y, 0, 0, 0});
        // An empty line leaves only last, a single vertex, and is skipped.
        bool ok = pl.vertices.size() >= 2;
        for (const drawing::Vertex& v : pl.vertices)
            ok = ok && finite({v.x, v.y});
        if (!ok)
            continue;
        sink.add(p, pl);
        drawn = true;
        addArrowhead(p, sink, {pl.vertices[0].x, pl.vertices[0].y}, {pl.vertices[1].x, pl.vertices[1].y}, arrowSize);
    }
    // The landing is drawn only for a leader with lines, and it does not count toward the result.
    if (l.hasDogleg && l.doglegLength != 0 && !l.lines.empty()) {
        const double len = std::hypot(l.dogleg.x, l.dogleg.y);
        if (len > 0) {
            const drawing::Point2 e{l.last.x + l.dogleg.x / len * l.doglegLength,
                                    l.last.y + l.dogleg.y / len * l.doglegLength};
            if (finite(e) && finite(l.last))
                sink.add(p, drawing::Line{l.last, e});
        }
    }
    return drawn;
}

}  // namespace

bool drawMLeader(const MLeader& ml, const drawing::Props& p, drawing::Sink& sink)
{
    bool drawn = false;
    if (ml.leadersShown)
        for (const MLeader::Leader& l : ml.leaders)
            drawn = drawLeader(l, ml.arrowSize, p, sink) || drawn;
    if (ml.hasText && !ml.text.empty()) {
        drawing::Text t;
        t.mtext = true;
        t.formatted = ml.text;
        t.first = ml.textPos;
        // A height that is not positive becomes 1, and an alignment out of range is clamped, e.g.
        // 7 to 3.
        t.height = ml.textHeight > 0 ? ml.textHeight : 1;
        t.referenceWidth = ml.textWidth;
        t.rotation = (ml.textDir.x != 0 || ml.textDir.y != 0) ? std::atan2(ml.textDir.y, ml.textDir.x) : 0;
        t.attachment = std::uint8_t(std::clamp<long long>(ml.textAlign, 1, 3));
        if (finite(t.first) && std::isfinite(t.rotation) && std::isfinite(t.height) &&
            std::isfinite(t.referenceWidth)) {
            sink.add(p, t);
            drawn = true;
        }
    }
    if (ml.hasBlock && !ml.block.empty()) {
        drawing::Insert e;
        e.block = ml.block;
        e.position = ml.blockPos;
        e.scaleX = ml.blockScale.x;
        e.scaleY = ml.blockScale.y;
        e.rotation = ml.blockRotation;
        if (finite(e.position) && std::isfinite(e.scaleX) && std::isfinite(e.scaleY) && std::isfinite(e.rotation) &&
            e.scaleX != 0 && e.scaleY != 0) {
            sink.add(p, e);
            drawn = true;
        }
    }
    return drawn;
}

}  // namespace readers
