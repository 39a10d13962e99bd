// The redraw: layers, the figure's pixels, culling, bitmap sizes, far lines.

#include "Harness.h"
#include "Texts.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace harness;

namespace {

// Scans rows from the top and returns at the first pixel the predicate accepts; an empty image
// gives false.
bool anyPixel(const QImage& img, bool (*pred)(QRgb))
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pred(img.pixel(x, y)))
                return true;
    return false;
}

}  // namespace

// Each pass redraws, then widens the panel by 10 (200, 210, 220); after each, Panel1 must hold
// exactly two children, im then pa last, so a redraw replaces the earlier layers instead of adding
// more.
TEST(Render, LayersStayOnTopInOrder)
{
    WriteIni(std::nullopt);
    Viewer v;
    for (int i = 0; i < 3; ++i) {
        v->dispDraw();
        v.setPanelSize(200 + 10 * i, 150);
        const QObjectList& kids = v->Panel1->children();
        ASSERT_GE(kids.size(), 2);
        EXPECT_EQ(kids.last(), v->pa);
        EXPECT_EQ(kids.at(kids.size() - 2), v->im);
        EXPECT_EQ(kids.size(), 2) << "old layers must be gone";
    }
    // Both layers let mouse events through to the panel beneath, and pa stays hidden when only
    // redraws have happened.
    EXPECT_TRUE(v->im->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(v->pa->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(v->pa->isVisible());
}

TEST(Render, FigurePixelsAtScaleOne)
{
    WriteIni(std::nullopt);
    Viewer v;
    // At scale 1 the probes expect a blue square from panel x 0 to 100 and y 200 to 299, with a
    // red cross around (55, 245).
    SetView(0, 0, 1, 400, 300);
    v->dispDraw();
    const QImage& img = v->im->Bitmap();
    ASSERT_EQ(LogicalSize(img), QSize(400, 300));
    struct Probe { const char* name; int x, y; bool (*is)(QRgb); };
    const Probe probes[] = {
        {"bottom side", 50, 299, IsBlue},  {"top side", 50, 200, IsBlue},
        {"left side", 0, 250, IsBlue},     {"right side", 100, 250, IsBlue},
        {"top right corner", 100, 200, IsBlue},
        {"cross centre", 55, 245, IsRed},  {"cross arm", 52, 248, IsRed},
        {"inside square", 20, 220, IsWhite}, {"outside square", 300, 100, IsWhite},
        {"above square", 50, 190, IsWhite}, {"right of square", 110, 250, IsWhite},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(p.is(PixelAt(img, p.x, p.y))) << p.name << ": " << std::hex << PixelAt(img, p.x, p.y);
    // The snapshot holds the same image.
    ASSERT_TRUE(v->RepBmp);
    EXPECT_EQ(*v->RepBmp, img);
}

TEST(Render, ShortLinesAreCulled)
{
    WriteIni(std::nullopt);
    Viewer v;
    struct Row { double scale; int squareCode, crossCode; };
    // Each row pairs a scale with the GLLine codes for a 100-unit side and the cross's 10 by 10
    // arms: at 0.05 the side spans 5 pixels and gives 0 (drawn), while each arm spans 0.5 by 0.5
    // and gives 2 (culled); at 0.01 the side's 1 pixel is culled too.
    for (const Row& r : {Row{0.05, 0, 2}, Row{0.01, 2, 2}, Row{1, 0, 0}}) {
        SetView(0, 0, r.scale, 400, 300);
        QImage scratch(400, 300, QImage::Format_RGB32);
        TCanvas canvas(scratch);
        canvas.BeginScene();
        EXPECT_EQ(GLLine(canvas, 0, 0, 100, 0), r.squareCode) << r.scale;
        EXPECT_EQ(GLLine(canvas, 50, 50, 60, 60), r.crossCode) << r.scale;
        EXPECT_EQ(GLLine(canvas, 50, 60, 60, 50), r.crossCode) << r.scale;
        canvas.EndScene();
    }
    // At 0.01 nothing is drawn, yet the snapshot and the time still come.
    SetView(0, 0, 0.01, 400, 300);
    // Label2 is emptied first, so the prefix check below can only pass if this dispDraw wrote the
    // done text.
    v->Label2->SetText(QString());
    v->dispDraw();
    EXPECT_FALSE(anyPixel(v->im->Bitmap(), [](QRgb c) { return !IsWhite(c); }));
    ASSERT_TRUE(v->RepBmp);
    EXPECT_EQ(LogicalSize(*v->RepBmp), QSize(400, 300));
    EXPECT_TRUE(v->Label2->text().startsWith(QString::fromUtf8(texts::kDrawDone)));
    // At 0.05 the square's sides are there, the cross is not.
    SetView(0, 0, 0.05, 400, 300);
    v->dispDraw();
    EXPECT_TRUE(anyPixel(v->im->Bitmap(), IsBlue));
    EXPECT_FALSE(anyPixel(v->im->Bitmap(), IsRed));
}

TEST(Render, LinesOfGLLineCodes)
{
    SetView(0, 0, 1, 400, 300);
    QImage scratch(10, 10, QImage::Format_RGB32);
    TCanvas canvas(scratch);
    struct Row { const char* name; double x1, y1, x2, y2; int code; };
    // At scale 1 a 2-pixel straight line and a 1 by 1 diagonal both give 2, while a 1 by 1.5
    // diagonal gives 0; a zero-length line and a NaN end also give 2.
    const Row rows[] = {{"two pixels", 0, 0, 2, 0, 2}, {"one by one", 0, 0, 1, 1, 2},
                        {"two and a half", 0, 0, 1, 1.5, 0}, {"zero length", 3, 3, 3, 3, 2},
                        {"not a number", NAN, 0, 5, 5, 2}};
    for (const Row& r : rows)
        EXPECT_EQ(GLLine(canvas, r.x1, r.y1, r.x2, r.y2), r.code) << r.name;
}

TEST(Render, BitmapHalvesRoundToEven)
{
    WriteIni(std::nullopt);
    Viewer v;
    // Half widths round to the even neighbour: 20.5 gives 20 and 21.5 gives 22, for both the shown
    // bitmap and the snapshot.
    for (auto [w, px] : {std::pair{20.5, 20}, {21.5, 22}}) {
        SetView(0, 0, 1, w, 30);
        v->dispDraw();
        EXPECT_EQ(LogicalSize(v->im->Bitmap()).width(), px) << w;
        EXPECT_EQ(LogicalSize(*v->RepBmp).width(), px) << w;
    }
}

TEST(Render, FarAndBrokenLinesAreSafe)
{
    QImage img(100, 100, QImage::Format_RGB32);
    TCanvas canvas(img);
    canvas.BeginScene();
    canvas.Clear(0xFFFFFFFF);
    canvas.Stroke.Color = 0xFF0000FF;
    canvas.Stroke.Thickness = 2;
    // Every pair of huge, infinite and NaN coordinates is stroked; the only check is that the red
    // lines drawn afterwards still reach their pixels, so these calls must leave the canvas
    // usable.
    const double big[] = {1e300, -1e300, DBL_MAX, -DBL_MAX, INFINITY, -INFINITY, NAN, 1e30, -1e30};
    for (double a : big)
        for (double b : big) {
            GLine(canvas, a, 20, b, 20);
            GLine(canvas, a, b, 50, 50);
            GLine(canvas, a, b, b, a);
        }
    canvas.Stroke.Color = 0xFFFF0000;
    // Both red lines have their ends far outside the 100-pixel image, yet must still cover (10,
    // 80) and (90, 10).
    GLine(canvas, -1e300, 80, 1e300, 80);          // horizontal, ends far away
    GLine(canvas, 90, -DBL_MAX, 90, DBL_MAX);       // vertical, ends at the limits
    canvas.EndScene();
    EXPECT_TRUE(IsRed(img.pixel(10, 80)));
    EXPECT_TRUE(IsRed(img.pixel(90, 10)));
}

TEST(Render, ZeroSizedPanelDrawsNothingAndRecovers)
{
    WriteIni(std::nullopt);
    Viewer v;
    // With zero width, dispBai must leave WinScale unchanged and finite and produce no bitmap;
    // after a resize to 200 the same call gives 1.35 and the square is drawn again.
    v.setPanelSize(0, 150);
    EXPECT_EQ(v->Panel1->width(), 0);
    const double s = WinScale;
    v->dispBai(0, 0, 1);
    EXPECT_EQ(WinScale, s);
    EXPECT_TRUE(std::isfinite(WinScale));
    EXPECT_TRUE(v->im->Bitmap().isNull());
    v.setPanelSize(200, 150);
    v->dispBai(0, 0, 1);
    EXPECT_DOUBLE_EQ(WinScale, 1.35);
    EXPECT_TRUE(anyPixel(v->im->Bitmap(), IsBlue));
}
