// The class list (format description §10): the DXF name of every object
// type from 500 on, so that objects of kinds not drawn are counted by name.

#include "dwg/BitReader.h"
#include "dwg/DwgMessages.h"
#include "dwg/Object_p.h"
#include "dwg/Parts_p.h"

namespace dwg {

bool readClasses(const Sections& s, std::vector<ClassEntry>& out, std::string& error)
{
    const Version v = s.version;
    out.clear();
    if (s.classes.size < 16 + 4 + 2 + 16) {
        error = messages::partTooShort("classes", s.classes.size);
        return false;
    }
    const std::uint8_t* p = s.classes.data + 16;
    const std::size_t dataBytes = p[0] | p[1] << 8 | p[2] << 16 | std::size_t(p[3]) << 24;
    std::size_t base = 16 + 4;
    if ((v >= Version::R2010 && s.maintenance > 3) || v >= Version::R2018)
        base += 4;
    if (dataBytes > s.classes.size - base) {
        error = messages::classesTooLarge(dataBytes);
        return false;
    }
    const std::uint8_t* start = s.classes.data + base;
    BitReader d(start, dataBytes * 8, v);
    BitReader strings;
    bool split = false;
    if (v >= Version::R2007) {
        // §5.8: the data's size in bits, and a string stream as in objects.
        const std::size_t endBit = std::uint32_t(d.rawLong());
        if (endBit > dataBytes * 8 || endBit < 32 || !findStringStream(start, endBit, v, strings)) {
            error = messages::bitSizeDoesNotFit("classes", endBit);
            return false;
        }
        d.setEnd(strings.end() > 0 ? strings.position() : endBit - 1);
        split = true;
    }
    if (v >= Version::R2004) {
        if (v >= Version::R2007)
            d.bitLong();   // highest class number
        else
            d.bitShort();
        if (v < Version::R2007)
            d.rawChar(), d.rawChar();
        d.bit();
    }
    BitReader& names = split ? strings : d;
    bool utf8;
    // Each class takes at least 40 bits: no more can be in the data.
    while (d.remaining() >= 40 && !d.failed()) {
        ClassEntry c;
        c.number = d.bitShort();
        d.bitShort();   // proxy flags
        if (!split || strings.end() > 0) {
            names.text(utf8);
            names.text(utf8);
            c.dxfName = names.text(utf8);
        }
        d.bit();   // was a zombie
        c.entity = std::uint16_t(d.bitShort()) == 0x1F2;
        if (v >= Version::R2004) {
            // The count of objects, the version and maintenance release
            // of the class, two unknowns: all BL in the samples (the
            // format description has the version and release as BS; the
            // R2004 sample's MLEADERSTYLE gives a release that needs a
            // long's width).
            for (int i = 0; i < 5; ++i)
                d.bitLong();
        }
        if (d.failed() || names.failed())
            break;
        out.push_back(std::move(c));
    }
    // A class list cut short leaves the classes read so far: their objects
    // are named, the others counted as unknown.
    return true;
}

}  // namespace dwg
