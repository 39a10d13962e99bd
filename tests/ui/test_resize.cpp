// Panel resize without redraw, the rubber-band box, the splitter and
// squeezed windows.

#include "Harness.h"

#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>

using namespace harness;

namespace {

QRectF boxRect(const TForm1& f) { return f.pa->Data.boundingRect(); }

// Presses at (20, 1), moves in four steps of dy * step / 4 and releases at the full dy. The events
// go straight to the splitter, so the window need not be under a real cursor. The integer division
// truncates: a dy of -50 moves by -12, -25, -37 and then -50.
void dragSplitter(TForm1& f, int dy)
{
    QWidget* s = f.Splitter1;
    // A y of 1 falls inside the splitter, which the settings tests show is 2 pixels tall.
    const QPoint local(20, 1);
    const QPoint g = s->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s, &press);
    for (int step = 1; step <= 4; ++step) {
        const QPoint d(0, dy * step / 4);
        QMouseEvent move(QEvent::MouseMove, local + d, g + d, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s, &move);
    }
    const QPoint d(0, dy);
    QMouseEvent release(QEvent::MouseButtonRelease, local + d, g + d, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(s, &release);
}

}  // namespace

// Before the first redraw, a resize keeps the top-left corner (WinX1, WinY2). It extends the world
// by the panel's size at one unit per pixel, and it rebuilds the image all white with a hidden
// overlay.
TEST(Resize, BeforeAnyRedrawGivesWhiteLayers)
{
    WriteIni(std::nullopt);
    Viewer v(false);   // created, not shown: no redraw yet
    ASSERT_FALSE(v->RepBmp);
    const double x1 = WinX1, y2 = WinY2;
    v->resize(v->width() + 30, v->height() + 20);
    const QSize p = v->Panel1->size();
    EXPECT_EQ(PanelW, p.width());
    EXPECT_EQ(PanelH, p.height());
    EXPECT_EQ(WinX1, x1);
    EXPECT_EQ(WinY2, y2);
    EXPECT_DOUBLE_EQ(WinX2, x1 + p.width());
    EXPECT_DOUBLE_EQ(WinY1, y2 - p.height());
    ASSERT_TRUE(v->im && v->pa);
    EXPECT_EQ(LogicalSize(v->im->Bitmap()), p);
    EXPECT_EQ(v->pa->size(), p);
    EXPECT_FALSE(v->pa->isVisibleTo(v->Panel1));
    const QImage& img = v->im->Bitmap();
    // Sampling every seventh pixel each way keeps the check cheap while still covering the whole
    // image.
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7)
            ASSERT_TRUE(IsWhite(img.pixel(x, y)));
}

// After a fit at 400 × 300, growing by 100 × 50 pixels keeps the corner and the scale. X2 gains
// 100 / s and Y1 loses 50 / s, while the old snapshot sits unscaled at the top left with white
// around it.
TEST(Resize, ShowsTheSnapshotUnscaledWithoutRedraw)
{
    WriteIni(std::nullopt);
    Viewer v;
    v.setPanelSize(400, 300);
    v->dispBai(0, 0, 1);
    const QImage snap = *v->RepBmp;
    const qint64 repBefore = v->RepBmp->cacheKey();
    const QString label2 = v->Label2->text();
    const double x1 = WinX1, y2 = WinY2, s = WinScale, x2 = WinX2, y1 = WinY1;

    v.setPanelSize(500, 350);
    EXPECT_EQ(WinX1, x1);
    EXPECT_EQ(WinY2, y2);
    EXPECT_EQ(WinScale, s);
    EXPECT_NEAR(WinX2, x2 + 100 / s, 1e-9);
    EXPECT_NEAR(WinY1, y1 - 50 / s, 1e-9);
    // An unchanged cache key means RepBmp was not redrawn.
    EXPECT_EQ(v->RepBmp->cacheKey(), repBefore);
    EXPECT_EQ(v->Label2->text(), label2);
    const QImage& img = v->im->Bitmap();
    ASSERT_EQ(LogicalSize(img), QSize(500, 350));
    EXPECT_EQ(LogicalCopy(img, QRect(0, 0, 400, 300)), snap);
    // (400, 300) is the first pixel past the snapshot's corner.
    for (QPoint p : {QPoint(450, 10), QPoint(10, 320), QPoint(499, 349), QPoint(400, 300)})
        EXPECT_TRUE(IsWhite(PixelAt(img, p.x(), p.y()))) << p.x() << "," << p.y();

    // Shrinking and growing back shows the whole snapshot again.
    v.setPanelSize(150, 100);
    // Shrinking crops the image, but RepBmp keeps the full snapshot, so growing back restores it
    // whole.
    EXPECT_EQ(v->im->Bitmap(), LogicalCopy(snap, QRect(0, 0, 150, 100)));
    v.setPanelSize(400, 300);
    EXPECT_EQ(v->im->Bitmap(), snap);
}

// A set WrkBmp stands for a middle drag in progress. While it is held, a resize changes neither
// the panel size nor the world, and it does not replace the image widget.
TEST(Resize, IgnoredWhileAMiddleDragHoldsItsSnapshot)
{
    WriteIni(std::nullopt);
    Viewer v;
    v.setPanelSize(400, 300);
    v->WrkBmp = v->im->MakeScreenshot();
    // The QPointer goes null if im is deleted, so the identity check below also catches a
    // destroyed widget.
    QPointer<TImage> image = v->im;
    const double w = PanelW, h = PanelH, x2 = WinX2, y1 = WinY1;
    v.setPanelSize(300, 200);
    EXPECT_EQ(PanelW, w);
    EXPECT_EQ(PanelH, h);
    EXPECT_EQ(WinX2, x2);
    EXPECT_EQ(WinY1, y1);
    EXPECT_EQ(v->im, image.data());
    // Clearing WrkBmp leaves the viewer out of the drag state before it is destroyed.
    v->WrkBmp.reset();
}

TEST(RubberBand, OrdersCornersAndShowsTheOverlay)
{
    WriteIni(std::nullopt);
    Viewer v;
    struct Row { const char* name; double x1, y1, x2, y2; QRectF rect; };
    // Corners in any order normalise to the same rectangle. Equal corners give a zero-sized
    // rectangle at that point.
    const Row rows[] = {
        {"drawn up-left", 120, 80, 40, 30, QRectF(40, 30, 80, 50)},
        {"drawn down-right", 40, 30, 120, 80, QRectF(40, 30, 80, 50)},
        {"mixed", 40, 80, 120, 30, QRectF(40, 30, 80, 50)},
        {"equal corners", 60, 60, 60, 60, QRectF(60, 60, 0, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        v->DrawRBx1 = r.x1;
        v->DrawRBy1 = r.y1;
        v->DrawRBx2 = r.x2;
        v->DrawRBy2 = r.y2;
        v->dispRBBox();
        EXPECT_EQ(boxRect(*v), r.rect);
        EXPECT_TRUE(v->pa->isVisible());
        EXPECT_TRUE(v->pa->FillNone);
        EXPECT_EQ(v->pa->Stroke.Color, 0xFFFF0000u);
        EXPECT_EQ(v->pa->Stroke.Thickness, 2.f);
        // Being the last child keeps the overlay stacked above the image.
        EXPECT_EQ(v->Panel1->children().last(), v->pa);
    }
    // A resize rebuilds the overlay hidden; the snapshot is untouched.
    const qint64 rep = v->RepBmp->cacheKey();
    v.setPanelSize(v->Panel1->width() + 5, v->Panel1->height());
    EXPECT_FALSE(v->pa->isVisible());
    EXPECT_TRUE(v->pa->Data.isEmpty());
    EXPECT_EQ(v->RepBmp->cacheKey(), rep);
}

// Corners (200, 150) and (150, 120) normalise to x 150..200 and y 120..150. (175, 120) lies on the
// top edge and (150, 135) on the left edge, while the centre (175, 135) stays unpainted.
TEST(RubberBand, PaintsARedOutlineOnly)
{
    WriteIni(std::nullopt);
    Viewer v;
    v.setPanelSize(300, 200);
    v->DrawRBx1 = 200;
    v->DrawRBy1 = 150;
    v->DrawRBx2 = 150;
    v->DrawRBy2 = 120;
    v->dispRBBox();
    const QImage shot = v->Panel1->grab().toImage();
    EXPECT_TRUE(IsRed(PixelAt(shot, 175, 120)));
    EXPECT_TRUE(IsRed(PixelAt(shot, 150, 135)));
    EXPECT_FALSE(IsRed(PixelAt(shot, 175, 135)));   // not filled
}

// 363 rows hold the 18-row status bar, the 2-row splitter, Panel1 at 303 and Panel2 at 40. Up 50
// gives Panel2 90 and Panel1 253. Down 200 would leave Panel2 at -110, so it stops at 20 and
// Panel1 gets 323. Up 1000 stops Panel1 at 0, leaving 343 for Panel2.
TEST(Splitter, DragResizesPanel1AndKeepsPanel2AtLeastTwenty)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->resize(487, 363);
    QApplication::processEvents();
    ASSERT_EQ(v->Panel1->height(), 303);
    dragSplitter(*v, -50);   // up: Panel2 grows
    EXPECT_EQ(v->Panel2->height(), 90);
    EXPECT_EQ(v->Panel1->height(), 253);
    EXPECT_EQ(PanelH, 253);
    dragSplitter(*v, 200);   // far down: Panel2 stops at 20
    EXPECT_EQ(v->Panel2->height(), 20);
    EXPECT_EQ(v->Panel1->height(), 323);
    dragSplitter(*v, -1000);   // far up: Panel1 can be squeezed, not beyond
    EXPECT_EQ(v->Panel1->height(), 0);
    EXPECT_EQ(v->Panel2->height(), 363 - 18 - 2);
    dragSplitter(*v, 300);
    EXPECT_EQ(v->Panel1->height(), 300);
    v->dispBai(0, 0, 1);
    // As in the tiny-window test, the fit scale is 0.9 of the panel's smaller side divided by 100.
    // Here that side is the height of 300.
    EXPECT_DOUBLE_EQ(WinScale, 0.9 * 300 / 100);
}

// For each size, from 1 × 1 upward, both a fit and the End key must leave a finite positive scale
// and a finite corner. The last size restores a normal layout before the final check.
TEST(Splitter, TinyWindowsNeverBreakTheView)
{
    WriteIni(std::nullopt);
    Viewer v;
    for (QSize s : {QSize(1, 1), QSize(80, 61), QSize(79, 400), QSize(400, 60), QSize(2, 2000), QSize(500, 400)}) {
        v->resize(s);
        QApplication::processEvents();
        v->dispBai(0, 0, 1);
        SendKey(*v, Qt::Key_End);
        ASSERT_TRUE(std::isfinite(WinScale) && WinScale > 0) << s.width() << "x" << s.height();
        ASSERT_TRUE(std::isfinite(WinX1) && std::isfinite(WinY2));
    }
    v->dispBai(0, 0, 1);
    EXPECT_EQ(LogicalSize(v->im->Bitmap()), v->Panel1->size());
    EXPECT_DOUBLE_EQ(WinScale, std::min(v->Panel1->width(), v->Panel1->height()) * 0.9 / 100);
}
