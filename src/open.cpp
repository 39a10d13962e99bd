// Opening a drawing file: from the command line, Ctrl+O or a drop. The file
// is loaded in the background (BackgroundLoad.h); the view, the layers and
// the status bar are touched only here, on the GUI thread, when the load
// reports.
//
// The GUI thread never waits for a load. A read can block for good (a file
// system that hangs, a device that never answers), so cancelling only lets
// go of the load: it ends on its own whenever its read returns, and what it
// has to say then is dropped.

#include "Unit1.h"
#include "UnitVal.h"
#include "BackgroundLoad.h"
#include "DrawingRead.h"
#include "DrawingReload.h"
#include "LoadReport.h"
#include "Texts.h"
#include "drawing/Drawing.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>

namespace {

// A drawing by its name, for what a drop accepts; the reader itself is
// picked by the file's content.
bool isDrawingPath(const QString& path)
{
    return path.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".dwg"), Qt::CaseInsensitive);
}

// The first local DXF or DWG file among dragged URLs.
QString droppedDrawing(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && isDrawingPath(url.toLocalFile()))
            return url.toLocalFile();
    return {};
}

// The last component of a path, as bytes.
std::string fileNameOf(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace

void TForm1::CreateOpenControls()
{
    ReadDrawing = readDrawingFile;
    setAcceptDrops(true);
    auto* open = new QShortcut(QKeySequence::Open, this);
    open->setContext(Qt::WindowShortcut);
    connect(open, &QShortcut::activated, this, [this] { OpenDrawingDialog(); });
    cancelShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelShortcut_->setContext(Qt::WindowShortcut);
    cancelShortcut_->setEnabled(false);
    connect(cancelShortcut_, &QShortcut::activated, this, [this] { CancelLoad(); });
    // The file opened is watched, and read again at F5.
    reload_ = new DrawingReload(this);
}

void TForm1::OpenDrawingDialog()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open drawing"), QString(),
                                                      QStringLiteral("Drawings (*.dxf *.dwg *.DXF *.DWG);;All files (*)"));
    if (!path.isEmpty())
        OpenDrawing(path);
}

void TForm1::OpenDrawing(const QString& path)
{
    OpenDrawingFile(QFile::encodeName(path).toStdString());
}

void TForm1::OpenDrawingFile(const std::string& file)
{
    if (!loading_)
        labelBeforeLoad_ = Label2->text();
    StopLoad();
    loading_ = true;
    Label2->SetText(QString::fromUtf8(texts::kLoading) + QStringLiteral("0%"));
    cancelShortcut_->setEnabled(true);

    load_ = std::make_unique<BackgroundLoad>(
        file, ReadDrawing, this, [this](int percent) { LoadProgress(percent); },
        [this, file](const loading::Outcome& outcome) { LoadEnded(file, outcome); });
}

void TForm1::StopLoad()
{
    load_.reset();
    loading_ = false;
    if (cancelShortcut_)
        cancelShortcut_->setEnabled(false);
}

void TForm1::CancelLoad()
{
    if (!loading_)
        return;
    StopLoad();
    Label2->SetText(QString::fromUtf8(texts::kLoadCancelled));
}

void TForm1::LoadProgress(int percent)
{
    if (loading_)
        Label2->SetText(QString::fromUtf8(texts::kLoading) + QString::number(percent) + QLatin1Char('%'));
}

void TForm1::LoadEnded(const std::string& file, const loading::Outcome& outcome)
{
    // Both stay valid: the load's shared state outlives this call.
    StopLoad();

    const readers::ReadResult& r = outcome.result;
    if (r.status == readers::ReadResult::Cancelled) {
        Label2->SetText(QString::fromUtf8(texts::kLoadCancelled));
        return;
    }
    if (r.status != readers::ReadResult::Ok || !outcome.drawing) {
        // The drawing on screen stays, whatever stopped this one (a file
        // that changed while it was read included).
        Label2->SetText(labelBeforeLoad_);
        ShowMessage(QFile::decodeName(QByteArray::fromStdString(file)) + QLatin1Char('\n') +
                    QString::fromStdString(r.message));
        return;
    }

    const QString name = QFile::decodeName(QByteArray::fromStdString(fileNameOf(file)));
    ShowDrawing(outcome.drawing, QFile::decodeName(QByteArray::fromStdString(file)));
    dispBai(0, 0, 1);
    LabelMess->SetElidedText(QString::fromStdString(report::loadReport(
        name.toStdString(), LoadedDrawing->entityCount(), r.skipped, r.skippedKinds, r.invalid, outcome.imagesMissing)));
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedDrawing(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString path = droppedDrawing(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    OpenDrawing(path);
}
