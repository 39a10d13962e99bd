// Sheets drawn: the paper, the sheet's own entities, and model space seen
// through each viewport at its scale and twist, cut to its rectangle or
// clip outline, with the layers frozen in it hidden there only.
// The view: sheet (0, 0) at the bottom-left pixel corner, one pixel per
// millimetre, a 400 × 300 panel; so sheet (x, y) is pixel (x, 300 − y).

#include "Drawing.h"
#include "Recorder.h"
#include "DrawingPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

using namespace drawing;

namespace {

const View kView{0, 0, 1, 300, 400, 300};
// Layers 1 Walls, 2 Notes, 3 Frames in true colours as drawn.
constexpr std::uint32_t kWalls = 0xFFFF0000, kNotes = 0xFF008000, kFrames = 0xFF0000FF;
constexpr std::uint32_t kPaper = 0xFF808080, kPrintable = 0xFFC8C8C8;

Props on(std::uint32_t layer)
{
    Props p;
    p.layer = layer;
    return p;
}

Viewport view(Point2 centre, double w, double h, Point2 viewCentre, double viewHeight)
{
    Viewport v;
    v.id = 2;
    v.centre = centre;
    v.width = w;
    v.height = h;
    v.viewCentre = viewCentre;
    v.viewHeight = viewHeight;
    return v;
}

// Model space: a 1000-unit square with a line from its centre to its right
// side (Walls), a circle of radius 100 at its centre (Notes), and a filled
// 400-unit square at (2000, 0) (Walls).
void model(DrawingBuilder& b)
{
    b.addLayer({"0", {Colour::Index, 7}});
    b.addLayer({"Walls", {Colour::True, 0xFF0000}});
    b.addLayer({"Notes", {Colour::True, 0x008000}});
    b.addLayer({"Frames", {Colour::True, 0x0000FF}});
    Polyline square;
    square.closed = true;
    square.vertices = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    b.add(on(1), square);
    b.add(on(1), Line{{500, 500}, {1000, 500}});
    b.add(on(2), Circle{{500, 500}, 100});
    b.add(on(1), Solid{{{2000, 0}, {2400, 0}, {2400, 400}, {2000, 400}}});
}

Layout layout(const char* name, const char* block, int tab)
{
    Layout l;
    l.name = name;
    l.block = block;
    l.tabOrder = tab;
    return l;
}

Recorder drawSheet(const std::function<void(DrawingBuilder&)>& sheets, int sheet = 0, RenderOptions o = {})
{
    DrawingBuilder b;
    model(b);
    sheets(b);
    const auto d = b.finish();
    Recorder r;
    o.sheet = sheet;
    render(*d, kView, r, o);
    return r;
}

bool near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// Segments of one colour as "x1,y1 x2,y2", rounded to a thousandth, each
// with its lower end first, sorted.
std::vector<std::string> segmentsOf(const Recorder& r, std::uint32_t argb)
{
    std::vector<std::string> out;
    const auto found = r.segments.find(argb);
    if (found == r.segments.end())
        return out;
    auto num = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", std::round(v * 1000) / 1000 + 0.0);
        return std::string(buf);
    };
    for (const PixelSegment& s : found->second) {
        PixelSegment k = s;
        if (std::make_pair(k.x2, k.y2) < std::make_pair(k.x1, k.y1))
            k = {s.x2, s.y2, s.x1, s.y1};
        out.push_back(num(k.x1) + "," + num(k.y1) + " " + num(k.x2) + "," + num(k.y2));
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// At 1:50 (40 mm showing 2000 units) the 1000-unit square is 20 mm on the
// sheet, centred on the viewport; the viewport's frame on its layer.
TEST(SheetDraw, ViewportAtAScaleShowsModelSpaceInPlace)
{
    const Recorder r = drawSheet([](DrawingBuilder& b) {
        b.beginLayout("*Paper_Space");
        b.addViewport(on(3), view({100, 100}, 40, 40, {500, 500}, 2000));
        b.endLayout();
        b.addLayout(layout("Plan", "*Paper_Space", 1));
    });
    EXPECT_EQ(segmentsOf(r, kWalls), (std::vector<std::string>{"100,200 110,200", "110,190 110,210",
                                                               "90,190 110,190", "90,190 90,210",
                                                               "90,210 110,210"}));
    EXPECT_EQ(segmentsOf(r, kFrames), (std::vector<std::string>{"120,180 120,220", "80,180 120,180",
                                                                "80,180 80,220", "80,220 120,220"}));
}

// A twist turns the model counter-clockwise on the sheet: after a quarter
// turn the line to the square's right side points up, and one drawn up
// from the centre points left.
TEST(SheetDraw, TwistedViewportTurnsTheModel)
{
    const Recorder r = drawSheet([](DrawingBuilder& b) {
        b.add(on(1), Line{{500, 500}, {500, 700}});
        b.beginLayout("*Paper_Space");
        Viewport v = view({250, 100}, 40, 40, {500, 500}, 2000);
        v.twist = std::acos(-1.0) / 2;
        b.addViewport(on(3), v);
        b.endLayout();
    });
    const auto walls = segmentsOf(r, kWalls);
    EXPECT_NE(std::find(walls.begin(), walls.end(), "250,190 250,200"), walls.end());
    EXPECT_NE(std::find(walls.begin(), walls.end(), "246,200 250,200"), walls.end());
    EXPECT_EQ(std::find(walls.begin(), walls.end(), "250,200 260,200"), walls.end());
}

// A twisted viewport's walk visits the groups of items its turned view
// meets, about as many as the same view untwisted, not all those in the
// box around it (twice the area at an eighth of a turn).
TEST(SheetDraw, TwistedViewportVisitsWhatItShows)
{
    auto visited = [](double twist) {
        DrawingBuilder b;
        b.addLayer({"0", {Colour::Index, 7}});
        // 200 × 200 short lines 10 units apart, in groups of a few of them.
        for (int i = 0; i < 200; ++i)
            for (int j = 0; j < 200; ++j)
                b.add(Props{}, Line{{i * 10.0, j * 10.0}, {i * 10.0 + 5, j * 10.0}});
        b.beginLayout("*Paper_Space");
        Viewport v = view({200, 150}, 100, 100, {1000, 1000}, 500);
        v.twist = twist;
        b.addViewport(Props{}, v);
        b.endLayout();
        const auto d = b.finish();
        Recorder r;
        RenderOptions o{true, false};   // item by item: what the walk visits
        o.sheet = 0;
        return render(*d, kView, r, o).itemsVisited;
    };
    const std::size_t straight = visited(0), turned = visited(std::acos(-1.0) / 4);
    EXPECT_GT(straight, 2500u);
    EXPECT_LT(turned, straight * 5 / 4) << straight << " untwisted";
}

// A layer frozen in one viewport is hidden there and shown in the other;
// the model view shows it.
TEST(SheetDraw, LayerFrozenInOneViewportOnly)
{
    const Recorder r = drawSheet([](DrawingBuilder& b) {
        b.beginLayout("*Paper_Space");
        Viewport a = view({100, 100}, 40, 40, {500, 500}, 2000);
        a.frozenLayers = {2};
        b.addViewport(on(3), a);
        b.addViewport(on(3), view({250, 100}, 40, 40, {500, 500}, 2000));
        b.endLayout();
    });
    ASSERT_TRUE(r.segments.count(kNotes));
    for (const PixelSegment& s : r.segments.at(kNotes))
        for (const PixelPoint p : {PixelPoint{s.x1, s.y1}, PixelPoint{s.x2, s.y2}}) {
            // Radius 100 at 1:50 is 2 pixels round the second viewport's centre.
            EXPECT_NEAR(std::hypot(p.x - 250, p.y - 200), 2, 0.3);
        }
}

// The cut: a viewport smaller than what it shows draws nothing outside its
// rectangle, model-space fills included.
TEST(SheetDraw, FillsAndLinesAreCutToTheViewport)
{
    // 20 mm showing 400 units around (2000, 0): the filled square's lower
    // left quarter fills the viewport's upper right quarter.
    const Recorder r = drawSheet([](DrawingBuilder& b) {
        b.beginLayout("*Paper_Space");
        b.addViewport(on(3), view({300, 200}, 20, 20, {2000, 0}, 400));
        b.endLayout();
    });
    ASSERT_EQ(r.polygons.size(), 1u);
    EXPECT_EQ(r.polygons[0].first, kWalls);
    std::vector<PixelPoint> loop = r.polygons[0].second.at(0);
    double x1 = 1e9, y1 = 1e9, x2 = -1e9, y2 = -1e9;
    for (const PixelPoint& p : loop)
        x1 = std::min(x1, p.x), y1 = std::min(y1, p.y), x2 = std::max(x2, p.x), y2 = std::max(y2, p.y);
    EXPECT_TRUE(near(x1, 300) && near(x2, 310) && near(y1, 90) && near(y2, 100))
        << x1 << " " << y1 << " " << x2 << " " << y2;
    EXPECT_NEAR(loopArea(loop), 100, 1e-6);
    // The square's outline and line lie far off in model units: none shows.
    EXPECT_EQ(segmentsOf(r, kWalls), std::vector<std::string>{});
}

// Viewports cut to a triangle, an L (not convex), a circle (bulges), an
// ellipse and a closed spline (a rational circle), each over the filled
// square that covers the viewport's whole box: the fill covers the
// outline's area and nothing outside it; a line through keeps only its
// inside parts.
TEST(SheetDraw, ClippedViewportDrawsNothingOutsideItsOutline)
{
    const double h = std::sqrt(0.5);
    Spline ring;   // the circle of radius 50 about (100, 100), in four quarters
    ring.degree = 2;
    ring.knots = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
    ring.control = {{150, 100}, {150, 150}, {100, 150}, {50, 150}, {50, 100},
                    {50, 50},   {100, 50},  {150, 50},  {150, 100}};
    ring.weights = {1, h, 1, h, 1, h, 1, h, 1};
    ring.closed = true;
    struct Case {
        const char* name;
        std::vector<Vertex> clip;
        std::optional<Ellipse> ellipse;
        std::optional<Spline> spline;
        std::function<bool(double, double)> inside;   // sheet coordinates, with a little room
        double area, areaTolerance;
        std::vector<std::string> line;   // the line at sheet y 100 (pixel 200)
    };
    const double e = 1e-6;
    const Case cases[] = {
        {"triangle",
         {{50, 50}, {150, 50}, {100, 150}},
         {},
         {},
         [e](double x, double y) { return y >= 50 - e && std::fabs(x - 100) <= (150 - y) / 2 + e; },
         5000, 1e-6, {"75,200 125,200"}},
        {"L, not convex",
         {{50, 50}, {150, 50}, {150, 90}, {90, 90}, {90, 150}, {50, 150}},
         {},
         {},
         [e](double x, double y) {
             return (x >= 50 - e && x <= 150 + e && y >= 50 - e && y <= 90 + e) ||
                    (x >= 50 - e && x <= 90 + e && y >= 50 - e && y <= 150 + e);
         },
         100 * 40 + 40 * 60, 1e-6, {"50,200 90,200"}},
        {"circle of two half-circle bulges",
         {{50, 100, 1}, {150, 100, 1}},
         {},
         {},
         [e](double x, double y) { return std::hypot(x - 100, y - 100) <= 50 + e; },
         // Chords within a quarter pixel of the circle: short of its area
         // by less than its circumference (314) times a quarter.
         std::acos(-1.0) * 2500, 79, {"50,200 150,200"}},
        // Made a polygon once, its chords within 1/100000 of its size (the
        // major axis, 100): short of its area by less than its
        // circumference (242) times 0.001. An odd number of chords: none
        // ends on the far end of the major axis.
        {"whole ellipse, lying",
         {},
         Ellipse{{100, 100}, {50, 0}, 0.5, 0, 2 * std::acos(-1.0)},
         {},
         [e](double x, double y) { return std::hypot((x - 100) / 50, (y - 100) / 25) <= 1 + e; },
         std::acos(-1.0) * 1250, 0.25, {"50.001,200 150,200"}},
        // Its size the diagonal of its control points' box (141): short by
        // less than 314 times 0.00141.
        {"closed spline",
         {},
         {},
         ring,
         [e](double x, double y) { return std::hypot(x - 100, y - 100) <= 50 + e; },
         std::acos(-1.0) * 2500, 0.45, {"50,200 150,200"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Recorder r = drawSheet([&](DrawingBuilder& b) {
            b.add(on(1), Line{{2000, 200}, {2400, 200}});
            b.beginLayout("*Paper_Space1");
            Viewport v = view({100, 100}, 100, 100, {2200, 200}, 400);
            v.clip = c.clip;
            v.clipEllipse = c.ellipse;
            v.clipSpline = c.spline;
            b.addViewport(on(3), v);
            b.endLayout();
        });
        double total = 0;
        for (const auto& [argb, loops] : r.polygons) {
            EXPECT_EQ(argb, kWalls);
            for (const auto& loop : loops) {
                total += loopArea(loop);
                for (const PixelPoint& p : loop)
                    EXPECT_TRUE(c.inside(p.x, 300 - p.y)) << p.x << ", " << p.y;
            }
        }
        EXPECT_NEAR(total, c.area, c.areaTolerance);
        EXPECT_EQ(segmentsOf(r, kWalls), c.line);
        // The frame is the clip entity's to draw, not the viewport's.
        EXPECT_EQ(segmentsOf(r, kFrames), std::vector<std::string>{});
    }
}

// An ellipse or spline outline that encloses nothing, or cannot be drawn,
// leaves the viewport its rectangle: the fill covers the whole 100 × 100.
TEST(SheetDraw, CurveOutlinesEnclosingNothingLeaveTheRectangle)
{
    const double nan = std::nan("");
    Spline open;
    open.degree = 1;
    open.knots = {0, 0, 1, 2, 3, 3};
    open.control = {{50, 50}, {150, 50}, {100, 150}, {50, 50}};
    Spline badKnots = open;
    badKnots.closed = true;
    badKnots.knots = {0, 1};
    struct Case {
        const char* name;
        std::optional<Ellipse> ellipse;
        std::optional<Spline> spline;
    };
    const Case cases[] = {
        {"elliptic arc", Ellipse{{100, 100}, {50, 0}, 0.5, 0, 3}, {}},
        {"ellipse of ratio 0", Ellipse{{100, 100}, {50, 0}, 0, 0, 2 * std::acos(-1.0)}, {}},
        {"ellipse of no size", Ellipse{{100, 100}, {0, 0}, 0.5, 0, 2 * std::acos(-1.0)}, {}},
        {"ellipse off the numbers", Ellipse{{nan, 100}, {50, 0}, 0.5, 0, 2 * std::acos(-1.0)}, {}},
        {"open spline", {}, open},
        {"spline whose knots do not fit", {}, badKnots},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Recorder r = drawSheet([&](DrawingBuilder& b) {
            b.beginLayout("*Paper_Space1");
            Viewport v = view({100, 100}, 100, 100, {2200, 200}, 400);
            v.clipEllipse = c.ellipse;
            v.clipSpline = c.spline;
            b.addViewport(on(3), v);
            b.endLayout();
        });
        double total = 0;
        for (const auto& [argb, loops] : r.polygons)
            for (const auto& loop : loops)
                total += loopArea(loop);
        EXPECT_NEAR(total, 10000, 1e-6);
    }
}

// The model view is not changed by sheets; the sheet's own view (id 1) and
// viewports that are off are not drawn.
TEST(SheetDraw, ModelViewAndViewportsNotDrawn)
{
    auto sheets = [](DrawingBuilder& b) {
        b.beginLayout("*Paper_Space");
        Viewport own = view({100, 100}, 40, 40, {500, 500}, 2000);
        own.id = 1;
        b.addViewport(on(3), own);
        Viewport off = view({250, 100}, 40, 40, {500, 500}, 2000);
        off.on = false;
        b.addViewport(on(3), off);
        b.add(on(0), Line{{0, 0}, {300, 0}});
        b.endLayout();
    };
    const Recorder sheet = drawSheet(sheets);
    EXPECT_EQ(segmentsOf(sheet, kWalls), std::vector<std::string>{});
    EXPECT_EQ(segmentsOf(sheet, 0xFF000000), (std::vector<std::string>{"0,300 300,300"}));
    // The frame of the viewport that is off still shows; the sheet's own none.
    EXPECT_EQ(segmentsOf(sheet, kFrames).size(), 4u);

    const Recorder modelView = drawSheet(sheets, -1);
    EXPECT_EQ(segmentsOf(modelView, 0xFF000000), std::vector<std::string>{});
    EXPECT_FALSE(segmentsOf(modelView, kWalls).empty());
    // A sheet past the end draws nothing.
    const Recorder none = drawSheet(sheets, 5);
    EXPECT_TRUE(none.calls.empty());
}

// The paper as plotted: turned a quarter with its margins, placed so the
// sheet's origin is the printable area's corner moved by the plot origin.
TEST(SheetDraw, PaperAndPrintableArea)
{
    DrawingBuilder b;
    model(b);
    Layout l = layout("Plan", "*Paper_Space", 2);
    l.paperWidth = 420;
    l.paperHeight = 297;
    l.marginLeft = 40, l.marginBottom = 30, l.marginRight = 20, l.marginTop = 10;
    l.plotOrigin = {5, 2};
    l.plotRotation = 1;
    l.plotScale = 2;
    b.addLayout(l);
    b.addLayout(layout("First", "*Paper_Space0", 1));
    b.beginLayout("*Paper_Space0");
    b.add(on(0), Circle{{10, 10}, 5});
    b.endLayout();
    const auto d = b.finish();
    const std::vector<SheetInfo> sheets = d->sheets();
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].name, "First");
    const SheetInfo& plan = sheets[1];
    EXPECT_EQ(plan.name, "Plan");
    EXPECT_TRUE(near(plan.paperWidth, 297) && near(plan.paperHeight, 420));
    EXPECT_TRUE(near(plan.marginLeft, 10) && near(plan.marginBottom, 40) && near(plan.marginRight, 30) &&
                near(plan.marginTop, 20));
    EXPECT_TRUE(near(plan.paper.x1, -7.5) && near(plan.paper.y1, -21) && near(plan.paper.x2, 141) &&
                near(plan.paper.y2, 189));
    EXPECT_TRUE(near(plan.printable.x1, -2.5) && near(plan.printable.y1, -1) && near(plan.printable.x2, 126) &&
                near(plan.printable.y2, 179));
    // Without paper, the sheet's content is its extent.
    const auto first = d->sheetExtents(0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(near(first->x1, 5) && near(first->y1, 5) && near(first->x2, 15) && near(first->y2, 15));
    EXPECT_FALSE(d->sheetExtents(2));
    EXPECT_FALSE(d->modelEmpty());

    // Sheet (x, y) at pixel (x + 10, 270 − y).
    Recorder r;
    RenderOptions o;
    o.sheet = 1;
    render(*d, View{-10, -30, 1, 300, 400, 300}, r, o);
    EXPECT_EQ(segmentsOf(r, kPaper), (std::vector<std::string>{"151,81 151,291", "2.5,291 151,291",
                                                               "2.5,81 151,81", "2.5,81 2.5,291"}));
    EXPECT_EQ(segmentsOf(r, kPrintable).size(), 4u);
}

namespace {

// Keeps the width of every wide run of segments, as "width×count".
struct WidthRecorder : Recorder {
    std::vector<std::string> wide;
    void wideLines(std::uint32_t argb, double width, const PixelSegment* s, std::size_t n) override
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%08X %g×%zu", unsigned(argb), width, n);
        wide.push_back(buf);
        lines(argb, s, n);
    }
};

}  // namespace

// With the drawing's lineweight display on, lines on a sheet are as wide as
// their weight in paper millimetres (here 4 pixels a millimetre): the
// entity's own, else its layer's; model space through a viewport too,
// whatever the viewport's scale. Under a pixel they stay thin; the model
// view and the switch turned off draw everything thin.
TEST(SheetDraw, LineweightsInPaperMillimetres)
{
    DrawingBuilder b;
    Header h;
    h.lineweightDisplay = true;
    b.setHeader(h);
    b.addLayer({"0", {Colour::Index, 7}});
    Layer heavy{"Heavy", {Colour::True, 0x0000FF}};
    heavy.lineweight = 100;   // 1 mm
    b.addLayer(heavy);
    Props half = on(0);
    half.lineweight = 50;   // 0.5 mm
    Props hair = on(0);
    hair.lineweight = 13;   // 0.13 mm: half a pixel
    b.add(half, Line{{0, 0}, {1000, 0}});   // model space
    b.beginLayout("*Paper_Space");
    b.add(half, Line{{0, 10}, {20, 10}});
    b.add(hair, Line{{0, 20}, {20, 20}});
    b.add(on(1), Line{{0, 30}, {20, 30}});
    b.addViewport(on(0), view({50, 50}, 20, 20, {500, 0}, 2000));
    b.endLayout();
    b.addLayout(layout("Plan", "*Paper_Space", 1));
    const auto d = b.finish();
    const View v{0, 0, 4, 300, 400, 300};

    WidthRecorder sheet;
    RenderOptions o;
    o.sheet = 0;
    render(*d, v, sheet, o);
    std::sort(sheet.wide.begin(), sheet.wide.end());
    EXPECT_EQ(sheet.wide, (std::vector<std::string>{"FF000000 2×1", "FF000000 2×1", "FF0000FF 4×1"}));

    WidthRecorder thin;
    o.lineweights = false;
    render(*d, v, thin, o);
    EXPECT_EQ(thin.wide, std::vector<std::string>{});
    WidthRecorder modelView;
    render(*d, v, modelView);
    EXPECT_EQ(modelView.wide, std::vector<std::string>{});
}
