// Sheets as the reader hands them over: each layout's data, the entities of
// its block or flagged as paper space, and its viewports with the layers
// they freeze and the outline they are cut to.

#include "Recorder.h"
#include "dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

Recorder readFixture(const std::string& name)
{
    Recorder rec;
    const readers::ReadResult r = dxf::readFile(std::string(DXF_FIXTURES) + "/" + name, rec, {});
    EXPECT_EQ(r.status, readers::ReadResult::Ok) << r.message;
    EXPECT_TRUE(rec.allFinite);
    return rec;
}

// The calls in the brackets of `block` (layers made on the way left out).
Lines inBrackets(const Recorder& rec, const std::string& block)
{
    Lines out;
    bool in = false;
    for (const std::string& c : rec.calls) {
        if (c == "LAYOUT " + block) {
            in = true;
            continue;
        }
        if (c == "ENDLAYOUT") {
            in = false;
            continue;
        }
        if (in && c.rfind("LAYER ", 0) != 0)
            out.push_back(c);
    }
    return out;
}

}  // namespace

// Layouts in the file's order of objects, model space's left out; paper as
// the file gives it (inches converted), scale in paper mm per unit.
TEST(Sheets, LayoutsAsTheFileDefinesThem)
{
    const Recorder rec = readFixture("sheets_R2018.dxf");
    EXPECT_EQ(rec.layouts,
              (Lines{"Layout1 tab1 *Paper_Space paper 420x297 margins 7.5,20,7.5,20 origin 0,0 rot1 scale 1 mm "
                     "limits 0,0 420,297",
                     "Plan tab3 *Paper_Space0 paper 420x297 margins 40,30,20,10 origin 5,2 rot0 scale 1 mm limits "
                     "-45,-32 375,265",
                     "Details tab4 *Paper_Space1 paper 279.4x215.9 margins 0,0,0,0 origin 0,0 rot1 scale 25.4 inches "
                     "limits 0,0 11,8.5",
                     "Empty tab5 *Paper_Space2 paper 420x297 margins 7.5,20,7.5,20 origin 0,0 rot1 scale 1 mm "
                     "limits 0,0 420,297"}));
}

// Viewports with their view, twist, the layers frozen in them (by index:
// 0, Defpoints, Walls, Notes, Frames, then VIEWPORTS as first named) and
// the clip outline (the triangle's handle resolved); the sheet's own view
// (id 1) is handed over too, for the model to skip.
TEST(Sheets, ViewportsAndPaperEntitiesGoToTheirSheet)
{
    const Recorder rec = readFixture("sheets_R2018.dxf");
    EXPECT_EQ(inBrackets(rec, "*Paper_Space0"),
              (Lines{"LINE L0 BL 0,0 300,0",
                     "VIEWPORT L5 BL id1 on 175,126.5 462x326.7 view 175,126.5 h326.7 twist 0",
                     "VIEWPORT L4 BL id3 on 100,100 40x40 view 500,500 h2000 twist 0 frozen3",
                     "VIEWPORT L4 BL id4 on 250,100 40x40 view 500,500 h2000 twist 1.5708"}));
    EXPECT_EQ(inBrackets(rec, "*Paper_Space1"),
              (Lines{"POLYLINE L0 BL closed 50,50 150,50 100,150",
                     "VIEWPORT L5 BL id1 on 5.5,4.25 12.1x9.35 view 5.5,4.25 h9.35 twist 0",
                     "VIEWPORT L5 BL id6 on 100,100 100x100 view 2200,200 h400 twist 0 clip 50,50 150,50 100,150",
                     "VIEWPORT L5 BL id7 off 200,200 10x10 view 0,0 h10 twist 0"}));
    // Model space holds its own four entities and none of the sheets'.
    Lines model;
    bool inSheet = false;
    for (const std::string& c : rec.calls) {
        if (c.rfind("LAYOUT ", 0) == 0)
            inSheet = true;
        else if (c == "ENDLAYOUT")
            inSheet = false;
        else if (!inSheet && c.rfind("LAYER ", 0) != 0 && c.rfind("BLOCK ", 0) != 0 && c != "ENDBLK")
            model.push_back(c);
    }
    EXPECT_EQ(model, (Lines{"POLYLINE L2 BL closed 0,0 1000,0 1000,1000 0,1000", "LINE L2 BL 500,500 1000,500",
                            "CIRCLE L3 BL 500,500 r100", "SOLID L2 BL 2000,0 2400,0 2400,400 2000,400"}));
}

// The outlines a viewport is cut to, by the kind of its boundary entity:
// a closed POLYLINE keeps its bulge as an LWPOLYLINE does, a CIRCLE is two
// half-circle arcs, an open POLYLINE cuts nothing, an ELLIPSE and a closed
// SPLINE go over as they are (the model makes them outlines). (Layer 2 is
// VIEWPORTS, which the writer puts viewports on.)
TEST(Sheets, ClipOutlinesOfEachKind)
{
    const Recorder rec = readFixture("sheet_clips_R2018.dxf");
    Lines viewports;
    for (const std::string& c : inBrackets(rec, "*Paper_Space"))
        if (c.rfind("VIEWPORT", 0) == 0 && c.find(" id1 ") == std::string::npos)
            viewports.push_back(c);
    EXPECT_EQ(viewports,
              (Lines{"VIEWPORT L2 BL id2 on 30,25 40x40 view 50,50 h100 twist 0 clip 10,10 50,10 50,40,1 10,40",
                     "VIEWPORT L2 BL id3 on 100,25 40x40 view 50,50 h100 twist 0 clip 85,25,1 115,25,1",
                     "VIEWPORT L2 BL id4 on 160,25 40x40 view 50,50 h100 twist 0",
                     "VIEWPORT L2 BL id5 on 220,25 40x40 view 50,50 h100 twist 0 clip ellipse 220,25 major 18,0 "
                     "ratio 0.5 0..6.28319",
                     "VIEWPORT L2 BL id6 on 280,25 40x40 view 50,50 h100 twist 0 clip spline deg2 closed control "
                     "295,25 295,40 280,40 265,40 265,25 265,10 280,10 295,10 295,25 weights9"}));
}

// A file drawn only on its sheet; an R12 file whose paper space is the
// entities flagged 67, its paper the paper space limits, its viewports'
// views in their extended data.
TEST(Sheets, PaperOnlyAndR12PaperSpace)
{
    const Recorder paper = readFixture("paper_only_R2018.dxf");
    EXPECT_EQ(inBrackets(paper, "*Paper_Space"), (Lines{"CIRCLE L0 BL 10,10 r5"}));

    const Recorder r12 = readFixture("paper_R12.dxf");
    // The viewport's view from its extended data, Notes (layer 2) frozen.
    EXPECT_EQ(inBrackets(r12, "*Paper_Space"),
              (Lines{"LINE L0 BL 2,3 4,5",
                     "VIEWPORT L3 BL id8 on 100,100 40x40 view 500,500 h2000 twist 0.523599 frozen2"}));
    EXPECT_EQ(r12.layers().at(2), "LAYER Notes I7");
    const Lines all = r12.entities();
    EXPECT_EQ(std::count(all.begin(), all.end(), "LINE L0 BL 0,0 1,1"), 1);
    EXPECT_EQ(r12.layouts, (Lines{"Layout1 tab1 *Paper_Space paper 210x105 margins 0,0,0,0 origin 10,5 rot0 "
                                  "scale 1 mm limits 0,0 0,0"}));
}

// Lineweights: the header's display switch, a layer's weight (370 of its
// table entry) and an entity's own, ByLayer when it gives none.
TEST(Sheets, LineweightsAndTheirDisplaySwitch)
{
    struct Weights : Recorder {
        std::vector<int> layers, entities;
        bool display = false;
        void setHeader(const drawing::Header& h) override { display = h.lineweightDisplay; }
        void addLayer(const drawing::Layer& l) override { layers.push_back(l.lineweight); }
        void add(const drawing::Props& p, const drawing::Line&) override { entities.push_back(p.lineweight); }
    } rec;
    const std::string file = "0\nSECTION\n2\nHEADER\n9\n$LWDISPLAY\n290\n1\n0\nENDSEC\n"
                             "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
                             "0\nLAYER\n2\n0\n70\n0\n62\n7\n370\n-3\n"
                             "0\nLAYER\n2\nHeavy\n70\n0\n62\n1\n370\n50\n0\nENDTAB\n0\nENDSEC\n"
                             "0\nSECTION\n2\nENTITIES\n"
                             "0\nLINE\n8\nHeavy\n10\n0\n20\n0\n11\n1\n21\n1\n"
                             "0\nLINE\n8\nHeavy\n370\n30\n10\n0\n20\n0\n11\n1\n21\n1\n"
                             "0\nLINE\n8\n0\n370\n-2\n10\n0\n20\n0\n11\n1\n21\n1\n"
                             "0\nLINE\n8\n0\n370\n9999\n10\n0\n20\n0\n11\n1\n21\n1\n"
                             "0\nENDSEC\n0\nEOF\n";
    const readers::ReadResult r = dxf::parseBuffer(file.data(), file.size(), rec);
    ASSERT_EQ(r.status, readers::ReadResult::Ok) << r.message;
    EXPECT_TRUE(rec.display);
    EXPECT_EQ(rec.layers, (std::vector<int>{-3, 50}));
    // Out of range (9999) reads as ByLayer.
    EXPECT_EQ(rec.entities, (std::vector<int>{-1, 30, -2, -1}));
}
