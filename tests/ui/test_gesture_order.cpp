// Gestures that never go out of step: the click threshold in pixels, presses
// and releases of several buttons in any order, a resize during a pan, the
// wheel with modifiers and in large steps, box zooms and recentres at the
// limits. All through real Qt events unless a platform's quirk is played.

#include "Harness.h"
#include "Texts.h"
#include "ViewMath.h"

#include <QCursor>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

using namespace harness;

namespace {

// Maps a panel pixel to world coordinates with the same conversion the viewer uses, so expected
// windows can be built from pixel positions.
view::Point worldIn(const view::Window& w, QPointF p) { return view::pixelToWorld(w, p.x(), p.y()); }

// Exact comparison with no tolerance: a view that should not move must match to the last bit,
// since a tolerance could hide a tiny drift from a recomputed window.
bool sameWindow(const view::Window& a, const view::Window& b)
{
    return a.X1 == b.X1 && a.Y1 == b.Y1 && a.X2 == b.X2 && a.Y2 == b.Y2 && a.Scale == b.Scale;
}

// The mode and status constants are UTF-8 byte strings; they must be decoded before being compared
// with a label's QString.
QString utf8(const char* s) { return QString::fromUtf8(s); }

// Each test starts from a freshly written default ini and a new 400 by 300 viewer. Rows inside a
// test call SetUp() again, and replacing the unique_ptr destroys the previous Viewer, so no
// gesture state carries over from one row to the next.
class GestureOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteIni(std::nullopt);
        v = std::make_unique<Viewer>();
        v->setPanelSize(400, 300);
        f().dispBai(0, 0, 1);
        // Puts the real cursor over the panel's centre, so events that read the cursor position
        // see a point inside the panel.
        QCursor::setPos(PanelToScreen(f(), {200, 150}));
    }
    TForm1& f() { return v->form(); }
    // True only when none of the three gesture records is set: the left-down flag, the middle flag
    // and the button state.
    bool idle() const
    {
        return !v->window->MouseDownFlag && !v->window->MouseMiddleFlag && v->window->MouseBtnState == 0;
    }
    // Sends raw events without the harness's button bookkeeping. The move goes to the end point
    // twice with the right button held, then the release comes there too, so the gesture's size is
    // decided by the press and release points alone.
    void rightDrag(QPointF from, QPointF to)
    {
        SendMouse(f(), QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
        SendMouse(f(), QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton);
        SendMouse(f(), QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton);
        SendMouse(f(), QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
    }
    // Held through a pointer so SetUp can replace the viewer between rows.
    std::unique_ptr<Viewer> v;
};

}  // namespace

// A right drag whose shorter side is 5 pixels counts as a click: the view is recentred on the
// press point and the scale stays. At scale 2.7, 5 pixels are about 1.85 world units, which
// rounding can push either way.
TEST_F(GestureOrder, FivePixelDragsAreClicksWhateverTheRounding)
{
    // At the start-up fit of a 400 by 300 panel the scale is 2.7; the two
    // corners mapped to world units rarely differ by exactly 5 / 2.7.
    struct Row { const char* name; QPointF from, to; };
    std::vector<Row> rows = {
        {"five across, far down", {8, 28}, {13, 128}},
        {"five down, far across", {8, 28}, {108, 33}},
        {"five across, far up and left", {113, 128}, {108, 28}},
    };
    // The scan rows move the press point one pixel at a time, so the fractional world positions of
    // the two corners vary from row to row.
    for (int i = 0; i < 40; ++i) {
        rows.push_back({"scan across", {double(i), 20.0 + i}, {i + 5.0, 150.0 + i}});
        rows.push_back({"scan down", {20.0 + i, double(i)}, {170.0 + i, i + 5.0}});
    }
    // Rows run on one viewer without SetUp, so each click recentres the view left by the previous
    // row; p0 is therefore taken from the current window.
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " from " + std::to_string(r.from.x()) + "," + std::to_string(r.from.y()));
        const view::Point p0 = worldIn(current(), r.from);
        rightDrag(r.from, r.to);
        EXPECT_DOUBLE_EQ(WinScale, 2.7);
        EXPECT_NEAR((WinX1 + WinX2) / 2, p0.x, 1e-9);
        EXPECT_NEAR((WinY1 + WinY2) / 2, p0.y, 1e-9);
        EXPECT_EQ(f().Label1->text(), utf8(texts::kModeMove));
    }
}

// Presses and releases of several buttons in any order, as a platform hands
// them to Qt.
// After every step: the view changes only where a gesture's own button is
// released, and then with exactly one redraw; the panel size, the image and
// the gesture fields agree with what is held.
TEST_F(GestureOrder, TwoButtonsRunOneGestureAtATime)
{
    constexpr auto L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton, N = Qt::NoButton;
    constexpr auto Press = QEvent::MouseButtonPress, Release = QEvent::MouseButtonRelease,
                   Move = QEvent::MouseMove, Double = QEvent::MouseButtonDblClick;
    // One event with the buttons still held after it and the number of redraws that event must
    // cause.
    struct Step {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons held;   // buttons held after the event
        QPointF pos;
        int redraws;
    };
    using Expect = std::function<view::Window(const view::Window&)>;
    // Pixel y grows downward while world y grows upward, hence the opposite signs. For example, a
    // drag of 40 right and 30 down at scale 2.7 shifts the window by -14.81 in x and +11.11 in y.
    auto pan = [](const view::Window& w, QPointF from, QPointF to) {
        return view::shifted(w, -(to.x() - from.x()) / w.Scale, (to.y() - from.y()) / w.Scale);
    };
    auto zoom = [](const view::Window& w, QPointF from, QPointF to) {
        const view::Point a = worldIn(w, from), b = worldIn(w, to);
        // Dereferenced without a check: every box in the rows is large enough for zoomIntoBox to
        // give a window.
        return *view::zoomIntoBox(400, 300, a.x, a.y, b.x, b.y);
    };
    auto recentre = [](const view::Window& w, QPointF at) {
        const view::Point p = worldIn(w, at);
        return view::movedTo(w, p.x, p.y);
    };
    // expected builds the final window from the start window; messages are the left-button reports
    // the viewer must log.
    struct Row { const char* name; std::vector<Step> steps; Expect expected; QStringList messages; };
    // The expected pans start at the first move with the middle button held, not at its press. A
    // box zoom runs from the right press to the right release. A button pressed during another
    // button's gesture leaves no mark, and a release whose press never came does nothing.
    const Row rows[] = {
        {"middle drag, right click during it",
         {{Press, M, M, {100, 100}, 0}, {Move, N, M, {110, 100}, 0}, {Move, N, M, {130, 110}, 0},
          {Press, R, M | R, {130, 110}, 0}, {Release, R, M, {130, 110}, 0}, {Move, N, M, {150, 130}, 0},
          {Release, M, N, {150, 130}, 1}, {Move, N, N, {170, 150}, 0}},
         [&](const view::Window& b) { return pan(b, {110, 100}, {150, 130}); }, {}},
        {"middle drag, left click during it",
         {{Press, M, M, {100, 100}, 0}, {Move, N, M, {110, 100}, 0}, {Press, L, M | L, {110, 100}, 0},
          {Move, N, M | L, {120, 90}, 0}, {Release, L, M, {120, 90}, 0}, {Move, N, M, {150, 130}, 0},
          {Release, M, N, {150, 130}, 1}, {Move, N, N, {170, 150}, 0}},
         [&](const view::Window& b) { return pan(b, {110, 100}, {150, 130}); }, {}},
        {"right drag, middle click during it",
         {{Press, R, R, {100, 80}, 0}, {Move, N, R, {200, 200}, 0}, {Press, M, R | M, {200, 200}, 0},
          {Release, M, R, {200, 200}, 0}, {Move, N, R, {250, 220}, 0}, {Release, R, N, {250, 220}, 1},
          {Move, N, N, {300, 250}, 0}, {Move, N, N, {310, 260}, 0}},
         [&](const view::Window& b) { return zoom(b, {100, 80}, {250, 220}); }, {}},
        {"right drag, left click during it",
         {{Press, R, R, {100, 80}, 0}, {Move, N, R, {200, 200}, 0}, {Press, L, R | L, {210, 210}, 0},
          {Release, L, R, {210, 210}, 0}, {Move, N, R, {250, 220}, 0}, {Release, R, N, {250, 220}, 1},
          {Move, N, N, {300, 250}, 0}},
         [&](const view::Window& b) { return zoom(b, {100, 80}, {250, 220}); }, {}},
        {"right first, left joins, left let go first",
         {{Press, R, R, {100, 100}, 0}, {Press, L, R | L, {100, 100}, 0}, {Move, N, R | L, {200, 200}, 0},
          {Release, L, R, {200, 200}, 0}, {Move, N, R, {220, 210}, 0}, {Release, R, N, {220, 210}, 1},
          {Move, N, N, {250, 250}, 0}},
         [&](const view::Window& b) { return zoom(b, {100, 100}, {220, 210}); }, {}},
        {"left first, right joins, left let go first",
         {{Press, L, L, {50, 60}, 0}, {Press, R, L | R, {50, 60}, 0}, {Move, N, L | R, {150, 160}, 0},
          {Release, L, R, {150, 160}, 0}, {Move, N, R, {200, 200}, 0}, {Release, R, N, {200, 200}, 0},
          {Move, N, N, {250, 250}, 0}},
         [](const view::Window& b) { return b; },
         {QStringLiteral("MouseDown: 50,60"), QStringLiteral("MouseUp: 150,160")}},
        {"right first, middle held past the right release",
         {{Press, R, R, {100, 80}, 0}, {Move, N, R, {200, 200}, 0}, {Press, M, R | M, {200, 200}, 0},
          {Release, R, M, {200, 200}, 1}, {Move, N, M, {210, 200}, 0}, {Move, N, M, {240, 220}, 0},
          {Release, M, N, {240, 220}, 1}, {Move, N, N, {250, 250}, 0}},
         [&](const view::Window& b) { return pan(zoom(b, {100, 80}, {200, 200}), {210, 200}, {240, 220}); }, {}},
        {"middle first, right held past the middle release",
         {{Press, M, M, {100, 100}, 0}, {Move, N, M, {120, 100}, 0}, {Press, R, M | R, {120, 100}, 0},
          {Move, N, M | R, {140, 130}, 0}, {Release, M, R, {140, 130}, 1}, {Move, N, R, {200, 200}, 0},
          {Release, R, N, {200, 200}, 0}, {Move, N, N, {220, 220}, 0}},
         [&](const view::Window& b) { return pan(b, {120, 100}, {140, 130}); }, {}},
        {"releases without their presses",
         {{Release, R, N, {150, 100}, 0}, {Move, N, N, {250, 180}, 0}, {Release, M, N, {250, 180}, 0},
          {Move, N, N, {260, 190}, 0}, {Release, L, N, {260, 190}, 0}, {Move, N, N, {270, 200}, 0}},
         [](const view::Window& b) { return b; }, {}},
        {"right double click",
         {{Press, R, R, {100, 80}, 0}, {Release, R, N, {100, 80}, 1}, {Double, R, R, {100, 80}, 0},
          {Release, R, N, {100, 80}, 1}},
         [&](const view::Window& b) { return recentre(recentre(b, {100, 80}), {100, 80}); }, {}},
    };
    // SetUp per row gives each sequence a clean viewer at the start-up view.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        const view::Window start = current();
        int i = 0;
        for (const Step& s : r.steps) {
            SCOPED_TRACE("step " + std::to_string(i++));
            const view::Window before = current();
            RedrawCounter redraws(f());
            UserMouse(f(), s.type, s.pos, s.button, s.held);
            EXPECT_EQ(redraws.count, s.redraws);
            // A step that should not redraw must also leave the view exactly as it was.
            if (s.redraws == 0) {
                EXPECT_TRUE(sameWindow(current(), before)) << "view changed without a gesture's end";
            }
            EXPECT_EQ(PanelW, 400);
            EXPECT_EQ(PanelH, 300);
            // The window's world extent times the scale must equal the panel's pixel size after
            // every event, including mid-gesture.
            EXPECT_NEAR((WinX2 - WinX1) * WinScale, 400, 1e-6);
            EXPECT_NEAR((WinY2 - WinY1) * WinScale, 300, 1e-6);
            // The overlay pa must stay the panel's last child, which in Qt's ordering puts it
            // above the other child.
            EXPECT_EQ(f().Panel1->children().size(), 2);
            EXPECT_EQ(f().Panel1->children().last(), f().pa);
            EXPECT_EQ(LogicalSize(f().im->Bitmap()), QSize(400, 300));
            if (s.redraws > 0) {
                // After a redraw the shown bitmap and the kept copy must be the same image.
                EXPECT_EQ(f().im->Bitmap(), *f().RepBmp);
                ExpectImageShowsView(f().im->Bitmap());
            }
            // The snapshot WrkBmp exists only while the middle button is held.
            if (!(s.held & Qt::MiddleButton)) {
                EXPECT_FALSE(f().WrkBmp) << "snapshot held without the middle button";
            }
            // With every button up, no gesture flag may linger and the overlay must be hidden.
            if (s.held == Qt::NoButton) {
                EXPECT_TRUE(idle());
                EXPECT_FALSE(f().pa->isVisible());
            }
        }
        expectWindow(r.expected(start));
        EXPECT_EQ(v->messages, r.messages);
    }
}

TEST_F(GestureOrder, MiddleDragEndsWithExactlyOneRedraw)
{
    // drag and end are split so that redraws can be counted separately for the drag and for its
    // end; dx and dy are the pixel shift expected from the first middle-held move to the end
    // point.
    struct Row { const char* name; std::function<void(TForm1&)> drag, end; double dx, dy; };
    const Row rows[] = {
        {"released through Qt",
         [](TForm1& w) {
             UserMouse(w, QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton, Qt::MiddleButton);
             UserMouse(w, QEvent::MouseMove, {110, 100}, Qt::NoButton, Qt::MiddleButton);
             UserMouse(w, QEvent::MouseMove, {140, 130}, Qt::NoButton, Qt::MiddleButton);
         },
         [](TForm1& w) { UserMouse(w, QEvent::MouseButtonRelease, {150, 120}, Qt::MiddleButton, Qt::NoButton); },
         40, 20},
        {"clicked without moving",
         [](TForm1& w) { UserMouse(w, QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton, Qt::MiddleButton); },
         [](TForm1& w) { UserMouse(w, QEvent::MouseButtonRelease, {100, 100}, Qt::MiddleButton, Qt::NoButton); },
         0, 0},
        {"ended by a plain move",
         [](TForm1& w) {
             w.Panel1MouseMove(w.Panel1, {ssMiddle}, 110, 100);
             w.Panel1MouseMove(w.Panel1, {ssMiddle}, 140, 130);
         },
         [](TForm1& w) { w.Panel1MouseMove(w.Panel1, {}, 150, 120); }, 40, 20},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        const view::Window before = current();
        {
            RedrawCounter redraws(f());
            r.drag(f());
            EXPECT_EQ(redraws.count, 0) << "no redraw during the drag";
        }
        RedrawCounter redraws(f());
        r.end(f());
        EXPECT_EQ(redraws.count, 1) << "one redraw at the release";
        const double s = before.Scale;
        // For example, at scale 2.7 the window shifts by -40/2.7 ≈ -14.81 in x and +20/2.7 ≈ 7.41
        // in y.
        expectWindow(view::shifted(before, -r.dx / s, r.dy / s));
        EXPECT_EQ(f().im->Bitmap(), *f().RepBmp);
        ExpectImageShowsView(f().im->Bitmap());
        EXPECT_TRUE(idle());
    }
}

TEST_F(GestureOrder, ResizeDuringAMiddleDragTakesEffectWhenItEnds)
{
    struct Row { const char* name; bool throughQt; };
    for (const Row& r : {Row{"released through Qt", true}, Row{"ended by a plain move", false}}) {
        SCOPED_TRACE(r.name);
        SetUp();
        const view::Window before = current();
        const double s = before.Scale;
        if (r.throughQt) {
            UserMouse(f(), QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton, Qt::MiddleButton);
            UserMouse(f(), QEvent::MouseMove, {110, 100}, Qt::NoButton, Qt::MiddleButton);
        } else {
            f().Panel1MouseMove(f().Panel1, {ssMiddle}, 110, 100);
        }
        // The new size arrives mid-drag and is held back until the drag ends.
        v->setPanelSize(226, 259);
        // Ignored while the drag holds its snapshot.
        EXPECT_EQ(PanelW, 400);
        EXPECT_EQ(PanelH, 300);
        if (r.throughQt) {
            UserMouse(f(), QEvent::MouseMove, {140, 120}, Qt::NoButton, Qt::MiddleButton);
            UserMouse(f(), QEvent::MouseButtonRelease, {140, 120}, Qt::MiddleButton, Qt::NoButton);
        } else {
            f().Panel1MouseMove(f().Panel1, {ssMiddle}, 140, 120);
            f().Panel1MouseMove(f().Panel1, {}, 140, 120);
        }
        EXPECT_EQ(PanelW, 226);
        EXPECT_EQ(PanelH, 259);
        EXPECT_DOUBLE_EQ(WinScale, 2.7);
        // The pan is 30 across and 20 down. After it, the left and top edges, X1 and Y2, stay
        // where the pan put them, while the right and bottom edges follow the new size: 226/2.7 ≈
        // 83.7 by 259/2.7 ≈ 95.9 world units.
        EXPECT_NEAR(WinX1, before.X1 - 30 / s, 1e-9);
        EXPECT_NEAR(WinY2, before.Y2 + 20 / s, 1e-9);
        EXPECT_NEAR(WinX2 - WinX1, 226 / 2.7, 1e-9);
        EXPECT_NEAR(WinY2 - WinY1, 259 / 2.7, 1e-9);
        EXPECT_EQ(LogicalSize(f().im->Bitmap()), QSize(226, 259));
        EXPECT_EQ(f().pa->size(), QSize(226, 259));
        ExpectImageShowsView(f().im->Bitmap());
        EXPECT_TRUE(idle());
    }
}

TEST_F(GestureOrder, EndAndInsertReadThePanelSizeAnew)
{
    for (int key : {Qt::Key_End, Qt::Key_Insert}) {
        SCOPED_TRACE(key == Qt::Key_End ? "End" : "Insert");
        SetUp();
        // Deliberately wrong cached sizes. Passing requires both keys to measure the panel again
        // instead of trusting PanelW and PanelH.
        PanelW = 123;   // stale: whatever was read last must not count
        PanelH = 45;
        EXPECT_TRUE(SendKey(f(), key));
        EXPECT_EQ(PanelW, 400);
        EXPECT_EQ(PanelH, 300);
        EXPECT_DOUBLE_EQ(WinScale, 2.7);
        // Both keys give the start-up fit: scale 2.7 centred on (50, 50), so X1 = 50 - 74.07 ≈
        // -24.07.
        EXPECT_NEAR(WinX1, 50 - 200 / 2.7, 1e-9);
        EXPECT_NEAR(WinX2, 50 + 200 / 2.7, 1e-9);
        EXPECT_NEAR(WinY1, 50 - 150 / 2.7, 1e-9);
        EXPECT_NEAR(WinY2, 50 + 150 / 2.7, 1e-9);
    }
}

TEST_F(GestureOrder, WheelZoomsWhateverModifiersAreHeld)
{
    // With Alt held, Qt on X11 hands a vertical wheel over as a horizontal delta.
    struct Row { const char* name; QPoint delta; Qt::KeyboardModifiers mods; double factor; const char* label; };
    // Each 120 of delta is one notch, doubling or halving the scale. The sign alone decides the
    // direction, whichever axis carries it and whatever modifiers are held.
    const Row rows[] = {
        {"alt, turned away", {120, 0}, Qt::AltModifier, 2, texts::kModeWheelIn},
        {"alt, turned back", {-120, 0}, Qt::AltModifier, 0.5, texts::kModeWheelOut},
        {"alt, left vertical", {0, 120}, Qt::AltModifier, 2, texts::kModeWheelIn},
        {"control and shift", {0, -120}, Qt::ControlModifier | Qt::ShiftModifier, 0.5, texts::kModeWheelOut},
        {"meta", {0, 120}, Qt::MetaModifier, 2, texts::kModeWheelIn},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        f().Label1->SetText(QString());
        SendWheel(f(), {200, 150}, r.delta, Qt::NoButton, r.mods);
        EXPECT_DOUBLE_EQ(WinScale, 2.7 * r.factor);
        EXPECT_EQ(f().Label1->text(), utf8(r.label));
    }
}

TEST_F(GestureOrder, OneWheelEventRedrawsOnce)
{
    struct Row { const char* name; int delta; double factor; };
    // 1200 is ten notches, so 2^10 = 1024. For the extreme deltas a factor of 0 means only that
    // the scale must change and the view must stay usable.
    const Row rows[] = {
        {"ten notches", 1200, 1024},
        {"ten notches back", -1200, 1.0 / 1024},
        {"largest delta", INT_MAX, 0},
        {"most negative delta", INT_MIN, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        RedrawCounter redraws(f());
        SendWheel(f(), {200, 150}, {0, r.delta});
        // However many notches one event carries, it causes a single redraw.
        EXPECT_EQ(redraws.count, 1);
        if (r.factor > 0) {
            EXPECT_DOUBLE_EQ(WinScale, 2.7 * r.factor);
        } else {
            EXPECT_NE(WinScale, 2.7);
        }
        EXPECT_TRUE(view::isUsable(current()));
        EXPECT_EQ(f().im->Bitmap(), *f().RepBmp);
    }
}

TEST_F(GestureOrder, BoxZoomNeverZoomsOut)
{
    struct Row { const char* name; double x1, y1, scale; double expectedScale; };
    const Row rows[] = {
        // 6 pixels are 6e-13 units: past the precision limit, so the view stays.
        {"deep zoom, past the limit", 50, 50, 1e13, 1e13},
        // 6 pixels are 6e-6 units: the floor of 0.001 would zoom out to 3e5.
        {"far in, box as drawn", -2e-4, -1.5e-4, 1e6, 5e7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        SetView(r.x1, r.y1, r.scale, 400, 300);
        f().dispDraw();
        // A 6-pixel box is past the 5-pixel click threshold, so this is a box zoom, not a
        // recentre.
        rightDrag({100, 100}, {106, 106});
        EXPECT_EQ(f().Label1->text(), utf8(texts::kModeZoomIn));
        // In the second row the box is 6e-6 units square. Fitting it into 400 by 300 takes the
        // smaller of 400/6e-6 ≈ 6.7e7 and 300/6e-6 = 5e7, giving 5e7.
        EXPECT_NEAR(WinScale, r.expectedScale, r.expectedScale * 1e-6);
        EXPECT_TRUE(view::isUsable(current()));
        EXPECT_TRUE(idle());
    }
}

TEST_F(GestureOrder, RecentreRefusesAnUnusableView)
{
    // A broken device or a synthetic event: a click a world away.
    for (QPointF p : {QPointF(1e30, 100), QPointF(100, -1e30), QPointF(-3e38, 3e38)}) {
        SCOPED_TRACE(std::to_string(p.x()) + "," + std::to_string(p.y()));
        SetUp();
        const view::Window before = current();
        // Calls the handlers directly with coordinates so large that the recentred window could
        // not be used.
        f().Panel1MouseDown(f().Panel1, mbRight, {ssRight}, p.x(), p.y());
        f().Panel1MouseUp(f().Panel1, mbRight, {ssRight}, p.x(), p.y());
        EXPECT_EQ(f().Label1->text(), utf8(texts::kModeMove));
        EXPECT_TRUE(sameWindow(current(), before));
        // The refused recentre still leaves the status label reporting a finished draw.
        EXPECT_TRUE(f().Label2->text().startsWith(utf8(texts::kDrawDone)));
        EXPECT_TRUE(idle());
    }
}

TEST_F(GestureOrder, GestureWhoseReleaseNeverCameIsDropped)
{
    // A modal message box, or Qt's implicit grab on another widget, can take
    // a release: the next event that no longer reports the button drops the
    // gesture, and nothing but its own release changes the view.
    struct Row { const char* name; Qt::MouseButton button; QEvent::Type next; Qt::MouseButton nextButton; };
    const Row rows[] = {
        {"right, then a plain move", Qt::RightButton, QEvent::MouseMove, Qt::NoButton},
        {"middle, then a plain move", Qt::MiddleButton, QEvent::MouseMove, Qt::NoButton},
        {"left, then a plain move", Qt::LeftButton, QEvent::MouseMove, Qt::NoButton},
        {"right, then a right press", Qt::RightButton, QEvent::MouseButtonPress, Qt::RightButton},
        {"middle, then a left press", Qt::MiddleButton, QEvent::MouseButtonPress, Qt::LeftButton},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        const view::Window before = current();
        // A copy of the last redraw, to check that dropping the gesture shows it again unchanged.
        const QImage shown = *f().RepBmp;
        SendMouse(f(), QEvent::MouseButtonPress, {100, 100}, r.button, r.button);
        SendMouse(f(), QEvent::MouseMove, {150, 140}, Qt::NoButton, r.button);
        SendMouse(f(), QEvent::MouseMove, {200, 180}, Qt::NoButton, r.button);
        // Cleared so that only reports from the dropping event are checked below; a stray MouseUp
        // for the left row would show a completed left gesture.
        v->messages.clear();
        {
            RedrawCounter redraws(f());
            // The next event no longer reports the first button, so the gesture is dropped instead
            // of finished.
            SendMouse(f(), r.next, {220, 190}, r.nextButton, r.nextButton);
            EXPECT_TRUE(sameWindow(current(), before));
            EXPECT_FALSE(f().WrkBmp);
            EXPECT_FALSE(f().pa->isVisible());
            EXPECT_EQ(f().im->Bitmap(), shown) << "the last redraw is shown again";
            EXPECT_EQ(redraws.count, 0) << "at most the last redraw shown again, no redraw";
            EXPECT_FALSE(v->messages.contains(QStringLiteral("MouseUp: 200,180")));
        }
        if (r.next == QEvent::MouseMove) {
            EXPECT_TRUE(idle());
        } else {
            // The press starts the next gesture, which ends at its own release.
            SendMouse(f(), QEvent::MouseButtonRelease, {220, 190}, r.nextButton, Qt::NoButton);
            EXPECT_TRUE(idle());
        }
    }
}
