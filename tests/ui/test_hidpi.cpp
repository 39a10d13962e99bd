// Sharp lines on screens of more device pixels than logical ones: the image
// is drawn at the device pixels, line widths stay logical. Runs at whatever
// ratio the screen has; ctest runs it at 1, 1.5 and 2.

#include "Harness.h"

#include <gtest/gtest.h>

#include <map>

using namespace harness;

namespace {

constexpr QRgb kPureBlue = 0xFF0000FF;
constexpr QRgb kPureWhite = 0xFFFFFFFF;

// The run of pure blue through a line, walking from `from` in steps of one
// device pixel, and the colours just before and after it.
struct LineRun {
    int length = 0;
    QRgb before = 0, after = 0;             // the pixels next to the run
    QRgb beyondBefore = 0, beyondAfter = 0;   // and the ones next to those
};

LineRun blueRun(const QImage& img, QPoint from, QPoint step, int maxSteps)
{
    LineRun run;
    QPoint p = from;
    int i = 0;
    while (i < maxSteps && img.pixel(p) != kPureBlue) {
        run.beyondBefore = run.before;
        run.before = img.pixel(p);
        p += step;
        ++i;
    }
    while (i < maxSteps && img.pixel(p) == kPureBlue) {
        ++run.length;
        p += step;
        ++i;
    }
    run.after = i < maxSteps ? img.pixel(p) : 0;
    run.beyondAfter = i + 1 < maxSteps ? img.pixel(p + step) : 0;
    return run;
}

struct Expected {
    int lineDevicePixels;      // a 4-pixel line across, on whole logical pixels
    int offsetLinePixels;      // the same line a quarter pixel off them
    QSize bitmap;              // a 400 by 300 panel
};

const Expected& expectedFor(double dpr)
{
    static const std::map<double, Expected> table = {
        {1.0, {4, 3, QSize(400, 300)}},
        {1.5, {6, 5, QSize(600, 450)}},
        {2.0, {8, 7, QSize(800, 600)}},
    };
    const auto it = table.find(dpr);
    if (it == table.end()) {
        ADD_FAILURE() << "no expectations for a device pixel ratio of " << dpr;
        return table.begin()->second;
    }
    return it->second;
}

}  // namespace

TEST(HiDpi, SquareSidesAreSharpInDevicePixels)
{
    WriteIni(std::nullopt);
    Viewer v;
    v.setPanelSize(400, 300);
    SetView(0, 0, 1, 400, 300);
    v->dispDraw();
    const double dpr = v->devicePixelRatioF();
    const Expected& e = expectedFor(dpr);

    // The bitmap has the device pixels and says so; the panel keeps its
    // logical size, and so does the view.
    EXPECT_EQ(v->im->Bitmap().size(), e.bitmap);
    EXPECT_EQ(v->im->Bitmap().devicePixelRatio(), dpr);
    EXPECT_EQ(v->Panel1->size(), QSize(400, 300));
    EXPECT_EQ(PanelW, 400);
    EXPECT_EQ(PanelH, 300);

    // The top side lies at logical y 200, the right side at logical x 100:
    // each is crossed by exactly its width in device pixels of pure blue,
    // with pure white on either side.
    const QImage screen = OnScreen(v.form());
    struct Probe { const char* name; QPoint from, step; };
    const Probe probes[] = {
        {"top side, downwards", QPoint(int(50 * dpr), int(190 * dpr)), QPoint(0, 1)},
        {"right side, rightwards", QPoint(int(90 * dpr), int(250 * dpr)), QPoint(1, 0)},
    };
    for (const Probe& p : probes) {
        const LineRun run = blueRun(screen, p.from, p.step, int(20 * dpr));
        EXPECT_EQ(run.length, e.lineDevicePixels) << p.name;
        EXPECT_EQ(run.before, kPureWhite) << p.name;
        EXPECT_EQ(run.after, kPureWhite) << p.name;
    }
    // The snapshot keeps the device pixels too.
    ASSERT_TRUE(v->RepBmp);
    EXPECT_EQ(v->RepBmp->size(), e.bitmap);
}

TEST(HiDpi, LinesBetweenLogicalPixelsAreAntialiasedOnlyAtTheirEdges)
{
    // A quarter of a logical pixel to the right, the right side spans
    // 98.25 to 102.25 logical pixels. Drawn at the device pixels, every device
    // pixel inside is pure blue and exactly one at each edge is partly
    // covered; an image drawn at logical pixels and scaled up would have
    // blocks of a logical pixel's width in between.
    WriteIni(std::nullopt);
    Viewer v;
    v.setPanelSize(400, 300);
    SetView(-0.25, 0, 1, 400, 300);
    v->dispDraw();
    const double dpr = v->devicePixelRatioF();
    const Expected& e = expectedFor(dpr);
    const QImage screen = OnScreen(v.form());
    const LineRun run = blueRun(screen, QPoint(int(90 * dpr), int(250 * dpr)), QPoint(1, 0), int(20 * dpr));
    EXPECT_EQ(run.length, e.offsetLinePixels);
    for (QRgb edge : {run.before, run.after}) {
        EXPECT_NE(edge, kPureBlue);
        EXPECT_NE(edge, kPureWhite);
    }
    EXPECT_EQ(run.beyondBefore, kPureWhite);
    EXPECT_EQ(run.beyondAfter, kPureWhite);
}

TEST(HiDpi, ResizedPanelShowsTheSnapshotAtDevicePixels)
{
    WriteIni(std::nullopt);
    Viewer v;
    v.setPanelSize(400, 300);
    SetView(0, 0, 1, 400, 300);
    v->dispDraw();
    v.setPanelSize(450, 320);
    const double dpr = v->devicePixelRatioF();
    const Expected& e = expectedFor(dpr);
    const QImage screen = OnScreen(v.form());
    const LineRun run = blueRun(screen, QPoint(int(50 * dpr), int(190 * dpr)), QPoint(0, 1), int(20 * dpr));
    EXPECT_EQ(run.length, e.lineDevicePixels);
    EXPECT_EQ(run.before, kPureWhite);
    EXPECT_EQ(run.after, kPureWhite);
    // The view arithmetic stays logical: the window grew by 50 by 20 units.
    EXPECT_DOUBLE_EQ(WinX2 - WinX1, 450);
    EXPECT_DOUBLE_EQ(WinY2 - WinY1, 320);
}
