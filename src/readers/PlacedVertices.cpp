#include "PlacedVertices.h"

#include "drawing/BulgeCircle.h"

#include <cmath>

namespace readers {

namespace {

// Chords one arc of a tilted plane becomes: seen at a slant the circle is
// an ellipse, which a bulge cannot hold.
constexpr int kArcChords = 16;

}  // namespace

void placeVertices(const Ocs& o, double elevation, std::vector<drawing::Vertex>& v, bool closed)
{
    if (o.kind() == Ocs::Kind::Plain)
        return;
    if (o.kind() == Ocs::Kind::Mirror) {
        for (drawing::Vertex& x : v) {
            x.x = -x.x;
            x.bulge = -x.bulge;
        }
        return;
    }
    std::vector<drawing::Vertex> out;
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        const drawing::Vertex& a = v[i];
        const drawing::Point2 p = o.point(a.x, a.y, elevation);
        out.push_back({p.x, p.y, 0, a.startWidth, a.endWidth});
        if (a.bulge == 0 || (i + 1 == n && !closed))
            continue;
        const drawing::Vertex& b = v[(i + 1) % n];
        const drawing::BulgeCircle circle = drawing::bulgeCircle({a.x, a.y}, {b.x, b.y}, a.bulge);
        const double cx = circle.centre.x, cy = circle.centre.y, theta = circle.sweep;
        const double start = std::atan2(a.y - cy, a.x - cx);
        const double r = std::hypot(a.x - cx, a.y - cy);
        if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || !std::isfinite(theta))
            continue;   // a bulge too large for its arc to be placed: the chord
        // The width runs from start to end over the whole arc, as it does
        // on an arc drawn as one: chord j covers the fractions j/16 to
        // (j + 1)/16 of it (equal angles are equal lengths on the circle).
        auto widthAt = [&](int j) { return a.startWidth + (a.endWidth - a.startWidth) * j / kArcChords; };
        out.back().endWidth = widthAt(1);
        for (int j = 1; j < kArcChords; ++j) {
            const double t = start + theta * j / kArcChords;
            const drawing::Point2 q = o.point(cx + r * std::cos(t), cy + r * std::sin(t), elevation);
            out.push_back({q.x, q.y, 0, widthAt(j), widthAt(j + 1)});
        }
    }
    v.swap(out);
}

}  // namespace readers
