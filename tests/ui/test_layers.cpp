// The layer list in Panel0: its rows, toggling with a click (pixels of the
// layer's entities vanish and come back, one redraw each), "all on" / "all
// off", layers the file hides starting unchecked, a block's entities on
// layer "0" following the insert, the fit over shown layers, the panel's
// width and its draggable left edge, and that the list neither takes the
// keyboard nor passes clicks to the gesture handlers.

#include "Harness.h"
#include "LayerList.h"
#include "drawing/Drawing.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace harness;
using namespace drawing;

namespace {

QString fixture(const char* name) { return QStringLiteral(DXF_FIXTURES "/") + QString::fromLatin1(name); }

void waitForLoad(TForm1& f)
{
    for (int i = 0; i < 3000 && f.Loading(); ++i)
        QTest::qWait(5);
    QApplication::processEvents();
}

// Layers "0", LEFT (red, a line at x 0..40), RIGHT (blue, a line at x
// 60..100) and INS (green), on which block SQ of a layer-0 ByLayer square
// is inserted at (45, 80).
std::shared_ptr<const Drawing> twoSides()
{
    DrawingBuilder b;
    b.addLayer(Layer{"0", {Colour::Index, 7}, true});
    b.addLayer(Layer{"LEFT", {Colour::Index, 1}, true});
    b.addLayer(Layer{"RIGHT", {Colour::Index, 5}, true});
    b.addLayer(Layer{"INS", {Colour::Index, 3}, true});
    b.beginBlock("SQ", {0, 0});
    b.add(Props{0, {}}, Polyline{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true});
    b.endBlock();
    b.add(Props{1, {}}, Line{{0, 0}, {40, 0}});
    b.add(Props{1, {}}, Line{{0, 100}, {40, 100}});
    b.add(Props{2, {}}, Line{{60, 0}, {100, 0}});
    b.add(Props{2, {}}, Line{{60, 100}, {100, 100}});
    b.add(Props{3, {}}, Insert{"SQ", {45, 80}});
    return b.finish();
}

int countPixels(const QImage& img, bool (*is)(QRgb))
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += is(img.pixel(x, y));
    return n;
}
bool isGreen(QRgb c) { return qGreen(c) > 150 && qRed(c) < 60 && qBlue(c) < 60; }

struct Shown {
    explicit Shown(Viewer& v) : v(v)
    {
        v->ShowDrawing(twoSides(), QString());
        v->dispBai(0, 0, 1);
    }
    ~Shown() { LoadedDrawing.reset(); }
    Viewer& v;
    QImage image() const { return v->im->Bitmap(); }
};

// A real click on row `i` of the list.
void clickRow(TForm1& f, int i)
{
    TLayerList* list = f.LayerList();
    const QPoint at = list->RowRect(i).center();
    QWidget* target = list->childAt(at);
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(list, at));
}

}  // namespace

TEST(LayerPanel, WithoutADrawingPanel0IsAsDesigned)
{
    WriteIni(std::nullopt);
    Viewer v;
    EXPECT_EQ(v->Panel0->width(), 79);
    EXPECT_TRUE(v->Panel0->children().isEmpty());
    EXPECT_EQ(v->LayerList(), nullptr);
}

TEST(LayerPanel, ListsTheLayersAndStartsHiddenOnesUnchecked)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->resize(900, 500);
    v->OpenDrawing(fixture("layers_R2000.dxf"));
    waitForLoad(*v);
    ASSERT_NE(v->LayerList(), nullptr);
    TLayerList& list = *v->LayerList();
    struct Row {
        QString name, count;
        bool checked;
    };
    const Row expected[] = {
        {"0", "0", true},    {"Defpoints", "0", true}, {"RED", "1", true},
        {"HIDDEN", "1", false}, {"COLD", "1", false},   {"UNLISTED", "1", true},
    };
    ASSERT_EQ(list.RowCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(list.RowText(i, 0), expected[i].name) << i;
        EXPECT_EQ(list.RowText(i, 1), expected[i].count) << i;
        EXPECT_EQ(list.RowChecked(i), expected[i].checked) << i;
    }
    // The fit covers the shown lines only: y 0 (RED) and 3 (UNLISTED).
    EXPECT_EQ(DataY1, 0);
    EXPECT_EQ(DataY2, 3);
    EXPECT_EQ(v->Panel0->width(), 200);
    // Showing the frozen layer takes its line into the fit.
    v->SetLayerShown(4, true);
    EXPECT_EQ(DataY2, 3);
    EXPECT_EQ(DataY1, 0);
    v->SetLayerShown(2, false);
    v->SetLayerShown(5, false);
    EXPECT_EQ(DataY1, 2);
    EXPECT_EQ(DataY2, 2);
    LoadedDrawing.reset();
}

TEST(LayerPanel, AClickTogglesTheLayersPixelsWithOneRedraw)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->resize(700, 500);
    Shown s(v);
    const int red = countPixels(s.image(), IsRed), blue = countPixels(s.image(), IsBlue);
    ASSERT_GT(red, 40);
    ASSERT_GT(blue, 40);
    {
        RedrawCounter redraws(*v);
        clickRow(*v, 2);   // RIGHT off
        EXPECT_EQ(redraws.count, 1);
    }
    EXPECT_FALSE(v->LayerList()->RowChecked(2));
    EXPECT_EQ(countPixels(s.image(), IsBlue), 0);
    EXPECT_EQ(countPixels(s.image(), IsRed), red) << "the view stays: no fit on a toggle";
    {
        RedrawCounter redraws(*v);
        clickRow(*v, 2);   // and on again
        EXPECT_EQ(redraws.count, 1);
    }
    EXPECT_EQ(countPixels(s.image(), IsBlue), blue);

    RedrawCounter redraws(*v);
    QTest::mouseClick(v->LayerList()->AllOff(), Qt::LeftButton);
    EXPECT_EQ(redraws.count, 1);
    EXPECT_EQ(countPixels(s.image(), IsRed) + countPixels(s.image(), IsBlue) + countPixels(s.image(), isGreen), 0);
    QTest::mouseClick(v->LayerList()->AllOn(), Qt::LeftButton);
    EXPECT_EQ(redraws.count, 2);
    EXPECT_EQ(countPixels(s.image(), IsRed), red);
    EXPECT_EQ(countPixels(s.image(), IsBlue), blue);
}

TEST(LayerPanel, BlockEntitiesOnLayerZeroFollowTheInsert)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->resize(700, 500);
    Shown s(v);
    const int green = countPixels(s.image(), isGreen);
    ASSERT_GT(green, 40) << "the square takes the insert's layer's green";
    clickRow(*v, 0);   // layer "0" itself: the square follows INS, not "0"
    EXPECT_EQ(countPixels(s.image(), isGreen), green);
    clickRow(*v, 0);
    clickRow(*v, 3);   // INS off
    EXPECT_EQ(countPixels(s.image(), isGreen), 0);
}

TEST(LayerPanel, TheListTakesNoKeysAndPassesNoClicksToGestures)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->resize(700, 500);
    Shown s(v);
    v->Panel1->setFocus();
    clickRow(*v, 1);
    EXPECT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_FALSE(v->LayerList()->isAncestorOf(QApplication::focusWidget())) << "the list took the keyboard";
    // A right press and release on the list starts and ends no gesture.
    TLayerList* list = v->LayerList();
    QWidget* target = list->childAt(list->RowRect(0).center());
    const QString mode = v->Label1->text();
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(v->MouseDownFlag);
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(v->Label1->text(), mode);
    // A key with the pointer over the drawing area still acts: Home fits.
    QCursor::setPos(PanelToScreen(*v, {50, 50}));
    RedrawCounter redraws(*v);
    SendKey(*v, Qt::Key_Home);
    EXPECT_EQ(redraws.count, 1);
}

TEST(LayerPanel, LeftEdgeDragsUpToHalfTheWindowAndTheWidthHolds)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->resize(800, 500);
    Shown s(v);
    EXPECT_EQ(v->Panel0->width(), 200);
    EXPECT_EQ(v->Panel1->width(), 600);
    QWidget* grip = v->LayerList()->Grip();
    auto drag = [&](int dx) {
        QTest::mousePress(grip, Qt::LeftButton, Qt::NoModifier, QPoint(1, 10));
        QMouseEvent move(QEvent::MouseMove, QPointF(1 + dx, 10), grip->mapToGlobal(QPointF(1 + dx, 10)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grip, &move);
        QTest::mouseRelease(grip, Qt::LeftButton, Qt::NoModifier, QPoint(1 + dx, 10));
    };
    drag(-100);
    EXPECT_EQ(v->Panel0->width(), 300);
    EXPECT_EQ(v->Panel1->width(), 500);
    drag(-1000);
    EXPECT_EQ(v->Panel0->width(), 400) << "half the window";
    drag(1000);
    EXPECT_EQ(v->Panel0->width(), 79) << "never under the designed width";
    drag(-150);
    EXPECT_EQ(v->Panel0->width(), 229);
    // The width holds for the session: another drawing keeps it.
    v->ShowDrawing(twoSides(), QString());
    EXPECT_EQ(v->Panel0->width(), 229);
    // A narrow window: at most half of it, at least 79.
    v->resize(300, 400);
    QApplication::processEvents();
    EXPECT_EQ(v->Panel0->width(), 150);
    v->resize(120, 400);
    QApplication::processEvents();
    EXPECT_EQ(v->Panel0->width(), 79);
    // The key region follows the edge: a key just right of it does nothing.
    v->resize(800, 500);
    QApplication::processEvents();
    const QPoint edge = v->Panel0->mapToGlobal(QPoint(0, 20));
    RedrawCounter redraws(*v);
    QCursor::setPos(edge + QPoint(2, 0));
    SendKey(*v, Qt::Key_Home);
    EXPECT_EQ(redraws.count, 0);
    QCursor::setPos(edge - QPoint(2, 0));
    SendKey(*v, Qt::Key_Home);
    EXPECT_EQ(redraws.count, 1);
}
