// Export and print from the window: the PNG that Ctrl+E writes and the one
// `viewer --export` writes for the same size are the panel's pixels; Ctrl+E
// and Ctrl+P act wherever the pointer is, export the built-in figure
// without a drawing and hidden layers stay hidden; a file that cannot be
// written gets one message; print writes one PDF page.

#include "Harness.h"
#include "Texts.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace harness;

namespace {

QString fixture(const char* name) { return QStringLiteral(DXF_FIXTURES "/") + QString::fromLatin1(name); }

void waitForLoad(TForm1& f)
{
    for (int i = 0; i < 3000 && f.Loading(); ++i)
        QTest::qWait(5);
    QApplication::processEvents();
}

QImage rgb(const QImage& img) { return img.convertToFormat(QImage::Format_RGB32); }

}  // namespace

TEST(Export, PngIsThePanelsPixelsFromTheWindowAndTheCommandLine)
{
    QTemporaryDir dir;
    WriteIni(std::nullopt);
    Viewer v;
    v->resize(900, 600);
    v->OpenDrawing(fixture("city_R2000.dxf"));
    waitForLoad(*v);
    v.setPanelSize(400, 300);
    v->dispBai(0, 0, 1);
    const QImage panel = rgb(v->im->Bitmap());
    ASSERT_EQ(panel.size(), QSize(400, 300));

    const QString fromWindow = dir.filePath(QStringLiteral("window.png"));
    v->AskExportFile = [&] { return fromWindow; };
    // Ctrl+E with the pointer over the bottom panel: it acts all the same.
    QCursor::setPos(v->Panel2->mapToGlobal(QPoint(10, 10)));
    QTest::keyClick(v.window.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(v.messages.isEmpty()) << v.messages.join('|').toStdString();
    EXPECT_EQ(rgb(QImage(fromWindow)), panel);

    const QString fromCommand = dir.filePath(QStringLiteral("command.png"));
    QProcess p;
    p.start(QStringLiteral(VIEWER_PROGRAM),
            {QStringLiteral("--export"), fromCommand, QStringLiteral("--size"), QStringLiteral("400x300"),
             fixture("city_R2000.dxf")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(rgb(QImage(fromCommand)), panel);

    // Hidden layers stay hidden in the export.
    v->SetAllLayersShown(false);
    v->ExportView();
    const QImage blank = rgb(QImage(fromWindow));
    EXPECT_EQ(blank, rgb(v->im->Bitmap()));
    EXPECT_EQ(blank.pixel(200, 150), 0xFFFFFFFFu);
    LoadedDrawing.reset();
}

TEST(Export, WithoutADrawingTheFigureAndFailuresGetOneMessage)
{
    QTemporaryDir dir;
    WriteIni(std::nullopt);
    Viewer v;
    v.setPanelSize(300, 200);
    const QString out = dir.filePath(QStringLiteral("figure.png"));
    v->AskExportFile = [&] { return out; };
    v->ExportView();
    const QImage figure(out);
    ASSERT_FALSE(figure.isNull());
    ExpectImageShowsView(figure);

    const QString bad = dir.filePath(QStringLiteral("missing/figure.svg"));
    v->AskExportFile = [&] { return bad; };
    v->ExportView();
    ASSERT_EQ(v.messages.size(), 1);
    EXPECT_EQ(v.messages[0], bad + QStringLiteral("\nThe file could not be written: No such file or directory"));
    // Nothing of the window's texts changed.
    EXPECT_EQ(v->LabelMess->text(), QString());

    // A cancelled dialog does nothing.
    v->AskExportFile = [] { return QString(); };
    v->ExportView();
    EXPECT_EQ(v.messages.size(), 1);
}

TEST(Export, PrintWritesOnePageWhereThePrinterSays)
{
    QTemporaryDir dir;
    WriteIni(std::nullopt);
    Viewer v;
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    int asked = 0;
    v->AskPrinter = [&](QPrinter& printer) {
        ++asked;
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        return true;
    };
    QCursor::setPos(v->Panel0->mapToGlobal(QPoint(5, 5)));
    QTest::keyClick(v.window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    QFile pdf(out);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
}
