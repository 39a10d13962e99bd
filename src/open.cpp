// Opening a drawing file: from the command line, Ctrl+O or a drop. The file
// is read and its model built on a worker thread; the view, the layers and
// the status bar are touched only here, on the GUI thread, when the worker
// reports.
//
// The GUI thread never waits for a worker. A read can block for good (a file
// system that hangs, a device that never answers), so cancelling only tells
// the worker to stop and lets go of it: the worker owns its state and ends on
// its own whenever its read returns, and what it reports then is dropped.

#include "Unit1.h"
#include "UnitVal.h"
#include "ImagePath.h"
#include "LoadReport.h"
#include "Texts.h"
#include "DrawingFonts.h"
#include "drawing/Drawing.h"
#include "dxf/ReadMessages.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Workers whose read has not returned yet, cancelled ones included.
std::atomic<int> gReadsRunning{0};

// Of the whole load, the read takes this share of the progress and the
// model's finish the rest: on the generated plans they cost about the same
// (bench/README.md, "What each part costs": 153-184 ms of CPU for the read
// into the builder, 164-172 ms for the finish at 10^6 segments), so the
// bar moves at one pace through both.
constexpr double kReadShare = 0.5;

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

// The last component of a path, as bytes.
std::string fileNameOf(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace

// One read. Shared by the window and its worker; the window lets go of it
// when the read is cancelled or superseded, the worker when it ends.
struct TForm1::DrawingLoad {
    unsigned id = 0;
    std::string file;   // the path's bytes as given
    ReadFunction read;
    std::atomic<bool> cancel{false};
    // Written by the worker before it reports its end; read on the GUI
    // thread once that report has arrived.
    dxf::ReadResult result;
    std::shared_ptr<const drawing::Drawing> drawing;
    std::size_t imagesMissing = 0;   // picture files the drawing names that are not there

    // Queues `call` for the window on the GUI thread, unless the window has
    // let go of this read. The lock only spans the posting, never a read.
    template <class F>
    void report(F call)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (window_)
            QMetaObject::invokeMethod(
                window_, [w = window_, call = std::move(call)] { call(w); }, Qt::QueuedConnection);
    }
    void attach(TForm1* w)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        window_ = w;
    }
    void letGo()
    {
        cancel = true;
        attach(nullptr);
    }

    static void run(const std::shared_ptr<DrawingLoad>& job);

private:
    std::mutex mutex_;
    TForm1* window_ = nullptr;
};

void TForm1::DrawingLoad::run(const std::shared_ptr<DrawingLoad>& job)
{
    const unsigned id = job->id;
    int shown = -1;
    // `f` is the fraction of the whole load done.
    auto progress = [&](double f) {
        if (job->cancel)
            return false;
        const int percent = std::clamp(static_cast<int>(f * 100), 0, 100);
        if (percent != shown) {
            shown = percent;
            job->report([id, percent](TForm1* w) { w->LoadProgress(id, percent); });
        }
        return true;
    };
    try {
        // Texts are laid out with the fonts they are drawn in.
        const DrawingFonts fonts;
        drawing::DrawingBuilder builder(fonts);
        job->result = job->read(job->file, builder, [&](double f) { return progress(f * kReadShare); });
        if (job->result.status == dxf::ReadResult::Ok) {
            job->drawing =
                builder.finish([&](double f) { return progress(kReadShare + f * (1 - kReadShare)); });
            if (!job->drawing)
                job->result.status = dxf::ReadResult::Cancelled;
            else
                job->imagesMissing = imagepath::missing(job->drawing->imageFiles(), job->file);
        }
    } catch (const std::bad_alloc&) {
        job->result = {};
        job->result.status = dxf::ReadResult::Failed;
        job->result.message = dxf::messages::kNoMemory;
    } catch (...) {
        job->result = {};
        job->result.status = dxf::ReadResult::Failed;
        job->result.message = dxf::messages::kNotBuilt;
    }
    job->report([id](TForm1* w) { w->LoadEnded(id); });
}

bool DrawingReadsRunning() { return gReadsRunning > 0; }
void DrawingReadStarts() { ++gReadsRunning; }
void DrawingReadStops() { --gReadsRunning; }

bool DrawingReadsEnd(int ms)
{
    for (int waited = 0; gReadsRunning > 0 && waited < ms; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return gReadsRunning == 0;
}

void TForm1::CreateOpenControls()
{
    ReadDrawing = dxf::readFile;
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

    auto job = std::make_shared<DrawingLoad>();
    job->id = ++loadId_;
    job->file = file;
    job->read = ReadDrawing;
    job->attach(this);
    load_ = job;
    ++gReadsRunning;
    std::thread([job = std::move(job)]() mutable {
        DrawingLoad::run(job);
        // The window may have let go long ago; the state goes with the
        // last owner.
        job.reset();
        --gReadsRunning;
    }).detach();
}

void TForm1::StopLoad()
{
    if (load_) {
        load_->letGo();
        load_.reset();
    }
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
    StopLoad();

    const dxf::ReadResult& r = job->result;
    if (r.status == dxf::ReadResult::Cancelled) {
        Label2->SetText(QString::fromUtf8(texts::kLoadCancelled));
        return;
    }
    if (r.status != dxf::ReadResult::Ok || !job->drawing) {
        // The drawing on screen stays, whatever stopped this one (a file
        // that changed while it was read included).
        Label2->SetText(labelBeforeLoad_);
        ShowMessage(QFile::decodeName(QByteArray::fromStdString(job->file)) + QLatin1Char('\n') +
                    QString::fromStdString(r.message));
        return;
    }

    const QString name = QFile::decodeName(QByteArray::fromStdString(fileNameOf(job->file)));
    ShowDrawing(job->drawing, QFile::decodeName(QByteArray::fromStdString(job->file)));
    setWindowTitle(QString::fromUtf8(texts::kCaption) + QString::fromUtf8(texts::kCaptionFileSeparator) + name);
    dispBai(0, 0, 1);
    LabelMess->SetElidedText(QString::fromStdString(report::loadReport(
        name.toStdString(), LoadedDrawing->entityCount(), r.skipped, r.skippedKinds, r.invalid, job->imagesMissing)));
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
