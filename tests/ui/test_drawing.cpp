// A loaded drawing takes the built-in figure's place in the redraw; without
// one the figure is back exactly as before.

#include "drawing/BoundaryPath.h"
#include "Drawing.h"
#include "DrawingPainter.h"
#include "Harness.h"
#include "UnitVal.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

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
    b.add(drawing::Props{}, drawing::Text{"HELLO", {20, 150}, 20, 0, 1, 0, 0});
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
    l.offset = {0, 1};   // lines a pixel apart: the stand-in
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
    EXPECT_NEAR(qGreen(tint), 191, 1);
    EXPECT_NEAR(qBlue(tint), 191, 1);
    EXPECT_TRUE(isDark(img.pixel(60, 150))) << "the black line under the stand-in";
    EXPECT_EQ(img.pixel(200, 150), qRgb(255, 255, 255)) << "the line under the wipeout";
    EXPECT_TRUE(isDark(img.pixel(200, 100))) << "the wipeout's frame";
    EXPECT_TRUE(isPureRed(img.pixel(340, 140)));   // half width 10 at x = 340
    EXPECT_TRUE(isPureRed(img.pixel(340, 159)));
    EXPECT_EQ(img.pixel(340, 128), qRgb(255, 255, 255));
}
