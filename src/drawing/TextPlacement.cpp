#include "TextPlacement.h"

#include <cmath>

namespace drawing {

namespace {

// The frame's axes in the entity's space, mirroring included.
struct Axes {
    Point2 x, y;
};
Axes axes(const LaidText& t)
{
    const double c = std::cos(t.rotation), s = std::sin(t.rotation);
    return {{t.sx * c, t.sx * s}, {-t.sy * s, t.sy * c}};
}

}  // namespace

Point2 textToPanel(const LaidText& t, Point2 local, const Affine& a)
{
    const Point2 p = t.toSpace(local);
    return a.apply(p.x, p.y);
}

Bounds textBoxOnPanel(const LaidText& t, const Affine& a)
{
    const Bounds& b = t.box;
    std::optional<Bounds> box;
    for (const Point2 k : {Point2{b.x1, b.y1}, Point2{b.x2, b.y1}, Point2{b.x1, b.y2}, Point2{b.x2, b.y2}}) {
        const Point2 p = textToPanel(t, k, a);
        include(box, p.x, p.y);
    }
    return *box;
}

double textHeightPixels(const LaidText& t, const Affine& a)
{
    const Axes e = axes(t);
    const Point2 uy = a.linear(e.y.x * t.maxHeight, e.y.y * t.maxHeight);
    return std::hypot(uy.x, uy.y);
}

TextRun placeRun(const LaidText& t, const PlacedRun& r, const Affine& a, std::uint32_t argb)
{
    const Axes e = axes(t);
    // Glyph units to the frame: x by height × width factor, y by height,
    // leaning by tan(oblique) per unit up; then the frame's axes and `a`.
    const double h = r.height;
    const double gx = h * r.widthFactor, lean = h * std::tan(r.oblique);
    const Point2 ux = a.linear(e.x.x * gx, e.x.y * gx);
    const Point2 uy = a.linear(e.x.x * lean + e.y.x * h, e.x.y * lean + e.y.y * h);
    const Point2 anchor = textToPanel(t, r.origin, a);
    TextRun run;
    run.utf8 = r.utf8;
    run.argb = argb;
    run.anchor = {anchor.x, anchor.y};
    run.m00 = ux.x;
    run.m10 = ux.y;
    run.m01 = uy.x;
    run.m11 = uy.y;
    run.advance = r.advance;
    run.face = r.face;
    run.tracking = r.tracking;
    return run;
}

}  // namespace drawing
