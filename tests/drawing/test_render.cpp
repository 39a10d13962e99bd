// Where each kind of entity lands for a known view, and in which colour.
// The view: world (0, 0) at the bottom-left pixel corner, one pixel per
// unit, a 400 × 300 panel; so world (x, y) is pixel (x, 300 − y).

#include "BoundaryPath.h"
#include "Drawing.h"
#include "Recorder.h"
#include "DrawingPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>

using namespace drawing;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Same field order as the viewAt helpers elsewhere: world x and y at the panel's low-left corner,
// pixels per unit, the panel height as a double, then the panel's width and height.
const View kView{0, 0, 1, 300, 400, 300};

// A text as a TEXT entity gives it: the fields the layout reads, the rest
// left at their defaults.
Text plainText(const char* content, Point2 first, double height, double rotation, double widthFactor)
{
    Text t;
    t.formatted = content;
    t.first = first;
    t.height = height;
    t.rotation = rotation;
    t.widthFactor = widthFactor;
    return t;
}

// Each vertex list becomes one polyline boundary loop; solidFill chooses between a filled polygon,
// recorded in the recorder's polygons, and a pattern hatch, which draws only its boundary as
// segments.
Hatch outlineHatch(const std::vector<std::vector<Vertex>>& loops, bool solidFill)
{
    Hatch h;
    for (const std::vector<Vertex>& loop : loops)
        h.loops.push_back(boundary::polylinePath(loop));
    h.solidFill = solidFill;
    return h;
}

// Builds a fresh drawing per call so rows cannot see each other's blocks or layers. The default
// options have level of detail on, which is why entities under a pixel below become dots unless
// RenderOptions{true, false} is passed.
Recorder draw(const std::function<void(DrawingBuilder&)>& build, const View& v = kView,
              RenderOptions o = {})
{
    DrawingBuilder b;
    build(b);
    const auto d = b.finish();
    Recorder r;
    render(*d, v, r, o);
    return r;
}

::testing::AssertionResult sameSegment(const PixelSegment& s, const PixelSegment& e)
{
    // Absolute tolerance in pixels; the expected values are whole or simple numbers, so 1e-9 only
    // absorbs rounding.
    auto near = [](double a, double b) { return std::fabs(a - b) < 1e-9; };
    const bool forward = near(s.x1, e.x1) && near(s.y1, e.y1) && near(s.x2, e.x2) && near(s.y2, e.y2);
    // A segment may be recorded from either end, so both orders of its end points count as a
    // match.
    const bool backward = near(s.x1, e.x2) && near(s.y1, e.y2) && near(s.x2, e.x1) && near(s.y2, e.y1);
    if (forward || backward)
        return ::testing::AssertionSuccess();
    // The message shows both segments so a failing row says where the line went.
    return ::testing::AssertionFailure() << "(" << s.x1 << ", " << s.y1 << ")-(" << s.x2 << ", " << s.y2
                                         << ") instead of (" << e.x1 << ", " << e.y1 << ")-(" << e.x2
                                         << ", " << e.y2 << ")";
}

// The block's base point is the origin and its one line runs 10 units along +x, so an insert's
// turn, mirror, scale and array steps show directly in where that line ends up.
void unitBlock(DrawingBuilder& b, const char* name)
{
    b.beginBlock(name, {0, 0});
    b.add(Props{}, Line{{0, 0}, {10, 0}});
    b.endBlock();
}

}  // namespace

TEST(RenderPlacement, StraightKindsLandOnTheirPixels)
{
    struct Row {
        const char* name;
        std::function<void(DrawingBuilder&)> build;
        std::vector<PixelSegment> expected;
    };
    const Row rows[] = {
        {"line", [](DrawingBuilder& b) { b.add(Props{}, Line{{10, 10}, {110, 10}}); },
         {{10, 290, 110, 290}}},
        {"open polyline",
         [](DrawingBuilder& b) { b.add(Props{}, Polyline{{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, false}); },
         {{0, 300, 100, 300}, {100, 300, 100, 200}}},
        {"closed polyline",
         [](DrawingBuilder& b) { b.add(Props{}, Polyline{{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, true}); },
         {{0, 300, 100, 300}, {100, 300, 100, 200}, {100, 200, 0, 300}}},
        {"line far beyond the panel, clipped near it",
         [](DrawingBuilder& b) { b.add(Props{}, Line{{-1e9, 150}, {1e9, 150}}); },
         {{-3, 150, 403, 150}}},
        {"insert turned a quarter",
         [](DrawingBuilder& b) {
             unitBlock(b, "L");
             // Turned a quarter, the line (0, 0) to (10, 0) becomes world (100, 100) to (100,
             // 110), which is pixel (100, 200) to (100, 190).
             b.add(Props{}, Insert{"L", {100, 100}, 1, 1, kPi / 2});
         },
         {{100, 200, 100, 190}}},
        {"mirrored insert",
         [](DrawingBuilder& b) {
             unitBlock(b, "L");
             // An x scale of -1 sends the line to world x 90, so pixel (100, 200) to (90, 200).
             b.add(Props{}, Insert{"L", {100, 100}, -1, 1, 0});
         },
         {{100, 200, 90, 200}}},
        {"array of two by two",
         [](DrawingBuilder& b) {
             unitBlock(b, "L");
             // Columns 20 apart give x 100 and 120; rows 30 apart give world y 100 and 130, which
             // are pixel rows 200 and 170.
             b.add(Props{}, Insert{"L", {100, 100}, 1, 1, 0, 2, 2, 20, 30});
         },
         {{100, 200, 110, 200}, {120, 200, 130, 200}, {100, 170, 110, 170}, {120, 170, 130, 170}}},
        {"turned array steps along its turned axes",
         [](DrawingBuilder& b) {
             unitBlock(b, "L");
             // The column step follows the turned x axis, which points up: the second copy starts
             // at world (100, 120), pixel (100, 180), and ends at pixel (100, 170).
             b.add(Props{}, Insert{"L", {100, 100}, 1, 1, kPi / 2, 2, 1, 20, 0});
         },
         {{100, 200, 100, 190}, {100, 180, 100, 170}}},
        {"turned array steps along its turned rows",
         [](DrawingBuilder& b) {
             unitBlock(b, "L");
             // The row step follows the turned y axis, which points to -x: the second row starts
             // at world (70, 100), pixel x 70.
             b.add(Props{}, Insert{"L", {100, 100}, 1, 1, kPi / 2, 1, 2, 0, 30});
         },
         {{100, 200, 100, 190}, {70, 200, 70, 190}}},
        {"nested quarter turns with scale and base point",
         [](DrawingBuilder& b) {
             b.beginBlock("outer", {5, 5});
             // Inside outer the line becomes (5, 5) to (5, 25); less outer's base point (5, 5)
             // that is (0, 0) to (0, 20); outer's quarter turn makes it (0, 0) to (-20, 0), and
             // its insert point gives world (200, 100) to (180, 100), pixel row 200.
             b.add(Props{}, Insert{"L", {5, 5}, 2, 2, kPi / 2});
             b.endBlock();
             // L is defined after outer refers to it; the expected segment shows the reference
             // still resolves once the drawing is finished.
             unitBlock(b, "L");
             b.add(Props{}, Insert{"outer", {200, 100}, 1, 1, kPi / 2});
         },
         {{200, 200, 180, 200}}},
        {"pattern hatch draws its boundary",
         [](DrawingBuilder& b) {
             // A pattern hatch draws its boundary as segments, closing the loop from the last
             // vertex back to the first.
             b.add(Props{}, outlineHatch({{{10, 10, 0}, {20, 10, 0}, {20, 20, 0}}}, false));
         },
         {{10, 290, 20, 290}, {20, 290, 20, 280}, {20, 280, 10, 290}}},
    };
    // Segments are compared in order and by count, so an extra or missing edge fails the row.
    for (const Row& row : rows) {
        const Recorder r = draw(row.build);
        const auto got = r.allSegments();
        ASSERT_EQ(got.size(), row.expected.size()) << row.name;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(sameSegment(got[i], row.expected[i])) << row.name << " segment " << i;
        // At these sizes every straight kind is drawn as segments, never as dots.
        EXPECT_TRUE(r.allDots().empty()) << row.name;
    }
}

TEST(RenderPlacement, CurvesAreFlattenedWithinAQuarterPixel)
{
    struct Row {
        const char* name;
        std::function<void(DrawingBuilder&)> build;
        double cx, cy;              // pixel centre
        double rx, ry;              // pixel radii along x and y
        PixelPoint start, end;      // pixel ends (equal for whole curves)
    };
    const Row rows[] = {
        {"circle", [](DrawingBuilder& b) { b.add(Props{}, Circle{{200, 150}, 50}); }, 200, 150, 50, 50,
         {250, 150}, {250, 150}},
        {"quarter arc", [](DrawingBuilder& b) { b.add(Props{}, Arc{{200, 150}, 100, 0, kPi / 2}); }, 200,
         150, 100, 100, {300, 150}, {200, 50}},
        {"ellipse", [](DrawingBuilder& b) { b.add(Props{}, Ellipse{{200, 150}, {120, 0}, 0.5, 0, 2 * kPi}); },
         200, 150, 120, 60, {320, 150}, {320, 150}},
        {"half ellipse", [](DrawingBuilder& b) { b.add(Props{}, Ellipse{{200, 150}, {120, 0}, 0.5, 0, kPi}); },
         200, 150, 120, 60, {320, 150}, {80, 150}},
        {"bulged polyline: half circle below its chord",
         [](DrawingBuilder& b) { b.add(Props{}, Polyline{{{100, 150, 1}, {300, 150, 0}}, false}); }, 200,
         150, 100, 100, {100, 150}, {300, 150}},
        {"circle in a stretched insert",
         [](DrawingBuilder& b) {
             b.beginBlock("C", {0, 0});
             b.add(Props{}, Circle{{0, 0}, 10});
             b.endBlock();
             // A circle of radius 10 scaled 10 along x and 5 along y is an ellipse of radii 100
             // and 50 pixels around (200, 150).
             b.add(Props{}, Insert{"C", {200, 150}, 10, 5, 0});
         },
         200, 150, 100, 50, {300, 150}, {300, 150}},
    };
    for (const Row& row : rows) {
        const auto segs = draw(row.build).allSegments();
        // At least eight segments, so the chord test below checks a real flattening and not one or
        // two chords.
        ASSERT_GE(segs.size(), 8u) << row.name;
        // Distance in units of the radii: exactly 1 on the curve, below 1 inside it.
        auto onCurve = [&](double x, double y) {
            const double u = (x - row.cx) / row.rx, v = (y - row.cy) / row.ry;
            return std::hypot(u, v);
        };
        // Largest chord error seen, in pixels.
        double worst = 0;
        for (const PixelSegment& s : segs) {
            EXPECT_NEAR(onCurve(s.x1, s.y1), 1, 1e-9) << row.name;
            EXPECT_NEAR(onCurve(s.x2, s.y2), 1, 1e-9) << row.name;
            // The chord's middle lies inside; how far, scaled back to pixels
            // along the smaller radius, is the chord error.
            worst = std::max(worst, (1 - onCurve((s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2)) *
                                        std::max(row.rx, row.ry));
        }
        // The flattening tolerance is a quarter pixel; a worst error above 0.1 keeps the chords
        // from being much shorter than needed.
        EXPECT_LT(worst, 0.25) << row.name;
        EXPECT_GT(worst, 0.1) << row.name << ": no more segments than needed";
        // The first segment starts at the curve's start and the last ends at its end, so segments
        // are emitted in the curve's own direction.
        EXPECT_NEAR(segs.front().x1, row.start.x, 1e-9) << row.name;
        EXPECT_NEAR(segs.front().y1, row.start.y, 1e-9) << row.name;
        EXPECT_NEAR(segs.back().x2, row.end.x, 1e-9) << row.name;
        EXPECT_NEAR(segs.back().y2, row.end.y, 1e-9) << row.name;
    }
}

TEST(RenderPlacement, SplineFollowsItsCurve)
{
    // The cubic with control points (100, 100), (100, 200), (200, 200),
    // (200, 100) is (100 + 100·(3t² − 2t³), 100 + 300·t(1 − t)).
    const auto segs = draw([](DrawingBuilder& b) {
                          Spline s;
                          s.degree = 3;
                          s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
                          s.control = {{100, 100}, {100, 200}, {200, 200}, {200, 100}};
                          b.add(Props{}, s);
                      }).allSegments();
    // Clamped knots make the curve start at (100, 100) and end at (200, 100), pixel (100, 200) and
    // (200, 200).
    ASSERT_GE(segs.size(), 8u);
    EXPECT_NEAR(segs.front().x1, 100, 1e-9);
    EXPECT_NEAR(segs.front().y1, 200, 1e-9);
    EXPECT_NEAR(segs.back().x2, 200, 1e-9);
    EXPECT_NEAR(segs.back().y2, 200, 1e-9);
    // Starts at the panel's bottom edge and keeps the smallest pixel y, that is, the curve's
    // highest point.
    double top = 300;
    for (const PixelSegment& s : segs)
        top = std::min({top, s.y1, s.y2});
    // At t = 1/2 the curve reaches world y 100 + 300·0.25 = 175, pixel row 125.
    EXPECT_NEAR(top, 300 - 175, 0.25);
}

// Degree 16, one piece: x rises evenly from 100 to 260 and only the middle
// control point is raised, by 256, so y = 100 + 256·C(16, 8)·t⁸(1 − t)⁸,
// whose top at t = 1/2 is 100 + 256·12870 / 2¹⁶ = 150.2734375. Its control
// polygon would reach y = 356, above the panel.
TEST(RenderPlacement, SplineOfDegreeSixteenFollowsItsCurve)
{
    Spline s;
    s.degree = 16;
    for (int i = 0; i < 17; ++i)
        s.control.push_back({100 + 10.0 * i, i == 8 ? 356.0 : 100.0});
    // Seventeen zeros then seventeen ones: 34 knots for 17 control points of degree 16, a single
    // clamped piece.
    s.knots.assign(17, 0);
    s.knots.resize(34, 1);
    const auto segs = draw([&](DrawingBuilder& b) { b.add(Props{}, s); }).allSegments();
    // One segment per degree at least, so the check below samples the whole piece.
    ASSERT_GE(segs.size(), 16u);
    EXPECT_NEAR(segs.front().x1, 100, 1e-9);
    EXPECT_NEAR(segs.front().y1, 200, 1e-9);
    EXPECT_NEAR(segs.back().x2, 260, 1e-9);
    EXPECT_NEAR(segs.back().y2, 200, 1e-9);
    double top = 300;
    for (const PixelSegment& g : segs) {
        top = std::min({top, g.y1, g.y2});
        // Evenly spaced control x values make x linear in t, so t can be read back from a
        // segment's start x.
        const double t = (g.x1 - 100) / 160;
        // Every segment start must lie on the curve to within 1e-6 pixels, which the control
        // polygon, reaching y 356, would miss by far.
        EXPECT_NEAR(300 - g.y1, 100 + 256 * 12870 * std::pow(t * (1 - t), 8), 1e-6) << "at x " << g.x1;
    }
    // The top, 150.2734375 in world y, is pixel row 149.7265625, to within the quarter pixel.
    EXPECT_NEAR(top, 300 - 150.2734375, 0.25);
}

TEST(RenderPlacement, FillsTextsAndDots)
{
    const Recorder r = draw([](DrawingBuilder& b) {
        b.add(Props{}, Solid{{{10, 10}, {50, 10}, {50, 40}, {10, 40}}});
        b.add(Props{}, outlineHatch({{{100, 100, 0}, {150, 100, 0}, {150, 150, 0}}}, true));
        Text ab;
        ab.formatted = "Ab";
        ab.first = {20, 200};
        ab.height = 10;
        b.add(Props{}, ab);
        Text two;
        two.mtext = true;
        two.formatted = "two\\Plines";
        two.first = {300, 200};
        two.height = 10;
        two.rotation = kPi / 2;
        two.widthFactor = 2;
        two.attachment = 3;   // top right
        b.add(Props{}, two);
        b.add(Props{}, PointMark{{5, 6}});
    });
    // The solid and the filled hatch each give one polygon, in the order they were added.
    ASSERT_EQ(r.polygons.size(), 2u);
    const auto& solid = r.polygons[0].second;
    ASSERT_EQ(solid.size(), 1u);
    ASSERT_EQ(solid[0].size(), 4u);
    // The solid's third corner, world (50, 40), is pixel (50, 260).
    EXPECT_DOUBLE_EQ(solid[0][2].x, 50);
    EXPECT_DOUBLE_EQ(solid[0][2].y, 260);
    ASSERT_EQ(r.polygons[1].second[0].size(), 3u);

    // Three runs: one for the TEXT, and one per paragraph of the MTEXT.
    ASSERT_EQ(r.texts.size(), 3u);
    const TextRun& ab = r.texts[0];
    EXPECT_EQ(ab.utf8, "Ab");
    // The anchor is world (20, 200), pixel (20, 100); m00 is the height along x and m11 is
    // negative because pixel y grows downward.
    EXPECT_DOUBLE_EQ(ab.anchor.x, 20);
    EXPECT_DOUBLE_EQ(ab.anchor.y, 100);
    EXPECT_DOUBLE_EQ(ab.m00, 10);
    EXPECT_DOUBLE_EQ(ab.m11, -10);
    EXPECT_EQ(ab.hAlign, 0);
    // Turned up a quarter, width factor 2, right aligned, top at the point:
    // the first baseline one height to the left of it (up the text is -x),
    // the second 5/3 heights further. Each run is anchored at its left end,
    // its measured width (0.62 heights per character without fonts, times
    // the width factor) before the point: "two" 37.2 pixels, "lines" 62.
    const TextRun& two = r.texts[1];
    EXPECT_EQ(two.utf8, "two");
    EXPECT_NEAR(two.anchor.x, 310, 1e-9);
    EXPECT_NEAR(two.anchor.y, 137.2, 1e-9);
    EXPECT_NEAR(two.m10, -20, 1e-9);   // along the line: 2 × 10 pixels up the panel
    EXPECT_NEAR(two.m01, -10, 1e-9);   // text up: towards −x
    EXPECT_EQ(two.hAlign, 0);
    // The advance is in heights before the width factor: three characters at 0.62 each give 1.86,
    // and 1.86 × 10 × 2 is the 37.2 pixels.
    EXPECT_NEAR(two.advance, 1.86, 1e-12);
    EXPECT_EQ(r.texts[2].utf8, "lines");
    // The second baseline sits 5/3 of the 10-pixel height further along +x; its left end lies 62
    // pixels before the right edge at pixel row 100, so y 162.
    EXPECT_NEAR(r.texts[2].anchor.x, 310 + 50.0 / 3, 1e-9);
    EXPECT_NEAR(r.texts[2].anchor.y, 162, 1e-9);

    const auto dots = r.allDots();
    ASSERT_EQ(dots.size(), 1u);
    // A dot stands for its pixel and sits at the pixel's centre.
    EXPECT_DOUBLE_EQ(dots[0].x, 5.5);
    EXPECT_DOUBLE_EQ(dots[0].y, 294.5);
}

TEST(RenderPlacement, WhatIsUnderAPixelIsOneDotAndWhatIsOffThePanelNothing)
{
    const Recorder r = draw([](DrawingBuilder& b) {
        // Six entities each smaller than a pixel: a short line, a tiny circle, a tiny closed
        // polyline, text half a unit high, the 10-unit line scaled by 0.05, and a spline through
        // three close fit points.
        b.add(Props{}, Line{{10, 10}, {10.5, 10.5}});
        b.add(Props{}, Circle{{50, 50}, 0.2});
        b.add(Props{}, Polyline{{{100, 100, 0}, {100.3, 100, 0}, {100.3, 100.3, 0}}, true});
        b.add(Props{}, plainText("tiny", {200, 200}, 0.5, 0, 1));
        unitBlock(b, "L");
        b.add(Props{}, Insert{"L", {300, 100}, 0.05, 0.05, 0});
        Spline s;
        s.fit = {{350, 50}, {350.4, 50.3}, {350.2, 50.6}};
        b.add(Props{}, s);
        // Two entities wholly off the panel: a line at world y 1000, above it, and a circle
        // reaching only to x -400, left of it.
        b.add(Props{}, Line{{1000, 1000}, {2000, 1000}});
        b.add(Props{}, Circle{{-500, 150}, 100});
    });
    EXPECT_TRUE(r.allSegments().empty());
    EXPECT_TRUE(r.texts.empty());
    // One dot per sub-pixel entity and nothing for the two off the panel.
    EXPECT_EQ(r.allDots().size(), 6u);

    // At full detail the same entities are drawn as they are.
    const Recorder full = draw(
        [](DrawingBuilder& b) {
            b.add(Props{}, Line{{10, 10}, {10.5, 10.5}});
            b.add(Props{}, Polyline{{{100, 100, 0}, {100.3, 100, 0}, {100.3, 100.3, 0}}, true});
        },
        kView, RenderOptions{true, false});
    EXPECT_EQ(full.allSegments().size(), 4u);
}

TEST(RenderPlacement, ZeroSizedPanelDrawsNothing)
{
    // Every panel size is zero, so no pixel exists to draw into.
    const Recorder r = draw([](DrawingBuilder& b) { b.add(Props{}, Line{{0, 0}, {100, 100}}); },
                            View{0, 0, 1, 0, 0, 0});
    EXPECT_TRUE(r.allSegments().empty());
    EXPECT_TRUE(r.allDots().empty());
}

TEST(RenderColour, AciPaletteAndDarkening)
{
    struct Row {
        const char* name;
        int aci;
        std::uint32_t rgb, drawn;
    };
    const Row rows[] = {
        {"red", 1, 0xFF0000, 0xFFFF0000},
        {"yellow, too light: darkened keeping its hue", 2, 0xFFFF00, 0xFFB5B500},
        {"white, colour 7: black", 7, 0xFFFFFF, 0xFF000000},
        {"grey 8", 8, 0x808080, 0xFF808080},
        {"grey 9, too light", 9, 0xC0C0C0, 0xFFA0A0A0},
        {"red, half saturation", 11, 0xFF7F7F, 0xFFF77B7B},
        {"dark red, half saturation", 13, 0xA55252, 0xFFA55252},
        {"orange-red, half saturation", 21, 0xFF9F7F, 0xFFDE8A6E},
        {"blue", 5, 0x0000FF, 0xFF0000FF},
        {"darkest grey", 250, 0x333333, 0xFF333333},
        {"white 255", 255, 0xFFFFFF, 0xFF000000},
    };
    for (const Row& r : rows) {
        // aciRgb gives the palette colour, and drawnArgb adds full alpha and darkens colours too
        // light to see against the background, keeping their hue; the whites come out black.
        EXPECT_EQ(aciRgb(r.aci), r.rgb) << r.name;
        EXPECT_EQ(drawnArgb(r.rgb), r.drawn) << r.name;
    }
}

TEST(RenderColour, ByLayerByBlockAndTrueColours)
{
    const Recorder r = draw([](DrawingBuilder& b) {
        b.addLayer(Layer{"0", {Colour::Index, 7}, true});
        b.addLayer(Layer{"blue", {Colour::Index, 5}, true});
        b.addLayer(Layer{"hidden", {Colour::Index, 1}, false});
        b.addLayer(Layer{"truegreen", {Colour::True, 0x008000}, true});
        b.beginBlock("B", {0, 0});
        b.add(Props{0, {Colour::ByBlock, 0}}, Line{{0, 0}, {10, 0}});      // the insert's colour
        b.add(Props{0, {Colour::ByLayer, 0}}, Line{{0, 5}, {10, 5}});      // the insert's layer's
        b.add(Props{1, {Colour::ByLayer, 0}}, Line{{0, 10}, {10, 10}});    // its own layer's: blue
        b.add(Props{2, {Colour::Index, 3}}, Line{{0, 15}, {10, 15}});      // hidden layer
        b.endBlock();
        // The insert sits on layer 3, whose true colour is green, with its own colour index 6, so
        // its four block lines land at world y 100 to 115.
        b.add(Props{3, {Colour::Index, 6}}, Insert{"B", {100, 100}});
        b.add(Props{0, {Colour::ByBlock, 0}}, Line{{0, 50}, {10, 50}});    // outside a block: 7
        b.add(Props{0, {Colour::True, 0x123456}}, Line{{0, 60}, {10, 60}});
        b.add(Props{3, {Colour::ByLayer, 0}}, Line{{0, 70}, {10, 70}});
        b.add(Props{2, {Colour::Index, 1}}, Line{{0, 80}, {10, 80}});      // hidden layer
    });
    // Finds the colour of the segment on pixel row 300 − y; 0 means nothing was drawn there, which
    // is how a hidden layer shows.
    auto colourAt = [&](double y) -> std::uint32_t {
        for (const auto& [argb, segs] : r.segments)
            for (const PixelSegment& s : segs)
                if (s.y1 == 300 - y)
                    return argb;
        return 0;
    };
    // World y 100 is the block's y 0 line moved up by the insert.
    EXPECT_EQ(colourAt(100), 0xFFFF00FFu) << "ByBlock: the insert's magenta";
    EXPECT_EQ(colourAt(105), 0xFF008000u) << "layer 0 in a block: the insert's layer";
    EXPECT_EQ(colourAt(110), 0xFF0000FFu) << "ByLayer on its own layer";
    EXPECT_EQ(colourAt(115), 0u) << "hidden layer inside a block";
    EXPECT_EQ(colourAt(50), 0xFF000000u) << "ByBlock outside any block";
    EXPECT_EQ(colourAt(60), 0xFF123456u) << "true colour";
    EXPECT_EQ(colourAt(70), 0xFF008000u) << "layer's true colour";
    EXPECT_EQ(colourAt(80), 0u) << "hidden layer";
}

TEST(RenderPlacement, HugeArrayCostsWhatShows)
{
    // 4·10^9 × 4·10^9 cells; the panel shows columns 0..20 and rows 0..15.
    const Recorder r = draw([](DrawingBuilder& b) {
        unitBlock(b, "L");
        // With 20-unit steps the panel holds columns 0 to 20 (x 0 to 400) and rows 0 to 15 (y 0 to
        // 300); 21 × 16 = 336 copies, so only copies touching the panel and its pad are drawn.
        b.add(Props{}, Insert{"L", {0, 0}, 1, 1, 0, 4000000000u, 4000000000u, 20, 20});
    });
    const auto segs = r.allSegments();
    EXPECT_EQ(segs.size(), 21u * 16u);
    // Column 20 of row 15 (world y 300, pixel row 0), cut at the pad.
    EXPECT_TRUE(std::any_of(segs.begin(), segs.end(), [](const PixelSegment& s) {
        return s.x1 == 400 && s.y1 == 0 && s.x2 == 403 && s.y2 == 0;
    }));
}

TEST(RenderPlacement, SplineKinds)
{
    struct Row {
        const char* name;
        Spline spline;
        PixelPoint start, end;
        double radius;   // > 0: every point lies this far from pixel (100, 200)
    };
    auto make = [](int degree, std::vector<double> knots, std::vector<Point2> control,
                   std::vector<double> weights, std::vector<Point2> fit) {
        Spline s;
        s.degree = degree;
        s.knots = std::move(knots);
        s.control = std::move(control);
        s.weights = std::move(weights);
        s.fit = std::move(fit);
        return s;
    };
    // The weight √½ on the middle control point makes this degree-2 rational piece an exact
    // quarter circle.
    const double w = std::sqrt(0.5);
    // Uniform cubic: start ((0 + 240 + 120)/6, (0 + 0 + 60)/6) = (60, 10), pixel (60, 290); end
    // ((60 + 480 + 180)/6, (0 + 240 + 0)/6) = (120, 40), pixel (120, 260). The rational row is
    // centred on world (100, 100), pixel (100, 200), with radius 100; the fit-point row starts and
    // ends at its first and last fit points.
    const Row rows[] = {
        // Uniform, unclamped: the curve runs from (P0 + 4·P1 + P2)/6 to
        // (P1 + 4·P2 + P3)/6.
        {"uniform cubic", make(3, {0, 1, 2, 3, 4, 5, 6, 7}, {{0, 0}, {60, 0}, {120, 60}, {180, 0}}, {}, {}),
         {60, 290}, {120, 260}, 0},
        {"rational quarter circle",
         make(2, {0, 0, 0, 1, 1, 1}, {{200, 100}, {200, 200}, {100, 200}}, {1, w, 1}, {}),
         {200, 200}, {100, 100}, 100},
        {"through fit points", make(3, {}, {}, {}, {{10, 10}, {50, 60}, {90, 10}}), {10, 290}, {90, 290}, 0},
    };
    for (const Row& row : rows) {
        const auto segs = draw([&](DrawingBuilder& b) { b.add(Props{}, row.spline); }).allSegments();
        ASSERT_GE(segs.size(), 2u) << row.name;
        EXPECT_NEAR(segs.front().x1, row.start.x, 1e-9) << row.name;
        EXPECT_NEAR(segs.front().y1, row.start.y, 1e-9) << row.name;
        EXPECT_NEAR(segs.back().x2, row.end.x, 1e-9) << row.name;
        EXPECT_NEAR(segs.back().y2, row.end.y, 1e-9) << row.name;
        // Every segment start lies on the circle, and every chord's middle lies less than a
        // quarter pixel inside it.
        if (row.radius > 0)
            for (const PixelSegment& s : segs) {
                EXPECT_NEAR(std::hypot(s.x1 - 100, s.y1 - 200), row.radius, 1e-9) << row.name;
                EXPECT_GT(std::hypot((s.x1 + s.x2) / 2 - 100, (s.y1 + s.y2) / 2 - 200), row.radius - 0.25)
                    << row.name;
            }
    }
}
