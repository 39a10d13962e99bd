// The graphics that entities of unknown classes carry: each primitive and
// property switch turned into the sink calls it stands for, damaged bytes
// stopping quietly, and the reader drawing a proxy by them.

#include "Recorder.h"
#include "dxf/DxfReader.h"
#include "readers/ProxyGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Little-endian bytes as the graphics hold them.
struct Bytes {
    // The bytes appended so far, in order; each helper returns the builder so calls chain.
    std::vector<std::uint8_t> b;
    // Appends a 32-bit value low byte first: 0x00302010 becomes 10 20 30 00.
    Bytes& rl(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(std::uint8_t(v >> (8 * i)));
        return *this;
    }
    // Copies the double's bytes as they lie in memory, so they come out little-endian only on a
    // host that stores doubles that way.
    Bytes& rd(double v)
    {
        std::uint8_t raw[8];
        std::memcpy(raw, &v, 8);
        b.insert(b.end(), raw, raw + 8);
        return *this;
    }
    // A point is three doubles, 24 bytes; z defaults to 0 for points in the plane.
    Bytes& pt(double x, double y, double z = 0) { return rd(x).rd(y).rd(z); }
    // Appends the string, a terminating zero, then zeros until the whole buffer's size is a
    // multiple of 4. With a buffer already aligned, "Door \xE9" is 6 bytes plus the zero, 7,
    // padded to 8.
    Bytes& ps(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        while (b.size() % 4)
            b.push_back(0);
        return *this;
    }
};

// One primitive: its type number and its body, without the 8-byte size and type words that
// graphics() puts in front.
struct Chunk {
    std::uint32_t type;
    Bytes body;
};

// Lays out the graphics as a header of total size and primitive count, then each primitive as its
// size (8 plus the body), its type and its body. A polyline of 2 points has a body of 4 + 48 = 52
// bytes, a chunk of 60, and a total of 8 + 60 = 68.
std::vector<std::uint8_t> graphics(const std::vector<Chunk>& chunks)
{
    Bytes out;
    // The 8 counts the header's own two words.
    std::size_t total = 8;
    for (const Chunk& c : chunks)
        total += 8 + c.body.b.size();
    out.rl(std::uint32_t(total)).rl(std::uint32_t(chunks.size()));
    for (const Chunk& c : chunks) {
        out.rl(std::uint32_t(8 + c.body.b.size())).rl(c.type);
        out.b.insert(out.b.end(), c.body.b.begin(), c.body.b.end());
    }
    return out.b;
}

// Decodes text bytes as Latin-1 into UTF-8: 0xE9 becomes 0xC3 0xA9, which the text case expects to
// see as é.
std::string latin1(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct Drawn {
    Recorder rec;
    readers::ProxyResult result;
};

// The entity's props are on layer 0, and 3 is the number of layers the sink was given, so layer
// switches to 0, 1 or 2 are kept and 3 is ignored.
Drawn draw(const std::vector<std::uint8_t>& bytes)
{
    Drawn d;
    drawing::Props p;
    p.layer = 0;
    d.result = readers::drawProxyGraphics(bytes.data(), bytes.size(), p, 3, d.rec, latin1);
    return d;
}

}  // namespace

TEST(ProxyGraphics, EachPrimitiveBecomesItsKind)
{
    // acos(0) is π/2, which the expected arcs print as 1.5708.
    const double halfPi = std::acos(0.0);
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
        std::vector<std::string> expected;
    };
    // Worked values: the three points (2,0), (0,2), (-2,0) give centre 0,0 and radius 2; a circle
    // with normal (0.6,0,0.8) is seen as an ellipse of ratio 0.8; the pushed matrix scales by 2
    // and moves by 10,20, so centre 1,1 radius 1 becomes 12,22 radius 2 until 31 pops it; true
    // colour 0x00302010 prints as T102030; a sector adds its two radii as a second call.
    const Case cases[] = {
        {"polyline", {{6, Bytes().rl(3).pt(0, 0).pt(4, 0).pt(4, 3)}}, {"POLYLINE L0 BL open 0,0 4,0 4,3"}},
        {"polygon without fill: a closed outline", {{7, Bytes().rl(3).pt(0, 0).pt(4, 0).pt(4, 3)}},
         {"POLYLINE L0 BL closed 0,0 4,0 4,3"}},
        {"polygon after fill on: a solid fill",
         {{20, Bytes().rl(1)}, {7, Bytes().rl(3).pt(0, 0).pt(4, 0).pt(4, 3)}}, {"HATCH L0 BL solid [0,0 4,0 4,3]"}},
        {"circle", {{2, Bytes().pt(5, 6).rd(2).pt(0, 0, 1)}}, {"CIRCLE L0 BL 5,6 r2"}},
        {"circle seen from below is the same circle", {{2, Bytes().pt(5, 6).rd(2).pt(0, 0, -1)}},
         {"CIRCLE L0 BL 5,6 r2"}},
        {"circle through three points", {{3, Bytes().pt(2, 0).pt(0, 2).pt(-2, 0)}}, {"CIRCLE L0 BL 0,0 r2"}},
        {"arc: a quarter from +x", {{4, Bytes().pt(1, 1).rd(2).pt(0, 0, 1).pt(1, 0).rd(halfPi).rl(0)}},
         {"ARC L0 BL 1,1 r2 0..1.5708"}},
        {"arc seen from below runs the other way",
         {{4, Bytes().pt(1, 1).rd(2).pt(0, 0, -1).pt(1, 0).rd(halfPi).rl(0)}}, {"ARC L0 BL 1,1 r2 -1.5708..0"}},
        {"arc closed as a sector",
         {{4, Bytes().pt(0, 0).rd(1).pt(0, 0, 1).pt(1, 0).rd(halfPi).rl(1)}},
         {"ARC L0 BL 0,0 r1 0..1.5708", "POLYLINE L0 BL open 1,0 0,0 0,1"}},
        {"arc through three points", {{5, Bytes().pt(2, 0).pt(0, 2).pt(-2, 0).rl(0)}},
         {"ARC L0 BL 0,0 r2 0..3.14159"}},
        {"tilted circle: the ellipse it is seen as", {{2, Bytes().pt(0, 0).rd(2).pt(0.6, 0, 0.8)}},
         {"ELLIPSE L0 BL 0,0 major 0,2 ratio 0.8 0..6.28319"}},
        {"text", {{10, Bytes().pt(1, 2).pt(0, 0, 1).pt(0, 1).rd(2.5).rd(0.8).rd(0).ps("Door \xE9")}},
         {"TEXT L0 BL \"Door é\" 1,2 h2.5 rot1.5708 wf0.8 just00"}},
        {"colour index, then true colour",
         {{14, Bytes().rl(3)}, {6, Bytes().rl(2).pt(0, 0).pt(1, 0)}, {22, Bytes().rl(0x00302010)},
          {6, Bytes().rl(2).pt(0, 1).pt(1, 1)}},
         {"POLYLINE L0 I3 open 0,0 1,0", "POLYLINE L0 T102030 open 0,1 1,1"}},
        {"model transform pushed and popped",
         {{29, Bytes().rd(2).rd(0).rd(0).rd(10).rd(0).rd(2).rd(0).rd(20).rd(0).rd(0).rd(2).rd(0).rd(0).rd(0).rd(0).rd(1)},
          {2, Bytes().pt(1, 1).rd(1).pt(0, 0, 1)},
          {31, Bytes()},
          {2, Bytes().pt(1, 1).rd(1).pt(0, 0, 1)}},
         {"CIRCLE L0 BL 12,22 r2", "CIRCLE L0 BL 1,1 r1"}},
        {"mesh of 2 × 2 vertices: its four edges",
         {{8, Bytes().rl(2).rl(2).pt(0, 0).pt(1, 0).pt(0, 1).pt(1, 1).rl(0).rl(0).rl(0)}},
         {"MESH L0 BL 0,0-1,0 0,0-0,1 1,0-1,1 0,1-1,1"}},
        {"shell with one triangle",
         {{9, Bytes().rl(3).pt(0, 0).pt(2, 0).pt(0, 2).rl(4).rl(3).rl(0).rl(1).rl(2).rl(0).rl(0).rl(0)}},
         {"MESH L0 BL 0,0-2,0 2,0-0,2 0,2-0,0"}},
        {"extents and unknown types draw nothing", {{1, Bytes().pt(0, 0).pt(1, 1)}, {37, Bytes()}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn d = draw(graphics(c.chunks));
        EXPECT_FALSE(d.result.malformed);
        EXPECT_EQ(d.rec.calls, c.expected);
        // drawn must equal the number of calls, so a sector counts as two.
        EXPECT_EQ(d.result.drawn, c.expected.size());
    }
}

// The property switches between primitives: a layer by its place in the
// table (one the sink was not given is ignored), linetype by layer or by
// block, a lineweight in hundredths of a millimetre; each holds for what
// follows.
TEST(ProxyGraphics, PropertySwitchesHoldForWhatFollows)
{
    // Records the layer, linetype and lineweight of each polyline and still records the call; the
    // using-declaration keeps the other add overloads, which the override would otherwise hide.
    struct Seen : Recorder {
        using Recorder::add;
        std::vector<std::string> props;
        void add(const drawing::Props& p, const drawing::Polyline& e) override
        {
            props.push_back("L" + std::to_string(p.layer) + " lt" + std::to_string(p.linetype) + " lw" +
                            std::to_string(p.lineweight));
            Recorder::add(p, e);
        }
    };
    const Bytes line = Bytes().rl(2).pt(0, 0).pt(1, 0);
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
        std::vector<std::string> expected;
    };
    // The entity's own values are linetype 4 and lineweight -1. Layer 3 is ignored with 3 layers;
    // linetypes 0xFFFFFFFE and 0xFFFFFFFF are kept as given, an index such as 2 keeps 4;
    // lineweight -3 is taken, while 212 leaves the -3 in force.
    const Case cases[] = {
        {"nothing switched: the entity's own", {{6, line}}, {"L0 lt4 lw-1"}},
        {"layer 2 of 3, then a lineweight of 0.50 mm",
         {{16, Bytes().rl(2)}, {6, line}, {23, Bytes().rl(50)}, {6, line}},
         {"L2 lt4 lw-1", "L2 lt4 lw50"}},
        {"a layer past those given is ignored", {{16, Bytes().rl(3)}, {6, line}}, {"L0 lt4 lw-1"}},
        {"linetype by block, then by layer",
         {{18, Bytes().rl(0xFFFFFFFEu)}, {6, line}, {18, Bytes().rl(0xFFFFFFFFu)}, {6, line}},
         {"L0 lt4294967294 lw-1", "L0 lt4294967295 lw-1"}},
        {"a linetype by its table index keeps the entity's", {{18, Bytes().rl(2)}, {6, line}}, {"L0 lt4 lw-1"}},
        {"default and out-of-range lineweights",
         {{23, Bytes().rl(std::uint32_t(-3))}, {6, line}, {23, Bytes().rl(212)}, {6, line}},
         {"L0 lt4 lw-3", "L0 lt4 lw-3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        drawing::Props p;
        // A linetype other than 0 shows whether a switch replaced it or kept it.
        p.linetype = 4;
        const std::vector<std::uint8_t> bytes = graphics(c.chunks);
        const readers::ProxyResult r = readers::drawProxyGraphics(bytes.data(), bytes.size(), p, 3, seen, latin1);
        EXPECT_FALSE(r.malformed);
        EXPECT_EQ(seen.props, c.expected);
    }
}

TEST(ProxyGraphics, DamagedBytesStopQuietlyKeepingWhatCameBefore)
{
    const Bytes line = Bytes().rl(2).pt(0, 0).pt(1, 0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t drawn;
    };
    std::vector<std::uint8_t> moreThanThere = graphics({{6, line}});
    // Byte 4 is the low byte of the header's primitive count.
    moreThanThere[4] = 5;   // five primitives said, one there
    std::vector<std::uint8_t> chunkTooLong = graphics({{6, line}, {6, line}});
    // Index 8 + 8 + 52 = 68 is the low byte of the second primitive's size; 0xFF there makes it
    // 255 where only 60 bytes remain.
    chunkTooLong[8 + 8 + line.b.size()] = 0xFF;   // the second one's size
    // The second polyline's second point has x NaN, so only the first polyline is drawn.
    std::vector<std::uint8_t> nan = graphics({{6, line}, {6, Bytes().rl(2).pt(0, 0).pt(std::nan(""), 0)}});
    // Each case gives the count drawn before the damage: a 3-byte header, a point count of
    // 0xFFFFFFFF with one point present, 65536 × 65536 mesh vertices, a face count of 0x7FFFFFFF,
    // and a text with no terminating zero.
    const Case cases[] = {
        {"empty", {}, 0},
        {"header only, cut", {8, 0, 0}, 0},
        {"more primitives said than there are", moreThanThere, 1},
        {"a primitive longer than the rest", chunkTooLong, 1},
        {"four billion points", graphics({{6, Bytes().rl(0xFFFFFFFFu).pt(0, 0)}}), 0},
        {"mesh rows × columns past the bytes", graphics({{8, Bytes().rl(0x10000).rl(0x10000).pt(0, 0)}}), 0},
        {"shell face counting past its entries",
         graphics({{9, Bytes().rl(3).pt(0, 0).pt(2, 0).pt(0, 2).rl(2).rl(0x7FFFFFFF).rl(0)}}), 0},
        {"not a number", nan, 1},
        {"text without its end", graphics({{10, Bytes().pt(0, 0).pt(0, 0, 1).pt(1, 0).rd(1).rd(1).rd(0)}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn d = draw(c.bytes);
        // Every non-empty case must be flagged malformed, and an empty buffer must not be.
        EXPECT_EQ(d.result.malformed, !c.bytes.empty());
        EXPECT_EQ(d.result.drawn, c.drawn);
        // No number that is not finite may reach the sink, whatever was cut off.
        EXPECT_TRUE(d.rec.allFinite);
    }
}

// In a file: a proxy entity and a custom entity of an application are drawn
// by their graphics, on their own layer and colour; the proxy's own object
// data (after 93) is no graphics; one without graphics is counted as not
// drawn.
TEST(ProxyGraphics, ReaderDrawsUnknownEntitiesByTheirGraphics)
{
    // Writes each byte as two upper-case hex digits, the form binary data takes in 310 groups.
    auto hex = [](const std::vector<std::uint8_t>& b) {
        static const char* digits = "0123456789ABCDEF";
        std::string s;
        for (std::uint8_t v : b) {
            s += digits[v >> 4];
            s += digits[v & 15];
        }
        return s;
    };
    const std::string g = hex(graphics({{6, Bytes().rl(2).pt(0, 0).pt(3, 4)}}));
    const std::string square = hex(graphics({{7, Bytes().rl(4).pt(0, 0).pt(1, 0).pt(1, 1).pt(0, 1)}}));
    // The proxy's graphics are split over two 310 groups after 20 hex digits (10 bytes), with 92
    // giving their byte count; the 310 after 93 is the proxy's own data and must not be drawn. The
    // wall carries its graphics before its own 100 group, and the last proxy has none.
    const std::string text = "0\nSECTION\n2\nENTITIES\n"
                             "0\nACAD_PROXY_ENTITY\n100\nAcDbEntity\n8\nDOORS\n62\n2\n100\nAcDbProxyEntity\n90\n498\n91\n500\n"
                             "92\n" + std::to_string(g.size() / 2) + "\n310\n" + g.substr(0, 20) + "\n310\n" + g.substr(20) +
                             "\n93\n8\n310\n0100000006000000\n"
                             "0\nAEC_WALL\n100\nAcDbEntity\n8\nWALLS\n92\n" + std::to_string(square.size() / 2) +
                             "\n310\n" + square + "\n100\nAecDbWall\n10\n5\n"
                             "0\nACAD_PROXY_ENTITY\n100\nAcDbEntity\n8\n0\n100\nAcDbProxyEntity\n90\n498\n"
                             "0\nENDSEC\n0\nEOF\n";
    Recorder rec;
    const readers::ReadResult r = dxf::parseBuffer(text.data(), text.size(), rec);
    ASSERT_EQ(r.status, readers::ReadResult::Ok) << r.message;
    // The expected strings put DOORS at layer 1 with colour 62 2 as I2, and WALLS at layer 2 with
    // BL, as the wall has no 62.
    EXPECT_EQ(rec.entities(),
              (std::vector<std::string>{"POLYLINE L1 I2 open 0,0 3,4", "POLYLINE L2 BL closed 0,0 1,0 1,1 0,1"}));
    // Only the last proxy, which has no graphics, is counted as not drawn, and under its own name.
    EXPECT_EQ(r.skipped, 1u);
    EXPECT_EQ(r.skippedKinds, std::vector<std::string>{"ACAD_PROXY_ENTITY"});
}
