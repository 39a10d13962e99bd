// The reader over drawings written by ezdxf: what the sink receives for each
// entity kind in each DXF version, and the answers to files that are not
// drawings.

#include "Recorder.h"
#include "dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string fixture(const std::string& name) { return std::string(DXF_FIXTURES) + "/" + name; }

std::string bytesOf(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Parsed {
    dxf::ReadResult result;
    Recorder rec;
};

Parsed parseFile(const std::string& name)
{
    Parsed p;
    const std::string bytes = bytesOf(fixture(name));
    p.result = dxf::parseBuffer(bytes.data(), bytes.size(), p.rec);
    return p;
}

using Lines = std::vector<std::string>;

struct KindCase {
    const char* name;   // file name without its version
    std::vector<const char*> versions;
    Lines expected;     // entity calls, blocks included
    std::size_t skipped;
};

const std::vector<const char*> kAll = {"R12", "R2000", "R2018"};
const std::vector<const char*> kModern = {"R2000", "R2018"};

const KindCase kKinds[] = {
    {"line", kAll, {"LINE L0 I1 1,2 4,6"}, 0},
    {"polyline", kAll, {"POLYLINE L0 BL open 0,0 3,0,-0.5 3,1"}, 0},
    {"lwpolyline", kModern, {"POLYLINE L0 BL closed 0,0 2,0,1 2,2 0,2"}, 0},
    {"circle", kAll, {"CIRCLE L0 BL 5,5 r2.5"}, 0},
    // 30° and 120° in radians.
    {"arc", kAll, {"ARC L0 BL 1,1 r2 0.523599..2.0944"}, 0},
    {"ellipse", kModern,
     {"ELLIPSE L0 BL 0,0 major 4,0 ratio 0.5 0..6.28319", "ELLIPSE L0 BL 10,0 major 0,2 ratio 0.25 0..3.14159"}, 0},
    {"spline", kModern, {"SPLINE L0 BL deg3 knots 0 0 0 0 1 1 1 1 control 0,0 1,2 3,2 4,0 weights 0 fit"}, 0},
    {"point", kAll, {"POINT L0 BL 7,8"}, 0},
    // Corners 3 and 4 of the file swapped into outline order.
    {"solid", kAll, {"SOLID L0 BL 0,0 2,0 2,1 0,1"}, 0},
    {"trace", kAll, {"SOLID L0 BL 0,0 4,0 4,2 0,2"}, 0},
    // The pattern hatch's boundary: a line, then a half circle (bulge 1) back.
    {"hatch", kModern, {"HATCH L0 I3 solid [0,0 4,0 4,4 0,4]", "HATCH L0 I7 pattern [10,0 14,0,1]"}, 0},
    {"text", kAll,
     {"TEXT L0 BL \"Hello\" 3,4 h2.5 rot1.5708 wf1 align00", "TEXT L0 BL \"Mid\" 10,10 h1 rot0 wf1 align12"}, 0},
    // Font and line-break codes gone, 45° in radians, attachment 5 (middle centre).
    {"mtext", kModern, {"TEXT L0 BL \"Two\nlines here\" 2,3 h1.5 rot0.785398 wf1 align12"}, 0},
    {"leader", kModern, {"POLYLINE L0 BL open 0,0 5,5 8,5"}, 0},
    // A dimension is its block, inserted where it was laid out.
    {"dimension", kAll,
     {"BLOCK *D1 0,0", "LINE L0 BL 0,0 0,3", "LINE L0 BL 10,0 10,3",
      "INSERT L0 BL _CLOSEDFILLED 0,3 s0.25,0.25 rot3.14159 1x1 0,0",
      "INSERT L0 BL _CLOSEDFILLED 10,3 s0.25,0.25 rot0 1x1 0,0", "LINE L0 BL 0.25,3 4,3", "LINE L0 BL 6,3 9.75,3",
      "TEXT L0 BL \"10\" 5,3 h1 rot0 wf1 align12", "POINT L1 BL 0,3", "POINT L1 BL 0,0", "POINT L1 BL 10,0",
      "BLOCK _CLOSEDFILLED 0,0", "SOLID L0 BB -1,0.164399 0,0 -1,-0.164399 -1,-0.164399",
      "INSERT L0 BL *D1 0,0 s1,1 rot0 1x1 0,0"},
     0},
    // Seen from below: x mirrored, the arc from 0° to 90° becomes 90° to 180°.
    {"extrusion", kAll, {"CIRCLE L0 BL -3,4 r1", "ARC L0 BL -3,4 r1 1.5708..3.14159"}, 0},
    {"unsupported", kModern,
     {"XLINE L0 BL 0,0 dir 0.707107,0.707107", "RAY L0 BL 0,0 dir 1,0", "3DFACE L0 BL 0,0 1,0 1,1 1,1 hidden0",
      "LINE L0 BL 0,0 1,1"},
     0},
    // Nested two deep; the outer insert mirrored in y, the inner one an array.
    {"blocks", kAll,
     {"BLOCK INNER 1,0", "LINE L0 BL 1,0 2,0", "BLOCK OUTER 0,0", "CIRCLE L0 BL 0,0 r1",
      "INSERT L0 BL INNER 5,0 s1,1 rot1.5708 1x1 0,0", "INSERT L0 BL OUTER 10,20 s2,-1 rot0.523599 1x1 0,0",
      "INSERT L0 BL INNER 0,0 s1,1 rot0 3x2 4,5"},
     0},
};

}  // namespace

TEST(DxfReader, EachKindInEachVersion)
{
    for (const KindCase& k : kKinds) {
        for (const char* v : k.versions) {
            const std::string file = std::string(k.name) + "_" + v + ".dxf";
            SCOPED_TRACE(file);
            const Parsed p = parseFile(file);
            EXPECT_EQ(p.result.status, dxf::ReadResult::Ok) << p.result.message;
            EXPECT_EQ(p.rec.entities(), k.expected);
            EXPECT_EQ(p.result.skipped, k.skipped);
            EXPECT_TRUE(p.rec.allFinite);
        }
    }
}

TEST(DxfReader, LayersComeFirstWithZeroAtIndexZero)
{
    for (const char* v : kAll) {
        SCOPED_TRACE(v);
        const Parsed p = parseFile(std::string("layers_") + v + ".dxf");
        // Off (negative colour) and frozen layers are not visible; a layer
        // missing from the table is added when first used.
        EXPECT_EQ(p.rec.calls.front(), "LAYER 0 I7");
        EXPECT_EQ(p.rec.layers(), (Lines{"LAYER 0 I7", "LAYER Defpoints I7", "LAYER RED I1", "LAYER HIDDEN I5 hidden",
                                         "LAYER COLD I6 hidden", "LAYER UNLISTED I7"}));
        EXPECT_EQ(p.rec.entities(), (Lines{"LINE L2 BL 0,0 1,0", "LINE L3 BL 0,1 1,1", "LINE L4 BB 0,2 1,2",
                                           "LINE L5 BL 0,3 1,3"}));
    }
}

TEST(DxfReader, Colours)
{
    const Lines indexed = {"LINE L0 BL 0,0 1,0", "LINE L0 BB 0,1 1,1", "LINE L0 I200 0,2 1,2"};
    EXPECT_EQ(parseFile("colours_R12.dxf").rec.entities(), indexed);
    // True colours exist from R2004 on; ezdxf leaves them out of R2000.
    Lines r2000 = indexed;
    r2000.push_back("LINE L0 BL 0,3 1,3");
    EXPECT_EQ(parseFile("colours_R2000.dxf").rec.entities(), r2000);
    Lines withTrue = indexed;
    withTrue.push_back("LINE L0 T123456 0,3 1,3");
    EXPECT_EQ(parseFile("colours_R2018.dxf").rec.entities(), withTrue);
}

TEST(DxfReader, CodePageAndUnicodeEscapes)
{
    const Parsed p = parseFile("ansi932_R12.dxf");
    EXPECT_EQ(p.rec.entities(), (Lines{"TEXT L0 BL \"図面テキスト\" 1,1 h1 rot0 wf1 align00",
                                       "TEXT L0 BL \"°C\" 1,3 h1 rot0 wf1 align00"}));
}

TEST(DxfReader, BrokenFilesGetTheirStatusAndNothingDrawn)
{
    struct Case {
        const char* file;
        dxf::ReadResult::Status status;
    };
    const Case cases[] = {
        {"truncated.dxf", dxf::ReadResult::Truncated},
        {"garbage.dxf", dxf::ReadResult::NotDxf},
        {"empty.dxf", dxf::ReadResult::NotDxf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Parsed p = parseFile(c.file);
        EXPECT_EQ(p.result.status, c.status);
        EXPECT_FALSE(p.result.message.empty());
    }
}

TEST(DxfReader, HandWrittenOddities)
{
    struct Case {
        const char* name;
        std::string text;
        Lines expected;
        std::size_t skipped;
    };
    const std::string head = "0\nSECTION\n2\nENTITIES\n";
    const std::string tail = "0\nENDSEC\n0\nEOF\n";
    const Case cases[] = {
        {"no tables: layer 0 made, unknown layer added",
         head + "0\nLINE\n8\nWALLS\n10\n1\n20\n2\n11\n3\n21\n4\n" + tail,
         {"LAYER 0 I7", "LAYER WALLS I7", "LINE L1 BL 1,2 3,4"}, 0},
        {"CRLF line ends and padded codes",
         "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nPOINT\r\n 10\r\n5\r\n 20\r\n6\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n",
         {"LAYER 0 I7", "POINT L0 BL 5,6"}, 0},
        {"paper space is not drawn", head + "0\nLINE\n67\n1\n10\n0\n20\n0\n11\n1\n21\n1\n" + tail, {"LAYER 0 I7"}, 0},
        {"text escapes %%d %%p %%c", head + "0\nTEXT\n10\n0\n20\n0\n40\n1\n1\n45%%d %%p1 %%c5 100%%%\n" + tail,
         {"LAYER 0 I7", "TEXT L0 BL \"45° ±1 ⌀5 100%\" 0,0 h1 rot0 wf1 align00"}, 0},
        {"unknown entity counted", head + "0\nMLINE\n10\n0\n0\nACAD_PROXY_ENTITY\n" + tail, {"LAYER 0 I7"}, 2},
        {"hatch bounded by one full circle: two half circles",
         head + "0\nHATCH\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n1\n93\n1\n"
                "72\n2\n10\n0\n20\n0\n40\n1\n50\n0\n51\n360\n73\n1\n97\n0\n75\n0\n76\n1\n98\n0\n" + tail,
         {"LAYER 0 I7", "HATCH L0 BL solid [1,0,1 -1,0,1]"}, 0},
        {"hatch edge arc clockwise: angles negated, bulge negative",
         head + "0\nHATCH\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n1\n93\n2\n"
                "72\n2\n10\n0\n20\n0\n40\n2\n50\n0\n51\n90\n73\n0\n"
                "72\n1\n10\n0\n20\n-2\n11\n2\n21\n0\n97\n0\n75\n0\n76\n1\n98\n0\n" + tail,
         {"LAYER 0 I7", "HATCH L0 BL solid [2,0,-0.414214 0,-2]"}, 0},
        {"dimension without block drawn from its points",
         head + "0\nDIMENSION\n10\n0\n20\n3\n13\n0\n23\n0\n14\n10\n24\n0\n70\n0\n" + tail,
         {"LAYER 0 I7", "LINE L0 BL 0,0 0,3", "LINE L0 BL 10,0 10,3", "LINE L0 BL 0,3 10,3"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        const dxf::ReadResult r = dxf::parseBuffer(c.text.data(), c.text.size(), rec);
        EXPECT_EQ(r.status, dxf::ReadResult::Ok) << r.message;
        EXPECT_EQ(rec.calls, c.expected);
        EXPECT_EQ(r.skipped, c.skipped);
    }
}
