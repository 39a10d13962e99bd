// Hatches, linetypes, widths, the kinds without an index box (XLINE/RAY),
// wipeouts, 3DFACE and meshes, and the drawing order of fills, for a known
// view: world (0, 0) at the bottom-left pixel corner, one pixel per unit, a
// 400 × 300 panel; world (x, y) is pixel (x, 300 − y).

#include "BoundaryPath.h"
#include "Drawing.h"
#include "Recorder.h"
#include "DrawingPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

using namespace drawing;

namespace {

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kRed = 0xFFFF0000;
const View kView{0, 0, 1, 300, 400, 300};

std::shared_ptr<const Drawing> build(const std::function<void(DrawingBuilder&)>& f)
{
    DrawingBuilder b;
    f(b);
    return b.finish();
}

Recorder draw(const std::function<void(DrawingBuilder&)>& f, const View& v = kView, RenderOptions o = {})
{
    const auto d = build(f);
    Recorder r;
    render(*d, v, r, o);
    return r;
}

// Whether pixel (x, y)'s centre is inside the fills of colour `argb`, each
// fill by the even-odd rule over its loops, as the painter fills them.
bool filled(const Recorder& r, std::uint32_t argb, double x, double y)
{
    const double px = x + 0.5, py = y + 0.5;
    for (const auto& [colour, loops] : r.polygons) {
        if (colour != argb)
            continue;
        bool in = false;
        for (const auto& loop : loops)
            for (std::size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
                const PixelPoint& a = loop[i];
                const PixelPoint& b = loop[j];
                if ((a.y > py) != (b.y > py) && px < a.x + (b.x - a.x) * (py - a.y) / (b.y - a.y))
                    in = !in;
            }
        if (in)
            return true;
    }
    return false;
}

// Vertices of a polyline or loop without widths.
std::vector<Vertex> vertices(std::initializer_list<std::array<double, 3>> v)
{
    std::vector<Vertex> out;
    for (const auto& x : v)
        out.push_back({x[0], x[1], x[2]});
    return out;
}

// Polyline loops as hatch boundary paths.
std::vector<Path> paths(const std::vector<std::vector<Vertex>>& loops)
{
    std::vector<Path> out;
    for (const auto& l : loops)
        out.push_back(boundary::polylinePath(l));
    return out;
}

Hatch solidHatch(const std::vector<std::vector<Vertex>>& loops)
{
    Hatch h;
    h.loops = paths(loops);
    h.solidFill = true;
    return h;
}

// Red, on layer 0.
const Props kRedProps{0, {Colour::Index, 1}};

}  // namespace

TEST(Hatches, EvenOddFillOverAllLoops)
{
    struct Row {
        const char* name;
        std::vector<std::vector<Vertex>> loops;
        std::vector<std::array<double, 2>> in, out;   // pixels
    };
    const Row rows[] = {
        {"square of four line edges filled whole",
         {vertices({{100, 100, 0}, {200, 100, 0}, {200, 200, 0}, {100, 200, 0}})},
         {{101, 101}, {198, 198}, {101, 198}, {198, 101}, {150, 150}},
         {{99, 150}, {201, 150}, {150, 98}, {150, 201}}},
        {"island left open",
         {vertices({{100, 100, 0}, {200, 100, 0}, {200, 200, 0}, {100, 200, 0}}),
          vertices({{130, 130, 0}, {170, 130, 0}, {170, 170, 0}, {130, 170, 0}})},
         {{110, 150}, {190, 150}, {150, 110}},
         {{150, 150}, {135, 165}}},
        // From (100, 150) to (200, 150) clockwise: the half disc above,
        // through (150, 200) (pixel row 100). Drawn counter-clockwise it
        // would lie below; drawn straight it would fill nothing.
        {"clockwise arc boundary",
         {vertices({{100, 150, -1}, {200, 150, 0}})},
         {{150, 110}, {150, 148}, {120, 130}},
         {{150, 152}, {150, 190}, {150, 98}}},
        {"counter-clockwise arc boundary",
         {vertices({{100, 150, 1}, {200, 150, 0}})},
         {{150, 152}, {150, 190}},
         {{150, 148}, {150, 110}}},
    };
    for (const Row& row : rows) {
        const Recorder r = draw([&](DrawingBuilder& b) { b.add(kRedProps, solidHatch(row.loops)); });
        ASSERT_EQ(r.polygons.size(), 1u) << row.name;
        for (const auto& p : row.in)
            EXPECT_TRUE(filled(r, kRed, p[0], p[1])) << row.name << " pixel " << p[0] << ", " << p[1];
        for (const auto& p : row.out)
            EXPECT_FALSE(filled(r, kRed, p[0], p[1])) << row.name << " pixel " << p[0] << ", " << p[1];
    }
}

TEST(Hatches, GradientIsASolidFillOfItsFirstColour)
{
    Hatch h;
    h.loops = paths({vertices({{100, 100, 0}, {200, 100, 0}, {200, 200, 0}})});
    h.gradient = true;
    h.gradientColour = {Colour::Index, 5};
    const Recorder r = draw([&](DrawingBuilder& b) { b.add(kRedProps, h); });
    ASSERT_EQ(r.polygons.size(), 1u);
    EXPECT_EQ(r.polygons[0].first, 0xFF0000FFu);
}

// Lines at 0° through (0, 5) repeated every 10 units up, in the square
// (100, 100)-(200, 200) with an island (130, 130)-(170, 170).
Hatch patternHatch()
{
    Hatch h;
    h.loops = paths({vertices({{100, 100, 0}, {200, 100, 0}, {200, 200, 0}, {100, 200, 0}}),
                     vertices({{130, 130, 0}, {170, 130, 0}, {170, 170, 0}, {130, 170, 0}})});
    PatternLine l;
    l.base = {0, 5};
    l.offset = {0, 10};
    h.pattern = {l};
    h.patternName = "LINES";
    return h;
}

TEST(Hatches, PatternLinesAtTheirSpacingClippedToTheLoops)
{
    const Recorder r = draw([](DrawingBuilder& b) { b.add(kRedProps, patternHatch()); });
    EXPECT_TRUE(r.polygons.empty());
    std::vector<PixelSegment> segs = r.segments.at(kRed);
    std::sort(segs.begin(), segs.end(), [](const PixelSegment& a, const PixelSegment& b) {
        return std::tie(a.y1, a.x1) < std::tie(b.y1, b.x1);
    });
    // Ten lines, y = 105 ... 195; the four through the island in two parts.
    ASSERT_EQ(segs.size(), 14u);
    auto lo = [](const PixelSegment& s) { return std::min(s.x1, s.x2); };
    auto hi = [](const PixelSegment& s) { return std::max(s.x1, s.x2); };
    EXPECT_DOUBLE_EQ(segs[0].y1, 300 - 195.0);
    EXPECT_DOUBLE_EQ(lo(segs[0]), 100);
    EXPECT_DOUBLE_EQ(hi(segs[0]), 200);
    // y = 165 (pixel row 135): 100..130 and 170..200.
    const auto at135 = std::find_if(segs.begin(), segs.end(), [](const PixelSegment& s) { return s.y1 == 135; });
    ASSERT_NE(at135, segs.end());
    EXPECT_DOUBLE_EQ(lo(*at135), 100);
    EXPECT_DOUBLE_EQ(hi(*at135), 130);
    EXPECT_DOUBLE_EQ(lo(*(at135 + 1)), 170);
    EXPECT_DOUBLE_EQ(hi(*(at135 + 1)), 200);
}

TEST(Hatches, PatternDashesRepeatFromTheLinesBase)
{
    // Dash 6, gap 4 from x = 0 on the line y = 105 of the square: dashes at
    // 100..106, 110..116, ... 190..196.
    Hatch h = patternHatch();
    h.loops.resize(1);
    h.pattern[0].dashes = {6, -4};
    const Recorder r = draw([&](DrawingBuilder& b) { b.add(kRedProps, h); }, kView, RenderOptions{true, false});
    std::vector<std::pair<double, double>> row;
    for (const PixelSegment& s : r.segments.at(kRed))
        if (s.y1 == 300 - 105.0)
            row.emplace_back(std::min(s.x1, s.x2), std::max(s.x1, s.x2));
    std::sort(row.begin(), row.end());
    std::vector<std::pair<double, double>> expected;
    for (int x = 100; x < 200; x += 10)
        expected.emplace_back(x, x + 6);
    ASSERT_EQ(row.size(), expected.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        EXPECT_NEAR(row[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(row[i].second, expected[i].second, 1e-9) << i;
    }
}

// A family's numbers end after its dashes: the next family starts there.
TEST(Hatches, FamilyAfterADashedOneDrawnWhereItLies)
{
    // Level lines dashed 6/4, then solid upright lines through x = 5 every
    // 10 units: x = 105, 115, ... 195 across the square.
    Hatch h = patternHatch();
    h.loops.resize(1);
    h.pattern[0].dashes = {6, -4};
    PatternLine upright;
    upright.angle = 0.5 * 3.14159265358979323846;
    upright.base = {5, 0};
    upright.offset = {-10, 0};
    h.pattern.push_back(upright);
    const Recorder r = draw([&](DrawingBuilder& b) { b.add(kRedProps, h); }, kView, RenderOptions{true, false});
    std::vector<long> columns;
    for (const PixelSegment& s : r.segments.at(kRed))
        if (std::fabs(s.x1 - s.x2) < 1e-9 && std::fabs(std::fabs(s.y1 - s.y2) - 100) < 1e-9)
            columns.push_back(std::lround(s.x1));
    std::sort(columns.begin(), columns.end());
    EXPECT_EQ(columns, (std::vector<long>{105, 115, 125, 135, 145, 155, 165, 175, 185, 195}));
}

// ANSI31 as a file gives it at scale 1: lines at 45° every 3.175 units.
PatternLine ansi31()
{
    PatternLine l;
    l.angle = 0.25 * 3.14159265358979323846;
    const double k = 3.175 / std::sqrt(2.0);
    l.offset = {-k, k};
    return l;
}

// Where pattern lines lie under 2 pixels apart, one fill of the pattern's
// colour stands in (the island left open), as opaque as the share of the
// panel its crisp one-pixel lines would light: a family s pixels apart at
// angle φ lights max(|cos φ|, |sin φ|) / s of it, dashes their share of
// each period (a dot one pixel), crossing families 1 − Π(1 − cᵢ).
TEST(Hatches, DensePatternGetsAStandInAsDarkAsItsLines)
{
    struct Row {
        const char* name;
        std::vector<PatternLine> pattern;
        double scale;
        std::uint32_t argb;
    };
    const PatternLine level = patternHatch().pattern.at(0);   // every 10 units
    PatternLine upright = level;
    upright.angle = 0.5 * 3.14159265358979323846;
    upright.offset = {-10, 0};
    PatternLine dashed;   // every 1.5 units, dash 3 gap 1
    dashed.offset = {0, 1.5};
    dashed.dashes = {3, -1};
    PatternLine dots;     // upright, every 2.5 units, a dot every 2
    dots.angle = 0.5 * 3.14159265358979323846;
    dots.offset = {-2.5, 0};
    dots.dashes = {0, -2};
    const Row rows[] = {
        {"level lines a pixel apart: all of it", patternHatch().pattern, 0.1, 0xFFFF0000},
        {"level and upright lines half a pixel apart: each no more than all of it", {level, upright}, 0.05,
         0xFFFF0000},
        {"ANSI31 1.59 pixels apart: 0.707 / 1.59 = 44.5 %", {ansi31()}, 0.5, 0x72FF0000},
        {"ANSI31 0.79 pixels apart: 89.1 %", {ansi31()}, 0.25, 0xE3FF0000},
        {"dashes 3/4 lit 1.5 apart (50 %) over dots every 2, 2.5 apart (20 %): 60 %", {dashed, dots}, 1,
         0x99FF0000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Hatch h = patternHatch();
        h.pattern = row.pattern;
        const View v{0, 0, row.scale, 300, 400, 300};
        const Recorder r = draw([&](DrawingBuilder& b) { b.add(kRedProps, h); }, v);
        EXPECT_TRUE(r.segments.empty());
        ASSERT_EQ(r.polygons.size(), 1u);
        EXPECT_EQ(r.polygons[0].first, row.argb) << std::hex << r.polygons[0].first;
        // Square and island corners at 100 and 130 units.
        EXPECT_TRUE(filled(r, row.argb, 115 * row.scale, 300 - 115 * row.scale));
        EXPECT_FALSE(filled(r, row.argb, 150 * row.scale, 300 - 150 * row.scale));
    }
}

TEST(Hatches, PatternAnchorFarAwayLeavesTheExtents)
{
    // The pattern's base point and any seed points are not geometry.
    const auto d = build([](DrawingBuilder& b) {
        Hatch h = patternHatch();
        h.pattern[0].base = {-170, 504.96};
        b.add(kRedProps, h);
    });
    ASSERT_TRUE(d->extents());
    EXPECT_DOUBLE_EQ(d->extents()->x1, 100);
    EXPECT_DOUBLE_EQ(d->extents()->y1, 100);
    EXPECT_DOUBLE_EQ(d->extents()->x2, 200);
    EXPECT_DOUBLE_EQ(d->extents()->y2, 200);
}

namespace {

// How far from a circle of `radius` pixels around `centre` the edges of a
// fill (its clipping's own edges along the padded panel left out) or
// segments come where they cross the w × h panel, sampled along each edge:
// the nearest and the farthest, as signed distances (negative inside).
struct Reach {
    double nearest = 1e300, farthest = -1e300;
    std::size_t samples = 0;
};
void reach(Reach& out, PixelPoint a, PixelPoint b, PixelPoint centre, double radius, int w, int h)
{
    auto onRect = [&](double v, double lo, double hi) { return v <= lo + 1e-9 || v >= hi - 1e-9; };
    if ((a.x == b.x && onRect(a.x, -2, w + 2)) || (a.y == b.y && onRect(a.y, -2, h + 2)))
        return;
    for (int k = 0; k <= 16; ++k) {
        const double x = a.x + (b.x - a.x) * k / 16, y = a.y + (b.y - a.y) * k / 16;
        if (x < 0 || x > w || y < 0 || y > h)
            continue;
        const double d = std::hypot(x - centre.x, y - centre.y) - radius;
        out.nearest = std::min(out.nearest, d);
        out.farthest = std::max(out.farthest, d);
        ++out.samples;
    }
}

Hatch solidCircle(Point2 centre, double radius)
{
    Hatch h;
    h.solidFill = true;
    h.loops = {Path{{boundary::circularEdge(centre, radius, 0, 0, true)}}};
    return h;
}

}  // namespace

// A hatched circle of radius 10 and the circle itself at 1e9 pixels per
// unit, the circle's point at 1 radian in the panel's centre (400, 300):
// the fill's edge and the outline both lie within a quarter pixel inside
// the circle (radius 1e10 pixels, centre 1e10·(−cos 1, sin 1) from the
// panel's centre), so they agree within a quarter pixel, and the fill
// takes a few dozen points however large the circle is on the panel.
TEST(Hatches, CurvedEdgeMeetsItsOutlineAtDeepZoom)
{
    const double s = 1e9;
    const View v{10 * std::cos(1.0) - 400 / s, 10 * std::sin(1.0) - 300 / s, s, 600, 800, 600};
    const Recorder r = draw(
        [](DrawingBuilder& b) {
            b.add(kRedProps, solidCircle({0, 0}, 10));
            b.add(Props{}, Circle{{0, 0}, 10});
        },
        v);
    const PixelPoint centre{400 - 1e10 * std::cos(1.0), 300 + 1e10 * std::sin(1.0)};
    Reach fill, outline;
    ASSERT_EQ(r.polygons.size(), 1u);
    std::size_t points = 0;
    for (const auto& l : r.polygons[0].second) {
        points += l.size();
        for (std::size_t i = 0; i < l.size(); ++i)
            reach(fill, l[i], l[(i + 1) % l.size()], centre, 1e10, 800, 600);
    }
    for (const PixelSegment& sg : r.segments.at(kBlack))
        reach(outline, {sg.x1, sg.y1}, {sg.x2, sg.y2}, centre, 1e10, 800, 600);
    EXPECT_GT(fill.samples, 10u);
    EXPECT_GT(outline.samples, 10u);
    for (const Reach& e : {fill, outline}) {
        EXPECT_GE(e.nearest, -0.25);
        EXPECT_LE(e.farthest, 0.001);
    }
    EXPECT_LE(points, 64u);
}

// A circle edge in a tilted object plane (the arbitrary axis rule for the
// extrusion (0.6, 0, 0.8) gives the object axes (0, 1) and (−0.8, 0) seen
// from above) fills the ellipse it is seen as: semi-axes 80 across and 100
// up around (200, 150), i.e. pixel (200, 150).
TEST(Hatches, TiltedCircleFillsTheEllipseItIsSeenAs)
{
    Hatch h = solidCircle({0, 0}, 100);
    boundary::mapPath(h.loops[0], {{200, 150}, {0, 1}, {-0.8, 0}});
    const Recorder r = draw([&](DrawingBuilder& b) { b.add(kRedProps, h); });
    struct Probe {
        const char* name;
        double x, y;
        bool in;
    };
    const Probe probes[] = {
        {"inside its narrow side", 275, 150, true}, {"outside its narrow side", 285, 150, false},
        {"inside its far side", 122, 150, true},    {"outside its far side", 116, 150, false},
        {"inside its top", 200, 52, true},          {"outside its top", 200, 47, false},
        {"inside its bottom", 200, 247, true},      {"outside its bottom", 200, 252, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(filled(r, kRed, p.x, p.y), p.in) << p.name;
}

// RenderOptions::chord: the outline's chords and the fill's edge both
// stay within it, with as few steps as it allows (circle of radius 100:
// 2π / (2·acos(1 − chord/100)) chords; the fill halves quarter turns).
TEST(Hatches, ChordToleranceIsTheViewsToAsk)
{
    struct Row {
        const char* name;
        double chord;
        std::size_t segments, fillPoints;
    };
    const Row rows[] = {{"the panel's quarter pixel", 0.25, 45, 64}, {"four pixels", 4, 12, 16}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RenderOptions o;
        o.chord = row.chord;
        const Recorder r = draw(
            [](DrawingBuilder& b) {
                b.add(kRedProps, solidCircle({200, 150}, 100));
                b.add(Props{}, Circle{{200, 150}, 100});
            },
            kView, o);
        const auto& segs = r.segments.at(kBlack);
        EXPECT_EQ(segs.size(), row.segments);
        for (const PixelSegment& sg : segs) {
            const double mid = std::hypot((sg.x1 + sg.x2) / 2 - 200, (sg.y1 + sg.y2) / 2 - 150);
            EXPECT_LE(100 - mid, row.chord);
        }
        ASSERT_EQ(r.polygons.size(), 1u);
        const auto& loop = r.polygons[0].second.at(0);
        EXPECT_EQ(loop.size(), row.fillPoints);
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const PixelPoint a = loop[i], b = loop[(i + 1) % loop.size()];
            EXPECT_LE(100 - std::hypot((a.x + b.x) / 2 - 200, (a.y + b.y) / 2 - 150), row.chord);
        }
    }
}

// RenderOptions::background: white unless asked otherwise, and what a
// wipeout fills with.
TEST(Hatches, WipeoutFillsWithTheCanvasColour)
{
    EXPECT_EQ(RenderOptions{}.background, 0xFFFFFFFFu);
    RenderOptions o;
    o.background = 0xFF102030;
    const Recorder r = draw(
        [](DrawingBuilder& b) {
            b.add(Props{}, Image{{}, {}, {}, {{100, 100}, {200, 100}, {200, 200}, {100, 200}}, true});
        },
        kView, o);
    ASSERT_EQ(r.polygons.size(), 1u);
    EXPECT_EQ(r.polygons[0].first, 0xFF102030u);
}

namespace {

// The runs a dashed horizontal line at pixel row 150 draws, as x ranges in
// drawing order.
std::vector<std::pair<double, double>> runs(const Recorder& r)
{
    std::vector<std::pair<double, double>> out;
    for (const auto& [c, segs] : r.segments)
        for (const PixelSegment& s : segs) {
            if (!out.empty() && out.back().second == s.x1)
                out.back().second = s.x2;
            else
                out.emplace_back(s.x1, s.x2);
        }
    return out;
}

}  // namespace

TEST(Linetypes, IsoDashRunLengthsAlongALine)
{
    struct Row {
        const char* name;
        std::vector<double> pattern;   // as the LTYPE table gives it, mm
        std::vector<std::pair<double, double>> expected;   // runs from x = 0 to 120
    };
    // The ISO patterns of acad.lin (mm); $LTSCALE 2: a 12 mm dash is 24
    // pixels, a 0.5 mm dot 1 pixel, and a line of 120 pixels shows at least
    // the first period of each.
    const Row rows[] = {
        {"ACAD_ISO02W100 dashed",
         {12, -3},
         {{0, 24}, {30, 54}, {60, 84}, {90, 114}}},
        {"ACAD_ISO03W100 dashed space",
         {12, -18},
         {{0, 24}, {60, 84}}},
        {"ACAD_ISO04W100 long dash dot",
         {24, -3, 0.5, -3},
         {{0, 48}, {54, 55}, {61, 109}, {115, 116}}},
        {"ACAD_ISO05W100 long dash double dot",
         {24, -3, 0.5, -3, 0.5, -3},
         {{0, 48}, {54, 55}, {61, 62}, {68, 116}}},
        {"ACAD_ISO06W100 long dash triple dot",
         {24, -3, 0.5, -3, 0.5, -3, 0.5, -3},
         {{0, 48}, {54, 55}, {61, 62}, {68, 69}, {75, 120}}},
        {"ACAD_ISO07W100 dot",
         {0.5, -3},
         {{0, 1}, {7, 8}, {14, 15}, {21, 22}, {28, 29}, {35, 36}, {42, 43}, {49, 50}, {56, 57}, {63, 64}, {70, 71}, {77, 78}, {84, 85}, {91, 92}, {98, 99}, {105, 106}, {112, 113}, {119, 120}}},
        {"ACAD_ISO08W100 long dash short dash",
         {24, -3, 6, -3},
         {{0, 48}, {54, 66}, {72, 120}}},
        {"ACAD_ISO09W100 long dash double short dash",
         {24, -3, 6, -3, 6, -3},
         {{0, 48}, {54, 66}, {72, 84}, {90, 120}}},
        {"ACAD_ISO10W100 dash dot",
         {12, -3, 0.5, -3},
         {{0, 24}, {30, 31}, {37, 61}, {67, 68}, {74, 98}, {104, 105}, {111, 120}}},
        {"ACAD_ISO11W100 double dash dot",
         {12, -3, 12, -3, 0.5, -3},
         {{0, 24}, {30, 54}, {60, 61}, {67, 91}, {97, 120}}},
        {"ACAD_ISO12W100 dash double dot",
         {12, -3, 0.5, -3, 0.5, -3},
         {{0, 24}, {30, 31}, {37, 38}, {44, 68}, {74, 75}, {81, 82}, {88, 112}, {118, 119}}},
        {"ACAD_ISO13W100 double dash double dot",
         {12, -3, 12, -3, 0.5, -3, 0.5, -3},
         {{0, 24}, {30, 54}, {60, 61}, {67, 68}, {74, 98}, {104, 120}}},
        {"ACAD_ISO14W100 dash triple dot",
         {12, -3, 0.5, -3, 0.5, -3, 0.5, -3},
         {{0, 24}, {30, 31}, {37, 38}, {44, 45}, {51, 75}, {81, 82}, {88, 89}, {95, 96}, {102, 120}}},
        {"ACAD_ISO15W100 double dash triple dot",
         {12, -3, 12, -3, 0.5, -3, 0.5, -3, 0.5, -3},
         {{0, 24}, {30, 54}, {60, 61}, {67, 68}, {74, 75}, {81, 105}, {111, 120}}},
    };
    for (const Row& row : rows) {
        const Recorder r = draw(
            [&](DrawingBuilder& b) {
                Header h;
                h.linetypeScale = 2;
                b.setHeader(h);
                b.addLinetype(Linetype{"ISO", row.pattern});
                Props p;
                p.linetype = 1;
                b.add(p, Line{{0, 150}, {120, 150}});
            },
            kView, RenderOptions{true, false});
        EXPECT_EQ(runs(r), row.expected) << row.name;
    }
    // A zero length is a dot of its own, between the dashes.
    const Recorder dots = draw(
        [](DrawingBuilder& b) {
            b.addLinetype(Linetype{"DASHDOT0", {6, -3, 0, -3}});
            Props p;
            p.linetype = 1;
            b.add(p, Line{{0, 150}, {24, 150}});
        },
        kView, RenderOptions{true, false});
    EXPECT_EQ(runs(dots), (std::vector<std::pair<double, double>>{{0, 6}, {12, 18}}));
    const auto d = dots.allDots();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_DOUBLE_EQ(d[0].x, 9.5);
    EXPECT_DOUBLE_EQ(d[1].x, 21.5);
    // A pattern that starts with its dot.
    const Recorder first = draw(
        [](DrawingBuilder& b) {
            b.addLinetype(Linetype{"DOTS", {0, -5}});
            Props p;
            p.linetype = 1;
            b.add(p, Line{{0, 150}, {12, 150}});
        },
        kView, RenderOptions{true, false});
    EXPECT_TRUE(first.allSegments().empty());
    const auto fd = first.allDots();
    ASSERT_EQ(fd.size(), 3u);
    EXPECT_DOUBLE_EQ(fd[0].x, 0.5);
    EXPECT_DOUBLE_EQ(fd[1].x, 5.5);
    EXPECT_DOUBLE_EQ(fd[2].x, 10.5);
}

TEST(Linetypes, PatternRunsOnAcrossVerticesAndScales)
{
    struct Row {
        const char* name;
        std::function<void(DrawingBuilder&)> add;
        std::vector<PixelSegment> expected;
    };
    Props dashed;
    dashed.linetype = 1;
    Props scaled = dashed;
    scaled.linetypeScale = 0.5;
    const Row rows[] = {
        // Dash 12, gap 3 along 10 + 30 units: the first dash turns the
        // corner at x = 10.
        {"polyline continuous across a vertex",
         [&](DrawingBuilder& b) { b.add(dashed, Polyline{vertices({{0, 150, 0}, {10, 150, 0}, {10, 180, 0}}), false}); },
         {{0, 150, 10, 150}, {10, 150, 10, 148}, {10, 145, 10, 133}, {10, 130, 10, 120}}},
        {"entity scale halves the pattern",
         [&](DrawingBuilder& b) { b.add(scaled, Line{{0, 150}, {20, 150}}); },
         {{0, 150, 6, 150}, {7.5, 150, 13.5, 150}, {15, 150, 20, 150}}},
        {"by layer",
         [&](DrawingBuilder& b) {
             b.addLayer(Layer{"dash", {Colour::Index, 7}, true, false, 1});
             b.add(Props{1, {}}, Line{{0, 150}, {20, 150}});
         },
         {{0, 150, 12, 150}, {15, 150, 20, 150}}},
        {"by block, from the insert, scaled by it",
         [&](DrawingBuilder& b) {
             b.beginBlock("B", {0, 0});
             Props byBlock;
             byBlock.linetype = kLinetypeByBlock;
             b.add(byBlock, Line{{0, 0}, {10, 0}});
             b.endBlock();
             b.add(dashed, Insert{"B", {0, 150}, 2, 2});
         },
         {{0, 150, 20, 150}}},
        {"under two pixels a period is solid",
         [&](DrawingBuilder& b) {
             Props tiny = dashed;
             tiny.linetypeScale = 0.1;   // 1.5 pixels
             b.add(tiny, Line{{0, 150}, {20, 150}});
         },
         {{0, 150, 20, 150}}},
    };
    for (const Row& row : rows) {
        const Recorder r = draw(
            [&](DrawingBuilder& b) {
                b.addLinetype(Linetype{"DASHED", {12, -3}});
                row.add(b);
            },
            kView, RenderOptions{true, false});
        const auto got = r.allSegments();
        ASSERT_EQ(got.size(), row.expected.size()) << row.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x1, row.expected[i].x1, 1e-9) << row.name << " " << i;
            EXPECT_NEAR(got[i].y1, row.expected[i].y1, 1e-9) << row.name << " " << i;
            EXPECT_NEAR(got[i].x2, row.expected[i].x2, 1e-9) << row.name << " " << i;
            EXPECT_NEAR(got[i].y2, row.expected[i].y2, 1e-9) << row.name << " " << i;
        }
    }
}

TEST(Linetypes, XLinesAreDashedFromTheirBase)
{
    // Dash 12, gap 3 from world (100, 150) both ways along x, and a ray
    // from there down the panel.
    const Recorder r = draw(
        [](DrawingBuilder& b) {
            b.addLinetype(Linetype{"DASHED", {12, -3}});
            Props p;
            p.linetype = 1;
            b.add(p, XLine{{100, 150}, {1, 0}, false});
            b.add(p, XLine{{100, 150}, {0, -1}, true});
        },
        kView, RenderOptions{true, false});
    auto has = [&](double x1, double y1, double x2, double y2) {
        for (const PixelSegment& s : r.allSegments())
            if (std::fabs(s.x1 - x1) < 1e-9 && std::fabs(s.y1 - y1) < 1e-9 && std::fabs(s.x2 - x2) < 1e-9 &&
                std::fabs(s.y2 - y2) < 1e-9)
                return true;
        return false;
    };
    EXPECT_TRUE(has(100, 150, 112, 150));
    EXPECT_TRUE(has(115, 150, 127, 150));
    EXPECT_TRUE(has(100, 150, 88, 150));
    EXPECT_TRUE(has(85, 150, 73, 150));
    EXPECT_TRUE(has(100, 150, 100, 162));
    EXPECT_TRUE(has(100, 165, 100, 177));
    for (const PixelSegment& s : r.allSegments())
        EXPECT_FALSE(s.x1 == 100 && s.x2 == 100 && std::min(s.y1, s.y2) < 150) << "the ray runs one way only";
}

TEST(Linetypes, DashesStayExactFarFromTheLineStart)
{
    // A line from x = −10^17: on the panel its dashes are still 12 long and
    // 3 apart (walked from where the line enters the panel, not from its
    // start, where a step of 12 is below the spacing of doubles).
    const Recorder r = draw(
        [](DrawingBuilder& b) {
            b.addLinetype(Linetype{"DASHED", {12, -3}});
            Props p;
            p.linetype = 1;
            b.add(p, Line{{-1e17, 150}, {1e17, 150}});
        },
        kView, RenderOptions{true, false});
    const auto got = runs(r);
    ASSERT_GT(got.size(), 20u);
    for (std::size_t i = 1; i + 1 < got.size(); ++i) {
        EXPECT_NEAR(got[i].second - got[i].first, 12, 1e-6) << i;
        EXPECT_NEAR(got[i + 1].first - got[i].second, 3, 1e-6) << i;
    }
}

TEST(Linetypes, CurvesAreDashedAlongTheirLength)
{
    // A circle of radius 50 (length 314.16) with dash 12, gap 3: 20 whole
    // periods and 14.16 more, so 21 dashes of 12 and a gap cut short; all
    // ink lies on the circle.
    const Recorder r = draw(
        [](DrawingBuilder& b) {
            b.addLinetype(Linetype{"DASHED", {12, -3}});
            Props p;
            p.linetype = 1;
            b.add(p, Circle{{200, 150}, 50});
        },
        kView, RenderOptions{true, false});
    double ink = 0;
    int breaks = 0;
    PixelPoint last{-1, -1};
    for (const PixelSegment& s : r.allSegments()) {
        ink += std::hypot(s.x2 - s.x1, s.y2 - s.y1);
        EXPECT_NEAR(std::hypot(s.x1 - 200, s.y1 - 150), 50, 0.3);
        if (s.x1 != last.x || s.y1 != last.y)
            ++breaks;
        last = {s.x2, s.y2};
    }
    EXPECT_EQ(breaks, 21);
    EXPECT_NEAR(ink, 21 * 12, 0.1);
}

// A ring of width 0.5 around a circle of radius 10 (two bulged halves) at
// 1e9 pixels per unit, its outer edge's point at 1 radian in the panel's
// centre: the band's edge stays within a quarter pixel of that edge
// (radius 1.025e10 pixels) where the panel shows it.
TEST(Widths, ArcBandEdgeStaysExactAtDeepZoom)
{
    const double s = 1e9, R = 10.25;
    const View v{R * std::cos(1.0) - 400 / s, R * std::sin(1.0) - 300 / s, s, 600, 800, 600};
    const Recorder r = draw(
        [](DrawingBuilder& b) {
            Polyline p;
            p.vertices = {{10, 0, 1, 0.5, 0.5}, {-10, 0, 1, 0.5, 0.5}};
            p.closed = true;
            p.hasWidths = true;
            b.add(kRedProps, p);
        },
        v);
    const PixelPoint centre{400 - R * s * std::cos(1.0), 300 + R * s * std::sin(1.0)};
    Reach edge;
    std::size_t points = 0;
    for (const auto& [colour, loops] : r.polygons)
        for (const auto& l : loops) {
            points += l.size();
            for (std::size_t i = 0; i < l.size(); ++i)
                reach(edge, l[i], l[(i + 1) % l.size()], centre, R * s, 800, 600);
        }
    EXPECT_GT(edge.samples, 10u);
    EXPECT_GE(edge.nearest, -0.25);
    EXPECT_LE(edge.farthest, 0.001);
    EXPECT_LE(points, 200u);
}

TEST(Widths, TaperedAndConstantWidthsAreFilledOutlines)
{
    // From width 0 to 20 along x: a triangle-like trapezoid.
    const Recorder r = draw([](DrawingBuilder& b) {
        Polyline p;
        p.vertices = {{0, 150, 0, 0, 20}, {100, 150, 0, 0, 0}};
        p.hasWidths = true;
        b.add(kRedProps, p);
    });
    ASSERT_EQ(r.polygons.size(), 1u);
    const auto& loop = r.polygons[0].second.at(0);
    const std::vector<std::array<double, 2>> expected{{0, 150}, {100, 140}, {100, 160}, {0, 150}};
    ASSERT_EQ(loop.size(), expected.size());
    for (std::size_t i = 0; i < loop.size(); ++i) {
        EXPECT_NEAR(loop[i].x, expected[i][0], 1e-9) << i;
        EXPECT_NEAR(loop[i].y, expected[i][1], 1e-9) << i;
    }
    EXPECT_TRUE(r.segments.empty());

    // Constant width 10 round a right-angle corner with a bulged second
    // segment leaving it tangentially: the bands cover the corner, the
    // arc's band follows the arc.
    const Recorder corner = draw([](DrawingBuilder& b) {
        Polyline p;
        p.vertices = {{100, 100, 0, 10, 10}, {200, 100, 1, 10, 10}, {200, 200, 0, 10, 10}};
        p.hasWidths = true;
        b.add(kRedProps, p);
    });
    EXPECT_TRUE(filled(corner, kRed, 150, 200));    // on the first band
    EXPECT_TRUE(filled(corner, kRed, 203, 203));    // the outer corner, on the arc's band
    EXPECT_TRUE(filled(corner, kRed, 249, 150));    // the arc (centre (200, 150), radius 50) at its right
    EXPECT_FALSE(filled(corner, kRed, 200, 150));   // the arc's centre
    EXPECT_FALSE(filled(corner, kRed, 150, 150));

    // Dashed (12, gap 3) and 4 wide: the bands of the dashes only, and the
    // first dash turns the corner at x = 10 joined by its miter.
    const Recorder dashed = draw([](DrawingBuilder& b) {
        b.addLinetype(Linetype{"DASHED", {12, -3}});
        Props p = kRedProps;
        p.linetype = 1;
        Polyline straight;
        straight.vertices = {{0, 150, 0, 4, 4}, {40, 150, 0, 4, 4}};
        straight.hasWidths = true;
        b.add(p, straight);
    });
    std::vector<std::pair<double, double>> spans;
    for (const auto& [colour, loops] : dashed.polygons) {
        double lo = 1e9, hi = -1e9;
        for (const PixelPoint& q : loops.at(0)) {
            lo = std::min(lo, q.x);
            hi = std::max(hi, q.x);
        }
        spans.emplace_back(lo, hi);
    }
    EXPECT_EQ(spans, (std::vector<std::pair<double, double>>{{0, 12}, {15, 27}, {30, 40}}));
    const Recorder bentDashes = draw([](DrawingBuilder& b) {
        b.addLinetype(Linetype{"DASHED", {12, -3}});
        Props p = kRedProps;
        p.linetype = 1;
        Polyline bent;
        bent.vertices = {{100, 100, 0, 4, 4}, {110, 100, 0, 4, 4}, {110, 140, 0, 4, 4}};
        bent.hasWidths = true;
        b.add(p, bent);
    });
    EXPECT_TRUE(filled(bentDashes, kRed, 105, 200));    // the first dash along x
    EXPECT_TRUE(filled(bentDashes, kRed, 111, 201));    // its outer corner's miter
    EXPECT_TRUE(filled(bentDashes, kRed, 110, 199));    // on up to y = 102
    EXPECT_FALSE(filled(bentDashes, kRed, 110, 196));   // the gap, y 102..105
    EXPECT_TRUE(filled(bentDashes, kRed, 110, 190));    // the second dash, y 105..117

    // Under a pixel wide: lines.
    const Recorder thin = draw([](DrawingBuilder& b) {
        Polyline p;
        p.vertices = {{0, 150, 0, 0.5, 0.5}, {100, 150, 0, 0.5, 0.5}};
        p.hasWidths = true;
        b.add(kRedProps, p);
    });
    EXPECT_TRUE(thin.polygons.empty());
    ASSERT_EQ(thin.allSegments().size(), 1u);
}

// The joins at one corner of a 10 wide polyline: the pieces with a point at
// the corner's centre (pixel `corner`), each as its pixels "x,y x,y ...".
// Straight bands meet in a miter, the outer edges run on to where they
// cross; a corner too sharp for one, or at an arc, is left as the bands
// leave it.
TEST(Widths, StraightCornersMiterAndSharpOrArcCornersStayOpen)
{
    struct Row {
        const char* name;
        std::vector<Vertex> vertices;
        bool closed;
        PixelPoint corner;
        std::vector<std::string> joins;
    };
    const Row rows[] = {
        {"right angle: the edges meet at (205, 95)",
         {{100, 100, 0, 10, 10}, {200, 100, 0, 10, 10}, {200, 200, 0, 10, 10}}, false, {200, 200},
         {"200,200 200,205 205,205 205,200"}},
        {"tapering away: the second band's own edge line meets the first's",
         {{100, 100, 0, 10, 10}, {200, 100, 0, 10, 0}, {200, 200, 0, 0, 0}}, false, {200, 200},
         {"200,200 200,205 205.25,205 205,200"}},
        {"63.4 degrees: the tip 1.9 half widths out",
         {{100, 150, 0, 10, 10}, {200, 150, 0, 10, 10}, {150, 250, 0, 10, 10}}, false, {200, 150},
         {"200,150 200,155 208.09,155 204.472,147.764"}},
        {"26.6 degrees: the tip would be 4.4 half widths out, left open",
         {{100, 150, 0, 10, 10}, {200, 150, 0, 10, 10}, {100, 200, 0, 10, 10}}, false, {200, 150}, {}},
        {"at an arc that turns away: left open",
         {{100, 100, 0, 10, 10}, {200, 100, 0.5, 10, 10}, {200, 200, 0, 10, 10}}, false, {200, 200}, {}},
        {"closed square: the closing corner mitered too",
         {{100, 100, 0, 10, 10}, {200, 100, 0, 10, 10}, {200, 200, 0, 10, 10}, {100, 200, 0, 10, 10}}, true,
         {100, 200}, {"100,200 95,200 95,205 100,205"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Recorder r = draw([&](DrawingBuilder& b) {
            Polyline p;
            p.vertices = row.vertices;
            p.closed = row.closed;
            p.hasWidths = true;
            b.add(kRedProps, p);
        });
        std::vector<std::string> joins;
        for (const auto& [colour, loops] : r.polygons) {
            const auto& l = loops.at(0);
            if (std::none_of(l.begin(), l.end(), [&](const PixelPoint& q) {
                    return std::fabs(q.x - row.corner.x) < 1e-9 && std::fabs(q.y - row.corner.y) < 1e-9;
                }))
                continue;
            std::string text;
            for (const PixelPoint& q : l) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%s%g,%g", text.empty() ? "" : " ", q.x, q.y);
                text += buf;
            }
            joins.push_back(text);
        }
        EXPECT_EQ(joins, row.joins);
    }
    // The tip of the 63.4° corner's miter, (200 + 5·1.618, 145), reaches
    // past the centre line's box widened by the half width (x to 205):
    // the drawing's extents hold it.
    const auto d = build([](DrawingBuilder& b) {
        Polyline p;
        p.vertices = {{100, 150, 0, 10, 10}, {200, 150, 0, 10, 10}, {150, 250, 0, 10, 10}};
        p.hasWidths = true;
        b.add(kRedProps, p);
    });
    ASSERT_TRUE(d->extents());
    EXPECT_NEAR(d->extents()->x2, 208.0902, 1e-4);
}

TEST(DrawingOrder, FillsCoverWhatComesBeforeThemOnly)
{
    // Red lines before and after a wipeout and a black solid; batching per
    // colour must not lift the first red line over the fills nor sink the
    // last one under them.
    const Recorder r = draw([](DrawingBuilder& b) {
        b.add(kRedProps, Line{{0, 150}, {400, 150}});
        b.add(Props{}, Image{{}, {}, {}, {{100, 100}, {200, 100}, {200, 200}, {100, 200}}, true});
        b.add(Props{0, {Colour::Index, 7}}, Solid{{{250, 100}, {300, 100}, {300, 200}, {250, 200}}});
        b.add(kRedProps, Line{{0, 160}, {400, 160}});
    });
    std::vector<std::pair<char, std::uint32_t>> expected{
        {'l', kRed}, {'f', 0xFFFFFFFF}, {'l', kBlack}, {'f', kBlack}, {'l', kRed}};
    EXPECT_EQ(r.calls, expected);
    // Wipeout: the background over its area, and its frame (black here).
    EXPECT_TRUE(filled(r, 0xFFFFFFFF, 150, 150));

    // Far out one dot stands for a pixel; a fill over that pixel covers
    // the dot, so a later point there gets its own.
    const Recorder dots = draw([](DrawingBuilder& b) {
        b.add(kRedProps, PointMark{{150, 150}});
        b.add(Props{}, Solid{{{100, 100}, {200, 100}, {200, 200}, {100, 200}}});
        b.add(kRedProps, PointMark{{150.2, 149.8}});   // the same pixel (150, 150)
    });
    std::vector<std::pair<char, std::uint32_t>> dotCalls{{'p', kRed}, {'f', kBlack}, {'p', kRed}};
    EXPECT_EQ(dots.calls, dotCalls);
}

TEST(NewKinds, XLinesRaysFacesMeshesImages)
{
    const auto d = build([](DrawingBuilder& b) {
        b.add(Props{}, XLine{{100, 100}, {1, 1}, false});
        b.add(Props{}, XLine{{200, 50}, {0, 2}, true});
        b.add(Props{}, Line{{10, 10}, {20, 20}});
    });
    // Left out of the extents.
    ASSERT_TRUE(d->extents());
    EXPECT_DOUBLE_EQ(d->extents()->x1, 10);
    EXPECT_DOUBLE_EQ(d->extents()->x2, 20);
    Recorder r;
    render(*d, kView, r);
    auto segs = r.allSegments();
    ASSERT_EQ(segs.size(), 3u);
    // The XLINE across the whole padded panel, x − y = 0 in the world:
    // pixel (x, 300 − x), cut at x = −3 and y = −3 (x = 303).
    EXPECT_TRUE(std::any_of(segs.begin(), segs.end(), [](const PixelSegment& s) {
        return std::fabs(std::min(s.x1, s.x2) - (-3)) < 1e-9 && std::fabs(std::max(s.x1, s.x2) - 303) < 1e-9;
    }));
    // The RAY from (200, 50) up: pixel rows 250 up to the pad at −3.
    EXPECT_TRUE(std::any_of(segs.begin(), segs.end(), [](const PixelSegment& s) {
        return s.x1 == 200 && s.x2 == 200 && std::max(s.y1, s.y2) == 250 && std::min(s.y1, s.y2) == -3;
    }));

    const Recorder faces = draw([](DrawingBuilder& b) {
        // Edge 1 (from corner 1 to 2) hidden.
        b.add(Props{}, Face3D{{{100, 100}, {200, 100}, {200, 200}, {100, 200}}, 2});
        Mesh m;
        m.vertices = {{300, 100}, {350, 100}, {350, 150}};
        m.edges = {0, 1, 1, 2, 7, 0};   // the last pair names no vertex
        b.add(Props{}, m);
        Image img;
        img.boundary = {{10, 10}, {50, 10}, {50, 40}, {10, 40}};
        b.add(Props{}, img);
    });
    EXPECT_EQ(faces.allSegments().size(), 3u + 2u + 4u);
    EXPECT_TRUE(faces.polygons.empty());
}

TEST(PlantedFaults, BulgesSplinesAndLayerZero)
{
    // A polyline with a negative bulge from (100, 150) to (200, 150): the
    // clockwise half circle above, through world (150, 200), pixel row 100.
    const Recorder arc = draw([](DrawingBuilder& b) {
        b.add(Props{}, Polyline{vertices({{100, 150, -1}, {200, 150, 0}}), false});
    });
    double top = 1e9, bottom = -1e9;
    for (const PixelSegment& s : arc.allSegments()) {
        top = std::min({top, s.y1, s.y2});
        bottom = std::max({bottom, s.y1, s.y2});
    }
    EXPECT_NEAR(top, 100, 0.3) << "drawn straight or counter-clockwise";
    EXPECT_NEAR(bottom, 150, 1e-9);

    // Layer "0" off: its entities in model space are not drawn; in a block
    // inserted on a visible layer they take that layer and are.
    const Recorder layer0 = draw([](DrawingBuilder& b) {
        b.addLayer(Layer{"0", {Colour::Index, 7}, false});
        b.addLayer(Layer{"shown", {Colour::Index, 5}, true});
        b.add(Props{0, {}}, Line{{0, 10}, {100, 10}});
        b.beginBlock("B", {0, 0});
        b.add(Props{0, {}}, Line{{0, 0}, {100, 0}});
        b.endBlock();
        b.add(Props{1, {}}, Insert{"B", {0, 50}});
    });
    ASSERT_EQ(layer0.allSegments().size(), 1u);
    EXPECT_EQ(layer0.segments.begin()->first, 0xFF0000FFu);
    EXPECT_DOUBLE_EQ(layer0.allSegments()[0].y1, 250);

    // A closed spline through fit points comes back to its first point.
    const Recorder spline = draw([](DrawingBuilder& b) {
        Spline s;
        s.fit = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
        s.closed = true;
        b.add(Props{}, s);
    }, kView, RenderOptions{true, false});
    const auto segs = spline.allSegments();
    ASSERT_FALSE(segs.empty());
    EXPECT_NEAR(segs.back().x2, segs.front().x1, 1e-9);
    EXPECT_NEAR(segs.back().y2, segs.front().y1, 1e-9);
    EXPECT_NEAR(segs.front().x1, 100, 1e-9);
    EXPECT_NEAR(segs.front().y1, 200, 1e-9);
}

TEST(InsertArrays, CopiesInOnePixelAreDrawnOnce)
{
    // 32767 × 32767 copies at spacing 0 and at spacing 1/1000 (a copy
    // every 1/1000 pixel): one copy, or one per pixel of the 33 × 33 pixels
    // the array covers, is drawn, whatever the array holds.
    struct Row {
        const char* name;
        double spacing;
        std::size_t maxSegments;
    };
    for (const Row& row : {Row{"spacing 0", 0, 1}, Row{"spacing 1/1000", 1e-3, 33u * 33u}}) {
        const auto d = build([&](DrawingBuilder& b) {
            b.beginBlock("C", {0, 0});
            b.add(Props{}, Circle{{0, 0}, 10});
            b.add(Props{}, Line{{0, 0}, {10, 0}});
            b.endBlock();
            b.add(Props{}, Insert{"C", {200, 150}, 1, 1, 0, 32767, 32767, row.spacing, row.spacing});
            b.add(Props{}, Line{{0, 0}, {1, 1}});
        });
        Recorder r;
        const RenderStats stats = render(*d, kView, r);
        EXPECT_LE(r.segments.at(kBlack).size(), row.maxSegments * 200) << row.name;
        EXPECT_LE(stats.itemsVisited, row.maxSegments * 2 + 2) << row.name;
    }
}

TEST(InsertArrays, DenseAxesAreSweptAndOverlappingCopiesBounded)
{
    // A 10-unit line repeated 1000 × 1000 times 0.01 apart: under a pixel
    // apart both ways, so one copy swept over the array's 9.99 × 9.99
    // stands for all: the parallelogram (100, 100)-(119.99, 109.99) filled.
    const Recorder swept = draw([](DrawingBuilder& b) {
        b.beginBlock("L", {0, 0});
        b.add(Props{}, Line{{0, 0}, {10, 0}});
        b.endBlock();
        b.add(Props{}, Insert{"L", {100, 100}, 1, 1, 0, 1000, 1000, 0.01, 0.01});
    });
    EXPECT_TRUE(filled(swept, kBlack, 101, 300 - 101));
    EXPECT_TRUE(filled(swept, kBlack, 118, 300 - 109));
    EXPECT_FALSE(filled(swept, kBlack, 121, 300 - 105));
    EXPECT_FALSE(filled(swept, kBlack, 110, 300 - 111));
    // Only the columns dense: each of the three rows 20 apart is the line
    // swept along itself, from x = 100 to 119.99.
    const Recorder rows = draw([](DrawingBuilder& b) {
        b.beginBlock("L", {0, 0});
        b.add(Props{}, Line{{0, 0}, {10, 0}});
        b.endBlock();
        b.add(Props{}, Insert{"L", {100, 100}, 1, 1, 0, 1000, 3, 0.01, 20});
    });
    for (const double y : {200.0, 180.0, 160.0}) {
        double lo = 1e9, hi = -1e9;
        for (const PixelSegment& s : rows.allSegments())
            if (s.y1 == y && s.y2 == y) {
                lo = std::min({lo, s.x1, s.x2});
                hi = std::max({hi, s.x1, s.x2});
            }
        EXPECT_NEAR(lo, 100, 1e-9) << y;
        EXPECT_NEAR(hi, 119.99, 1e-9) << y;
    }

    // Circles of radius 100 1.5 pixels apart, 2000 × 1000 of them, on a
    // 1920 × 1080 panel: about 10^6 copies show, overlapping thousands of
    // times over, some 6·10^7 segments in all; what the array hands out
    // stays within three times 2^20 pieces and a copy's, spread over the
    // whole array.
    const auto d = build([](DrawingBuilder& b) {
        b.beginBlock("C", {0, 0});
        b.add(Props{}, Circle{{0, 0}, 100});
        b.endBlock();
        b.add(Props{}, Insert{"C", {0, 0}, 1, 1, 0, 2000, 1000, 1.5, 1.5});
    });
    Recorder r;
    const RenderStats stats = render(*d, View{0, 0, 1, 1080, 1920, 1080}, r);
    EXPECT_GT(stats.segments, 100000u);
    EXPECT_LT(stats.segments + stats.points, 3u * 1048576u + 1000u);
    // The copies drawn are spread up to the panel's far corner.
    const auto segs = r.allSegments();
    EXPECT_TRUE(
        std::any_of(segs.begin(), segs.end(), [](const PixelSegment& s) { return s.x1 > 1900 && s.y1 < 20; }));
}

TEST(HostileStyles, ExtremeValuesGiveFinitePixelsQuickly)
{
    // Each new path with numbers at the edges of double, seen from views
    // at the edges of zoom: every pixel handed out is finite and the
    // output stays small.
    struct Row {
        const char* name;
        std::function<void(DrawingBuilder&)> add;
    };
    const Row rows[] = {
        {"dash pattern of huge and tiny lengths",
         [](DrawingBuilder& b) {
             b.addLinetype(Linetype{"HUGE", {1e300, -1e-300, 0, -1e300}});
             Props p;
             p.linetype = 1;
             p.linetypeScale = 1e300;
             b.add(p, Line{{-1e300, 0}, {1e300, 1}});
             b.add(p, Circle{{0, 0}, 1e300});
         }},
        {"dashed line from far beyond the panel",
         [](DrawingBuilder& b) {
             b.addLinetype(Linetype{"DASHED", {12, -3}});
             Props p;
             p.linetype = 1;
             b.add(p, Line{{-1e300, 0}, {1e300, 0}});
             b.add(p, Line{{-1e17, 150}, {1e17, 150}});
         }},
        {"pattern whose base lies far from its loops",
         [](DrawingBuilder& b) {
             Hatch h;
             h.loops = paths({vertices({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}})});
             PatternLine across;
             across.base = {0, 1e300};
             across.offset = {0, 10};
             PatternLine along;   // dashed, its base far along its lines
             along.base = {1e300, 0};
             along.offset = {0, 10};
             along.dashes = {12, -3};
             h.pattern = {across, along};
             b.add(Props{}, h);
         }},
        {"wide polyline of huge widths and bulges",
         [](DrawingBuilder& b) {
             Polyline pl;
             pl.vertices = {{0, 0, 1e300, 1e300, 0}, {1, 0, -1e-300, 1e-300, 1e300}, {1e300, 1e300, 0, 1, 1}};
             pl.hasWidths = true;
             b.add(Props{}, pl);
         }},
        {"pattern of tiny and huge offsets",
         [](DrawingBuilder& b) {
             Hatch h;
             h.loops = paths({vertices({{-1e300, -1e300, 0}, {1e300, -1e300, 0}, {1e300, 1e300, 0}})});
             PatternLine tiny;
             tiny.offset = {0, 1e-300};
             tiny.dashes = {1e-300, -1e300};
             PatternLine huge;
             huge.angle = 1e300;
             huge.base = {1e300, -1e300};
             huge.offset = {1e300, 1e300};
             h.pattern = {tiny, huge};
             b.add(Props{}, h);
         }},
        {"xline, ray and wipeout far out",
         [](DrawingBuilder& b) {
             b.add(Props{}, XLine{{1e300, -1e300}, {1e-300, 1}, false});
             b.add(Props{}, XLine{{-1e300, 1e300}, {1, 1e300}, true});
             b.add(Props{}, Image{{}, {}, {}, {{-1e300, 0}, {1e300, 0}, {0, 1e300}}, true});
         }},
        {"array of huge counts and tiny spacing, and of huge spacing",
         [](DrawingBuilder& b) {
             b.beginBlock("B", {0, 0});
             b.add(Props{}, Circle{{0, 0}, 1});
             b.endBlock();
             b.add(Props{}, Insert{"B", {0, 0}, 1, 1, 0.3, 4000000000u, 4000000000u, 1e-300, 1e-9});
             b.add(Props{}, Insert{"B", {0, 0}, 1, 1, 0, 4000000000u, 3, 1e300, 1e300});
         }},
    };
    struct Check : Output {
        std::size_t pieces = 0;
        bool finite = true;
        void at(double x, double y) { finite = finite && std::isfinite(x) && std::isfinite(y); }
        void lines(std::uint32_t, const PixelSegment* s, std::size_t n) override
        {
            for (std::size_t i = 0; i < n; ++i) {
                at(s[i].x1, s[i].y1);
                at(s[i].x2, s[i].y2);
            }
            pieces += n;
        }
        void points(std::uint32_t, const PixelPoint* p, std::size_t n) override
        {
            for (std::size_t i = 0; i < n; ++i)
                at(p[i].x, p[i].y);
            pieces += n;
        }
        void polygon(std::uint32_t, const std::vector<std::vector<PixelPoint>>& loops) override
        {
            for (const auto& l : loops)
                for (const PixelPoint& p : l)
                    at(p.x, p.y);
            ++pieces;
        }
        void text(const TextRun& t) override { at(t.anchor.x, t.anchor.y); }
    };
    for (const Row& row : rows) {
        const auto d = build([&](DrawingBuilder& b) { row.add(b); });
        for (const double scale : {1e-300, 1e-9, 1.0, 1e9, 1e300})
            for (const double at : {0.0, 1e300, -1e300}) {
                Check out;
                render(*d, View{at, at, scale, 300, 400, 300}, out);
                EXPECT_TRUE(out.finite) << row.name << " at scale " << scale << ", " << at;
                EXPECT_LT(out.pieces, 4000000u) << row.name << " at scale " << scale << ", " << at;
            }
    }
}
