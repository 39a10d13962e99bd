// Mouse gestures: right-button boxes, middle-button pans, left-click
// messages and the pointer readout, through Qt events where the adapter
// matters and straight to the handlers where a platform's quirks are played.

#include "Harness.h"
#include "Texts.h"
#include "ViewMath.h"

#include <QCursor>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>

using namespace harness;

namespace {

// Maps a panel pixel to world coordinates through the window that current() reports at the moment
// of the call, so points must be taken before a gesture changes the view.
view::Point world(double px, double py) { return view::pixelToWorld(current(), px, py); }

QString utf8(const char* s) { return QString::fromUtf8(s); }

// Every test starts from a new viewer with a 400 by 300 panel, default settings and the view set
// by dispBai(0, 0, 1).
class Gestures : public ::testing::Test {
protected:
    // Table tests call this again per row; assigning v destroys the previous viewer, so each row
    // starts from the same state.
    void SetUp() override
    {
        WriteIni(std::nullopt);
        v = std::make_unique<Viewer>();
        v->setPanelSize(400, 300);
        f().dispBai(0, 0, 1);
    }
    TForm1& f() { return v->form(); }

    // A right-button drag through Qt events: press, moves, release.
    void rightDrag(QPointF from, std::vector<QPointF> moves, QPointF to)
    {
        // The press names the right button as both the changed button and the held one; moves
        // report no changed button but keep it held, and the release clears it, as Qt reports a
        // real drag.
        SendMouse(f(), QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
        for (QPointF m : moves)
            SendMouse(f(), QEvent::MouseMove, m, Qt::NoButton, Qt::RightButton);
        SendMouse(f(), QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
    }
    // True only when no left/right drag is open, no middle pan is running and no button or
    // modifier bit is left in the state.
    bool idle() const
    {
        return !v->window->MouseDownFlag && !v->window->MouseMiddleFlag && v->window->MouseBtnState == 0;
    }
    std::unique_ptr<Viewer> v;
};

}  // namespace

TEST_F(Gestures, RightDragDirectionsEndInTheirViewOperation)
{
    // One right drag: where it starts and ends in panel pixels, and what it should leave behind.
    struct Row {
        const char* name;
        QPointF from, to;
        const char* label;   // Label1 afterwards
        // Builds the expected window from the window before the drag and the world points of press
        // and release, both taken before the drag.
        view::Window (*expected)(const view::Window& before, view::Point p0, view::Point p1);
    };
    // A box 5 pixels or less on either side is a click, so (100,100) to (105,180) recentres
    // although it is 80 tall; beyond that the direction decides: right-down zooms in, left-up
    // zooms out, right-up fits, left-down shows the paper.
    const Row rows[] = {
        {"click recentres, scale kept", {100, 80}, {100, 80}, texts::kModeMove,
         [](const view::Window& b, view::Point p0, view::Point) { return view::movedTo(b, p0.x, p0.y); }},
        {"five pixels across is a click", {100, 100}, {105, 180}, texts::kModeMove,
         [](const view::Window& b, view::Point p0, view::Point) { return view::movedTo(b, p0.x, p0.y); }},
        {"five pixels down is a click", {100, 100}, {180, 105}, texts::kModeMove,
         [](const view::Window& b, view::Point p0, view::Point) { return view::movedTo(b, p0.x, p0.y); }},
        {"six by six zooms in", {100, 100}, {106, 106}, texts::kModeZoomIn,
         [](const view::Window&, view::Point p0, view::Point p1) {
             // The helper's result is dereferenced unchecked, so each box in these rows must give
             // a window.
             return *view::zoomIntoBox(400, 300, p0.x, p0.y, p1.x, p1.y); }},
        {"right and down zooms in", {120, 60}, {260, 200}, texts::kModeZoomIn,
         [](const view::Window&, view::Point p0, view::Point p1) {
             return *view::zoomIntoBox(400, 300, p0.x, p0.y, p1.x, p1.y); }},
        {"left and up zooms out", {260, 200}, {120, 60}, texts::kModeZoomOut,
         [](const view::Window& b, view::Point p0, view::Point p1) {
             return *view::zoomOutAboutBox(b, 400, 300, p0.x, p0.y, p1.x, p1.y); }},
        {"right and up fits", {120, 200}, {260, 60}, texts::kModeFit,
         [](const view::Window&, view::Point, view::Point) {
             // Fit and paper ignore the drag points; only the direction chose them.
             return *view::fit(400, 300, {0, 0, 100, 100}, 0, 0, 1); }},
        {"left and down shows the paper", {260, 60}, {120, 200}, texts::kModePaper,
         [](const view::Window&, view::Point, view::Point) { return *view::paperRange(400, 300); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Restarts the fixture so every row drags from the same view.
        SetUp();
        // The pointer is put over the panel so the PageDown key acts on the view.
        QCursor::setPos(PanelToScreen(f(), {150, 120}));
        SendKey(f(), Qt::Key_PageDown);   // start away from the fit
        const view::Window before = current();
        // Both corners are converted now, while the window is still the one the drag starts from.
        const view::Point p0 = world(r.from.x(), r.from.y());
        const view::Point p1 = world(r.to.x(), r.to.y());
        // Two moves: the second names the mode of the box the first left.
        rightDrag(r.from, {r.to, r.to}, r.to);
        EXPECT_EQ(f().Label1->text(), utf8(r.label));
        expectWindow(r.expected(before, p0, p1));
        EXPECT_TRUE(idle());
        // The rubber band is hidden once the release has run its operation.
        EXPECT_FALSE(f().pa->isVisible());
        // The draw-done text shows that the release triggered a redraw.
        EXPECT_TRUE(f().Label2->text().startsWith(utf8(texts::kDrawDone)));
        ExpectImageShowsView(f().im->Bitmap());
    }
}

// Each move labels the box made by the move before it: (100,100)→(200,200) is right-down, shown as
// zoom in at the next move; →(20,20) is left-up (zoom out); →(200,20) right-up (fit); →(20,200)
// left-down (paper).
TEST_F(Gestures, ModeTextFollowsThePreviousMove)
{
    // First drag after start-up: the corners are all 0, so the first move says "move".
    SendMouse(f(), QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton);
    SendMouse(f(), QEvent::MouseMove, {200, 200}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(f().Label1->text(), utf8(texts::kModeMove));
    SendMouse(f(), QEvent::MouseMove, {20, 20}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(f().Label1->text(), utf8(texts::kModeZoomIn));   // the box of the move before
    SendMouse(f(), QEvent::MouseMove, {200, 20}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(f().Label1->text(), utf8(texts::kModeZoomOut));
    SendMouse(f(), QEvent::MouseMove, {20, 200}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(f().Label1->text(), utf8(texts::kModeFit));
    SendMouse(f(), QEvent::MouseMove, {20, 200}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(f().Label1->text(), utf8(texts::kModePaper));
    EXPECT_TRUE(f().pa->isVisible());
    // The band spans press (100,100) to pointer (20,200): x 20..100 gives width 80, y 100..200
    // gives height 100.
    EXPECT_EQ(f().pa->Data.boundingRect(), QRectF(20, 100, 80, 100));
    SendMouse(f(), QEvent::MouseButtonRelease, {20, 200}, Qt::RightButton, Qt::NoButton);

    // The next drag's first move still names the last box of the one before.
    SendMouse(f(), QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton);
    SendMouse(f(), QEvent::MouseMove, {300, 250}, Qt::NoButton, Qt::RightButton);
    // The last box of the previous drag, (100,100) to (20,200), was left-down, hence paper.
    EXPECT_EQ(f().Label1->text(), utf8(texts::kModePaper));
}

// The moves pass through a right-down box, but only the release at (120,90), left-up of the press,
// decides: zoom out.
TEST_F(Gestures, BackAndForthOnlyTheReleaseCounts)
{
    const view::Point p0 = world(200, 150);
    const view::Point p1 = world(120, 90);
    const view::Window before = current();
    rightDrag({200, 150}, {{300, 250}, {250, 200}, {120, 90}}, {120, 90});
    expectWindow(*view::zoomOutAboutBox(before, 400, 300, p0.x, p0.y, p1.x, p1.y));
}

// The band is drawn by the separate pa widget, so twenty moves must neither replace the image
// layer nor change its bitmap or the last render.
TEST_F(Gestures, RightDragNeverTouchesTheImage)
{
    // The layer pointer is kept to catch a replaced layer; the cache keys catch changed pixels.
    const TImage* image = f().im;
    const qint64 key = f().im->Bitmap().cacheKey();
    const qint64 rep = f().RepBmp->cacheKey();
    SendMouse(f(), QEvent::MouseButtonPress, {10, 10}, Qt::RightButton, Qt::RightButton);
    for (int i = 0; i < 20; ++i)
        SendMouse(f(), QEvent::MouseMove, {20.0 + i * 10, 15.0 + i * 7}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(f().im, image);
    EXPECT_EQ(f().im->Bitmap().cacheKey(), key);
    EXPECT_EQ(f().RepBmp->cacheKey(), rep);
}

TEST_F(Gestures, LeftButtonShowsMessagesAndClearsItsBitAfterTheBox)
{
    bool leftBitDuringBox = false;
    // The hook records each message and samples the left bit while the message is being shown.
    f().ShowMessage = [&](const QString& t) {
        v->messages << t;
        leftBitDuringBox = (f().MouseBtnState & mbsLeft) != 0;
    };
    const view::Window before = current();
    SendMouse(f(), QEvent::MouseButtonPress, {12.5, 40}, Qt::LeftButton, Qt::LeftButton);
    // The coordinate keeps its fraction: 12.5 stays 12.5.
    EXPECT_EQ(v->messages, QStringList{QStringLiteral("MouseDown: 12.5,40")});
    EXPECT_TRUE(leftBitDuringBox);
    // The bit is set while the message shows and cleared when the press handler returns.
    EXPECT_EQ(f().MouseBtnState & mbsLeft, 0);
    SendMouse(f(), QEvent::MouseButtonRelease, {12.5, 40}, Qt::LeftButton, Qt::NoButton);
    // Only a release that ends a drag names its point.
    EXPECT_EQ(v->messages.size(), 1);   // the release of a press shows nothing
    EXPECT_TRUE(idle());

    // A left drag: the moves set the bit again, the release names its point.
    SendMouse(f(), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(f(), QEvent::MouseMove, {50, 60}, Qt::NoButton, Qt::LeftButton);
    SendMouse(f(), QEvent::MouseButtonRelease, {50, 60}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(v->messages.last(), QStringLiteral("MouseUp: 50,60"));
    expectWindow(before);
    EXPECT_TRUE(idle());
}

TEST_F(Gestures, LeftAndRightTogetherShowOnlyTheReleaseBox)
{
    // A platform that passes every button on to the handlers leaves both bits
    // in the state (through Qt, one gesture runs at a time: GestureOrder).
    const view::Window before = current();
    // Calls the handlers directly with both buttons held, which Qt delivery does not produce.
    f().Panel1MouseDown(f().Panel1, mbRight, {ssRight}, 100, 100);
    f().Panel1MouseDown(f().Panel1, mbLeft, {ssLeft, ssRight}, 100, 100);
    f().Panel1MouseMove(f().Panel1, {ssLeft, ssRight}, 200, 200);
    ASSERT_TRUE(f().pa->isVisible());
    v->messages.clear();
    f().Panel1MouseUp(f().Panel1, mbLeft, {ssLeft, ssRight}, 200, 200);
    // The left release shows its message and leaves the view as it was, although the right bit is
    // also set.
    EXPECT_EQ(v->messages, QStringList{QStringLiteral("MouseUp: 200,200")});
    expectWindow(before);
    EXPECT_TRUE(f().pa->isVisible());   // the band stays until the next redraw
}

// The pointer at (0,0) reads the left edge WinX1 and the top edge WinY2; values round to four
// decimals.
TEST_F(Gestures, ReadoutShowsFourDecimals)
{
    struct Row { const char* name; double x1, y2; const char* text; };
    const Row rows[] = {
        {"rounded up", 12.34567, 7, "X:12.3457，Y:7"},
        {"tiny negative is zero", 1, -0.00004, "X:1，Y:0"},
        {"negative half", -2.5, 0.00005, "X:-2.5，Y:0.0001"},
        {"large", 123456789012.5, -1e20, "X:123456789012.5，Y:-1E20"},
    };
    for (const Row& r : rows) {
        // Sets the left edge to r.x1; WinY2 is then set alone so the top-left pixel reads exactly
        // (x1, y2).
        SetView(r.x1, 0, 1, 400, 300);
        WinY2 = r.y2;
        SendMouse(f(), QEvent::MouseMove, {0, 0}, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(f().Label2->text(), utf8(r.text)) << r.name;
    }
}

TEST_F(Gestures, DoubleClickAndModifiersAreRecorded)
{
    SendMouse(f(), QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
    // With no button down the shift bit stays in the state.
    EXPECT_EQ(f().MouseBtnState, mbsShift);   // kept while idle
    SendMouse(f(), QEvent::MouseButtonDblClick, {5, 5}, Qt::RightButton, Qt::RightButton, Qt::ControlModifier);
    // The double click adds its button, the double bit and ctrl to the shift bit already held.
    EXPECT_EQ(f().MouseBtnState, mbsShift | mbsRight | mbsDouble | mbsCtrl);
}

TEST_F(Gestures, MiddleDragThroughQtPansWithPreview)
{
    const view::Window before = current();
    const double s = WinScale;
    SendMouse(f(), QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton, Qt::MiddleButton);
    // The first middle move stores the snapshot in WrkBmp and sets the pan's start point at
    // (110,100), not at the press.
    SendMouse(f(), QEvent::MouseMove, {110, 100}, Qt::NoButton, Qt::MiddleButton);   // takes the snapshot
    ASSERT_TRUE(f().WrkBmp);
    const QImage snap = *f().WrkBmp;
    SendMouse(f(), QEvent::MouseMove, {130, 110}, Qt::NoButton, Qt::MiddleButton);
    EXPECT_EQ(f().Label1->text(), utf8(texts::kModeDrag));
    // A changed bits pointer would show the bitmap was reallocated during preview moves.
    const uchar* bits = f().im->Bitmap().constBits();
    for (int i = 0; i < 5; ++i)
        SendMouse(f(), QEvent::MouseMove, {140.0 + i, 120}, Qt::NoButton, Qt::MiddleButton);
    EXPECT_EQ(f().im->Bitmap().constBits(), bits) << "a preview move allocated a bitmap";
    // The preview is the snapshot shifted by the drag so far (30, 20).
    SendMouse(f(), QEvent::MouseMove, {140, 120}, Qt::NoButton, Qt::MiddleButton);
    const QImage& img = f().im->Bitmap();
    // The shift is measured from (110,100) to (140,120), giving (30,20): the snapshot's top-left
    // 300 by 200 reappears 30 right and 20 down, and the uncovered corner is white.
    EXPECT_EQ(LogicalCopy(img, QRect(30, 20, 300, 200)), LogicalCopy(snap, QRect(0, 0, 300, 200)));
    EXPECT_TRUE(IsWhite(PixelAt(img, 5, 5)));
    EXPECT_EQ(*f().RepBmp, snap);   // the last render is untouched

    SendMouse(f(), QEvent::MouseButtonRelease, {140, 120}, Qt::MiddleButton, Qt::NoButton);
    EXPECT_FALSE(f().WrkBmp);
    // Dragging 30 pixels right moves the window 30/s units left; 20 pixels down moves it 20/s
    // units up.
    expectWindow(view::shifted(before, -30 / s, 20 / s));
    EXPECT_TRUE(idle());
}

// With no press, the first move holding the middle button starts the pan and the first move
// without it ends the pan.
TEST_F(Gestures, MiddleDragWithoutPressOrReleaseEndsAtTheFirstPlainMove)
{
    const view::Window before = current();
    const double s = WinScale;
    const qint64 rep = f().RepBmp->cacheKey();
    // Start point (50,50); the final point (80,70) gives the same (30,20) pixel shift.
    f().Panel1MouseMove(f().Panel1, {ssMiddle}, 50, 50);   // first move: snapshot and start point
    EXPECT_TRUE(f().MouseMiddleFlag);
    EXPECT_FALSE(f().MouseDownFlag);
    f().Panel1MouseMove(f().Panel1, {ssMiddle}, 90, 10);
    f().Panel1MouseMove(f().Panel1, {ssMiddle}, 80, 70);
    EXPECT_EQ(f().RepBmp->cacheKey(), rep) << "no render during the drag";
    // A move with no button held ends the pan: the view shifts, one render replaces RepBmp and the
    // snapshot is dropped.
    f().Panel1MouseMove(f().Panel1, {}, 80, 70);
    expectWindow(view::shifted(before, -30 / s, 20 / s));
    EXPECT_NE(f().RepBmp->cacheKey(), rep);
    EXPECT_FALSE(f().WrkBmp);
    EXPECT_TRUE(idle());
}

TEST_F(Gestures, MiddleDragBackToItsStartRendersOnceInPlace)
{
    const view::Window before = current();
    f().Panel1MouseMove(f().Panel1, {ssMiddle}, 50, 50);
    f().Panel1MouseMove(f().Panel1, {ssMiddle}, 150, 120);
    f().Panel1MouseMove(f().Panel1, {ssMiddle}, 50, 50);
    // Label2 is cleared so that the draw-done text can only come from the render at the end of the
    // pan.
    f().Label2->SetText(QString());
    f().Panel1MouseMove(f().Panel1, {}, 50, 50);
    expectWindow(before, 0);
    EXPECT_TRUE(f().Label2->text().startsWith(utf8(texts::kDrawDone)));
}

// Without an image layer no snapshot is taken, but the pan still moves the view and the render
// that ends it creates a new layer.
TEST_F(Gestures, MiddleDragWithoutImageLayerStillPans)
{
    delete f().im;
    f().im = nullptr;
    const view::Window before = current();
    const double s = WinScale;
    f().Panel1MouseMove(f().Panel1, {ssMiddle}, 10, 10);
    EXPECT_FALSE(f().WrkBmp);
    f().Panel1MouseMove(f().Panel1, {ssMiddle}, 20, 30);
    EXPECT_EQ(f().Label1->text(), utf8(texts::kModeDrag));
    f().Panel1MouseMove(f().Panel1, {}, 20, 30);
    // Pixels (10,10)→(20,30) give a shift of (10,20), so the window moves 10/s left and 20/s up.
    expectWindow(view::shifted(before, -10 / s, 20 / s));
    EXPECT_TRUE(f().im);
}

TEST_F(Gestures, KeysActDuringAMiddleDrag)
{
    f().Panel1MouseMove(f().Panel1, {ssMiddle}, 10, 10);
    QCursor::setPos(PanelToScreen(f(), {10, 10}));
    const double x1 = WinX1;
    // The key is handled and moves the view right while the middle pan is still open.
    EXPECT_TRUE(SendKey(f(), Qt::Key_Right));
    EXPECT_GT(WinX1, x1);
}

TEST_F(Gestures, UnpairedRightReleaseDrawsABandUntilTheNextClick)
{
    // A release with no press first leaves no drag flag, but keeps the right bit in the state.
    f().Panel1MouseUp(f().Panel1, mbRight, {ssRight}, 150, 100);
    EXPECT_FALSE(f().MouseDownFlag);
    EXPECT_EQ(f().MouseBtnState, mbsRight);
    SendMouse(f(), QEvent::MouseMove, {250, 180}, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(f().pa->isVisible());
    // The band runs from the release point (150,100) to the pointer (250,180): 100 by 80.
    EXPECT_EQ(f().pa->Data.boundingRect(), QRectF(150, 100, 100, 80));
    // The next press and release finish it as a gesture.
    SendMouse(f(), QEvent::MouseButtonPress, {250, 180}, Qt::RightButton, Qt::RightButton);
    SendMouse(f(), QEvent::MouseButtonRelease, {250, 180}, Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(f().pa->isVisible());
}

TEST_F(Gestures, BoxOfFivePixelsIsAClickWhereverItStarts)
{
    // In world units the box's width and the threshold 5 / WinScale round
    // differently at many starts and scales; a user's 5 pixels stay a click.
    for (const double zoom : {1.0, 2.0, 8.0}) {
        SetUp();
        QCursor::setPos(PanelToScreen(f(), {150, 120}));
        for (double notch = 1; notch < zoom; notch *= 2)
            SendKey(f(), Qt::Key_PageDown);
        const double scale = WinScale;
        for (int x = 0; x < 300; x += 7) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + ", start x " + std::to_string(x));
            // Starts take quarter-pixel fractions 0, 0.25, 0.5 and 0.75 and y values 20 to 116,
            // spreading over many roundings.
            const QPointF from(x + 0.25 * (x % 4), 20 + x % 97);
            const view::Point p0 = world(from.x(), from.y());
            const view::Window moved = view::movedTo(current(), p0.x, p0.y);
            rightDrag(from, {from + QPointF(5, 40)}, from + QPointF(5, 40));
            // An exact comparison: a click must leave the scale unchanged bit for bit.
            ASSERT_EQ(WinScale, scale);
            expectWindow(moved);
            // A box 5 pixels tall and 60 wide is also a click; only the scale is checked, since
            // the recentre depends on the previous drag.
            rightDrag(from, {from + QPointF(60, -5)}, from + QPointF(60, -5));
            ASSERT_EQ(WinScale, scale);
        }
    }
}
