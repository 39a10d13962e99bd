// Wheel and keys through real Qt events: notch accumulation, the pointer
// guard, focus, pans and the precision limit.

#include "Harness.h"
#include "Texts.h"
#include "ViewMath.h"

#include <QCursor>
#include <QLabel>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include <cmath>

using namespace harness;

namespace {

// Holds the view window's corners and scale, read from the globals at one moment, so a test can
// tell whether any input moved or zoomed the view.
struct Snapshot {
    double x1, y1, x2, y2, s;
    static Snapshot now() { return {WinX1, WinY1, WinX2, WinY2, WinScale}; }
    bool operator==(const Snapshot& o) const
    {
        // Compares exactly, with no tolerance, because the tests use it to prove that nothing
        // changed; any change, even a rounding one, must count.
        return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2 && s == o.s;
    }
};

class Navigation : public ::testing::Test {
protected:
    // Each case starts from a new Viewer whose 400 by 300 panel is fitted, with the real pointer
    // at the panel's centre. The table-driven tests call this again for each row.
    void SetUp() override
    {
        WriteIni(std::nullopt);
        v = std::make_unique<Viewer>();
        v->setPanelSize(400, 300);
        // Fits the drawing to the panel, as the "fit" row of the progress test does, so every case
        // starts at a known scale.
        v->form().dispBai(0, 0, 1);
        // Key zooms and the pointer guard read the real cursor position, so it must be placed over
        // the panel before any key is sent.
        pointAt(200, 150);
    }
    // Maps panel pixels to screen coordinates through PanelToScreen and moves the real cursor
    // there.
    void pointAt(double x, double y) { QCursor::setPos(PanelToScreen(v->form(), {x, y})); }
    TForm1& f() { return v->form(); }
    std::unique_ptr<Viewer> v;
};

}  // namespace

TEST_F(Navigation, WheelCallsOncePerWholeNotch)
{
    struct Row { const char* name; std::vector<QPoint> deltas; double factor; QString label; };
    // Deltas build up toward whole notches of 120. Eight steps of 15 make 120, one notch, so the
    // scale doubles. Seven make 105, so nothing happens and the label stays empty. In the last
    // row, 90 followed by a turn back is dropped, so -60 and -60 make -120, one notch out.
    const Row rows[] = {
        {"one notch in", {{0, 120}}, 2, QString::fromUtf8(texts::kModeWheelIn)},
        {"one notch out", {{0, -120}}, 0.5, QString::fromUtf8(texts::kModeWheelOut)},
        {"two notches merged", {{0, 240}}, 4, QString::fromUtf8(texts::kModeWheelIn)},
        {"eight fine steps", std::vector<QPoint>(8, {0, 15}), 2, QString::fromUtf8(texts::kModeWheelIn)},
        {"seven fine steps", std::vector<QPoint>(7, {0, 15}), 1, QString()},
        {"zero delta", {{0, 0}}, 1, QString()},
        {"horizontal scroll", {{120, 0}, {240, 0}}, 1, QString()},
        {"turning back drops the part notch", {{0, 90}, {0, -60}, {0, -60}}, 0.5,
         QString::fromUtf8(texts::kModeWheelOut)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Rebuilds and refits the viewer for each row, so the scale from one row does not carry
        // into the next.
        SetUp();
        // Cleared so that rows which zoom nothing can expect an empty label.
        f().Label1->SetText(QString());
        const double s = WinScale;
        for (const QPoint& d : r.deltas)
            SendWheel(f(), {200, 150}, d);
        EXPECT_DOUBLE_EQ(WinScale, s * r.factor);
        EXPECT_EQ(f().Label1->text(), r.label);
    }
}

TEST_F(Navigation, WheelKeepsTheWorldPointUnderThePointer)
{
    // Includes points off the panel, such as (-40, 500), so the anchoring is checked outside the
    // visible area too.
    for (QPointF p : {QPointF(100, 60), QPointF(390, 20), QPointF(-40, 500)}) {
        const view::Point before = view::pixelToWorld({WinX1, WinY1, WinX2, WinY2, WinScale}, p.x(), p.y());
        pointAt(p.x(), p.y());
        bool handled = false;
        // Calls the handler directly with one notch. It is given no position, so the anchor comes
        // from the cursor that pointAt set.
        f().Panel1MouseWheel(f().Panel1, {}, 120, handled);
        const view::Point after = view::pixelToWorld({WinX1, WinY1, WinX2, WinY2, WinScale}, p.x(), p.y());
        EXPECT_NEAR(after.x, before.x, 1e-9);
        EXPECT_NEAR(after.y, before.y, 1e-9);
    }
}

TEST_F(Navigation, WheelIgnoredDuringMiddleDrag)
{
    // A move with the middle button held starts a middle drag, which sets MouseMiddleFlag.
    SendMouse(f(), QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::MiddleButton);
    ASSERT_TRUE(f().MouseMiddleFlag);
    f().Label1->SetText(QStringLiteral("before"));
    const Snapshot before = Snapshot::now();
    // The wheel arrives while the middle button is still held. The view and Label1 must both stay
    // as they were.
    SendWheel(f(), {100, 100}, {0, 120}, Qt::MiddleButton);
    EXPECT_TRUE(Snapshot::now() == before);
    EXPECT_EQ(f().Label1->text(), QStringLiteral("before"));
}

TEST_F(Navigation, PageKeysZoomAboutThePointer)
{
    f().Label1->SetText(QStringLiteral("kept"));
    pointAt(100, 60);
    const view::Point p = view::pixelToWorld({WinX1, WinY1, WinX2, WinY2, WinScale}, 100, 60);
    const double s = WinScale;
    // PageUp halves the scale and PageDown doubles it, each about the pointer: s/2, then s, then
    // 2s. Unlike the wheel, the keys leave Label1 alone.
    EXPECT_TRUE(SendKey(f(), Qt::Key_PageUp));
    EXPECT_DOUBLE_EQ(WinScale, s / 2);
    EXPECT_TRUE(SendKey(f(), Qt::Key_PageDown));
    EXPECT_TRUE(SendKey(f(), Qt::Key_PageDown));
    EXPECT_DOUBLE_EQ(WinScale, s * 2);
    const view::Point q = view::pixelToWorld({WinX1, WinY1, WinX2, WinY2, WinScale}, 100, 60);
    EXPECT_NEAR(q.x, p.x, 1e-9);
    EXPECT_NEAR(q.y, p.y, 1e-9);
    EXPECT_EQ(f().Label1->text(), QStringLiteral("kept"));
}

TEST_F(Navigation, ArrowsPanHalfAViewOrATenthWithShift)
{
    struct Row { const char* name; int key; Qt::KeyboardModifiers mods; double fx, fy; };
    // Shifts are fractions of the view's width or height. Up raises y, and Shift moves a tenth
    // instead of a half.
    const Row rows[] = {
        {"left", Qt::Key_Left, Qt::NoModifier, -0.5, 0},
        {"right", Qt::Key_Right, Qt::NoModifier, 0.5, 0},
        {"up", Qt::Key_Up, Qt::NoModifier, 0, 0.5},
        {"down", Qt::Key_Down, Qt::NoModifier, 0, -0.5},
        {"shift left", Qt::Key_Left, Qt::ShiftModifier, -0.1, 0},
        {"shift up", Qt::Key_Up, Qt::ShiftModifier, 0, 0.1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Snapshot b = Snapshot::now();
        // The size is taken again for each row, because pans add up across rows with no reset.
        const double w = b.x2 - b.x1, h = b.y2 - b.y1;
        EXPECT_TRUE(SendKey(f(), r.key, r.mods));
        EXPECT_NEAR(WinX1, b.x1 + r.fx * w, 1e-9);
        EXPECT_NEAR(WinX2, b.x2 + r.fx * w, 1e-9);
        EXPECT_NEAR(WinY1, b.y1 + r.fy * h, 1e-9);
        EXPECT_NEAR(WinY2, b.y2 + r.fy * h, 1e-9);
        EXPECT_EQ(WinScale, b.s);
    }
}

TEST_F(Navigation, HomeFitsAndEndCentresAtTheCurrentScale)
{
    // Zooms and pans away from the fit first, so End and Insert have something to undo.
    SendKey(f(), Qt::Key_PageDown);
    SendKey(f(), Qt::Key_Left);
    const double s = WinScale;
    // End and Insert both centre the view on (50, 50) and keep the scale. A Right before each key
    // makes sure the centring is an actual move.
    for (int key : {Qt::Key_End, Qt::Key_Insert}) {
        SendKey(f(), Qt::Key_Right);
        EXPECT_TRUE(SendKey(f(), key));
        EXPECT_EQ(WinScale, s);
        EXPECT_NEAR((WinX1 + WinX2) / 2, 50, 1e-9);
        EXPECT_NEAR((WinY1 + WinY2) / 2, 50, 1e-9);
    }
    // End after a resize centres with the panel's new size.
    v->setPanelSize(250, 120);
    pointAt(10, 10);
    EXPECT_TRUE(SendKey(f(), Qt::Key_End));
    // The view's span is the panel's pixels divided by the scale, for example 250/s wide.
    EXPECT_NEAR(WinX2 - WinX1, 250 / s, 1e-9);
    EXPECT_NEAR(WinY2 - WinY1, 120 / s, 1e-9);
    EXPECT_NEAR((WinX1 + WinX2) / 2, 50, 1e-9);
    EXPECT_TRUE(SendKey(f(), Qt::Key_Home));
    EXPECT_DOUBLE_EQ(WinScale, 1.08);   // 0.9 * 120 / 100
}

TEST_F(Navigation, KeysActOnlyOverTheDrawingArea)
{
    const QPoint p2 = f().Panel2->mapToGlobal(QPoint(0, 0));
    const QPoint p0 = f().Panel0->mapToGlobal(QPoint(0, 0));
    struct Row { const char* name; QPoint pointer; bool acts; };
    // The top edge of Panel2 and the left edge of Panel0 count as the drawing area, and so does a
    // pointer outside the window. Pixels beyond those edges do not.
    const Row rows[] = {
        {"on Panel2's top edge", {p2.x() + 10, p2.y()}, true},
        {"one pixel below it", {p2.x() + 10, p2.y() + 1}, false},
        {"over the status bar", {p2.x() + 10, p2.y() + 50}, false},
        {"on Panel0's left edge", {p0.x(), p0.y() + 10}, true},
        {"over Panel0", {p0.x() + 1, p0.y() + 10}, false},
        {"above the window", {p0.x() - 50, -500}, true},
        {"left of the window", {-500, p2.y() - 10}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QCursor::setPos(r.pointer);
        // Stops the row if the platform did not move the cursor, since otherwise the row would
        // prove nothing.
        ASSERT_EQ(QCursor::pos(), r.pointer);
        const Snapshot b = Snapshot::now();
        const bool consumed = SendKey(f(), Qt::Key_Right);
        EXPECT_EQ(consumed, r.acts);
        // A key is consumed exactly when it changes the view.
        EXPECT_EQ(!(Snapshot::now() == b), r.acts);
    }
}

TEST_F(Navigation, EditBoxKeepsItsKeysAndAClickOnThePanelTakesThemBack)
{
    // At start the navigation keys reach the window.
    const Snapshot start = Snapshot::now();
    EXPECT_TRUE(SendKey(f(), Qt::Key_Left));
    EXPECT_FALSE(Snapshot::now() == start);

    // Once Edit1 has focus, the navigation keys go to the edit box, which moves its caret but
    // leaves the text and the view unchanged.
    QTest::mouseClick(f().Edit1, Qt::LeftButton);
    ASSERT_TRUE(f().Edit1->hasFocus());
    QTest::keyClicks(f().Edit1, QStringLiteral("abc"));
    // Puts the pointer back over the panel, so the pointer guard cannot be the reason the keys are
    // ignored.
    pointAt(200, 150);
    const Snapshot typing = Snapshot::now();
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End})
        SendKey(f(), key);
    EXPECT_TRUE(Snapshot::now() == typing);
    EXPECT_EQ(f().Edit1->text(), QStringLiteral("abc"));

    // A click on the drawing panel gives the keys back to navigation.
    SendMouse(f(), QEvent::MouseButtonPress, {200, 150}, Qt::RightButton, Qt::RightButton);
    SendMouse(f(), QEvent::MouseButtonRelease, {200, 150}, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(f().Edit1->hasFocus());
    const Snapshot after = Snapshot::now();
    EXPECT_TRUE(SendKey(f(), Qt::Key_Left));
    EXPECT_FALSE(Snapshot::now() == after);
}

// Doubling 2000 times would go beyond the range of a double, so each step requires a finite,
// positive scale and ordered corners. Home must then give back the exact fit.
TEST_F(Navigation, ThousandsOfNotchesThenHomeRestoreTheFit)
{
    const Snapshot fit = Snapshot::now();
    pointAt(137, 91);
    for (int dir : {120, -120}) {
        for (int i = 0; i < 2000; ++i) {
            SendWheel(f(), {137, 91}, {0, dir});
            ASSERT_TRUE(std::isfinite(WinScale) && WinScale > 0) << i;
            ASSERT_TRUE(WinX1 < WinX2 && WinY1 < WinY2) << i;
        }
    }
    SendKey(f(), Qt::Key_Home);
    EXPECT_TRUE(Snapshot::now() == fit);
}

TEST_F(Navigation, OperationsShowTheirProgressTextWhileTheyRedraw)
{
    // The redraw takes the image plane's canvas to paint it anew; what Label2
    // says at that moment is what the operation wrote before redrawing.
    struct Spy {
        QLabel* label;
        QStringList seen;
    } spy;
    spy.label = f().Label2;
    // Captures spy by reference. It is disconnected at the end, so later redraws cannot write into
    // it once it is gone.
    QObject::connect(f().im, &TImage::CanvasTaken, [&spy] { spy.seen << spy.label->text(); });
    struct Row { const char* name; std::function<void(TForm1&)> op; const char* text; };
    const Row rows[] = {
        {"fit", [](TForm1& w) { w.dispBai(0, 0, 1); }, texts::kDrawing},
        {"move", [](TForm1& w) { w.dispMove(10, 10); }, texts::kMoveDrawing},
        {"zoom in", [](TForm1& w) { w.dispZoom(10, 0, 50, 20); }, texts::kZoomInDrawing},
        {"zoom out", [](TForm1& w) { w.dispZoomDown(10, 0, 50, 20); }, texts::kZoomOutDrawing},
        {"paper", [](TForm1& w) { w.dispZoomPap(); }, texts::kPaperDrawing},
    };
    for (const Row& r : rows) {
        spy.seen.clear();
        r.op(f());
        ASSERT_FALSE(spy.seen.isEmpty()) << r.name;
        // The first text seen is the one the operation wrote. When the operation has finished,
        // Label2 shows the done text.
        EXPECT_EQ(spy.seen.first(), QString::fromUtf8(r.text)) << r.name;
        EXPECT_TRUE(f().Label2->text().startsWith(QString::fromUtf8(texts::kDrawDone))) << r.name;
    }
    // The wheel writes nothing before its redraw.
    f().Label2->SetText(QStringLiteral("readout"));
    spy.seen.clear();
    // On the wheel path, the first text seen must still be the text set just before it.
    f().dispMouseWheel(2);
    ASSERT_FALSE(spy.seen.isEmpty());
    EXPECT_EQ(spy.seen.first(), QStringLiteral("readout"));
    QObject::disconnect(f().im, &TImage::CanvasTaken, nullptr, nullptr);
}
