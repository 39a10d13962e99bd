// IMAGE and WIPEOUT (format description §20.4.80; a wipeout is stored as an
// image): the picture's frame and its clip boundary, placed as both
// readers place them (readers/ImageFrame.h).

#include "dwg/Entities_p.h"
#include "readers/ImageFrame.h"

#include <utility>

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
    drawing::Image e;
    e.wipeout = wipeout;
    // The heights count too: a point whose z is not a number is damage.
    if (o.failed() || !finite(ins) || !finite(u) || !finite(w) ||
        !readers::frameImage({ins.x, ins.y}, {u.x, u.y}, {w.x, w.y}, size.x, size.y, clipping, std::move(path), e))
        return d.invalid();
    drawing::Props p;
    if (!d.startProps(o, p))
        return;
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
