// The header variables (format description §9): one long run of values in a
// fixed order that changes from version to version. Every value up to the
// last one the drawing needs is read, to know where the next one starts;
// only those the drawing needs are kept.

#include "dwg/BitReader.h"
#include "dwg/DwgMessages.h"
#include "dwg/Object_p.h"
#include "dwg/Parts_p.h"

namespace dwg {

namespace {

class HeaderStreams {
public:
    BitReader data, strings, handles;
    bool split = false;   // R2007 on: strings and handles in streams of their own

    BitReader& str() { return split ? strings : data; }
    BitReader& hnd() { return split ? handles : data; }
    bool failed() const { return data.failed() || (split && (strings.failed() || handles.failed())); }
};

}  // namespace

bool readHeaderVariables(const Sections& s, HeaderVariables& out, std::string& error)
{
    const Version v = s.version;
    // Sentinel, size, and for R2010/R2013 of maintenance release > 3 and
    // for R2018 a second size word.
    std::size_t base = 16 + 4;
    if ((v >= Version::R2010 && s.maintenance > 3) || v >= Version::R2018)
        base += 4;
    if (s.header.size < base + 2 + 16) {
        error = messages::partTooShort("header variables", s.header.size);
        return false;
    }
    const std::uint8_t* start = s.header.data + base;
    const std::size_t bits = (s.header.size - base - 16 - 2) * 8;   // without CRC and end sentinel
    HeaderStreams st;
    st.data = BitReader(start, bits, v);
    if (v >= Version::R2007) {
        // §5.9: strings and handles apart from the data, found as in an
        // object from the data's size in bits.
        const std::size_t endBit = std::uint32_t(st.data.rawLong());
        if (endBit > bits || endBit < 32 || !findStringStream(start, endBit, v, st.strings)) {
            error = messages::bitSizeDoesNotFit("header variables", endBit);
            return false;
        }
        st.handles = BitReader(start, bits, v);
        st.handles.seek(endBit);
        st.split = true;
    }
    BitReader& d = st.data;
    bool utf8;
    auto B = [&](int n = 1) { for (int i = 0; i < n; ++i) d.bit(); };
    auto BS = [&](int n = 1) { int x = 0; for (int i = 0; i < n; ++i) x = d.bitShort(); return x; };
    auto BL = [&](int n = 1) { for (int i = 0; i < n; ++i) d.bitLong(); };
    auto BD = [&](int n = 1) { double x = 0; for (int i = 0; i < n; ++i) x = d.bitDouble(); return x; };
    auto RC = [&](int n = 1) { for (int i = 0; i < n; ++i) d.rawChar(); };
    auto P3 = [&](int n = 1) { BD(3 * n); };
    auto P2raw = [&](int n = 1) { for (int i = 0; i < 2 * n; ++i) d.rawDouble(); };
    auto TV = [&](int n = 1) {
        for (int i = 0; i < n; ++i)
            if (!st.split || st.strings.end() > 0)
                st.str().text(utf8);
    };
    auto H = [&](int n = 1) { std::uint64_t h = 0; for (int i = 0; i < n; ++i) h = st.hnd().handle().value; return h; };
    auto CMC = [&]() { d.colour(st.split ? &st.str() : nullptr); };
    const bool r13r14 = v <= Version::R14;
    const bool r2000 = v >= Version::R2000, r2004 = v >= Version::R2004, r2007 = v >= Version::R2007;
    const bool r2010 = v >= Version::R2010, r2013 = v >= Version::R2013;

    if (r2013)
        d.bitLongLong();
    BD(4);
    TV(4);
    BL(2);
    if (r13r14)
        BS();
    if (!r2004)
        H();
    B(2);
    if (r13r14)
        B();
    B(7);
    if (r13r14)
        B();
    if (r2004)
        B();
    B(4);
    if (r13r14)
        B(2);
    B(2);
    if (r13r14)
        B();
    B(3);
    if (r13r14)
        B();
    B(2);
    BS();
    if (r13r14)
        BS();
    BS(5);
    if (r13r14)
        BS();
    BS();
    if (r13r14)
        BS();
    out.pointMode = BS();
    if (r13r14)
        BS();
    if (r2004)
        BL(3);
    BS(19);
    out.linetypeScale = BD();
    BD(6);
    out.pointSize = BD();
    BD(13);
    if (!r2007)
        TV();
    BL(4);
    if (r2004)
        BL(3);
    BL(4);
    CMC();
    d.handle();   // HANDSEED, in the data even where handles are apart
    H(3);
    if (r2007)
        H();
    H(2);
    if (r2000)
        BD();
    // Paper space, then model space: insertion base, extents, limits,
    // elevation, UCS.
    for (int space = 0; space < 2; ++space) {
        P3(3);
        P2raw(2);
        BD();
        P3(3);
        H();
        if (r2000) {
            H();
            BS();
            H();
            P3(6);
        }
    }
    if (r2000)
        TV(2);
    if (r13r14) {
        B(11);
        RC(2);
        B(2);
        RC(3);
        B();
        RC(4);
        BS(6);
        H();
    }
    BD(9);
    if (r2007) {
        BD(2);
        BS();
        CMC();
    }
    if (r2000) {
        B(6);
        BS(3);
    }
    if (r2007)
        BS();
    BD(8);
    if (r13r14)
        TV(5);
    if (r2000) {
        BD();
        B();
        BS();
        B(4);
    }
    CMC();
    CMC();
    CMC();
    if (r2000) {
        BS(11);
        B(2);
        BS(4);
        B();
        BS();
    }
    if (r2007)
        B();
    if (r2010) {
        B();
        BD();
        TV();
        BD();
        TV();
    }
    if (r2000)
        H(5);
    if (r2007)
        H(3);
    if (r2000)
        BS(2);
    out.blockControl = H();
    out.layerControl = H();
    out.styleControl = H();
    out.linetypeControl = H();
    H(5);   // view, UCS, viewport, application and dimension style controls
    if (!r2004)
        H();
    H(2);   // the group and multiline style dictionaries
    out.namedObjects = H();
    if (r2000) {
        BS(2);
        TV(2);
        H(3);
    }
    if (r2004)
        H(2);
    if (r2007)
        H();
    if (r2013)
        H();
    if (r2000) {
        BL();
        BS();
        if (BS() == 3)
            H();
        TV(2);
    }
    if (r2004) {
        RC(6);
        BS(2);
        RC(2);
        TV();
    }
    out.paperSpace = H();
    out.modelSpace = H();
    out.byLayer = H();
    out.byBlock = H();
    out.continuous = H();
    if (st.failed()) {
        error = messages::kHeaderCut;
        return false;
    }
    if (!(out.linetypeScale > 0) || !(out.linetypeScale < 1e300))
        out.linetypeScale = 1;
    if (out.pointMode < -1 || out.pointMode > 255)
        out.pointMode = 0;
    if (!(out.pointSize > -1e300 && out.pointSize < 1e300))
        out.pointSize = 0;
    return true;
}

}  // namespace dwg
