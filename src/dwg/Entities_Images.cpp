// IMAGE and WIPEOUT (format description §20.4.80; a wipeout is stored as an
// image): the picture's frame and its clip boundary, placed as the DXF
// reader places them.

#include "dwg/Entities_p.h"

namespace dwg {

namespace {

void decodeImage(Decoder& d, Object& o, bool wipeout)
{
    BitReader& r = o.data;
    r.bitLong();   // class version
    const Point3 ins = read3BD(r), u = read3BD(r), w = read3BD(r);
    const drawing::Point2 size = read2RD(r);
    r.bitShort();   // display properties
    const bool clipping = r.bit();
    r.rawChar(), r.rawChar(), r.rawChar();   // brightness, contrast, fade
    if (d.version() >= Version::R2010)
        r.bit();   // clip mode
    std::vector<drawing::Point2> path;
    const int boundary = r.bitShort();
    if (boundary == 1) {
        path.push_back(read2RD(r));
        path.push_back(read2RD(r));
    } else {
        const std::uint32_t n = std::uint32_t(r.bitLong());
        if (n > r.remaining() / 128)
            return d.invalid();
        for (std::uint32_t i = 0; i < n; ++i)
            path.push_back(read2RD(r));
    }
    const double width = size.x, height = size.y;
    if (o.failed() || !finite(ins) || !finite(u) || !finite(w) || !finite(size) || !(width > 0) || !(height > 0))
        return d.invalid();
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
    drawing::Image e;
    e.wipeout = wipeout;
    e.origin = {ins.x, ins.y};
    e.u = {u.x * width, u.y * width};
    e.v = {w.x * height, w.y * height};
    // The clip boundary is in pixels from the top left corner (a rectangle
    // by two corners); without clipping, the whole picture, whose pixel
    // centres sit half a pixel in.
    if (clipping && path.size() >= 2) {
        if (path.size() == 2) {
            const drawing::Point2 a = path[0], b = path[1];
            path = {a, {b.x, a.y}, b, {a.x, b.y}};
        }
    } else {
        path = {{-0.5, -0.5}, {width - 0.5, -0.5}, {width - 0.5, height - 0.5}, {-0.5, height - 0.5}};
    }
    const drawing::Point2 origin{ins.x + u.x * 0.5 - w.x * 0.5, ins.y + u.y * 0.5 - w.y * 0.5};
    for (const drawing::Point2& q : path) {
        const double py = height - q.y;
        const drawing::Point2 at{origin.x + u.x * q.x + w.x * py, origin.y + u.y * q.x + w.y * py};
        if (!finite(at))
            return d.invalid();
        e.boundary.push_back(at);
    }
    if (e.boundary.size() > 3 && e.boundary.front().x == e.boundary.back().x &&
        e.boundary.front().y == e.boundary.back().y)
        e.boundary.pop_back();
    if (e.boundary.size() < 3)
        return d.invalid();
    d.sink.add(p, e);
}

void decodeRaster(Decoder& d, Object& o) { decodeImage(d, o, false); }
void decodeWipeout(Decoder& d, Object& o) { decodeImage(d, o, true); }

const EntityKind kKinds[] = {
    {-1, "IMAGE", decodeRaster},
    {-1, "WIPEOUT", decodeWipeout},
};

}  // namespace

KindGroup imageKinds() { return {kKinds, sizeof kKinds / sizeof kKinds[0]}; }

}  // namespace dwg
