// Opening a drawing file: from the command line, Ctrl+O or a drop. The file
// is read and its model built on a worker thread (the reader itself runs the
// DXF library in a child process); the view, the layers and the status bar
// are touched only here, on the GUI thread, when the worker reports.

#include "Unit1.h"
#include "UnitVal.h"
#include "Texts.h"
#include "DrawingFonts.h"
#include "drawing/Drawing.h"
#include "dxf/DxfReader.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>

#include <atomic>
#include <thread>

struct TForm1::DrawingLoad {
    QString path;
    std::atomic<bool> cancel{false};
    std::thread thread;
    // Written by the worker before it reports; read after the join.
    dxf::ReadResult result;
    std::shared_ptr<const drawing::Drawing> drawing;

    ~DrawingLoad()
    {
        cancel = true;
        if (thread.joinable())
            thread.join();
    }
};

namespace {

bool isDxfPath(const QString& path) { return path.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive); }

// The first local DXF file among dragged URLs.
QString droppedDxf(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && isDxfPath(url.toLocalFile()))
            return url.toLocalFile();
    return {};
}

QString skippedText(std::size_t n)
{
    return n == 1 ? QStringLiteral("1 entity of a kind that is not drawn was skipped.")
                  : QStringLiteral("%1 entities of kinds that are not drawn were skipped.").arg(n);
}

}  // namespace

void TForm1::CreateOpenControls()
{
    setAcceptDrops(true);
    auto* open = new QShortcut(QKeySequence::Open, this);
    open->setContext(Qt::WindowShortcut);
    connect(open, &QShortcut::activated, this, [this] { OpenDrawingDialog(); });
    cancelShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancelShortcut_->setContext(Qt::WindowShortcut);
    cancelShortcut_->setEnabled(false);
    connect(cancelShortcut_, &QShortcut::activated, this, [this] { CancelLoad(); });
}

void TForm1::OpenDrawingDialog()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open drawing"), QString(),
                                                      QStringLiteral("DXF drawings (*.dxf *.DXF);;All files (*)"));
    if (!path.isEmpty())
        OpenDrawing(path);
}

void TForm1::OpenDrawing(const QString& path)
{
    if (!loading_)
        labelBeforeLoad_ = Label2->text();
    StopLoad();
    loading_ = true;
    const unsigned id = ++loadId_;
    Label2->SetText(QString::fromUtf8(texts::kLoading) + QStringLiteral("0%"));
    cancelShortcut_->setEnabled(true);

    load_ = std::make_shared<DrawingLoad>();
    load_->path = path;
    DrawingLoad* job = load_.get();
    const std::string file = QFile::encodeName(path).toStdString();
    job->thread = std::thread([this, job, id, file] {
        int shown = -1;
        auto progress = [&](double f) {
            if (job->cancel)
                return false;
            const int percent = static_cast<int>(f * 100);
            if (percent != shown) {
                shown = percent;
                QMetaObject::invokeMethod(this, [this, id, percent] { LoadProgress(id, percent); },
                                          Qt::QueuedConnection);
            }
            return true;
        };
        try {
            // Texts are laid out with the fonts they are drawn in.
            const DrawingFonts fonts;
            drawing::DrawingBuilder builder(fonts);
            job->result = dxf::readFile(file, builder, progress);
            if (job->result.status == dxf::ReadResult::Ok)
                job->drawing = builder.finish();
        } catch (const std::bad_alloc&) {
            job->result = {dxf::ReadResult::Failed, "The drawing needs more memory than is available.", 0};
        } catch (...) {
            job->result = {dxf::ReadResult::Failed, "The drawing could not be built.", 0};
        }
        QMetaObject::invokeMethod(this, [this, id] { LoadEnded(id); }, Qt::QueuedConnection);
    });
}

void TForm1::StopLoad()
{
    load_.reset();   // cancels and joins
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

void TForm1::LoadProgress(unsigned id, int percent)
{
    if (id == loadId_ && loading_)
        Label2->SetText(QString::fromUtf8(texts::kLoading) + QString::number(percent) + QLatin1Char('%'));
}

void TForm1::LoadEnded(unsigned id)
{
    if (id != loadId_ || !load_)
        return;
    const std::shared_ptr<DrawingLoad> job = std::move(load_);
    job->thread.join();
    StopLoad();

    const dxf::ReadResult& r = job->result;
    if (r.status == dxf::ReadResult::Cancelled) {
        Label2->SetText(QString::fromUtf8(texts::kLoadCancelled));
        return;
    }
    const QString name = QFileInfo(job->path).fileName();
    if (r.status != dxf::ReadResult::Ok || !job->drawing) {
        Label2->SetText(labelBeforeLoad_);
        ShowMessage(job->path + QLatin1Char('\n') + QString::fromStdString(r.message));
        return;
    }

    ShowDrawing(job->drawing, job->path);
    setWindowTitle(QString::fromUtf8(texts::kCaption) + QString::fromUtf8(texts::kCaptionFileSeparator) + name);
    dispBai(0, 0, 1);
    if (r.skipped > 0)
        ShowMessage(name + QStringLiteral(": ") + skippedText(r.skipped));
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedDxf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString path = droppedDxf(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    OpenDrawing(path);
}
