// The settings file through the window: what a start applies and writes, what
// a close writes, and that nothing is lost or shown on the way.

#include "Harness.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QLocale>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace harness;

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

QByteArray utf16(const QString& s, bool littleEndian)
{
    QByteArray out(littleEndian ? "\xFF\xFE" : "\xFE\xFF", 2);
    for (QChar c : s) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi);
        out.append(littleEndian ? hi : lo);
    }
    return out;
}

struct Values { int x, y, w, h; float p2h; };

QByteArray formSection(const Values& v, const char* p2hText)
{
    return QStringLiteral("[Form]\nF1_X=%1\nF1_Y=%2\nF1_W=%3\nF1_H=%4\nF1_P2H=%5\n\n")
        .arg(v.x).arg(v.y).arg(v.w).arg(v.h).arg(QString::fromLatin1(p2hText)).toUtf8();
}

struct LocaleGuard {
    explicit LocaleGuard(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
};

}  // namespace

TEST(Settings, FixtureFiles)
{
    const Values defaults{0, 0, 320, 240, 40};
    const QString japanese = QString::fromUtf8("日本");
    struct Row {
        const char* name;
        std::optional<QByteArray> input;
        Values values;
        QByteArray afterStart;
        QByteArray afterClose;
        QLocale locale = QLocale::c();
        // Qt's offscreen platform pushes a shown window with a negative
        // position back onto the screen; such rows keep the window hidden.
        bool show = true;
    };
    const Row rows[] = {
        {"no file", std::nullopt, defaults, kBom, kBom + formSection(defaults, "40")},
        {"letters in width", "[Form]\nF1_X=10\nF1_Y=20\nF1_W=abc\nF1_H=300\nF1_P2H=50\n",
         {10, 20, 320, 300, 50}, kBom + "[Form]\nF1_X=10\nF1_Y=20\nF1_W=abc\nF1_H=300\nF1_P2H=50\n\n",
         kBom + formSection({10, 20, 320, 300, 50}, "50")},
        {"hexadecimal 0x", "[Form]\nF1_W=0x200\n", {0, 0, 512, 240, 40}, kBom + "[Form]\nF1_W=0x200\n\n",
         kBom + "[Form]\nF1_W=512\nF1_X=0\nF1_Y=0\nF1_H=240\nF1_P2H=40\n\n"},
        {"hexadecimal $", "[Form]\nF1_W=$200\n", {0, 0, 512, 240, 40}, kBom + "[Form]\nF1_W=$200\n\n",
         kBom + "[Form]\nF1_W=512\nF1_X=0\nF1_Y=0\nF1_H=240\nF1_P2H=40\n\n"},
        {"lower case", "[form]\n f1_x = 5 \nf1_w=400\n", {5, 0, 400, 240, 40},
         kBom + "[form]\nf1_x=5\nf1_w=400\n\n",
         kBom + "[form]\nF1_X=5\nF1_W=400\nF1_Y=0\nF1_H=240\nF1_P2H=40\n\n"},
        {"comments go", "; made by hand\n[Form]\n;old\nF1_X=1\n", {1, 0, 320, 240, 40},
         kBom + "[Form]\nF1_X=1\n\n", kBom + "[Form]\nF1_X=1\nF1_Y=0\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n"},
        {"utf-16 le", utf16(QStringLiteral("[Form]\r\nF1_W=400\r\n[Other]\r\nname=") + japanese + "\r\n", true),
         {0, 0, 400, 240, 40}, utf16(QStringLiteral("[Form]\nF1_W=400\n\n[Other]\nname=") + japanese + "\n\n", true),
         utf16(QStringLiteral("[Form]\nF1_W=400\nF1_X=0\nF1_Y=0\nF1_H=240\nF1_P2H=40\n\n[Other]\nname=") + japanese
                   + "\n\n", true)},
        {"utf-16 be", utf16(QStringLiteral("[Form]\nF1_H=300\n"), false), {0, 0, 320, 300, 40},
         utf16(QStringLiteral("[Form]\nF1_H=300\n\n"), false),
         utf16(QStringLiteral("[Form]\nF1_H=300\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_P2H=40\n\n"), false)},
        {"point under a comma locale", "[Form]\nF1_P2H=52.5\n", defaults, kBom + "[Form]\nF1_P2H=52.5\n\n",
         kBom + "[Form]\nF1_P2H=40\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\n\n", QLocale(QLocale::German)},
        {"comma under a comma locale", "[Form]\nF1_P2H=52,5\n", {0, 0, 320, 240, 52.5f},
         kBom + "[Form]\nF1_P2H=52,5\n\n", kBom + "[Form]\nF1_P2H=52,5\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\n\n",
         QLocale(QLocale::German)},
        {"unknown sections and keys stay in place", "[A]\nk=1\n[Form]\nF1_X=3\nzz=9\n[B]\nfree text\n",
         {3, 0, 320, 240, 40}, kBom + "[A]\nk=1\n\n[Form]\nF1_X=3\nzz=9\n\n[B]\nfree text\n\n",
         kBom + "[A]\nk=1\n\n[Form]\nF1_X=3\nzz=9\nF1_Y=0\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n[B]\nfree text\n\n"},
        {"duplicated key, first counts", "[Form]\nF1_X=7\nF1_X=9\n", {7, 0, 320, 240, 40},
         kBom + "[Form]\nF1_X=7\nF1_X=9\n\n",
         kBom + "[Form]\nF1_X=7\nF1_X=9\nF1_Y=0\nF1_W=320\nF1_H=240\nF1_P2H=40\n\n"},
        {"CR line ends", "[Form]\rF1_X=4\rF1_Y=6\r", {4, 6, 320, 240, 40}, kBom + "[Form]\nF1_X=4\nF1_Y=6\n\n",
         kBom + formSection({4, 6, 320, 240, 40}, "40")},
        {"CR LF line ends", "[Form]\r\nF1_X=4\r\nF1_Y=6\r\n", {4, 6, 320, 240, 40},
         kBom + "[Form]\nF1_X=4\nF1_Y=6\n\n", kBom + formSection({4, 6, 320, 240, 40}, "40")},
        {"negative position", "[Form]\nF1_X=-20\nF1_Y=15\nF1_W=330\nF1_H=250\nF1_P2H=40\n", {-20, 15, 330, 250, 40},
         kBom + formSection({-20, 15, 330, 250, 40}, "40"), kBom + formSection({-20, 15, 330, 250, 40}, "40"),
         QLocale::c(), false},
        {"fractional panel height", kBom + formSection({1, 2, 300, 260, 52.5}, "52.5"), {1, 2, 300, 260, 52.5f},
         kBom + formSection({1, 2, 300, 260, 52.5}, "52.5"), kBom + formSection({1, 2, 300, 260, 52.5}, "52.5")},
        {"non-finite panel height", "[Form]\nF1_P2H=1E999\n", defaults, kBom + "[Form]\nF1_P2H=1E999\n\n",
         kBom + "[Form]\nF1_P2H=40\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\n\n"},
        {"height beyond float", "[Form]\nF1_P2H=1E300\n", defaults, kBom + "[Form]\nF1_P2H=1E300\n\n",
         kBom + "[Form]\nF1_P2H=40\nF1_X=0\nF1_Y=0\nF1_W=320\nF1_H=240\n\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        LocaleGuard locale(r.locale);
        WriteIni(r.input);
        Viewer v(r.show);
        EXPECT_EQ(v->Left(), r.values.x);
        EXPECT_EQ(v->Top(), r.values.y);
        EXPECT_EQ(v->Width(), r.values.w);
        EXPECT_EQ(v->Height(), r.values.h);
        EXPECT_EQ(v->Panel2Height(), r.values.p2h);
        EXPECT_EQ(ReadIni(), r.afterStart);
        v->close();
        EXPECT_EQ(ReadIni(), r.afterClose);
        EXPECT_TRUE(v.messages.isEmpty());
    }
}

TEST(Settings, PanelHeightAndWindowSizeShapeTheLayout)
{
    WriteIni(kBom + formSection({0, 0, 404, 304, 60}, "60"));
    Viewer v;
    EXPECT_EQ(v->Panel2->height(), 60);
    EXPECT_EQ(v->Panel1->height(), v->height() - 18 - 60 - 2);
    // The fit is for the panel as the settings left it.
    EXPECT_DOUBLE_EQ(WinScale, 0.9 * std::min(v->Panel1->width(), v->Panel1->height()) / 100.0);
}

TEST(Settings, StartAndCloseAreStableOverRounds)
{
    const QByteArray file = kBom + formSection({12, 34, 456, 345, 52.5}, "52.5") + "[Other]\nk=v\n\n";
    WriteIni(file);
    for (int round = 0; round < 5; ++round) {
        Viewer v;
        EXPECT_EQ(ReadIni(), file) << "after start, round " << round;
        v->close();
        EXPECT_EQ(ReadIni(), file) << "after close, round " << round;
    }
}

TEST(Settings, UserChangesAreWrittenAtClose)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->resize(v->width() + 100, v->height() + 50);
    v->move(30, 40);
    v->SetPanel2Height(70);
    v->close();
    EXPECT_EQ(ReadIni(), kBom + formSection({30, 40, 420, 290, 70}, "70"));
}

TEST(Settings, SizesBeyondTheDesktopAreKeptWithinIt)
{
    const QSize desktop = QGuiApplication::primaryScreen()->virtualGeometry().size();
    WriteIni(QByteArray("[Form]\nF1_W=100000\nF1_H=2147483647\n"));
    Viewer v;
    EXPECT_EQ(v->Width(), desktop.width());
    EXPECT_EQ(v->Height(), desktop.height());
    EXPECT_EQ(LogicalSize(v->im->Bitmap()), v->Panel1->size());
    WriteIni(QByteArray("[Form]\nF1_W=-5\nF1_H=0\n"));
    Viewer small;
    EXPECT_GE(small->width(), 1);
    EXPECT_TRUE(std::isfinite(WinScale) && WinScale > 0);
}

TEST(Settings, UnreadableFileIsLeftAloneAndDefaultsApply)
{
    // A directory where the file should be: it exists but cannot be read.
    WriteIni(std::nullopt);
    ASSERT_TRUE(QDir().mkpath(IniPath()));
    {
        Viewer v;
        EXPECT_EQ(v->Width(), 320);
        EXPECT_EQ(v->Height(), 240);
        v->close();
        EXPECT_TRUE(v.messages.isEmpty());
    }
    EXPECT_TRUE(QFileInfo(IniPath()).isDir());
    ASSERT_TRUE(QDir(IniPath()).removeRecursively());
}

TEST(Settings, UnwritablePlaceLosesNothing)
{
    const QByteArray file = kBom + formSection({5, 6, 333, 222, 40}, "40");
    WriteIni(file);
    Viewer v;
    // Closing when the file's place cannot take a new file: nothing crashes,
    // nothing is shown, and the old file is still whole.
    v->IniFile = "/proc/viewer-settings-test/viewer.ini";
    v->close();
    EXPECT_TRUE(v.messages.isEmpty());
    EXPECT_EQ(ReadIni(), file);
}

// A file saved on a taller monitor, or edited by hand, may ask for a bottom
// panel taller than the window. The splitter stays on the window and can be
// grabbed, the drawing panel gets back every row the window gains, and what
// is written back is the height Panel2 really had.
TEST(Settings, OversizedBottomPanelLeavesTheSplitterUsable)
{
    WriteIni(QByteArray("[Form]\nF1_W=320\nF1_H=240\nF1_P2H=100000\n"));
    Viewer v;
    EXPECT_EQ(v->Splitter1->height(), 2);
    EXPECT_GE(v->Splitter1->y(), 0);
    EXPECT_EQ(v->Splitter1->geometry().bottom() + 1, v->Panel2->y());
    EXPECT_EQ(v->Panel2->geometry().bottom() + 1, v->StatusBar1->y());
    EXPECT_EQ(v->Panel1->height(), 0);

    v->resize(v->width(), v->height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(v->Panel1->height(), 100);

    // Dragging the splitter 50 pixels down gives the drawing panel 50 more.
    TSplitter* s = v->Splitter1;
    const QPointF at(10, 1);
    const QPointF global = s->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s, &press);
    QMouseEvent move(QEvent::MouseMove, at + QPointF(0, 50), global + QPointF(0, 50), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, at + QPointF(0, 50), global + QPointF(0, 50), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(s, &release);
    EXPECT_EQ(v->Panel1->height(), 150);

    // The offscreen frame is 2 pixels on each side: a client of 336 rows,
    // less the status bar, the splitter and the drawing panel's 150.
    v->close();
    EXPECT_EQ(ReadIni(), kBom + "[Form]\nF1_W=320\nF1_H=340\nF1_P2H=166\nF1_X=0\nF1_Y=0\n\n");
}

// A window saved on a monitor that is gone, or a size of nothing: the title
// bar comes back onto the screen (offscreen: 800 by 800) and the window gets
// a usable size.
TEST(Settings, RestoredWindowIsOnScreenAndUsable)
{
    struct Row { const char* name; const char* file; int x, y, w, h; };
    const Row rows[] = {
        {"far right and below", "[Form]\nF1_X=100000\nF1_Y=100000\n", 480, 560, 320, 240},
        {"far left and above", "[Form]\nF1_X=-100000\nF1_Y=-100000\n", 0, 0, 320, 240},
        {"zero and negative size", "[Form]\nF1_X=10\nF1_Y=20\nF1_W=0\nF1_H=-5\n", 10, 20, 160, 120},
        {"tiny", "[Form]\nF1_X=10\nF1_Y=20\nF1_W=50\nF1_H=30\n", 10, 20, 160, 120},
        {"title bar just below the screen", "[Form]\nF1_X=100\nF1_Y=790\n", 100, 560, 320, 240},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WriteIni(QByteArray(r.file));
        Viewer v;
        EXPECT_EQ(v->Left(), r.x);
        EXPECT_EQ(v->Top(), r.y);
        EXPECT_EQ(v->Width(), r.w);
        EXPECT_EQ(v->Height(), r.h);
        EXPECT_GT(v->Panel1->width(), 0);
        EXPECT_GT(v->Panel1->height(), 0);
    }
}

// A file far larger than any settings file would stall start and close for
// seconds: it counts as unreadable, the window takes the defaults and the
// file is left as it was.
TEST(Settings, HugeFileIsLeftAloneAndDefaultsApply)
{
    WriteIni(QByteArray("[Form]\nF1_W=640\nF1_H=480\n"));
    ASSERT_TRUE(QFile::resize(IniPath(), 2 * 1024 * 1024));
    const QByteArray before = ReadIni();
    {
        Viewer v;
        EXPECT_EQ(v->Width(), 320);
        EXPECT_EQ(v->Height(), 240);
        v->close();
        EXPECT_TRUE(v.messages.isEmpty());
    }
    EXPECT_TRUE(ReadIni() == before);
    WriteIni(std::nullopt);
}
