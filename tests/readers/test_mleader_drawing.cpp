// What both readers draw a multileader as, from its decoded facts: leader
// lines with arrowheads, landings, and the text or block it points at.

#include "Recorder.h"
#include "readers/MLeaderDrawing.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// One leader from (0, 0) to (10, 0), its landing 5 long to the right, and
// an arrowhead 3 long.
readers::MLeader oneLeader()
{
    // The leader's one line holds only 0,0, and last is appended, so the polyline runs 0,0 to
    // 10,0. The dogleg 2,0 is only a direction: the landing runs doglegLength, 5, from 10,0 to
    // 15,0.
    readers::MLeader ml;
    readers::MLeader::Leader l;
    l.last = {10, 0};
    l.dogleg = {2, 0};
    l.hasDogleg = true;
    l.doglegLength = 5;
    // The arrowhead is a SOLID with its tip at the line's first point and its base 3 back along
    // the line, 1 wide. The fourth point repeats the third.
    l.lines = {{{0, 0}}};
    ml.leaders.push_back(l);
    ml.arrowSize = 3;
    return ml;
}

readers::MLeader withText(readers::MLeader ml)
{
    ml.hasText = true;
    ml.text = "Note";
    ml.textPos = {15, 1};
    ml.textHeight = 2;
    return ml;
}

// This multileader has no leaders, so only the INSERT is drawn, as one column by one row.
readers::MLeader withBlock(const char* name, double scaleX)
{
    readers::MLeader ml;
    ml.hasBlock = true;
    ml.block = name;
    ml.blockPos = {1, 2};
    ml.blockScale = {scaleX, 3};
    ml.blockRotation = 0.5;
    return ml;
}

// Works on a copy, so each row can change a shared base inline without touching the others.
template <class F>
readers::MLeader changed(readers::MLeader ml, F change)
{
    change(ml);
    return ml;
}

}  // namespace

TEST(MLeaderDrawing, LeadersLandingsAndContentAsHandedOver)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    using Lines = std::vector<std::string>;
    // These strings are how Recorder writes the calls for default Props.
    const std::string line = "POLYLINE L0 BL open 0,0 10,0", arrow = "SOLID L0 BL 0,0 3,0.5 3,-0.5 3,-0.5",
                      landing = "LINE L0 BL 10,0 15,0", text = "MTEXT L0 BL \"Note\" 15,1 h2 rot0 wf1 attach1";
    struct Row {
        const char* name;
        readers::MLeader ml;
        bool drawn;
        Lines calls;
    };
    const Row rows[] = {
        {"a leader line, its arrowhead and landing, then the text", withText(oneLeader()), true,
         {line, arrow, landing, text}},
        {"leaders of the invisible type: the text alone",
         changed(withText(oneLeader()), [](readers::MLeader& m) { m.leadersShown = false; }), true, {text}},
        {"no arrow size: no arrowhead", changed(oneLeader(), [](readers::MLeader& m) { m.arrowSize = 0; }), true,
         {line, landing}},
        {"a line whose first point is its last: no arrowhead",
         changed(oneLeader(), [](readers::MLeader& m) { m.leaders[0].lines[0] = {{10, 0}}; }), true,
         {"POLYLINE L0 BL open 10,0 10,0", landing}},
        {"a landing of no length or no direction: not drawn",
         changed(oneLeader(),
                 [](readers::MLeader& m) {
                     // The copied leader keeps its line and arrowhead. The first copy loses its
                     // landing by length and the second by direction, so no LINE is drawn.
                     m.leaders.push_back(m.leaders[0]);
                     m.leaders[0].doglegLength = 0;
                     m.leaders[1].dogleg = {0, 0};
                 }),
         true, {line, arrow, line, arrow}},
        {"a line with a point that is no number: left out, its landing kept",
         changed(oneLeader(), [&](readers::MLeader& m) { m.leaders[0].lines[0] = {{kInf, 0}}; }), false, {landing}},
        {"a leader without lines: no landing",
         changed(oneLeader(), [](readers::MLeader& m) { m.leaders[0].lines.clear(); }), false, {}},
        {"text without height, turned a quarter, aligned past the right: height 1, aligned right",
         changed(withText({}),
                 [](readers::MLeader& m) {
                     m.textHeight = 0;
                     // The direction need not be of unit length: 0,2 gives rot 1.5708. An
                     // alignment past the known ones gives attach3, and height 0 gives h1.
                     m.textDir = {0, 2};
                     m.textAlign = 9;
                 }),
         true, {"MTEXT L0 BL \"Note\" 15,1 h1 rot1.5708 wf1 attach3"}},
        {"empty text: nothing", changed(withText({}), [](readers::MLeader& m) { m.text.clear(); }), false, {}},
        {"text at a point that is no number: nothing",
         changed(withText({}), [&](readers::MLeader& m) { m.textPos.y = kInf; }), false, {}},
        {"a block by name, scaled and turned", withBlock("Door", 2), true,
         {"INSERT L0 BL Door 1,2 s2,3 rot0.5 1x1 0,0"}},
        {"a block whose name is unknown: nothing", withBlock("", 2), false, {}},
        {"a block scaled by 0: nothing", withBlock("Door", 0), false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Recorder rec;
        // The return is false when part of the multileader is left out, even though the rest, like
        // the landing, is still drawn.
        EXPECT_EQ(readers::drawMLeader(row.ml, drawing::Props{}, rec), row.drawn);
        EXPECT_EQ(rec.calls, row.calls);
    }
}
