// Drawings written by the test writer of R2000 files and read back by the
// DWG reader: what comes out is what went in, for each kind the writer
// knows, and for the city plan that the large-file tests and benchmarks use.

#include "CityPlan.h"
#include "DwgWriter.h"
#include "Recorder.h"
#include "drawing/BoundaryPath.h"
#include "dwg/DwgReader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace city {
void PrintTo(Style s, std::ostream* os)
{
    *os << (s == Style::Plain ? "plain" : "styled");
}
}  // namespace city

namespace {

using namespace drawing;
using drawing::boundary::polylinePath;

Props props(std::uint32_t layer, Colour colour = {}, std::uint32_t linetype = kLinetypeByLayer,
            double scale = 1)
{
    Props p;
    p.layer = layer;
    p.colour = colour;
    p.linetype = linetype;
    p.linetypeScale = scale;
    return p;
}

Recorder roundTrip(const dwgwrite::DwgWriter& writer)
{
    const std::vector<std::uint8_t> bytes = writer.bytes();
    Recorder rec;
    const readers::ReadResult r = dwg::readBuffer(bytes.data(), bytes.size(), rec);
    EXPECT_EQ(r.status, readers::ReadResult::Ok) << r.message;
    EXPECT_EQ(r.skipped, 0u);
    EXPECT_EQ(r.invalid, 0u);
    EXPECT_TRUE(rec.allFinite);
    return rec;
}

// One of each kind the writer knows, with the properties that change how
// each is encoded: colours by layer, block and index; linetypes by layer, by
// block, continuous and dashed; a linetype scale; a block with a base point
// inserted scaled, turned and as an array; a polyline with bulges and widths.
void smallDrawing(Sink& s)
{
    Header h;
    h.linetypeScale = 0.25;
    h.pointMode = 35;
    h.pointSize = -5;
    s.setHeader(h);
    s.addLinetype(Linetype{"DASHDOT", {12.5, -3, 0, -3}});
    s.addLayer(Layer{"0", {Colour::Index, 7}});
    s.addLayer(Layer{"WALLS", {Colour::Index, 1}, true, false, 1});
    s.addLayer(Layer{"OFF", {Colour::Index, 250}, false});
    s.addLayer(Layer{"FROZEN", {Colour::Index, 3}, false, true});
    s.beginBlock("DOOR", {1, 2});
    s.add(props(0, {Colour::ByBlock}), Line{{1, 2}, {1, 3}});
    s.add(props(1), Arc{{1, 2}, 1, 0, 1.5707963267948966});
    s.endBlock();
    s.add(props(1), Line{{0, 0}, {100.25, -7.5}});
    s.add(props(0, {Colour::Index, 5}, kLinetypeContinuous), Line{{-3, 4}, {-3, 4}});
    s.add(props(2, {Colour::ByBlock}, kLinetypeByBlock), Circle{{50, 60}, 12.5});
    s.add(props(0, {}, 1, 2), Arc{{-10, 10}, 3, 5.5, 0.5});
    s.add(props(3), PointMark{{7, -8}});
    Polyline pl;
    pl.closed = true;
    pl.hasWidths = true;
    pl.vertices = {{0, 0, 0.5, 0, 0}, {10, 0, 0, 1, 2}, {10, 10, -1, 0, 0}};
    s.add(props(1), pl);
    Polyline open;
    open.vertices = {{5, 5}, {6, 5}, {6, 1e6}};
    s.add(props(0), open);
    Insert one;
    one.block = "DOOR";
    one.position = {20, 30};
    one.scaleX = 2;
    one.scaleY = -0.5;
    one.rotation = 0.75;
    s.add(props(0), one);
    Insert grid;
    grid.block = "DOOR";
    grid.position = {-5, -5};
    grid.columns = 3;
    grid.rows = 2;
    grid.columnSpacing = 4;
    grid.rowSpacing = 6;
    s.add(props(1, {Colour::Index, 2}), grid);
}

TEST(WriterRoundTrip, EveryKindComesBackWhole)
{
    dwgwrite::DwgWriter writer;
    smallDrawing(writer);
    EXPECT_EQ(writer.skipped(), 0u);
    const Recorder rec = roundTrip(writer);

    EXPECT_EQ(rec.header, "HEADER AC1015 ltscale 0.25 pdmode 35 pdsize -5 frame");
    EXPECT_EQ(rec.linetypes, (std::vector<std::string>{"LTYPE DASHDOT 12.5 -3 0 -3"}));
    EXPECT_EQ(rec.layers(), (std::vector<std::string>{
                                "LAYER 0 I7",
                                "LAYER WALLS I1 lt1",
                                "LAYER OFF I250 hidden",
                                "LAYER FROZEN I3 hidden frozen",
                            }));
    EXPECT_EQ(rec.entities(), (std::vector<std::string>{
                                  "BLOCK DOOR 1,2",
                                  "LINE L0 BB 1,2 1,3",
                                  "ARC L1 BL 1,2 r1 0..1.5708",
                                  "LINE L1 BL 0,0 100.25,-7.5",
                                  "LINE L0 I5 lt0 -3,4 -3,4",
                                  "CIRCLE L2 BB ltBB 50,60 r12.5",
                                  "ARC L0 BL lt1 lts2 -10,10 r3 5.5..0.5",
                                  "POINT L3 BL 7,-8",
                                  "POLYLINE L1 BL closed 0,0,0.5 10,0 w1-2 10,10,-1",
                                  "POLYLINE L0 BL open 5,5 6,5 6,1e+06",
                                  "INSERT L0 BL DOOR 20,30 s2,-0.5 rot0.75 1x1 0,0",
                                  "INSERT L1 I2 DOOR -5,-5 s1,1 rot0 3x2 4,6",
                              }));
}

// Hatches: two loops, one with a bulge, under pattern lines; a solid fill;
// a gradient, which R2000 cannot hold, comes back solid.
TEST(WriterRoundTrip, HatchesComeBackWhole)
{
    dwgwrite::DwgWriter writer;
    writer.addLayer(Layer{"0", {Colour::Index, 7}});
    writer.addLayer(Layer{"HATCH", {Colour::Index, 1}});
    Hatch hatched;
    hatched.patternName = "ANSI31";
    hatched.loops = {polylinePath({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), polylinePath({{1, 1, 0.5}, {2, 1}, {2, 2}})};
    hatched.pattern = {PatternLine{0.7853981633974483, {0, 0}, {-0.5, 0.5}, {1, -0.5}},
                       PatternLine{0, {0.25, 0}, {0, 2}, {}}};
    writer.add(props(1), hatched);
    Hatch filled;
    filled.solidFill = true;
    filled.loops = {polylinePath({{10, 10}, {12, 10}, {11, 12}})};
    writer.add(props(0, {Colour::Index, 4}), filled);
    Hatch gradient;
    gradient.gradient = true;
    gradient.gradientColour = {Colour::Index, 3};
    gradient.loops = {polylinePath({{0, 0}, {1, 0}, {0, 1}})};
    writer.add(props(0), gradient);
    const Recorder rec = roundTrip(writer);
    EXPECT_EQ(rec.entities(), (std::vector<std::string>{
                                  "HATCH L1 BL pattern [0,0 4,0 4,4 0,4] [arc(1.5,1.375 -0.5,-0.375 0.375,-0.5 0..1.85459) 2,1 2,2] "
                                  "{0.785398 0,0 -0.5,0.5 1 -0.5} {0 0.25,0 0,2}",
                                  "HATCH L0 I4 solid [10,10 12,10 11,12]",
                                  "HATCH L0 BL solid [0,0 1,0 0,1]",
                              }));
}

// The city plan as the DXF generator writes it, plain and styled (dashed
// linetype, $LTSCALE, hatched houses): large enough for an object map of
// several sections and handles of two bytes.
class CityPlanRoundTrip : public ::testing::TestWithParam<city::Style> {};

TEST_P(CityPlanRoundTrip, ComesBackAsBuilt)
{
    Recorder direct;
    city::build(direct, 20000, GetParam());
    dwgwrite::DwgWriter writer;
    city::build(writer, 20000, GetParam());
    EXPECT_EQ(writer.skipped(), 0u);
    const Recorder rec = roundTrip(writer);
    EXPECT_EQ(rec.header, GetParam() == city::Style::Plain
                              ? "HEADER AC1015 ltscale 1 pdmode 0 pdsize 0 frame"
                              : "HEADER AC1015 ltscale 0.1 pdmode 0 pdsize 0 frame");
    EXPECT_EQ(rec.linetypes, direct.linetypes);
    EXPECT_EQ(rec.layers(), direct.layers());
    EXPECT_EQ(rec.entities(), direct.entities());
}

INSTANTIATE_TEST_SUITE_P(Styles, CityPlanRoundTrip,
                         ::testing::Values(city::Style::Plain, city::Style::Styled),
                         [](const ::testing::TestParamInfo<city::Style>& info) {
                             return std::string(info.param == city::Style::Plain ? "Plain" : "Styled");
                         });

// Nothing given: the file still has layer "0" and reads as an empty drawing.
TEST(WriterRoundTrip, EmptyDrawingReadsEmpty)
{
    const dwgwrite::DwgWriter writer;
    const Recorder rec = roundTrip(writer);
    EXPECT_EQ(rec.layers(), (std::vector<std::string>{"LAYER 0 I7"}));
    EXPECT_EQ(rec.entities(), (std::vector<std::string>{}));
}

// An insert of a block never defined is left out, and the entities after it
// stay chained.
TEST(WriterRoundTrip, InsertOfMissingBlockIsLeftOut)
{
    dwgwrite::DwgWriter writer;
    writer.addLayer(Layer{"0", {Colour::Index, 7}});
    Insert ghost;
    ghost.block = "NOWHERE";
    writer.add(props(0), Line{{0, 0}, {1, 1}});
    writer.add(props(0), ghost);
    writer.add(props(0), Circle{{2, 2}, 1});
    const Recorder rec = roundTrip(writer);
    EXPECT_EQ(rec.entities(), (std::vector<std::string>{"LINE L0 BL 0,0 1,1", "CIRCLE L0 BL 2,2 r1"}));
}

// Texts seen from below (extrusion −z) come back mirrored and upright:
// their point mirrored, turned half a turn and flagged upside down (4),
// which the layout reads as glyphs mirrored along x. An attribute
// definition in model space shows its tag, an invisible one and one in a
// block do not.
TEST(WriterRoundTrip, TextsSeenFromBelowAndAttributeDefinitions)
{
    dwgwrite::DwgWriter writer;
    writer.addLayer(Layer{"0", {Colour::Index, 7}});
    writer.beginBlock("TAGGED", {0, 0});
    dwgwrite::PlaneText inBlock;
    inBlock.tag = "INBLOCK";
    writer.addPlaneText(props(0), inBlock);
    writer.endBlock();
    dwgwrite::PlaneText mirror;
    mirror.value = "Mirror";
    mirror.at = {5, 0};
    mirror.normal[2] = -1;
    writer.addPlaneText(props(0), mirror);
    dwgwrite::PlaneText tag;
    tag.value = "value";
    tag.tag = "TAG";
    tag.at = {0, 5};
    writer.addPlaneText(props(0), tag);
    dwgwrite::PlaneText hidden = tag;
    hidden.tag = "HIDDEN";
    hidden.invisible = true;
    writer.addPlaneText(props(0), hidden);
    const Recorder rec = roundTrip(writer);
    EXPECT_EQ(rec.entities(), (std::vector<std::string>{
                                  "BLOCK TAGGED 0,0",
                                  "TEXT L0 BL \"Mirror\" -5,0 h1 rot3.14159 wf1 just00",
                                  "TEXT L0 BL \"TAG\" 0,5 h1 rot0 wf1 just00",
                              }));
    EXPECT_EQ(rec.textDetails, (std::vector<std::string>{"TEXT \"Mirror\" font txt oblique 0 gen4",
                                                         "TEXT \"TAG\" font txt oblique 0 gen0"}));
}

}  // namespace
