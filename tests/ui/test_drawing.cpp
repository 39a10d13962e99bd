// A loaded drawing takes the built-in figure's place in the redraw; without
// one the figure is back exactly as before.

#include "drawing/BoundaryPath.h"
#include "Drawing.h"
#include "DrawingPainter.h"
#include "dxf/DxfReader.h"
#include "Harness.h"
#include "UnitVal.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <string>

using namespace harness;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Clears the program-wide drawing whatever a test does.
struct LoadedGuard {
    ~LoadedGuard() { LoadedDrawing.reset(); }
};

bool isPureRed(QRgb c)
{
    return qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 0;
}

bool isDark(QRgb c)
{
    return qRed(c) < 128 && qGreen(c) < 128 && qBlue(c) < 128;
}

int count(const QImage& img, const QRect& r, bool (*pred)(QRgb))
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += pred(img.pixel(x, y)) ? 1 : 0;
    return n;
}

}  // namespace

TEST(RenderDrawing, LoadedDrawingReplacesTheFigure)
{
    WriteIni(std::nullopt);
    LoadedGuard guard;
    Viewer v;
    drawing::DrawingBuilder b;
    drawing::Props red;
    red.colour = {drawing::Colour::Index, 1};
    b.add(red, drawing::Line{{10, 100}, {390, 100}});
    b.add(drawing::Props{}, drawing::Circle{{300, 200}, 40});
    drawing::Text hello;
    hello.formatted = "HELLO";
    hello.first = {20, 150};
    hello.height = 20;
    b.add(drawing::Props{}, hello);
    b.beginBlock("tick", {0, 0});
    b.add(red, drawing::Line{{0, 0}, {0, 30}});
    b.endBlock();
    b.add(drawing::Props{}, drawing::Insert{"tick", {200, 20}, 1, 1, -kPi / 2});
    LoadedDrawing = b.finish();

    SetView(0, 0, 1, 400, 300);
    v->dispDraw();
    const QImage& img = v->im->Bitmap();
    ASSERT_EQ(img.size(), QSize(400, 300));
    // World y = 100 is pixel row 200; one pixel wide, crisp, in ACI red.
    EXPECT_EQ(count(img, QRect(20, 199, 360, 2), isPureRed), 360);
    EXPECT_EQ(count(img, QRect(20, 195, 360, 3), isPureRed), 0) << "one pixel wide";
    // The insert turned a quarter clockwise: x 200..230 along row 280.
    EXPECT_GE(count(img, QRect(202, 279, 26, 2), isPureRed), 26);
    // The circle (colour 7, drawn black) crosses row 100 at x = 260 and 340.
    EXPECT_GE(count(img, QRect(258, 98, 5, 5), isDark), 1);
    EXPECT_GE(count(img, QRect(338, 98, 5, 5), isDark), 1);
    EXPECT_EQ(count(img, QRect(280, 80, 40, 40), isDark), 0) << "inside the circle";
    // The text: ink between its baseline (row 150) and its cap height (row 130).
    EXPECT_GT(count(img, QRect(20, 128, 80, 24), isDark), 40);
    EXPECT_EQ(count(img, QRect(20, 100, 80, 20), isDark), 0) << "nothing above the capitals";
    // No trace of the figure: its bottom side would be blue on row 299.
    EXPECT_TRUE(IsWhite(img.pixel(50, 299)));
    ASSERT_TRUE(v->RepBmp);
    EXPECT_EQ(*v->RepBmp, img);

    LoadedDrawing.reset();
    v->dispDraw();
    EXPECT_TRUE(IsBlue(v->im->Bitmap().pixel(50, 299))) << "the figure is back";
}

TEST(RenderDrawing, ExtremeViewsOfALoadedDrawingDrawQuietly)
{
    WriteIni(std::nullopt);
    LoadedGuard guard;
    Viewer v;
    drawing::DrawingBuilder b;
    b.add(drawing::Props{}, drawing::Circle{{0, 0}, 1e6});
    b.add(drawing::Props{}, drawing::Line{{-1e300, 0}, {1e300, 1}});
    LoadedDrawing = b.finish();
    struct Row { const char* name; double x1, y1, scale; };
    const Row rows[] = {
        {"deep inside the circle's rim", 1e6 - 1e-3, -1e-3, 1e8},
        {"far out", -1e12, -1e12, 1e-12},
        {"scale at its limit", 0, 0, 1e300},
    };
    for (const Row& r : rows) {
        SetView(r.x1, r.y1, r.scale, 400, 300);
        v->dispDraw();
        EXPECT_EQ(LogicalSize(v->im->Bitmap()), QSize(400, 300)) << r.name;
    }
}

// Far out most of a drawing becomes dots, which the painter stores straight
// into the bitmap's pixels; the raster engine's own points (forced here by
// a clip that covers the whole bitmap) give the very same image.
TEST(RenderDrawing, DotsStoredDirectlyMatchThePaintersPoints)
{
    drawing::DrawingBuilder b;
    for (int i = 0; i < 6; ++i)
        b.addLayer(drawing::Layer{"L" + std::to_string(i), {drawing::Colour::Index, std::uint32_t(1 + i)}, true});
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            drawing::Props p;
            p.layer = std::uint32_t(1 + (x * 7 + y * 3) % 6);
            if ((x + y) % 3 == 0)
                b.add(p, drawing::Circle{{x * 10.0 + 2, y * 10.0 + 3}, 1.5});
            else
                b.add(p, drawing::Line{{x * 10.0, y * 10.0}, {x * 10.0 + 4 + y % 5, y * 10.0 + 3}});
        }
    const auto d = b.finish();
    // Scales from about 0.05 to 2 pixels per drawing unit, at a panel
    // offset by fractions of a pixel.
    for (const double scale : {0.05, 0.13, 0.31, 0.77, 2.0}) {
        const drawing::View v{-3.3, -7.7, scale, 300, 400, 300};
        QImage direct(400, 300, QImage::Format_RGB32), painted(400, 300, QImage::Format_RGB32);
        direct.fill(Qt::white);
        painted.fill(Qt::white);
        {
            QPainter p(&direct);
            paintDrawing(p, *d, v);
        }
        {
            QPainter p(&painted);
            p.setClipRect(QRect(0, 0, 400, 300));
            paintDrawing(p, *d, v);
        }
        EXPECT_EQ(direct, painted) << "scale " << scale;
        EXPECT_NE(direct, QImage(400, 300, QImage::Format_RGB32)) << "scale " << scale;
    }
}

// Painted as the panel shows them: a dense pattern's stand-in is the
// pattern's red at 25 % over white, and a line drawn before it stays in
// sight under it; a wipeout paints its area white over a line before it; a
// tapered width is a filled outline.
TEST(RenderDrawing, StandInWipeoutAndWidthPixels)
{
    drawing::DrawingBuilder b;
    const drawing::Props red{0, {drawing::Colour::Index, 1}};
    b.add(drawing::Props{}, drawing::Line{{0, 150}, {400, 150}});   // black, under everything
    drawing::Hatch h;
    h.loops = {drawing::boundary::polylinePath({{10, 100, 0}, {110, 100, 0}, {110, 200, 0}, {10, 200, 0}})};
    drawing::PatternLine l;
    l.offset = {0, 1.25};   // lines 1.25 pixels apart: the stand-in
    l.dashes = {1, -4};     // a fifth of each lit: 16 % of the area
    h.pattern = {l};
    b.add(red, h);
    b.add(drawing::Props{}, drawing::Image{{}, {}, {}, {{150, 100}, {250, 100}, {250, 200}, {150, 200}}, true});
    drawing::Polyline taper;
    taper.vertices = {{300, 150, 0, 0, 40}, {380, 150, 0, 0, 0}};
    taper.hasWidths = true;
    b.add(red, taper);
    const auto d = b.finish();
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        paintDrawing(p, *d, drawing::View{0, 0, 1, 300, 400, 300});
    }
    const QRgb tint = img.pixel(60, 120);
    EXPECT_NEAR(qRed(tint), 255, 1);
    EXPECT_NEAR(qGreen(tint), 214, 1);
    EXPECT_NEAR(qBlue(tint), 214, 1);
    EXPECT_TRUE(isDark(img.pixel(60, 150))) << "the black line under the stand-in";
    EXPECT_EQ(img.pixel(200, 150), qRgb(255, 255, 255)) << "the line under the wipeout";
    EXPECT_TRUE(isDark(img.pixel(200, 100))) << "the wipeout's frame";
    EXPECT_TRUE(isPureRed(img.pixel(340, 140)));   // half width 10 at x = 340
    EXPECT_TRUE(isPureRed(img.pixel(340, 159)));
    EXPECT_EQ(img.pixel(340, 128), qRgb(255, 255, 255));
}

// ANSI31 (black lines at 45° every 3.175 units) over the whole panel: just
// under 2 pixels apart the stand-in fill is as dark, to a few levels, as the
// crisp lines drawn just over 2 pixels apart (a diagonal lights one pixel
// per row, every 2.84 pixels along a row: 35 % of the panel).
TEST(RenderDrawing, DenseAnsi31StandInIsAsDarkAsItsLines)
{
    drawing::DrawingBuilder b;
    drawing::Hatch h;
    h.loops = {drawing::boundary::polylinePath({{-1e4, -1e4, 0}, {1e4, -1e4, 0}, {1e4, 1e4, 0}, {-1e4, 1e4, 0}})};
    drawing::PatternLine l;
    l.angle = kPi / 4;
    const double k = 3.175 / std::sqrt(2.0);
    l.offset = {-k, k};
    h.pattern = {l};
    h.patternName = "ANSI31";
    b.add(drawing::Props{}, h);
    const auto d = b.finish();
    // The mean level of the panel's middle, drawn with the lines `spacing`
    // pixels apart.
    auto meanLevel = [&](double spacing) {
        QImage img(400, 300, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            paintDrawing(p, *d, drawing::View{0, 0, spacing / 3.175, 300, 400, 300});
        }
        double sum = 0;
        int n = 0;
        for (int y = 50; y < 250; ++y)
            for (int x = 50; x < 350; ++x, ++n)
                sum += qRed(img.pixel(x, y));
        return sum / n;
    };
    const double lines = meanLevel(2.01), standIn = meanLevel(1.99);
    EXPECT_NEAR(lines, 165.3, 1.5);     // 255 × (1 − 1 / (2.01·√2))
    EXPECT_NEAR(standIn, 164, 0.5);     // black at 91/255 over white
    EXPECT_NEAR(standIn, lines, 3);
}

// A solid hatch with an island, both loops counter-clockwise: under the
// nonzero rule the island would be filled as well, so only the even-odd
// rule of the painter itself (not just of the pass) keeps it background.
TEST(RenderDrawing, SolidHatchIslandStaysBackground)
{
    drawing::DrawingBuilder b;
    drawing::Hatch h;
    h.solidFill = true;
    h.loops = {drawing::boundary::polylinePath({{50, 50, 0}, {350, 50, 0}, {350, 250, 0}, {50, 250, 0}}),
               drawing::boundary::polylinePath({{150, 100, 0}, {250, 100, 0}, {250, 200, 0}, {150, 200, 0}})};
    b.add(drawing::Props{0, {drawing::Colour::Index, 1}}, h);
    const auto d = b.finish();
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        paintDrawing(p, *d, drawing::View{0, 0, 1, 300, 400, 300});
    }
    EXPECT_TRUE(isPureRed(img.pixel(100, 150))) << "between the loops";
    EXPECT_EQ(img.pixel(200, 150), qRgb(255, 255, 255)) << "inside the island";
    EXPECT_EQ(img.pixel(20, 150), qRgb(255, 255, 255)) << "outside";
}

// An MTEXT's caret escapes as the pass lays it out: ^J breaks the line, ^I
// is a tab, and no caret is left in what is drawn.
TEST(RenderDrawing, MTextCaretEscapesAreLaidOut)
{
    struct Runs : drawing::Output {
        std::vector<std::string> texts;
        std::vector<double> baselines;
        void lines(std::uint32_t, const drawing::PixelSegment*, std::size_t) override {}
        void points(std::uint32_t, const drawing::PixelPoint*, std::size_t) override {}
        void polygon(std::uint32_t, const std::vector<std::vector<drawing::PixelPoint>>&) override {}
        void text(const drawing::TextRun& t) override
        {
            texts.push_back(t.utf8);
            baselines.push_back(t.anchor.y);
        }
    };
    const std::string file = "0\nSECTION\n2\nENTITIES\n0\nMTEXT\n10\n10\n20\n200\n40\n10\n71\n1\n1\nA^JB^IC\n"
                             "0\nENDSEC\n0\nEOF\n";
    drawing::DrawingBuilder b;
    ASSERT_EQ(dxf::parseBuffer(file.data(), file.size(), b).status, readers::ReadResult::Ok);
    const auto d = b.finish();
    Runs runs;
    drawing::render(*d, drawing::View{0, 0, 1, 300, 400, 300}, runs);
    // Text 10 high from its top at y 200 (pixel 100): the first baseline a
    // cap height down, the second 5/3 of the height below it; the tab
    // parts B from C on that line.
    EXPECT_EQ(runs.texts, (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_EQ(runs.baselines.size(), 3u);
    EXPECT_NEAR(runs.baselines[0], 110, 1e-9);
    EXPECT_NEAR(runs.baselines[1], 126.6666667, 1e-6);
    EXPECT_NEAR(runs.baselines[2], 126.6666667, 1e-6);
}
