// The reader over drawings written by ezdxf: what the sink receives for each
// entity kind in each DXF version, and the answers to files that are not
// drawings.

#include "Recorder.h"
#include "dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

namespace {

std::string fixture(const std::string& name) { return std::string(DXF_FIXTURES) + "/" + name; }

std::string bytesOf(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Parsed {
    readers::ReadResult result;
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
    {"hatch", kModern, {"HATCH L0 I3 solid [0,0 4,0 4,4 0,4]", "HATCH L0 I7 pattern [10,0 arc(12,0 2,0 0,2 0..3.14159)] {0.785398 0,0 -1.12253,1.12253}"}, 0},
    // Texts as the file states them; where they land is the layout's
    // (tests/drawing/test_text_layout.cpp).
    {"text", kAll,
     {"TEXT L0 BL \"Hello\" 3,4 to 3,4 h2.5 rot1.5708 wf1 just00",
      "TEXT L0 BL \"Mid\" 10,10 to 10,10 h1 rot0 wf1 just12"}, 0},
    // The content with its codes as written, 45° in radians, attachment 5.
    {"mtext", kModern, {"MTEXT L0 BL \"{\\fArial|b1;Two}\\Plines\\~here\" 2,3 h1.5 rot0.785398 wf1 attach5"}, 0},
    {"leader", kModern, {"POLYLINE L0 BL open 0,0 5,5 8,5"}, 0},
    // A dimension is its block, inserted where it was laid out; its text a
    // TEXT in R12, an MTEXT later, either centred on (5, 3).
    {"dimension", {"R12"},
     {"BLOCK *D1 0,0", "LINE L0 BL 0,0 0,3", "LINE L0 BL 10,0 10,3",
      "INSERT L0 BL _CLOSEDFILLED 0,3 s0.25,0.25 rot3.14159 1x1 0,0",
      "INSERT L0 BL _CLOSEDFILLED 10,3 s0.25,0.25 rot0 1x1 0,0", "LINE L0 BL 0.25,3 4,3", "LINE L0 BL 6,3 9.75,3",
      "TEXT L0 BL \"10\" 5,3 to 5,3 h1 rot0 wf1 just12", "POINT L1 BL 0,3", "POINT L1 BL 0,0", "POINT L1 BL 10,0",
      "BLOCK _CLOSEDFILLED 0,0", "SOLID L0 BB ltBB -1,0.164399 0,0 -1,-0.164399 -1,-0.164399",
      "INSERT L0 BL *D1 0,0 s1,1 rot0 1x1 0,0"},
     0},
    {"dimension", kModern,
     {"BLOCK *D1 0,0", "LINE L0 BL 0,0 0,3", "LINE L0 BL 10,0 10,3",
      "INSERT L0 BL _CLOSEDFILLED 0,3 s0.25,0.25 rot3.14159 1x1 0,0",
      "INSERT L0 BL _CLOSEDFILLED 10,3 s0.25,0.25 rot0 1x1 0,0", "LINE L0 BL 0.25,3 4,3", "LINE L0 BL 6,3 9.75,3",
      "MTEXT L0 BL \"10\" 5,3 h1 rot0 wf1 attach5", "POINT L1 BL 0,3", "POINT L1 BL 0,0", "POINT L1 BL 10,0",
      "BLOCK _CLOSEDFILLED 0,0", "SOLID L0 BB ltBB -1,0.164399 0,0 -1,-0.164399 -1,-0.164399",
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
            EXPECT_EQ(p.result.status, readers::ReadResult::Ok) << p.result.message;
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
                                         "LAYER COLD I6 hidden frozen", "LAYER UNLISTED I7"}));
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

// The code page is the file's encoding and decoded; \U+XXXX is the text's
// markup, left for the layout (tests/drawing/test_mtext_codes.cpp).
TEST(DxfReader, CodePageDecodedUnicodeEscapesLeftAsWritten)
{
    const Parsed p = parseFile("ansi932_R12.dxf");
    EXPECT_EQ(p.rec.entities(), (Lines{"TEXT L0 BL \"図面テキスト\" 1,1 to 1,1 h1 rot0 wf1 just00",
                                       "TEXT L0 BL \"\\U+00B0C\" 1,3 to 1,3 h1 rot0 wf1 just00"}));
}

TEST(DxfReader, BrokenFilesGetTheirStatusAndNothingDrawn)
{
    struct Case {
        const char* file;
        readers::ReadResult::Status status;
    };
    const Case cases[] = {
        {"truncated.dxf", readers::ReadResult::Truncated},
        {"garbage.dxf", readers::ReadResult::NotReadable},
        {"empty.dxf", readers::ReadResult::NotReadable},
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
        {"paper space goes to the active sheet", head + "0\nLINE\n67\n1\n10\n0\n20\n0\n11\n1\n21\n1\n" + tail,
         {"LAYER 0 I7", "LAYOUT *Paper_Space", "LINE L0 BL 0,0 1,1", "ENDLAYOUT"}, 0},
        {"text symbols %%d %%p %%c left for the layout",
         head + "0\nTEXT\n10\n0\n20\n0\n40\n1\n1\n45%%d %%p1 %%c5 100%%%\n" + tail,
         {"LAYER 0 I7", "TEXT L0 BL \"45%%d %%p1 %%c5 100%%%\" 0,0 h1 rot0 wf1 just00"}, 0},
        // 100 × 100 pixels of 0.1 units; the triangle's corners in pixels
        // from the top left, pixel centres half a pixel in.
        {"wipeout clipped to a triangle of its pixel grid",
         head + "0\nWIPEOUT\n10\n0\n20\n0\n11\n0.1\n21\n0\n12\n0\n22\n0.1\n13\n100\n23\n100\n70\n7\n"
                "280\n1\n281\n50\n71\n2\n91\n3\n14\n-0.5\n24\n-0.5\n14\n99.5\n24\n-0.5\n14\n49.5\n24\n99.5\n" + tail,
         {"LAYER 0 I7", "WIPEOUT L0 BL 0,0 u 10,0 v 0,10 clip 0,10 10,10 5,0"}, 0},
        {"wipeout with clipping off keeps its whole frame",
         head + "0\nWIPEOUT\n10\n0\n20\n0\n11\n0.1\n21\n0\n12\n0\n22\n0.1\n13\n100\n23\n100\n70\n7\n"
                "280\n0\n71\n2\n91\n3\n14\n-0.5\n24\n-0.5\n14\n99.5\n24\n-0.5\n14\n49.5\n24\n99.5\n" + tail,
         {"LAYER 0 I7", "WIPEOUT L0 BL 0,0 u 10,0 v 0,10 clip 0,10 10,10 10,0 0,0"}, 0},
        {"unknown entity counted", head + "0\nMLINE\n10\n0\n0\nACAD_PROXY_ENTITY\n" + tail, {"LAYER 0 I7"}, 2},
        {"hatch bounded by one full circle: one whole turn",
         head + "0\nHATCH\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n1\n93\n1\n"
                "72\n2\n10\n0\n20\n0\n40\n1\n50\n0\n51\n360\n73\n1\n97\n0\n75\n0\n76\n1\n98\n0\n" + tail,
         {"LAYER 0 I7", "HATCH L0 BL solid [arc(0,0 1,0 0,1 0..6.28319)]"}, 0},
        {"hatch edge arc clockwise: angles negated, v turned clockwise of u",
         head + "0\nHATCH\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n1\n93\n2\n"
                "72\n2\n10\n0\n20\n0\n40\n2\n50\n0\n51\n90\n73\n0\n"
                "72\n1\n10\n0\n20\n-2\n11\n2\n21\n0\n97\n0\n75\n0\n76\n1\n98\n0\n" + tail,
         {"LAYER 0 I7", "HATCH L0 BL solid [arc(0,0 2,0 0,-2 0..1.5708) 0,-2]"}, 0},
        // Extrusion (0.6, 0, 0.8): the object axes are (0, 1, 0) and
        // (−0.8, 0, 0.6), seen from above (0, 1) and (−0.8, 0); the
        // elevation 5 moves the plane by 5·N, (3, 0) from above.
        {"hatch in a tilted plane: a circle edge is the ellipse it is seen as",
         head + "0\nHATCH\n10\n0\n20\n0\n30\n5\n210\n0.6\n220\n0\n230\n0.8\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n1\n93\n1\n"
                "72\n2\n10\n0\n20\n0\n40\n1\n50\n0\n51\n360\n73\n1\n97\n0\n75\n0\n76\n1\n98\n0\n" + tail,
         {"LAYER 0 I7", "HATCH L0 BL solid [arc(3,0 0,1 -0.8,0 0..6.28319)]"}, 0},
        {"hatch in a tilted plane: a bulged polyline loop keeps its arcs",
         head + "0\nHATCH\n10\n0\n20\n0\n30\n5\n210\n0.6\n220\n0\n230\n0.8\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n3\n72\n1\n73\n1\n93\n2\n"
                "10\n1\n20\n0\n42\n1\n10\n-1\n20\n0\n42\n1\n97\n0\n75\n0\n76\n1\n98\n0\n" + tail,
         {"LAYER 0 I7", "HATCH L0 BL solid [arc(3,0 0,1 -0.8,0 0..3.14159) arc(3,0 0,-1 0.8,0 0..3.14159)]"}, 0},
        {"arc in a tilted plane: the elliptical arc it is seen as",
         head + "0\nARC\n10\n0\n20\n0\n30\n5\n40\n1\n50\n0\n51\n90\n210\n0.6\n220\n0\n230\n0.8\n" + tail,
         {"LAYER 0 I7", "ELLIPSE L0 BL 3,0 major 0,1 ratio 0.8 0..1.5708"}, 0},
        {"circle in an upright plane: seen edge-on, nothing drawn",
         head + "0\nCIRCLE\n10\n0\n20\n0\n40\n1\n210\n1\n220\n0\n230\n0\n" + tail, {"LAYER 0 I7"}, 0},
        {"hatch edges: one given backwards is walked forwards",
         head + "0\nHATCH\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n1\n93\n4\n"
                "72\n1\n10\n0\n20\n0\n11\n4\n21\n0\n72\n1\n10\n4\n20\n4\n11\n4\n21\n0\n"
                "72\n1\n10\n4\n20\n4\n11\n0\n21\n4\n72\n1\n10\n0\n20\n4\n11\n0\n21\n0\n97\n0\n75\n0\n76\n1\n98\n0\n" + tail,
         {"LAYER 0 I7", "HATCH L0 BL solid [0,0 4,0 4,4 0,4]"}, 0},
        {"hatch edges: two closed chains in one path are two loops",
         head + "0\nHATCH\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n1\n93\n6\n"
                "72\n1\n10\n0\n20\n0\n11\n1\n21\n0\n72\n1\n10\n1\n20\n0\n11\n0\n21\n1\n72\n1\n10\n0\n20\n1\n11\n0\n21\n0\n"
                "72\n1\n10\n5\n20\n5\n11\n6\n21\n5\n72\n1\n10\n6\n20\n5\n11\n5\n21\n6\n72\n1\n10\n5\n20\n6\n11\n5\n21\n5\n"
                "97\n0\n75\n0\n76\n1\n98\n0\n" + tail,
         {"LAYER 0 I7", "HATCH L0 BL solid [0,0 1,0 0,1] [5,5 6,5 5,6]"}, 0},
        {"extended data after the entity's codes is not the entity's",
         head + "0\nLINE\n8\nWALLS\n10\n1\n20\n2\n11\n3\n21\n4\n1001\nAPP\n10\n9\n20\n9\n8\nX\n" + tail,
         {"LAYER 0 I7", "LAYER WALLS I7", "LINE L1 BL 1,2 3,4"}, 0},
        {"dimension without block drawn from its points",
         head + "0\nDIMENSION\n10\n0\n20\n3\n13\n0\n23\n0\n14\n10\n24\n0\n70\n0\n" + tail,
         {"LAYER 0 I7", "LINE L0 BL 0,0 0,3", "LINE L0 BL 10,0 10,3", "LINE L0 BL 0,3 10,3"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        const readers::ReadResult r = dxf::parseBuffer(c.text.data(), c.text.size(), rec);
        EXPECT_EQ(r.status, readers::ReadResult::Ok) << r.message;
        EXPECT_EQ(rec.calls, c.expected);
        EXPECT_EQ(r.skipped, c.skipped);
    }
}

namespace {

const std::string kHead = "0\nSECTION\n2\nENTITIES\n";
const std::string kTail = "0\nENDSEC\n0\nEOF\n";

Parsed readText(const std::string& text)
{
    Parsed r;
    r.result = dxf::parseBuffer(text.data(), text.size(), r.rec);
    return r;
}

}  // namespace

// What a file holds that cannot be drawn is counted, kinds not drawn and
// invalid data apart; the kinds are named.
TEST(DxfReader, NotDrawnAndInvalidAreCountedApart)
{
    struct Case {
        const char* name;
        std::string entities;
        std::size_t skipped, invalid;
        std::vector<std::string> kinds;
    };
    const Case cases[] = {
        {"one kind not drawn", "0\nACAD_PROXY_ENTITY\n", 1, 0, {"ACAD_PROXY_ENTITY"}},
        {"kinds named once each, sorted", "0\nHELIX\n0\nBODY\n0\nHELIX\n", 3, 0, {"BODY", "HELIX"}},
        {"a kind without a name", "0\n\n8\n0\n", 1, 0, {"(unnamed)"}},
        {"circle of radius 0", "0\nCIRCLE\n10\n1\n20\n1\n40\n0\n", 0, 1, {}},
        {"circle of negative radius", "0\nCIRCLE\n10\n1\n20\n1\n40\n-2\n", 0, 1, {}},
        {"line with a coordinate that is no number", "0\nLINE\n10\nabc\n20\n0\n11\n1\n21\n1\n", 0, 1, {}},
        {"line beyond double's range", "0\nLINE\n10\n1e999\n20\n0\n11\n1\n21\n1\n", 0, 1, {}},
        {"polyline without vertices", "0\nLWPOLYLINE\n90\n0\n70\n0\n", 0, 1, {}},
        {"spline knot not finite",
         "0\nSPLINE\n70\n8\n71\n1\n72\n4\n73\n2\n40\n0\n40\n0\n40\nnan\n40\n1\n10\n0\n20\n0\n10\n1\n20\n1\n", 0, 1,
         {}},
        {"spline weight not finite",
         "0\nSPLINE\n70\n12\n71\n1\n72\n4\n73\n2\n40\n0\n40\n0\n40\n1\n40\n1\n41\n1\n41\ninf\n10\n0\n20\n0\n10\n1\n20\n1\n",
         0, 1, {}},
        {"spline fit point not finite", "0\nSPLINE\n70\n8\n71\n3\n74\n2\n11\n0\n21\n0\n11\n1e400\n21\n1\n", 0, 1, {}},
        {"a kind not drawn in paper space: counted as in model space", "0\nHELIX\n67\n1\n", 1, 0, {"HELIX"}},
        // M x N is 2^64 and 2^64 + 2: taken modulo 2^64 they fit one or two
        // vertices, and the edge loop would run for ever.
        {"polygon mesh of 2^32 x 2^32 with one vertex",
         "0\nPOLYLINE\n70\n16\n71\n4294967296\n72\n4294967296\n0\nVERTEX\n70\n64\n10\n0\n20\n0\n0\nSEQEND\n",
         0, 1, {}},
        {"polygon mesh of 3 x (2^64 + 2) / 3 with two vertices",
         "0\nPOLYLINE\n70\n16\n71\n3\n72\n6148914691236517206\n0\nVERTEX\n70\n64\n10\n0\n20\n0\n"
         "0\nVERTEX\n70\n64\n10\n1\n20\n0\n0\nSEQEND\n",
         0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed r = readText(kHead + c.entities + kTail);
        EXPECT_EQ(r.result.status, readers::ReadResult::Ok) << r.result.message;
        EXPECT_EQ(r.result.skipped, c.skipped);
        EXPECT_EQ(r.result.invalid, c.invalid);
        EXPECT_EQ(r.result.skippedKinds, c.kinds);
        EXPECT_EQ(r.rec.entities(), Lines{});
    }
}

// Files that are not DXF, cut short, or padded: whole messages, with the
// place in the file where there is one.
TEST(DxfReader, BadBytesGetAClearAnswer)
{
    struct Case {
        const char* name;
        std::string bytes;
        readers::ReadResult::Status status;
        std::string message;
    };
    const std::string line = "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n";
    const Case cases[] = {
        {"empty", "", readers::ReadResult::NotReadable, "The file is empty."},
        {"text that is not DXF", "hello\nworld\n", readers::ReadResult::NotReadable, "The file is not a DXF drawing."},
        {"UTF-16", std::string("\xFF\xFE\x30\x00", 4), readers::ReadResult::NotReadable,
         "The file is not a DXF drawing: it is UTF-16 text."},
        {"no EOF", kHead + line + "0\nENDSEC\n", readers::ReadResult::Truncated,
         "The file is truncated: it ends before its EOF marker."},
        {"cut inside a pair", kHead + line + "0\nEND", readers::ReadResult::Truncated,
         "The file is truncated: it ends before its EOF marker."},
        {"a code that is no number in the middle", kHead + "0\nLINE\nten\n0\n" + kTail, readers::ReadResult::NotReadable,
         "line 7: a group code was expected."},
        {"NUL bytes where a value should be", kHead + "0\nLINE\n1\n" + std::string(5000, '\0') + "\n" + kTail,
         readers::ReadResult::NotReadable, "line 8: a line of more than 4096 bytes holds control characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed r = readText(c.bytes);
        EXPECT_EQ(r.result.status, c.status);
        EXPECT_EQ(r.result.message, c.message);
    }
}

TEST(DxfReader, TrailingBytesAfterEofAreNotRead)
{
    const std::string line = "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n";
    for (const std::string& padding : {std::string(4000, '\0'), std::string("\x1A"), std::string("junk\n")}) {
        const Parsed r = readText(kHead + line + kTail + padding);
        EXPECT_EQ(r.result.status, readers::ReadResult::Ok) << r.result.message;
        EXPECT_EQ(r.rec.entities(), (Lines{"LINE L0 BL 0,0 1,1"}));
    }
}

// Codes that a later subclass or an embedded object repeats never overwrite
// the entity's own: an MTEXT as current CAD programs write it.
TEST(DxfReader, RepeatedCodesOfEmbeddedObjectsAndLaterSubclassesAreNotTaken)
{
    const std::string mtext =
        "0\nMTEXT\n100\nAcDbEntity\n8\n0\n100\nAcDbMText\n10\n5\n20\n6\n30\n0\n40\n2.5\n41\n30\n46\n0\n71\n1\n72\n5\n"
        "1\nHello\n11\n1\n21\n0\n31\n0\n73\n1\n44\n1\n"
        "101\nEmbedded Object\n70\n1\n10\n0\n20\n1\n30\n0\n11\n500\n21\n600\n31\n0\n40\n250\n41\n0\n42\n30\n43\n9\n"
        "71\n0\n72\n0\n44\n0\n45\n0\n73\n0\n74\n0\n46\n0\n";
    const Parsed r = readText(kHead + mtext + kTail);
    EXPECT_EQ(r.result.status, readers::ReadResult::Ok) << r.result.message;
    EXPECT_EQ(r.rec.entities(), (Lines{"MTEXT L0 BL \"Hello\" 5,6 h2.5 rot0 wf1 attach1"}));

    // ATTRIB: 73 is the field length, the vertical alignment is 74.
    const std::string attrib = "0\nATTRIB\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0\n20\n0\n40\n1\n1\nA1\n72\n1\n"
                               "11\n4\n21\n4\n100\nAcDbAttribute\n2\nTAG\n70\n0\n73\n12\n74\n2\n";
    EXPECT_EQ(readText(kHead + attrib + kTail).rec.entities(),
              (Lines{"TEXT L0 BL \"A1\" 0,0 to 4,4 h1 rot0 wf1 just12"}));
    // A multi-line attribute gives its text part after its lock flag (the
    // 280 after the tag): that part's 71 is no generation flag.
    const std::string multiLine =
        "0\nATTRIB\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0\n20\n0\n40\n1\n1\nA1\n100\nAcDbAttribute\n"
        "280\n0\n2\nTAG\n70\n0\n74\n3\n280\n1\n71\n2\n72\n0\n101\nEmbedded Object\n10\n0\n20\n0\n71\n1\n";
    EXPECT_EQ(readText(kHead + multiLine + kTail).rec.textDetails, (Lines{"TEXT \"A1\" font  oblique 0 gen0"}));

    // Some writers give the entity's properties after its own subclass
    // marker; they count all the same.
    const std::string late = "0\nLINE\n100\nAcDbEntity\n100\nAcDbLine\n8\nWALLS\n62\n7\n6\nDASHED\n10\n0\n20\n0\n"
                             "11\n1\n21\n1\n";
    EXPECT_EQ(readText(kHead + late + kTail).rec.entities(), (Lines{"LINE L1 I7 lt0 0,0 1,1"}));

    // The linetype scale 48 of AcDbEntity is not MTEXT's column width 48.
    const std::string scaled = "0\nLINE\n100\nAcDbEntity\n8\n0\n48\n3\n100\nAcDbLine\n10\n0\n20\n0\n11\n1\n21\n1\n48\n9\n";
    EXPECT_EQ(readText(kHead + scaled + kTail).rec.entities(), (Lines{"LINE L0 BL lts3 0,0 1,1"}));
}

// Whatever an entity read leaves in the reader's state is gone before the
// next of its kind, also across the simple kinds between them (whose
// reading clears less of that state).
TEST(DxfReader, NothingOfOneEntityReachesTheNext)
{
    const std::string line = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n";
    struct Case {
        const char* name;
        std::string first, second;   // the kind's entity before and after the line
        Lines expected;
    };
    const Case cases[] = {
        {"mtext: the text of code 3 before the last part",
         "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n3\nHead\n1\nTail\n",
         "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\nAlone\n",
         {"MTEXT L0 BL \"HeadTail\" 0,0 h1 rot0 wf1 attach1", "LINE L0 BL 0,0 1,1",
          "MTEXT L0 BL \"Alone\" 0,0 h1 rot0 wf1 attach1"}},
        {"spline: control points and knots",
         "0\nSPLINE\n8\n0\n70\n8\n71\n1\n72\n4\n73\n2\n40\n0\n40\n0\n40\n1\n40\n1\n"
         "10\n0\n20\n0\n10\n5\n20\n5\n",
         "0\nSPLINE\n8\n0\n70\n8\n71\n1\n72\n4\n73\n2\n40\n0\n40\n0\n40\n1\n40\n1\n"
         "10\n1\n20\n2\n10\n3\n20\n4\n",
         {"SPLINE L0 BL deg1 knots 0 0 1 1 control 0,0 5,5 weights 0 fit", "LINE L0 BL 0,0 1,1",
          "SPLINE L0 BL deg1 knots 0 0 1 1 control 1,2 3,4 weights 0 fit"}},
        {"hatch: the boundary loops",
         "0\nHATCH\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n3\n"
         "10\n0\n20\n0\n10\n1\n20\n0\n10\n0\n20\n1\n97\n0\n75\n0\n76\n1\n98\n0\n",
         "0\nHATCH\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n3\n"
         "10\n5\n20\n5\n10\n6\n20\n5\n10\n5\n20\n6\n97\n0\n75\n0\n76\n1\n98\n0\n",
         {"HATCH L0 BL solid [0,0 1,0 0,1]", "LINE L0 BL 0,0 1,1", "HATCH L0 BL solid [5,5 6,5 5,6]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed r = readText(kHead + c.first + line + c.second + kTail);
        EXPECT_EQ(r.result.status, readers::ReadResult::Ok) << r.result.message;
        EXPECT_EQ(r.rec.entities(), c.expected);
    }
}

// A hatch's seed points and pattern base point are no loop vertices, wherever
// they lie (a drawing once fitted to 700 x 500 for a plan of 43 x 33).
TEST(DxfReader, HatchSeedPointsAndPatternDatumStayOutOfTheLoops)
{
    const Parsed p = parseFile("hatch_pattern_R2018.dxf");
    EXPECT_EQ(p.rec.entities().back(),
              "HATCH L0 I7 pattern [0,0 4,0 4,3 0,3] [1,1 2,1 2,2 1,2] {0.785398 0,0 -1.12253,1.12253}");
}

TEST(DxfReader, NewKindsReachTheSink)
{
    struct Case {
        const char* file;
        Lines expected;
    };
    const Case cases[] = {
        // Edges 2 and 4 hidden.
        {"face3d_R2018.dxf", {"3DFACE L0 BL 0,0 4,0 4,3 0,3 hidden10"}},
        {"polyface_R12.dxf",
         {"MESH L0 BL 0,0-1,0 1,0-1,1 1,1-0,1 0,1-0,0 1,0-2,0 2,0-2,1 2,1-1,1 1,1-1,0"}},
        // Two rows of three vertices: rows along n, columns along m.
        {"polymesh_R2000.dxf", {"MESH L0 BL 0,0-2,0 0,0-0,3 2,0-4,0 2,0-2,3 4,0-4,3 0,3-2,3 2,3-4,3"}},
        {"mesh_R2018.dxf", {"MESH L0 BL 0,0-2,0 2,0-2,2 2,2-0,2 0,2-0,0"}},
        {"xlines_R2018.dxf", {"XLINE L0 BL 1,1 dir 0,1", "RAY L0 BL 5,5 dir -1,0"}},
        {"image_R2018.dxf",
         {"IMAGE L0 BL 10,20 u 8,0 v 0,4 clip 10,24 18,24 18,20 10,20 file '' def '8C' 200x100 b50 c50 f0",
          "IMAGEFILE 8C 'picture.png'"}},
        {"widths_R2000.dxf",
         {"POLYLINE L0 BL open 0,0 w0.5-0.5 5,0 w0.5-0.5 5,5 w0.5-0.5", "POLYLINE L0 BL open 0,10 w0-1 5,10 w1-0 5,15",
          "POLYLINE L0 BL open 0,20 w2-0 5,20 w2-0"}},
        // A clockwise arc edge over the top of the island; elliptic and
        // spline edges as points along them (first and last checked below).
        {"linetypes_R2018.dxf",
         {"LINE L0 BL lt4 lts2 0,0 10,0", "LINE L2 BL 0,1 10,1", "LINE L0 BL ltBB 0,2 10,2", "LINE L0 BL lt0 0,3 10,3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Parsed p = parseFile(c.file);
        EXPECT_EQ(p.result.status, readers::ReadResult::Ok) << p.result.message;
        Lines got;
        for (const std::string& e : p.rec.entities())
            if (e.find("_CLOSEDFILLED") == std::string::npos && e.find("BLOCK ") != 0 && e.find(" BB ltBB") == std::string::npos)
                got.push_back(e);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(p.result.skipped + p.result.invalid, 0u);
    }
    const Lines edges = parseFile("hatch_edges_R2018.dxf").rec.entities();
    ASSERT_EQ(edges.size(), 9u);   // after the three arrow blocks
    EXPECT_EQ(edges[6], "HATCH L0 I1 solid [0,0 10,0 10,10 0,10] [arc(5,5 2,0 0,-2 3.14159..6.28319) 7,5]");
    // The upper half of the ellipse from (24,0) over (20,2) to (16,0),
    // exact, then the line back.
    EXPECT_EQ(edges[7], "HATCH L0 I2 solid [arc(20,0 4,0 0,2 0..3.14159) 16,0]");
    // The spline edge as given, then the line back to its start.
    EXPECT_EQ(edges[8], "HATCH L0 I3 solid [spline(d3 30,0 32,4 34,4 36,0 |) 36,0]");
    const Parsed wipe = parseFile("wipeout_R2018.dxf");
    EXPECT_EQ(wipe.rec.header, "HEADER AC1032 ltscale 1 pdmode 0 pdsize 0 noframe");
    EXPECT_EQ(parseFile("linetypes_R2018.dxf").rec.header, "HEADER AC1032 ltscale 0.5 pdmode 0 pdsize 0 frame");
}

// An IMAGE names its IMAGEDEF by handle; the definition, with the file's
// name, comes later in OBJECTS and is handed over on its own. The
// adjustments are kept within 0..100 and the display flag's bit 0 says
// whether the picture shows.
TEST(DxfReader, ImagesNameTheirDefinitionAndFile)
{
    const std::string image = "0\nIMAGE\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n4\n23\n2\n";
    const std::string objects = "0\nSECTION\n2\nOBJECTS\n0\nIMAGEDEF\n5\n2a\n330\n1F\n1\nscans/Pl\xE4n 1.png\n"
                                "10\n4\n20\n2\n0\nIMAGEDEF\n5\n2B\n0\nENDSEC\n";
    struct Case {
        const char* name;
        std::string groups;
        std::string expected;
    };
    const Case cases[] = {
        {"defaults", image + "340\n2A\n",
         "IMAGE L0 BL 0,0 u 4,0 v 0,2 clip 0,2 4,2 4,0 0,0 file '' def '2A' 4x2 b50 c50 f0"},
        {"adjustments and a lower-case handle",
         image + "70\n7\n281\n80\n282\n30\n283\n25\n340\n2a\n",
         "IMAGE L0 BL 0,0 u 4,0 v 0,2 clip 0,2 4,2 4,0 0,0 file '' def '2A' 4x2 b80 c30 f25"},
        {"adjustments out of range are clamped", image + "281\n-5\n282\n250\n340\n2A\n",
         "IMAGE L0 BL 0,0 u 4,0 v 0,2 clip 0,2 4,2 4,0 0,0 file '' def '2A' 4x2 b0 c100 f0"},
        {"display flag off: frame only", image + "70\n6\n340\n2A\n",
         "IMAGE L0 BL 0,0 u 4,0 v 0,2 clip 0,2 4,2 4,0 0,0 file '' def '2A' 4x2 b50 c50 f0 hidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = readText(kHead + c.groups + "0\nENDSEC\n" + objects + "0\nEOF\n");
        EXPECT_EQ(p.result.status, readers::ReadResult::Ok) << p.result.message;
        // The definition without a file names nothing.
        EXPECT_EQ(p.rec.entities(), (Lines{c.expected, "IMAGEFILE 2A 'scans/Pl\xC3\xA4n 1.png'"}));
    }
}

TEST(DxfReader, TextsCarryTheirLayoutData)
{
    struct Case {
        const char* file;
        Lines texts;     // the TEXT and MTEXT calls
        Lines details;   // what else they hand over
    };
    const Case cases[] = {
        // Fit and aligned run between their points; the last one backwards
        // and upside down (71 = 6).
        {"text_styles_R2018.dxf",
         {"TEXT L0 BL \"Styled\" 0,0 to 0,0 h2 rot0 wf1 just00", "TEXT L0 BL \"Fit\" 0,5 to 10,5 h1 rot0 wf1 just50",
          "TEXT L0 BL \"Aligned\" 0,8 to 6,11 h1 rot0 wf1 just30"},
         {"TEXT \"Styled\" font DejaVuSans.ttf oblique 0 gen0", "TEXT \"Fit\" font txt oblique 0 gen0",
          "TEXT \"Aligned\" font txt oblique 0 gen6"}},
        // R2018: the columns from the embedded object, the text whole.
        {"mtext_columns_R2018.dxf",
         {"MTEXT L0 BL \"First column\\NSecond column\" 0,50 h1 rot0 wf1 attach1"},
         {"MTEXT \"First column\\NSecond column\" font txt oblique 0 gen0 width 10 spacing 1 style1 dir1 bg0 "
          "columns1x2 w10 g2 h20"}},
        // R2000: the columns from the extended data, each a linked MTEXT at
        // its own place; the column height from its own group of extended
        // data. The one the first lists (1005) takes its column settings.
        {"mtext_columns_R2000.dxf",
         {"MTEXT L0 BL \"First column\\N\" 0,50 h1 rot0 wf1 attach1",
          "MTEXT L0 BL \"Second column\" 12,50 h1 rot0 wf1 attach1"},
         {"MTEXT \"First column\\N\" font txt oblique 0 gen0 width 10 spacing 1 style1 dir1 bg0 columns1x2 w10 g2 h20 "
          "linked",
          "MTEXT \"Second column\" font txt oblique 0 gen0 width 10 spacing 1 style1 dir1 bg0 columns1x1 w10 g0 h20 "
          "linked"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Parsed p = parseFile(c.file);
        Lines texts;
        for (const std::string& e : p.rec.entities())
            if (e.rfind("TEXT ", 0) == 0 || e.rfind("MTEXT ", 0) == 0)
                texts.push_back(e);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(p.rec.textDetails, c.details);
    }
    // Caret escapes: ^I a tab, "^ " a caret; the layout shows the tab as a blank.
    const Parsed r = readText(kHead + "0\nTEXT\n10\n0\n20\n0\n40\n1\n1\nA^IB^ C\n" + kTail);
    EXPECT_EQ(r.rec.entities(), (Lines{"TEXT L0 BL \"A\tB^C\" 0,0 h1 rot0 wf1 just00"}));
}

TEST(DxfReader, FilesThatAreNotRegularAreRefusedWithoutBlocking)
{
    const std::string dir = ::testing::TempDir() + "/fifo_dir";
    std::filesystem::create_directories(dir);
    const std::string fifo = dir + "/pipe.dxf";
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Recorder rec;
    // Nobody writes the FIFO: an open that waited for a writer would hang here.
    const readers::ReadResult r = dxf::readFile(fifo, rec, {});
    EXPECT_EQ(r.status, readers::ReadResult::CannotOpen);
    EXPECT_EQ(r.message, "The file cannot be opened: it is not a regular file.");
    const readers::ReadResult d = dxf::readFile(dir, rec, {});
    EXPECT_EQ(d.message, "The file cannot be opened: it is not a regular file.");
    const readers::ReadResult m = dxf::readFile(dir + "/missing.dxf", rec, {});
    EXPECT_EQ(m.message, "The file cannot be opened: No such file or directory.");
    std::filesystem::remove_all(dir);
}

TEST(DxfReader, ProgressRisesAndCancelStops)
{
    const std::string path = fixture("city_R2000.dxf");
    std::vector<double> seen;
    Recorder rec;
    const readers::ReadResult all = dxf::readFile(path, rec, [&](double f) {
        seen.push_back(f);
        return true;
    });
    EXPECT_EQ(all.status, readers::ReadResult::Ok);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 1.0);
    Recorder stopped;
    const readers::ReadResult r = dxf::readFile(path, stopped, [](double) { return false; });
    EXPECT_EQ(r.status, readers::ReadResult::Cancelled);
}

// From 1 MB on, a file is parsed on a second thread while the caller's
// thread builds: the sink gets the very calls, in the very order, of a
// read on one thread.
TEST(DxfReader, LargeFilesReadOnASecondThreadHandOverTheSameCalls)
{
    std::string text = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nWALLS\n62\n3\n0\nENDTAB\n0\nENDSEC\n"
                       "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n0\nCIRCLE\n10\n0\n20\n0\n40\n1\n0\nENDBLK\n"
                       "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; text.size() < (std::size_t(3) << 20); ++i) {
        const std::string n = std::to_string(i);
        text += "0\nLINE\n8\nWALLS\n10\n" + n + "\n20\n0\n11\n" + n + "\n21\n1\n";
        if (i % 1000 == 0)
            text += "0\nINSERT\n2\nB\n10\n" + n + "\n20\n5\n0\nLWPOLYLINE\n8\nNEW" + n + "\n10\n0\n20\n0\n10\n" + n + "\n20\n1\n";
    }
    text += "0\nENDSEC\n0\nEOF\n";
    const std::string path = ::testing::TempDir() + "/large.dxf";
    {
        std::ofstream f(path, std::ios::binary);
        f << text;
    }
    Recorder once, threaded;
    const readers::ReadResult a = dxf::parseBuffer(text.data(), text.size(), once);
    const readers::ReadResult b = dxf::readFile(path, threaded, {});
    EXPECT_EQ(a.status, readers::ReadResult::Ok);
    EXPECT_EQ(b.status, readers::ReadResult::Ok);
    EXPECT_GT(once.calls.size(), 50000u);
    EXPECT_TRUE(once.calls == threaded.calls);
    Recorder cancelled;
    EXPECT_EQ(dxf::readFile(path, cancelled, [](double f) { return f < 0.5; }).status, readers::ReadResult::Cancelled);
    std::filesystem::remove(path);
}

namespace {

// Collects polylines whole, for the long-polyline test.
struct PolylineSink : Recorder {
    std::vector<drawing::Polyline> polylines;
    void add(const drawing::Props&, const drawing::Polyline& e) override { polylines.push_back(e); }
};

}  // namespace

// A polyline of more vertices than a piece reaches the sink in pieces that
// share their end vertices, with every bulge and width where the file put
// it; a closed one's last piece ends on its first vertex.
TEST(DxfReader, LongPolylinesArriveInPiecesThatJoin)
{
    const std::size_t n = 150000;
    std::string text = kHead + "0\nLWPOLYLINE\n8\n0\n90\n150000\n70\n1\n";
    for (std::size_t i = 0; i < n; ++i) {
        text += "10\n" + std::to_string(i) + "\n20\n" + std::to_string(i % 7) + "\n";
        if (i == 100000)
            text += "42\n0.5\n";
        if (i == 70000)
            text += "40\n2\n41\n3\n";
    }
    text += kTail;
    PolylineSink sink;
    const readers::ReadResult r = dxf::parseBuffer(text.data(), text.size(), sink);
    ASSERT_EQ(r.status, readers::ReadResult::Ok) << r.message;
    ASSERT_EQ(sink.polylines.size(), 3u);
    std::vector<drawing::Vertex> joined;
    for (std::size_t k = 0; k < sink.polylines.size(); ++k) {
        const auto& v = sink.polylines[k].vertices;
        EXPECT_FALSE(sink.polylines[k].closed);
        if (k > 0) {
            // Each piece starts where the one before ended.
            EXPECT_EQ(v.front().x, joined.back().x);
            joined.pop_back();
        }
        joined.insert(joined.end(), v.begin(), v.end());
    }
    // Every vertex once, then the first again to close.
    ASSERT_EQ(joined.size(), n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_EQ(joined[i].x, double(i)) << i;
        ASSERT_EQ(joined[i].y, double(i % 7)) << i;
        ASSERT_EQ(joined[i].bulge, i == 100000 ? 0.5 : 0.0) << i;
        ASSERT_EQ(joined[i].startWidth, i == 70000 ? 2.0 : 0.0) << i;
        ASSERT_EQ(joined[i].endWidth, i == 70000 ? 3.0 : 0.0) << i;
    }
    EXPECT_EQ(joined.back().x, 0.0);
}

// The same for POLYLINE ... VERTEX ... SEQEND: pieces handed over while the
// vertices are read.
TEST(DxfReader, LongOldStylePolylinesArriveInPiecesThatJoin)
{
    const std::size_t n = 70000;
    std::string text = kHead + "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n";
    for (std::size_t i = 0; i < n; ++i)
        text += "0\nVERTEX\n8\n0\n10\n" + std::to_string(i) + "\n20\n1\n" + (i == 65536 ? "42\n-1\n" : "");
    text += "0\nSEQEND\n" + kTail;
    PolylineSink sink;
    ASSERT_EQ(dxf::parseBuffer(text.data(), text.size(), sink).status, readers::ReadResult::Ok);
    ASSERT_EQ(sink.polylines.size(), 2u);
    const auto& a = sink.polylines[0].vertices;
    const auto& b = sink.polylines[1].vertices;
    EXPECT_EQ(a.size(), 65537u);
    EXPECT_EQ(a.back().x, 65536.0);
    EXPECT_EQ(b.front().x, 65536.0);
    EXPECT_EQ(b.front().bulge, -1.0);
    EXPECT_EQ(b.size(), n - 65536 + 1);   // to the end, then the first vertex again
    EXPECT_EQ(b.back().x, 0.0);
    EXPECT_FALSE(sink.polylines[1].closed);
}

// A tapered arc in an object plane other than the world's: its width runs
// from start to end over the whole arc. Tilted, the arc becomes 16 chords
// that share the taper out (0 to 1.6: 0.1 more each chord), not 16 that
// each restart it; mirrored, it stays one arc with its widths.
TEST(DxfReader, TaperedArcsKeepTheirTaperInAnyObjectPlane)
{
    struct Row {
        const char* name;
        const char* extrusion;
        const char* widths;   // start-end of each vertex handed over
    };
    const Row rows[] = {
        {"tilted (0.6, 0, 0.8): chords share the taper", "210\n0.6\n220\n0\n230\n0.8\n",
         "0-0.1 0.1-0.2 0.2-0.3 0.3-0.4 0.4-0.5 0.5-0.6 0.6-0.7 0.7-0.8 "
         "0.8-0.9 0.9-1 1-1.1 1.1-1.2 1.2-1.3 1.3-1.4 1.4-1.5 1.5-1.6 0-0"},
        {"mirrored (0, 0, -1): one arc", "210\n0\n220\n0\n230\n-1\n", "0-1.6 0-0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = kHead + "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n" + row.extrusion +
                                 "10\n0\n20\n0\n40\n0\n41\n1.6\n42\n1\n10\n2\n20\n0\n" + kTail;
        PolylineSink sink;
        ASSERT_EQ(dxf::parseBuffer(text.data(), text.size(), sink).status, readers::ReadResult::Ok);
        ASSERT_EQ(sink.polylines.size(), 1u);
        std::string widths;
        for (const drawing::Vertex& v : sink.polylines[0].vertices) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s%g-%g", widths.empty() ? "" : " ", v.startWidth, v.endWidth);
            widths += buf;
        }
        EXPECT_EQ(widths, row.widths);
    }
}

// A file cut or rewritten while it is read: one clear answer, never a
// drawing of mixed content.
TEST(DxfReader, AFileThatChangesWhileItIsReadSaysSo)
{
    std::string text = kHead;
    while (text.size() < (std::size_t(2) << 20))
        text += "0\nLINE\n8\n0\n10\n1\n20\n2\n11\n3\n21\n4\n";
    text += kTail;
    const std::string path = ::testing::TempDir() + "/changing.dxf";
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"cut short", [&] { std::filesystem::resize_file(path, text.size() / 4); }},
        {"rewritten in place, same size", [&] {
             std::ofstream f(path, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(std::streamoff(text.size() - 100));
             f << "XXXX";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream f(path, std::ios::binary);
            f << text;
        }
        bool changed = false;
        Recorder rec;
        const readers::ReadResult r = dxf::readFile(path, rec, [&](double) {
            if (!changed) {
                changed = true;
                c.change();
            }
            return true;
        });
        EXPECT_EQ(r.status, readers::ReadResult::Changed);
        EXPECT_EQ(r.message, "The file changed while it was being read.");
    }
    std::filesystem::remove(path);
}
