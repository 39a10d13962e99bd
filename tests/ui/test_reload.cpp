// Reading the open file again: rewritten in place or replaced by a rename,
// it is shown anew keeping the view and the layers' visibility by name; a
// half-written file is not read until it holds still; a deleted file and a
// failed read keep the drawing (the failure said in LabelMess, no box); F5
// reads at once, and does nothing without a file.

#include "Harness.h"
#include "LayerList.h"
#include "DrawingReload.h"
#include "drawing/Drawing.h"
#include "drawing/Model.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace harness;

namespace {

// A DXF of one line per layer: (layer, x) pairs, each line from (x, 0) to
// (x + 10, 10).
QByteArray dxfOf(std::initializer_list<std::pair<const char*, int>> lines)
{
    QByteArray d = "0\nSECTION\n2\nENTITIES\n";
    for (const auto& [layer, x] : lines)
        d += QByteArray("0\nLINE\n8\n") + layer + "\n10\n" + QByteArray::number(x) + "\n20\n0\n11\n" +
             QByteArray::number(x + 10) + "\n21\n10\n";
    return d + "0\nENDSEC\n0\nEOF\n";
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void waitForLoad(TForm1& f)
{
    for (int i = 0; i < 3000 && f.Loading(); ++i)
        QTest::qWait(5);
    QApplication::processEvents();
}

// Waits until the drawing shown is no longer `before`; false after 5 s.
bool waitForNewDrawing(const std::shared_ptr<const drawing::Drawing>& before)
{
    for (int i = 0; i < 1000 && LoadedDrawing == before; ++i)
        QTest::qWait(5);
    return LoadedDrawing != before;
}

// Lets the watcher and the settle timer run their course.
void settle(TForm1& f)
{
    for (int i = 0; i < 1000 && (i < 20 || f.Reload()->Busy()); ++i)
        QTest::qWait(5);
}

struct Opened {
    explicit Opened(Viewer& v) : v(v)
    {
        path = dir.filePath(QStringLiteral("plan.dxf"));
        writeFile(path, dxfOf({{"A", 0}, {"B", 100}}));
        v->OpenDrawing(path);
        waitForLoad(*v);
        // A view of the user's own, and layer B hidden.
        v->dispZoom(10, 10, 200, 150);
        v->SetLayerShown(2, false);
        view = current();
    }
    ~Opened() { LoadedDrawing.reset(); }
    Viewer& v;
    QTemporaryDir dir;
    QString path;
    view::Window view;
};

std::vector<std::string> layerNames()
{
    std::vector<std::string> names;
    for (const auto& l : LoadedDrawing->model().layers)
        names.push_back(l.name);
    return names;
}

}  // namespace

TEST(Reload, RewrittenInPlaceOrRenamedOverIsShownKeepingViewAndLayers)
{
    struct Case {
        const char* name;
        bool rename;
    };
    for (const Case& c : {Case{"rewritten in place", false}, Case{"replaced by a rename", true}}) {
        WriteIni(std::nullopt);
        Viewer v;
        v->resize(700, 500);
        Opened o(v);
        ASSERT_EQ(v->LayersShown(), (std::vector<std::uint8_t>{1, 1, 0})) << c.name;
        auto before = LoadedDrawing;
        // The new version puts a new layer C first, so B's index changes.
        const QByteArray next = dxfOf({{"C", 50}, {"A", 0}, {"B", 100}});
        if (c.rename) {
            const QString temp = o.dir.filePath(QStringLiteral(".plan.dxf.swp"));
            writeFile(temp, next);
            ASSERT_TRUE(QFile::remove(o.path));
            ASSERT_TRUE(QFile::rename(temp, o.path));
        } else {
            writeFile(o.path, next);
        }
        ASSERT_TRUE(waitForNewDrawing(before)) << c.name;
        EXPECT_EQ(layerNames(), (std::vector<std::string>{"0", "C", "A", "B"})) << c.name;
        EXPECT_EQ(v->LayersShown(), (std::vector<std::uint8_t>{1, 1, 1, 0})) << c.name << ": B stays hidden";
        EXPECT_FALSE(v->LayerList()->RowChecked(3)) << c.name;
        expectWindow(o.view);
        EXPECT_TRUE(v.messages.isEmpty()) << c.name;

        // And again: the watch holds after the first change.
        before = LoadedDrawing;
        writeFile(o.path, dxfOf({{"A", 0}}));
        ASSERT_TRUE(waitForNewDrawing(before)) << c.name << ", second change";
        EXPECT_EQ(layerNames(), (std::vector<std::string>{"0", "A"})) << c.name;
    }
}

TEST(Reload, AHalfWrittenFileIsReadOnlyOnceItHoldsStill)
{
    WriteIni(std::nullopt);
    Viewer v;
    Opened o(v);
    const auto before = LoadedDrawing;
    const QByteArray next = dxfOf({{"A", 0}, {"B", 100}, {"D", 200}});
    QFile f(o.path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written in pieces a little faster than the settling time: never read
    // half-way (a read now would fail as truncated, or show less).
    const int pieces = 6;
    for (int i = 0; i < pieces; ++i) {
        f.write(next.mid(i * next.size() / pieces, (i + 1) * next.size() / pieces - i * next.size() / pieces));
        f.flush();
        QTest::qWait(DrawingReload::kSettleMs * 3 / 5);
        EXPECT_EQ(LoadedDrawing, before) << "read after piece " << i;
        EXPECT_EQ(v->LabelMess->text(), QStringLiteral("plan.dxf: 2 entities")) << "read after piece " << i;
    }
    f.close();
    ASSERT_TRUE(waitForNewDrawing(before));
    EXPECT_EQ(layerNames(), (std::vector<std::string>{"0", "A", "B", "D"}));
    EXPECT_EQ(v->LabelMess->text(), QStringLiteral("plan.dxf: 3 entities"));
}

TEST(Reload, DeletedOrUnreadableFileKeepsTheDrawing)
{
    WriteIni(std::nullopt);
    Viewer v;
    Opened o(v);
    const auto before = LoadedDrawing;
    ASSERT_TRUE(QFile::remove(o.path));
    QTest::qWait(DrawingReload::kSettleMs * 2);
    settle(*v);
    EXPECT_EQ(LoadedDrawing, before);
    EXPECT_EQ(v->LabelMess->text(), QStringLiteral("plan.dxf: 2 entities"));

    // Back, broken: said in LabelMess, no box, the drawing stays.
    writeFile(o.path, "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nA\n10\n");
    QTest::qWait(DrawingReload::kSettleMs * 2);
    settle(*v);
    EXPECT_EQ(LoadedDrawing, before);
    EXPECT_TRUE(v->LabelMess->text().startsWith(QStringLiteral("plan.dxf was not read again: ")))
        << v->LabelMess->text().toStdString();
    EXPECT_TRUE(v.messages.isEmpty());
    expectWindow(o.view);

    // Mended: shown, and the reason gone.
    writeFile(o.path, dxfOf({{"A", 0}}));
    ASSERT_TRUE(waitForNewDrawing(before));
    EXPECT_EQ(v->LabelMess->text(), QStringLiteral("plan.dxf: 1 entity"));
}

TEST(Reload, F5ReadsAtOnceAndNothingWithoutAFile)
{
    {
        WriteIni(std::nullopt);
        Viewer v;
        QCursor::setPos(PanelToScreen(*v, {20, 20}));
        RedrawCounter redraws(*v);
        SendKey(*v, Qt::Key_F5);
        QTest::qWait(50);
        EXPECT_EQ(LoadedDrawing, nullptr);
        EXPECT_EQ(redraws.count, 0);
        EXPECT_FALSE(v->Reload()->Busy());
    }
    WriteIni(std::nullopt);
    Viewer v;
    Opened o(v);
    const auto before = LoadedDrawing;
    QTest::keyClick(v.window.get(), Qt::Key_F5);
    EXPECT_TRUE(v->Reload()->Busy()) << "no wait for the file to settle";
    ASSERT_TRUE(waitForNewDrawing(before));
    expectWindow(o.view);
    EXPECT_EQ(v->LayersShown(), (std::vector<std::uint8_t>{1, 1, 0}));
}
