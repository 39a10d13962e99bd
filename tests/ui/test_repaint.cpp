// What the screen shows after the cycles that repaint only part of the
// panel: the pixels of a fresh paint of everything, and the pixels the panel
// showed when every step repainted the whole layer (rebuilt here that way: the
// layer's bitmap painted in full, then shown).

#include "Harness.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>

using namespace harness;

namespace {

// Equal pixels; on a difference, where the first one is.
::testing::AssertionResult samePixels(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return ::testing::AssertionFailure() << "sizes " << x.width() << "x" << x.height() << " and "
                                             << y.width() << "x" << y.height();
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i)
            if (x.pixel(i, j) != y.pixel(i, j))
                return ::testing::AssertionFailure() << "device pixel " << i << "," << j << ": " << std::hex
                                                     << x.pixel(i, j) << " and " << y.pixel(i, j);
    return ::testing::AssertionSuccess();
}

// A fresh paint of the panel with its layers, at the screen's device pixels.
QImage freshPaint(TForm1& f)
{
    return f.Panel1->grab().toImage();
}

QImage whiteLike(const QImage& screen)
{
    QImage img(screen.size(), QImage::Format_RGB32);
    img.setDevicePixelRatio(screen.devicePixelRatio());
    img.fill(Qt::white);
    return img;
}

class Repaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteIni(std::nullopt);
        v = std::make_unique<Viewer>();
        v->setPanelSize(400, 300);
        f().dispBai(0, 0, 1);
        QApplication::processEvents();
    }
    TForm1& f() { return v->form(); }
    std::unique_ptr<Viewer> v;
};

}  // namespace

TEST_F(Repaint, RubberBandMovesLeaveTheOldOutlineGone)
{
    struct Row { const char* name; QPointF from, to; };
    const Row rows[] = {
        {"down and right", {100, 80}, {300, 250}},
        {"up and left", {300, 250}, {120, 60}},
        {"equal corners", {200, 150}, {200, 150}},
        {"one pixel wide", {150, 40}, {151, 260}},
        {"fractional corners", {100.5, 80.25}, {250.75, 199.5}},
        {"across the panel's edge", {380, 290}, {420, 330}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        const QImage image = *f().RepBmp;
        f().Panel1MouseDown(f().Panel1, mbRight, {ssRight}, r.from.x(), r.from.y());
        // Wander first, so that earlier outlines have to be taken away.
        for (QPointF p : {QPointF(390, 290), QPointF(10, 10), QPointF(200, 20), r.to, r.to})
            f().Panel1MouseMove(f().Panel1, {ssRight}, p.x(), p.y());
        const QImage screen = OnScreen(f());
        EXPECT_TRUE(samePixels(screen, freshPaint(f())));

        // The way the overlay was always painted: one antialiased, mitred
        // stroke of the closed rectangle over the whole image.
        QImage expected = image.convertToFormat(QImage::Format_RGB32);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing, true);
            QPen pen(QColor(255, 0, 0), 2);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            const float l = float(std::min(r.from.x(), r.to.x())), t = float(std::min(r.from.y(), r.to.y()));
            const float rr = float(std::max(r.from.x(), r.to.x())), b = float(std::max(r.from.y(), r.to.y()));
            QPainterPath path(QPointF(l, t));
            path.lineTo(rr, t);
            path.lineTo(rr, b);
            path.lineTo(l, b);
            path.closeSubpath();
            p.drawPath(path);
        }
        EXPECT_TRUE(samePixels(screen, expected));
        f().Panel1MouseUp(f().Panel1, mbRight, {ssRight}, r.to.x(), r.to.y());
    }
}

TEST_F(Repaint, PanPreviewIsTheSnapshotShifted)
{
    struct Row { const char* name; QPointF drag; };
    const Row rows[] = {
        {"right and down", {30, 20}},  {"left and up", {-46, -12}}, {"none", {0, 0}},
        {"all the way out", {500, 10}}, {"to the far corner", {-398, 298}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        const QImage snap = *f().RepBmp;
        const QPointF start(200, 150);
        f().Panel1MouseMove(f().Panel1, {ssMiddle}, start.x(), start.y());
        for (QPointF d : {QPointF(5, 5), QPointF(-60, 80), r.drag}) {
            const QPointF p = start + d;
            f().Panel1MouseMove(f().Panel1, {ssMiddle}, p.x(), p.y());
        }
        const QImage screen = OnScreen(f());
        EXPECT_TRUE(samePixels(screen, freshPaint(f())));
        EXPECT_TRUE(samePixels(screen, f().im->Bitmap()));

        // The way the preview was always made: the layer's bitmap cleared to
        // white, the snapshot drawn into it at the offset, then shown. (At
        // ratios where the offset falls between device pixels it is now
        // moved to a whole one: the test below.)
        const double dpr = screen.devicePixelRatio();
        const bool wholeDevicePixels = std::floor(r.drag.x() * dpr) == r.drag.x() * dpr
                                       && std::floor(r.drag.y() * dpr) == r.drag.y() * dpr;
        QImage expected = whiteLike(screen);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            const QSizeF s = snap.deviceIndependentSize();
            p.drawImage(QRectF(r.drag, s), snap, QRectF(snap.rect()));
        }
        if (wholeDevicePixels) {
            EXPECT_TRUE(samePixels(screen, expected));
        }
        EXPECT_EQ(*f().RepBmp, snap) << "the last render is untouched";
        f().Panel1MouseMove(f().Panel1, {}, start.x() + r.drag.x(), start.y() + r.drag.y());
        EXPECT_TRUE(samePixels(OnScreen(f()), freshPaint(f())));
    }
}

TEST_F(Repaint, PanPreviewStaysOnWholeDevicePixels)
{
    // Pointer positions in logical pixels can fall between device pixels;
    // the preview is the snapshot moved by whole device pixels, never a blend.
    const QImage snap = *f().RepBmp;
    const double dpr = snap.devicePixelRatio();
    f().Panel1MouseMove(f().Panel1, {ssMiddle}, 100, 100);
    const QPointF d(31.25, 17.5);
    f().Panel1MouseMove(f().Panel1, {ssMiddle}, 100 + d.x(), 100 + d.y());
    const QImage screen = OnScreen(f());
    // Both in device pixels from here on.
    QImage devicePixels = snap.convertToFormat(QImage::Format_RGB32);
    devicePixels.setDevicePixelRatio(1);
    bool found = false;
    for (int sx : {int(std::floor(d.x() * dpr)), int(std::ceil(d.x() * dpr))})
        for (int sy : {int(std::floor(d.y() * dpr)), int(std::ceil(d.y() * dpr))}) {
            QImage shifted(screen.size(), QImage::Format_RGB32);
            shifted.fill(Qt::white);
            QPainter p(&shifted);
            p.drawImage(QPoint(sx, sy), devicePixels);
            p.end();
            found = found || samePixels(screen, shifted);
        }
    EXPECT_TRUE(found);
    f().Panel1MouseMove(f().Panel1, {}, 100 + d.x(), 100 + d.y());
}

TEST_F(Repaint, ResizeStepsShowTheSnapshotUnscaled)
{
    const QImage snap = *f().RepBmp;
    for (QSize s : {QSize(500, 350), QSize(150, 100), QSize(420, 310), QSize(401, 299), QSize(400, 300)}) {
        SCOPED_TRACE(std::to_string(s.width()) + "x" + std::to_string(s.height()));
        v->setPanelSize(s.width(), s.height());
        const QImage screen = OnScreen(f());
        EXPECT_TRUE(samePixels(screen, freshPaint(f())));
        // The way a resize always showed it: a white layer of the new size
        // with the snapshot copied to its top-left corner.
        QImage expected = whiteLike(screen);
        {
            QPainter p(&expected);
            p.drawImage(QPointF(0, 0), snap);
        }
        EXPECT_TRUE(samePixels(screen, expected));
        EXPECT_TRUE(samePixels(screen, f().im->Bitmap()));
    }
}

TEST_F(Repaint, RedrawAfterPreviewAndBandShowsOnlyTheNewView)
{
    f().Panel1MouseMove(f().Panel1, {ssMiddle}, 50, 50);
    f().Panel1MouseMove(f().Panel1, {ssMiddle}, 90, 70);
    f().Panel1MouseMove(f().Panel1, {}, 90, 70);
    f().Panel1MouseDown(f().Panel1, mbRight, {ssRight}, 20, 20);
    f().Panel1MouseMove(f().Panel1, {ssRight}, 200, 200);
    QApplication::processEvents();
    f().dispDraw();
    const QImage screen = OnScreen(f());
    EXPECT_TRUE(samePixels(screen, freshPaint(f())));
    EXPECT_TRUE(samePixels(screen, *f().RepBmp));
    f().Panel1MouseUp(f().Panel1, mbRight, {ssRight}, 200, 200);
}
