// Export and print from the window: Ctrl+E writes the current view to a
// file chosen in a dialog, Ctrl+P prints it (on a machine without printers
// to a PDF file). In a sheet a PDF and a print are of the whole sheet on
// its paper at its plot scale. Like Ctrl+O they act wherever the pointer
// is. Without a drawing they export or print the built-in figure.

#include "Unit1.h"
#include "UnitVal.h"
#include "Export.h"
#include "SheetExport.h"
#include "Texts.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QShortcut>

void TForm1::CreateExportControls()
{
    auto* exportKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    exportKey->setContext(Qt::WindowShortcut);
    connect(exportKey, &QShortcut::activated, this, [this] { ExportView(); });
    auto* printKey = new QShortcut(QKeySequence::Print, this);
    printKey->setContext(Qt::WindowShortcut);
    connect(printKey, &QShortcut::activated, this, [this] { PrintView(); });

    AskExportFile = [this] {
        return QFileDialog::getSaveFileName(this, QString::fromUtf8(texts::kExportTitle), QString(),
                                            QString::fromUtf8(texts::kExportFilter));
    };
    AskPrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
}

void TForm1::ExportView()
{
    const QString path = AskExportFile ? AskExportFile() : QString();
    if (path.isEmpty())
        return;
    const QString message = exporting::write(path, {LoadedDrawing, layerShown_, sheetShown_, QFile::encodeName(drawingPath_).toStdString()},
                                             {WinX1, WinY1, WinScale, Panel1->width(), Panel1->height(), std::nullopt});
    if (!message.isEmpty())
        ShowMessage(message);
}

void TForm1::PrintView()
{
    const exporting::Scene scene{LoadedDrawing, layerShown_, sheetShown_, QFile::encodeName(drawingPath_).toStdString()};
    QPrinter printer;
    printer.setPageOrientation(QPageLayout::Landscape);
    // A sheet is printed on its own paper: the dialog offers it.
    if (const auto page = exporting::sheetPage(scene))
        printer.setPageLayout(*page);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer on this machine: the PDF printer serves, writing next
        // to the drawing (or where the program was started).
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QFileInfo source(drawingPath_.isEmpty() ? QString::fromUtf8(texts::kCaption) : drawingPath_);
        printer.setOutputFileName(source.absolutePath() + QLatin1Char('/') + source.completeBaseName() +
                                  QStringLiteral(".pdf"));
    }
    if (AskPrinter && AskPrinter(printer))
        exporting::print(printer, scene,
                         {WinX1, WinY1, WinScale, Panel1->width(), Panel1->height(), std::nullopt});
}
