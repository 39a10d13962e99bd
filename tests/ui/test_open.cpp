// Opening drawing files in the window: the drawing, its extents, the fit and
// the caption replaced once a file has been read; one message for a file that
// cannot be; drops; Esc.

#include "Harness.h"
#include "Texts.h"
#include "drawing/Drawing.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QTimer>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace harness;

namespace {

QString fixture(const char* name) { return QStringLiteral(DXF_FIXTURES "/") + QString::fromLatin1(name); }

// Lets the worker finish and its report arrive; the bound only guards
// against a hang.
void waitForLoad(TForm1& f)
{
    for (int i = 0; i < 3000 && f.Loading(); ++i)
        QTest::qWait(5);
    QApplication::processEvents();
}

struct Extents {
    double x1, y1, x2, y2;
    bool operator==(const Extents& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};
Extents data() { return {DataX1, DataY1, DataX2, DataY2}; }

}  // namespace

TEST(Open, FileReplacesDrawingExtentsAndCaptionAndIsFitted)
{
    WriteIni(std::nullopt);
    Viewer v;
    EXPECT_EQ(LoadedDrawing, nullptr);
    v->OpenDrawing(fixture("line_R2000.dxf"));
    EXPECT_TRUE(v->Loading());
    EXPECT_EQ(v->Label2->text(), QStringLiteral("読込中：0%"));
    waitForLoad(*v);
    EXPECT_FALSE(v->Loading());
    EXPECT_TRUE(v.messages.isEmpty()) << v.messages.join('|').toStdString();
    ASSERT_NE(LoadedDrawing, nullptr);
    // The one line from (1, 2) to (4, 6).
    EXPECT_TRUE((data() == Extents{1, 2, 4, 6}));
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - line_R2000.dxf"));
    // Fitted as at start: 0.9 of the limiting side, centred on (2.5, 4).
    EXPECT_DOUBLE_EQ(WinScale, std::min(PanelW / 3 * 0.9, PanelH / 4 * 0.9));
    EXPECT_NEAR((WinX1 + WinX2) / 2, 2.5, 1e-9);
    EXPECT_NEAR((WinY1 + WinY2) / 2, 4, 1e-9);
    EXPECT_TRUE(v->Label2->text().startsWith(QString::fromUtf8(texts::kDrawDone)));
}

TEST(Open, UnreadableFilesGetOneMessageAndChangeNothing)
{
    struct Case {
        const char* file;
        const char* says;
    };
    const Case cases[] = {
        {"truncated.dxf", "truncated"},
        {"empty.dxf", "empty"},
        {"garbage.dxf", "not a DXF"},
        {"no such file.dxf", "cannot be opened"},
    };
    WriteIni(std::nullopt);
    Viewer v;
    v->OpenDrawing(fixture("circle_R2000.dxf"));
    waitForLoad(*v);
    const auto drawing = LoadedDrawing;
    ASSERT_NE(drawing, nullptr);
    const Extents before = data();
    const double scale = WinScale;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        v.messages.clear();
        v->OpenDrawing(fixture(c.file));
        waitForLoad(*v);
        ASSERT_EQ(v.messages.size(), 1);
        EXPECT_TRUE(v.messages[0].contains(fixture(c.file)));
        EXPECT_TRUE(v.messages[0].contains(QString::fromLatin1(c.says))) << v.messages[0].toStdString();
        EXPECT_EQ(LoadedDrawing, drawing);
        EXPECT_TRUE(data() == before);
        EXPECT_EQ(WinScale, scale);
        EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - circle_R2000.dxf"));
    }
}

TEST(Open, SkippedEntitiesAreCountedOnce)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->OpenDrawing(fixture("notdrawn.dxf"));
    waitForLoad(*v);
    EXPECT_EQ(v.messages, QStringList{QStringLiteral(
                              "notdrawn.dxf: 2 entities of kinds that are not drawn were skipped.")});
}

TEST(Open, DroppedDxfFileOpens)
{
    WriteIni(std::nullopt);
    Viewer v;
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/picture.png"))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&*v, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(fixture("line_R12.dxf"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&*v, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&*v, &drop);
    waitForLoad(*v);
    EXPECT_NE(LoadedDrawing, nullptr);
    EXPECT_TRUE((data() == Extents{1, 2, 4, 6}));
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - line_R12.dxf"));
}

TEST(Open, CtrlOChoosesAFileInADialog)
{
    WriteIni(std::nullopt);
    Viewer v;
    bool dialogSeen = false;
    // The dialog is modal: it is answered from inside its own event loop.
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < 400 && !dialogSeen; ++i) {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                dialogSeen = true;
                d->selectFile(fixture("line_R2000.dxf"));
                static_cast<QDialog*>(d)->accept();
                return;
            }
            QTest::qWait(5);
        }
    });
    SendKey(*v, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(dialogSeen);
    waitForLoad(*v);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - line_R2000.dxf"));
    EXPECT_TRUE((data() == Extents{1, 2, 4, 6}));
}

TEST(Open, ClosingTheWindowStopsTheRead)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->OpenDrawing(fixture("city_R2000.dxf"));
    v->close();
    EXPECT_FALSE(v->Loading());
    QTest::qWait(50);
    EXPECT_EQ(LoadedDrawing, nullptr);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1"));
}

TEST(Open, EscCancelsAndKeepsTheDrawing)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->OpenDrawing(fixture("line_R2000.dxf"));
    ASSERT_TRUE(v->Loading());
    SendKey(*v, Qt::Key_Escape);
    EXPECT_FALSE(v->Loading());
    waitForLoad(*v);
    EXPECT_EQ(LoadedDrawing, nullptr);
    EXPECT_TRUE((data() == Extents{0, 0, 100, 100}));
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(v->Label2->text(), QString::fromUtf8(texts::kLoadCancelled));
    EXPECT_TRUE(v.messages.isEmpty());
}
