// The window as it starts: layout, first redraw, layers, close.

#include "Harness.h"
#include "Texts.h"

#include <QFontMetrics>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTextLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace harness;

namespace {

QRect geom(const QWidget* w) { return w->geometry(); }

}  // namespace

TEST(Window, LayoutAtDesignedSize)
{
    WriteIni(std::nullopt);
    Viewer v;
    v->resize(487, 363);
    QApplication::processEvents();
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(geom(v->StatusBar1), QRect(0, 345, 487, 18));
    EXPECT_EQ(geom(v->Panel1), QRect(0, 0, 408, 303));
    EXPECT_EQ(geom(v->Panel0), QRect(408, 0, 79, 303));
    EXPECT_EQ(geom(v->Splitter1), QRect(0, 303, 487, 2));
    EXPECT_EQ(geom(v->Panel2), QRect(0, 305, 487, 40));
    EXPECT_EQ(geom(v->LabelMess), QRect(0, 0, 487, 23));
    EXPECT_EQ(geom(v->Edit1), QRect(0, 23, 487, 17));
    EXPECT_EQ(v->Label1->geometry().topLeft(), QPoint(0, 0));
    // Label2 keeps the designed 7 pixels right of Label1, which is at least
    // as wide as designed (see StatusTextsShowWhole).
    EXPECT_GE(v->Label1->width(), 73);
    EXPECT_EQ(v->Label2->geometry().topLeft(), QPoint(v->Label1->width() + 7, 0));
    // Every control can be found by its name.
    for (const char* name : {"StatusBar1", "Panel0", "Panel1", "Label1", "Label2", "Panel2",
                             "LabelMess", "Edit1", "Splitter1"})
        EXPECT_NE(v->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST(Window, FirstStartIsFittedIntoTheDefaultSize)
{
    WriteIni(std::nullopt);
    Viewer v;
    EXPECT_EQ(v->Left(), 0);
    EXPECT_EQ(v->Top(), 0);
    EXPECT_EQ(v->Width(), 320);
    EXPECT_EQ(v->Height(), 240);
    EXPECT_EQ(v->Panel2->height(), 40);
    const QSize p1 = v->Panel1->size();
    EXPECT_EQ(p1, QSize(v->width() - 79, v->height() - 18 - 40 - 2));
    EXPECT_EQ(PanelW, p1.width());
    EXPECT_EQ(PanelH, p1.height());
    // The fit of 0..100 by 0..100 for the panel as it really is.
    const double s = std::min(p1.width() / 100.0 * 0.9, p1.height() / 100.0 * 0.9);
    EXPECT_DOUBLE_EQ(WinScale, s);
    EXPECT_NEAR((WinX1 + WinX2) / 2, 50, 1e-9);
    EXPECT_NEAR((WinY1 + WinY2) / 2, 50, 1e-9);
}

TEST(Window, ShowLeavesOnlyTheRedrawText)
{
    WriteIni(std::nullopt);
    Viewer v;
    EXPECT_EQ(v->Label1->text(), QString());
    EXPECT_EQ(v->LabelMess->text(), QString());
    EXPECT_EQ(v->Edit1->text(), QString());
    EXPECT_TRUE(v->Label2->text().startsWith(QString::fromUtf8("描画完了：")));
    // Hours, minutes and seconds, no time zone.
    const QString time = v->Label2->text().mid(5);
    EXPECT_TRUE(time.contains(QLatin1Char(':'))) << time.toStdString();
    EXPECT_FALSE(time.contains(QStringLiteral("UTC"))) << time.toStdString();
}

// Whatever the locale's long time format holds (a zone with brackets or a
// comma, a day-period symbol Qt cannot format, words), the redraw time shows
// three numbers with their separators and at most an AM/PM marker.
TEST(Window, RedrawTimeIsAClockInEveryLocale)
{
    WriteIni(std::nullopt);
    Viewer v;
    const QString done = QString::fromUtf8("描画完了：");
    const auto locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 300);
    int bad = 0;
    for (const QLocale& l : locales) {
        QLocale::setDefault(l);
        v->dispDraw();
        const QString label = v->Label2->text();
        QString clock = label.mid(done.size());
        for (const QString& marker : {l.amText(), l.pmText()})
            if (!marker.isEmpty())
                clock.remove(marker, Qt::CaseInsensitive);
        // Code points, not UTF-16 units: some scripts' digits lie beyond U+FFFF.
        const QList<uint> cps = clock.trimmed().toUcs4();
        auto digit = [](uint cp) { return QChar::isDigit(static_cast<char32_t>(cp)); };
        int digitRuns = 0;
        for (qsizetype i = 0; i < cps.size(); ++i)
            if (digit(cps[i]) && (i == 0 || !digit(cps[i - 1])))
                ++digitRuns;
        const bool ok = label.startsWith(done) && !cps.isEmpty() && digit(cps.front()) && digit(cps.back()) &&
                        digitRuns == 3 && !clock.contains(QRegularExpression(QStringLiteral("[\\[\\](){}]")));
        if (!ok && ++bad <= 20)
            ADD_FAILURE() << l.name().toStdString() << ": \"" << label.toStdString() << "\" from \""
                          << l.timeFormat(QLocale::LongFormat).toStdString() << "\"";
    }
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(bad, 0) << "of " << locales.size() << " locales";
}

TEST(Window, TextTypedIntoEditChangesNothingElse)
{
    WriteIni(std::nullopt);
    Viewer v;
    const double x1 = WinX1, s = WinScale;
    v->Edit1->setFocus();
    QTest::keyClicks(v->Edit1, QStringLiteral("abc"));
    EXPECT_EQ(v->Edit1->text(), QStringLiteral("abc"));
    EXPECT_EQ(WinX1, x1);
    EXPECT_EQ(WinScale, s);
}

TEST(Window, StatusFontHasGlyphsForEveryText)
{
    WriteIni(std::nullopt);
    Viewer v;
    const char* all[] = {texts::kModeMove, texts::kModeZoomIn, texts::kModeZoomOut, texts::kModeFit,
                         texts::kModePaper, texts::kModeDrag, texts::kModeWheelOut, texts::kModeWheelIn,
                         texts::kDrawing, texts::kDrawDone, texts::kReadoutY};
    for (const char* t : all) {
        const QString text = QString::fromUtf8(t);
        QTextLayout layout(text, v->Label2->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (quint32 g : run.glyphIndexes()) {
                EXPECT_NE(g, 0u) << "missing glyph in " << t << " (font " << run.rawFont().familyName().toStdString() << ")";
                ++glyphs;
            }
        }
        EXPECT_GE(glyphs, text.size()) << t;
    }
}

// Every mode text fits Label1 in the font the label really uses, and Label2
// starts right of it.
TEST(Window, StatusTextsShowWhole)
{
    WriteIni(std::nullopt);
    Viewer v;
    const QFontMetrics fm(v->Label1->font());
    for (const char* t : {"[画面移動]", "[画面拡大]", "[画面縮小]", "[全体表示]", "[用紙範囲表示]",
                          "[ドラッグ移動]", "[ホイール縮小]", "[ホイール拡大]"}) {
        const QString text = QString::fromUtf8(t);
        v->Label1->SetText(text);
        const QRect room = v->Label1->contentsRect();
        EXPECT_LE(fm.horizontalAdvance(text), room.width()) << t;
        EXPECT_LE(fm.boundingRect(text).width(), room.width()) << t;
        EXPECT_LE(fm.height(), room.height()) << t;
        EXPECT_LE(v->Label1->geometry().right(), v->Label2->geometry().left() - 1) << t;
    }
}

TEST(Window, CloseFreesLayersAndSnapshots)
{
    WriteIni(std::nullopt);
    Viewer v;
    QPointer<TImage> image = v->im;
    QPointer<TPath> overlay = v->pa;
    ASSERT_TRUE(image);
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(v->RepBmp);
    v->WrkBmp = v->im->MakeScreenshot();   // as during a middle drag
    v->close();
    EXPECT_FALSE(image);
    EXPECT_FALSE(overlay);
    EXPECT_EQ(v->im, nullptr);
    EXPECT_EQ(v->pa, nullptr);
    EXPECT_EQ(v->RepBmp, nullptr);
    EXPECT_EQ(v->WrkBmp, nullptr);
}

TEST(Window, CreationResizesAtScaleOneAndCentresOnTheOrigin)
{
    // The settings change the designed size, so Panel1 is resized inside the
    // window's creation: the layers exist at the new size, no snapshot yet,
    // and the view is the provisional one at one pixel per world unit.
    WriteIni(std::nullopt);
    Viewer v(false);
    const QSize p = v->Panel1->size();
    ASSERT_NE(p, QSize(408, 303));
    ASSERT_TRUE(v->im);
    ASSERT_TRUE(v->pa);
    EXPECT_EQ(LogicalSize(v->im->Bitmap()), p);
    EXPECT_FALSE(v->RepBmp);
    EXPECT_FALSE(v->WrkBmp);
    EXPECT_EQ(WinScale, 1);
    EXPECT_EQ(WinX1, -p.width() / 2.0);
    EXPECT_EQ(WinX2, p.width() / 2.0);
    EXPECT_EQ(WinY1, -p.height() / 2.0);
    EXPECT_EQ(WinY2, p.height() / 2.0);
    EXPECT_EQ(v->mwheel1, 1);
    EXPECT_EQ(v->mwheel2, 2);
    EXPECT_EQ(Form1, v.window.get());
}
