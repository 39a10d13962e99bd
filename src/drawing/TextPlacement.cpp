#include "TextPlacement.h"

#include <cmath>

namespace drawing {

Bounds textBoxOnPanel(const Text& t, const Affine& a)
{
    const double c = std::cos(t.rotation), s = std::sin(t.rotation);
    const Bounds local = textBoxLocal(t);
    std::optional<Bounds> box;
    for (const Point2 k : {Point2{local.x1, local.y1}, Point2{local.x2, local.y1}, Point2{local.x1, local.y2},
                           Point2{local.x2, local.y2}}) {
        const Point2 p = a.apply(t.position.x + c * k.x - s * k.y, t.position.y + s * k.x + c * k.y);
        include(box, p.x, p.y);
    }
    return *box;
}

double textHeightPixels(const Text& t, const Affine& a)
{
    const Point2 uy = a.linear(-std::sin(t.rotation) * t.height, std::cos(t.rotation) * t.height);
    return std::hypot(uy.x, uy.y);
}

void placeTextLines(const Text& t, const Affine& a, std::uint32_t argb,
                    const std::function<void(const TextRun&)>& run)
{
    const double c = std::cos(t.rotation), s = std::sin(t.rotation);
    // Text units to pixels: along the line (width factor included) and up.
    const Point2 ux = a.linear(c * t.height * t.widthFactor, s * t.height * t.widthFactor);
    const Point2 uy = a.linear(-s * t.height, c * t.height);
    const TextLayout layout = textLayout(t);
    std::size_t from = 0;
    for (int line = 0; from <= t.utf8.size(); ++line) {
        std::size_t to = t.utf8.find('\n', from);
        if (to == std::string::npos)
            to = t.utf8.size();
        const double up = layout.firstBaseline - line * layout.lineStep;
        const Point2 anchor = a.apply(t.position.x - s * up, t.position.y + c * up);
        TextRun r;
        r.utf8 = t.utf8.substr(from, to - from);
        r.argb = argb;
        r.anchor = {anchor.x, anchor.y};
        r.m00 = ux.x;
        r.m10 = ux.y;
        r.m01 = uy.x;
        r.m11 = uy.y;
        r.hAlign = t.hAlign;
        if (!r.utf8.empty())
            run(r);
        from = to + 1;
    }
}

}  // namespace drawing
