// Opening drawing files in the window: the drawing, its extents, the fit and
// the caption replaced once a file has been read, and the one-line report in
// LabelMess; one message for a file that cannot be; drops; Esc; reads that
// are still running, or never return, when the user cancels or closes.

#include "Harness.h"
#include "ReadThreads.h"
#include "Texts.h"
#include "drawing/Drawing.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QTimer>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Lets every worker, cancelled ones included, come back from its read; the
// bound only guards against a hang.
bool waitForWorkers()
{
    for (int i = 0; i < 4000 && DrawingReadsRunning(); ++i)
        QTest::qWait(5);
    QApplication::processEvents();
    return !DrawingReadsRunning();
}

// Reads that stand in for the file reader.
// `lines` lines on layer 0, then `result`.
TForm1::ReadFunction fakeRead(int lines, readers::ReadResult result)
{
    return [=](const std::string&, drawing::Sink& sink, const std::function<bool(double)>& progress) {
        for (int i = 0; i < lines; ++i)
            sink.add(drawing::Props{}, drawing::Line{{double(i % 1000), double(i / 1000)}, {i % 1000 + 0.5, i / 1000 + 0.5}});
        progress(1);
        return result;
    };
}

readers::ReadResult counted(std::size_t skipped, std::vector<std::string> kinds, std::size_t invalid)
{
    readers::ReadResult r;
    r.skipped = skipped;
    r.skippedKinds = std::move(kinds);
    r.invalid = invalid;
    return r;
}

// A read that keeps going, reporting progress, until it is told to stop.
readers::ReadResult busyRead(const std::string&, drawing::Sink&, const std::function<bool(double)>& progress)
{
    while (progress(0.5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    readers::ReadResult r;
    r.status = readers::ReadResult::Cancelled;
    return r;
}

// A read that does not return until released, whatever the cancel says, as
// on a file system that hangs. A watchdog releases it after a while, so a
// window that waits for it shows as a failure rather than a hung suite.
struct StuckRead : std::enable_shared_from_this<StuckRead> {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false;
    std::atomic<bool> released{false};

    static std::shared_ptr<StuckRead> make()
    {
        auto s = std::make_shared<StuckRead>();
        std::thread([w = std::weak_ptr<StuckRead>(s)] {
            std::this_thread::sleep_for(std::chrono::seconds(20));
            if (auto s = w.lock())
                s->release();
        }).detach();
        return s;
    }
    TForm1::ReadFunction read()
    {
        return [self = shared_from_this()](const std::string&, drawing::Sink& sink,
                                           const std::function<bool(double)>&) {
            std::unique_lock<std::mutex> lock(self->mutex);
            self->entered = true;
            self->cv.notify_all();
            self->cv.wait(lock, [&] { return self->released.load(); });
            sink.add(drawing::Props{}, drawing::Line{{-50, -50}, {50, 50}});
            return readers::ReadResult{};
        };
    }
    void waitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return entered; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        released = true;
        cv.notify_all();
    }
};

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
    EXPECT_EQ(v->LabelMess->text(), QStringLiteral("line_R2000.dxf: 1 entity"));
}

TEST(Open, UnreadableFilesGetOneMessageAndChangeNothing)
{
    struct Case {
        const char* file;
        const char* says;   // the message after the path's line
    };
    const Case cases[] = {
        {"truncated.dxf", "The file is truncated: it ends before its EOF marker."},
        {"empty.dxf", "The file is empty."},
        {"garbage.dxf", "The file is not a DXF drawing."},
        {"no such file.dxf", "The file cannot be opened: No such file or directory."},
    };
    WriteIni(std::nullopt);
    Viewer v;
    // Without a drawing, a failed open leaves the message line as it was.
    v->OpenDrawing(fixture("garbage.dxf"));
    waitForLoad(*v);
    EXPECT_EQ(v->LabelMess->text(), QString());
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1"));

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
        EXPECT_EQ(v.messages.join('|').toStdString(),
                  (fixture(c.file) + QLatin1Char('\n') + QString::fromUtf8(c.says)).toStdString());
        EXPECT_EQ(LoadedDrawing, drawing);
        EXPECT_TRUE(data() == before);
        EXPECT_EQ(WinScale, scale);
        EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - circle_R2000.dxf"));
        EXPECT_EQ(v->LabelMess->text(), QStringLiteral("circle_R2000.dxf: 1 entity"));
    }
}

TEST(Open, SkippedEntitiesAreReportedInTheMessageLine)
{
    WriteIni(std::nullopt);
    Viewer v;
    v.setPanelSize(900, 300);
    struct Case {
        const char* file;
        const char* report;
    };
    const Case cases[] = {
        {"notdrawn.dxf", "notdrawn.dxf: 1 entity; 2 not drawn (BODY, HELIX); 1 invalid"},
        {"notdrawn_one.dxf", "notdrawn_one.dxf: 2 entities; 1 not drawn (HELIX)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        v->OpenDrawing(fixture(c.file));
        waitForLoad(*v);
        EXPECT_TRUE(v.messages.isEmpty()) << v.messages.join('|').toStdString();
        EXPECT_EQ(v->LabelMess->text().toStdString(), c.report);
    }
}

TEST(Open, LoadReportLines)
{
    struct Case {
        const char* name;
        int lines;
        readers::ReadResult result;
        const char* report;
    };
    const Case cases[] = {
        {"nothing left out", 1200, counted(0, {}, 0), "plan.dxf: 1200 entities"},
        {"not drawn and invalid", 1200, counted(3, {"ACAD_PROXY_ENTITY", "HELIX"}, 2),
         "plan.dxf: 1200 entities; 3 not drawn (ACAD_PROXY_ENTITY, HELIX); 2 invalid"},
        {"exactly one skipped", 2, counted(1, {"HELIX"}, 0), "plan.dxf: 2 entities; 1 not drawn (HELIX)"},
        {"one entity, one invalid", 1, counted(0, {}, 1), "plan.dxf: 1 entity; 1 invalid"},
        {"empty drawing", 0, counted(0, {}, 0), "plan.dxf: 0 entities"},
    };
    WriteIni(std::nullopt);
    Viewer v;
    v.setPanelSize(900, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v->ReadDrawing = fakeRead(c.lines, c.result);
        v->OpenDrawing(QStringLiteral("/nowhere/plan.dxf"));
        waitForLoad(*v);
        EXPECT_TRUE(v.messages.isEmpty()) << v.messages.join('|').toStdString();
        EXPECT_EQ(v->LabelMess->text(), QString::fromUtf8(c.report));
        EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - plan.dxf"));
    }
}

TEST(Open, LoadReportIsElidedAtTheLineWidth)
{
    const QString whole = QStringLiteral("plan.dxf: 5 entities; 4 not drawn (ACAD_PROXY_ENTITY, HELIX, "
                                         "MULTILEADER, OLE2FRAME); 1 invalid");
    WriteIni(std::nullopt);
    Viewer v;
    v.setPanelSize(900, 300);
    v->ReadDrawing = fakeRead(5, counted(4, {"ACAD_PROXY_ENTITY", "HELIX", "MULTILEADER", "OLE2FRAME"}, 1));
    v->OpenDrawing(QStringLiteral("/nowhere/plan.dxf"));
    waitForLoad(*v);
    EXPECT_EQ(v->LabelMess->text(), whole);

    v.setPanelSize(120, 300);
    const QString shown = v->LabelMess->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(v->LabelMess->fontMetrics().horizontalAdvance(shown), v->LabelMess->width());
    EXPECT_EQ(v->LabelMess->FullText(), whole);

    v.setPanelSize(900, 300);
    EXPECT_EQ(v->LabelMess->text(), whole);
}

TEST(Open, FileThatChangedWhileReadKeepsTheDrawingShown)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->OpenDrawing(fixture("circle_R2000.dxf"));
    waitForLoad(*v);
    const auto drawing = LoadedDrawing;
    ASSERT_NE(drawing, nullptr);
    readers::ReadResult changed;
    changed.status = readers::ReadResult::Changed;
    changed.message = "the file changed while it was being read";
    v->ReadDrawing = fakeRead(10, changed);
    v->OpenDrawing(QStringLiteral("/nowhere/plan.dxf"));
    waitForLoad(*v);
    EXPECT_EQ(v.messages, QStringList{QStringLiteral("/nowhere/plan.dxf\nthe file changed while it was being read")});
    EXPECT_EQ(LoadedDrawing, drawing);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - circle_R2000.dxf"));
    EXPECT_EQ(v->LabelMess->text(), QStringLiteral("circle_R2000.dxf: 1 entity"));
}

TEST(Open, NameThatIsNotUtf8Opens)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 0xFF never occurs in UTF-8; decoded and encoded again it would become
    // the three bytes of U+FFFD and name a file that does not exist.
    const std::string file = QFile::encodeName(dir.path()).toStdString() + "/pl\xFFn.dxf";
    std::filesystem::copy_file(QFile::encodeName(fixture("line_R2000.dxf")).toStdString(), file);
    WriteIni(std::nullopt);
    Viewer v;
    v->OpenDrawingFile(file);
    waitForLoad(*v);
    EXPECT_TRUE(v.messages.isEmpty()) << v.messages.join('|').toStdString();
    ASSERT_NE(LoadedDrawing, nullptr);
    EXPECT_TRUE((data() == Extents{1, 2, 4, 6}));
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - pl\uFFFDn.dxf"));
    EXPECT_EQ(v->LabelMess->text(), QStringLiteral("pl\uFFFDn.dxf: 1 entity"));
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

// A DWG drops as a DXF does: the file's content picks its reader.
TEST(Open, DroppedDwgFileOpens)
{
    WriteIni(std::nullopt);
    Viewer v;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral(DXF_FIXTURES "/../dwg/sample_AC1015.dwg"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&*v, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&*v, &drop);
    waitForLoad(*v);
    ASSERT_NE(LoadedDrawing, nullptr);
    EXPECT_GT(LoadedDrawing->entityCount(), 0u);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - sample_AC1015.dwg"));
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
                EXPECT_EQ(d->nameFilters(), (QStringList{QStringLiteral("Drawings (*.dxf *.dwg *.DXF *.DWG)"),
                                                         QStringLiteral("All files (*)")}));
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
    v->ReadDrawing = busyRead;
    v->OpenDrawing(QStringLiteral("/nowhere/plan.dxf"));
    // The read is running, and keeps running until told to stop.
    for (int i = 0; i < 4000 && v->Label2->text() != QStringLiteral("読込中：25%"); ++i)
        QTest::qWait(1);
    ASSERT_EQ(v->Label2->text(), QStringLiteral("読込中：25%"));
    v->close();
    EXPECT_FALSE(v->Loading());
    EXPECT_TRUE(waitForWorkers());
    EXPECT_EQ(LoadedDrawing, nullptr);
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1"));
    EXPECT_TRUE(v.messages.isEmpty());
    EXPECT_EQ(ReadIni(), QByteArray("\xEF\xBB\xBF[Form]\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n"));
}

// Esc, closing the window and another open each return at once while a read
// hangs in the kernel, and what that read reports once it returns is
// dropped.
TEST(Open, CancelNeverWaitsForAReadThatDoesNotReturn)
{
    enum class How { Esc, Close, AnotherOpen };
    struct Case {
        const char* name;
        How how;
    };
    const Case cases[] = {{"Esc", How::Esc}, {"closing the window", How::Close}, {"another open", How::AnotherOpen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(std::nullopt);
        auto stuck = StuckRead::make();
        {
            Viewer v;
            v->ReadDrawing = stuck->read();
            v->OpenDrawing(QStringLiteral("/nowhere/stuck.dxf"));
            stuck->waitEntered();
            switch (c.how) {
            case How::Esc:
                SendKey(*v, Qt::Key_Escape);
                EXPECT_EQ(v->Label2->text(), QString::fromUtf8(texts::kLoadCancelled));
                break;
            case How::Close:
                v->close();
                EXPECT_EQ(ReadIni(), QByteArray("\xEF\xBB\xBF[Form]\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n"));
                break;
            case How::AnotherOpen:
                v->ReadDrawing = dxf::readFile;
                v->OpenDrawing(fixture("line_R2000.dxf"));
                waitForLoad(*v);
                EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1 - line_R2000.dxf"));
                break;
            }
            EXPECT_FALSE(stuck->released) << "the window waited for the read";
            EXPECT_FALSE(v->Loading());
            EXPECT_TRUE(DrawingReadsRunning());
            const auto shown = LoadedDrawing;
            stuck->release();
            EXPECT_TRUE(waitForWorkers());
            EXPECT_EQ(LoadedDrawing, shown);
            EXPECT_TRUE(v.messages.isEmpty()) << v.messages.join('|').toStdString();
        }
        // A window gone before the read returns hears nothing of it.
        if (c.how == How::Close) {
            auto late = StuckRead::make();
            {
                Viewer v;
                v->ReadDrawing = late->read();
                v->OpenDrawing(QStringLiteral("/nowhere/stuck.dxf"));
                late->waitEntered();
            }
            late->release();
            EXPECT_TRUE(waitForWorkers());
        }
    }
}

// Reading the file again (F5, or a change on disk) never waits either: a
// second F5 lets the first read go, and the window closes while it hangs.
TEST(Open, ReadingAgainNeverWaitsForAReadThatDoesNotReturn)
{
    WriteIni(std::nullopt);
    auto stuck = StuckRead::make();
    {
        Viewer v;
        v->OpenDrawing(fixture("line_R2000.dxf"));
        waitForLoad(*v);
        const auto shown = LoadedDrawing;
        v->ReadDrawing = stuck->read();
        SendKey(*v, Qt::Key_F5);
        stuck->waitEntered();
        SendKey(*v, Qt::Key_F5);
        v->close();
        EXPECT_FALSE(stuck->released) << "the window waited for the read";
        EXPECT_EQ(LoadedDrawing, shown);
        EXPECT_TRUE(DrawingReadsRunning());
    }
    stuck->release();
    EXPECT_TRUE(waitForWorkers());
}

// A FIFO that nobody writes: whether the reader refuses it or its open
// blocks, the window answers Esc and closes with its settings saved.
TEST(Open, FifoNobodyWritesNeverFreezesTheWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string fifo = QFile::encodeName(dir.path()).toStdString() + "/f.dxf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "Esc");
        WriteIni(std::nullopt);
        {
            Viewer v;
            v->OpenDrawingFile(fifo);
            QTest::qWait(50);
            if (close) {
                v->close();
                EXPECT_EQ(ReadIni(),
                          QByteArray("\xEF\xBB\xBF[Form]\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n"));
            } else {
                SendKey(*v, Qt::Key_Escape);
            }
            EXPECT_FALSE(v->Loading());
            EXPECT_EQ(LoadedDrawing, nullptr);
            EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1"));
        }
        // A writer that comes and goes ends a read still blocked in its open.
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0)
            ::close(w);
        EXPECT_TRUE(waitForWorkers());
    }
}

// The status bar moves on while the model is finished, and Esc stops the
// finish as it stops the read.
TEST(Open, ProgressCoversTheFinishAndEscStopsIt)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->ReadDrawing = fakeRead(1000000, counted(0, {}, 0));
    v->OpenDrawing(QStringLiteral("/nowhere/plan.dxf"));
    int seen = -1;
    for (int i = 0; i < 60000 && v->Loading(); ++i) {
        QTest::qWait(1);
        const QString t = v->Label2->text();
        const QString prefix = QString::fromUtf8(texts::kLoading);
        if (t.startsWith(prefix) && t.endsWith(QLatin1Char('%'))) {
            const int percent = t.mid(prefix.size()).chopped(1).toInt();
            if (percent > 50 && percent < 100) {
                seen = percent;
                break;
            }
        }
    }
    ASSERT_GT(seen, 50) << "no progress was shown during the finish";
    SendKey(*v, Qt::Key_Escape);
    EXPECT_FALSE(v->Loading());
    EXPECT_TRUE(waitForWorkers());
    EXPECT_EQ(LoadedDrawing, nullptr);
    EXPECT_EQ(v->Label2->text(), QString::fromUtf8(texts::kLoadCancelled));
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(v->LabelMess->text(), QString());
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
