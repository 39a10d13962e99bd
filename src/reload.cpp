#include "Reload.h"

#include "DrawingFonts.h"
#include "ImagePath.h"
#include "LoadReport.h"
#include "Texts.h"
#include "Unit1.h"
#include "drawing/Drawing.h"
#include "dxf/DxfReader.h"
#include "dxf/ReadMessages.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <mutex>
#include <thread>

// A read of the file on a worker of its own. Nothing waits for it: a read
// the viewer no longer wants is let go (told to stop, its report dropped)
// and ends on its own, however long its file system takes.
struct DrawingReload::Read {
    std::atomic<bool> cancel{false};
    // Written by the worker before it reports its end; read on the GUI
    // thread once that report has arrived.
    dxf::ReadResult result;
    std::shared_ptr<const drawing::Drawing> drawing;
    std::size_t imagesMissing = 0;   // picture files the drawing names that are not there

    // Queues the end's report for the owner on the GUI thread, unless the
    // owner has let go. The lock spans only the posting, never a read.
    void reportEnd(unsigned id)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (owner_)
            QMetaObject::invokeMethod(
                owner_, [o = owner_, id] { o->ReadEnded(id); }, Qt::QueuedConnection);
    }
    void attach(DrawingReload* owner)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        owner_ = owner;
    }
    void letGo()
    {
        cancel = true;
        attach(nullptr);
    }

private:
    std::mutex mutex_;
    DrawingReload* owner_ = nullptr;
};

DrawingReload::DrawingReload(TForm1* form) : QObject(form), form_(form)
{
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { Settle(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Changed(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Changed(); });
}

DrawingReload::~DrawingReload()
{
    LetGo();
}

void DrawingReload::LetGo()
{
    if (reading_) {
        reading_->letGo();
        reading_.reset();
    }
}

void DrawingReload::Watch(const QString& path)
{
    LetGo();   // a read of the file before
    ++readId_;
    settle_.stop();
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    path_ = QFileInfo(path).absoluteFilePath();
    if (path.isEmpty()) {
        path_.clear();
        return;
    }
    read_ = seen_ = StampNow();
    watcher_.addPath(QFileInfo(path_).absolutePath());
    if (read_.exists)
        watcher_.addPath(path_);
}

void DrawingReload::ReloadNow()
{
    if (path_.isEmpty())
        return;
    settle_.stop();
    seen_ = StampNow();
    StartRead();
}

bool DrawingReload::Busy() const
{
    return settle_.isActive() || reading_ != nullptr;
}

DrawingReload::Stamp DrawingReload::StampNow() const
{
    const QFileInfo info(path_);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified()};
}

// Anything in the directory or the file: wait for it to hold still. A
// file renamed over the old one is a new file to the watcher, so it is
// watched again.
void DrawingReload::Changed()
{
    if (path_.isEmpty())
        return;
    if (!watcher_.files().contains(path_) && QFileInfo::exists(path_))
        watcher_.addPath(path_);
    const Stamp now = StampNow();
    if (now == seen_ && now == read_ && !settle_.isActive())
        return;   // another file of the directory
    if (reading_) {
        // The file changed under the read: that read is dropped and the
        // file read once it holds still again.
        LetGo();
        ++readId_;
        read_ = Stamp{};
    }
    seen_ = now;
    settle_.start();
}

void DrawingReload::Settle()
{
    const Stamp now = StampNow();
    if (now != seen_) {
        seen_ = now;
        settle_.start();
        return;
    }
    // Deleted: the drawing stays shown until a file is back.
    if (!now.exists || now == read_)
        return;
    StartRead();
}

void DrawingReload::StartRead()
{
    LetGo();
    const unsigned id = ++readId_;
    read_ = seen_;
    reading_ = std::make_shared<Read>();
    reading_->attach(this);
    const std::string file = QFile::encodeName(path_).toStdString();
    // The same read an open makes (a test may stand in for it).
    TForm1::ReadFunction read = form_->ReadDrawing ? form_->ReadDrawing : TForm1::ReadFunction(dxf::readFile);
    DrawingReadStarts();
    std::thread([job = reading_, id, file, read = std::move(read)]() mutable {
        try {
            const DrawingFonts fonts;
            drawing::DrawingBuilder builder(fonts);
            job->result = read(file, builder, [&job](double) { return !job->cancel; });
            if (job->result.status == dxf::ReadResult::Ok)
                job->drawing = builder.finish();
            if (job->drawing)
                job->imagesMissing = imagepath::missing(job->drawing->imageFiles(), file);
        } catch (const std::bad_alloc&) {
            job->result.status = dxf::ReadResult::Failed;
            job->result.message = dxf::messages::kNoMemory;
        } catch (...) {
            job->result.status = dxf::ReadResult::Failed;
            job->result.message = dxf::messages::kNotBuilt;
        }
        job->reportEnd(id);
        // The state goes with its last owner.
        job.reset();
        DrawingReadStops();
    }).detach();
}

void DrawingReload::ReadEnded(unsigned id)
{
    if (id != readId_ || !reading_)
        return;
    const std::shared_ptr<Read> job = std::move(reading_);
    const dxf::ReadResult& r = job->result;
    if (r.status == dxf::ReadResult::Cancelled)
        return;
    const QString name = QFileInfo(path_).fileName();
    if (r.status != dxf::ReadResult::Ok || !job->drawing) {
        // The drawing shown stays; the next change is read again.
        read_ = Stamp{};
        form_->LabelMess->SetElidedText(name + QString::fromUtf8(texts::kReloadFailed) +
                                        QString::fromStdString(r.message));
        return;
    }
    form_->ShowDrawing(job->drawing, path_, true);
    // The same report as an open gives.
    form_->LabelMess->SetElidedText(QString::fromStdString(report::loadReport(
        name.toStdString(), job->drawing->entityCount(), r.skipped, r.skippedKinds, r.invalid, job->imagesMissing)));
}
