#include "DrawingReload.h"

#include "DrawingRead.h"
#include "LoadReport.h"
#include "Texts.h"
#include "Unit1.h"
#include "drawing/Drawing.h"

#include <QFile>
#include <QFileInfo>
#include <QShortcut>

DrawingReload::DrawingReload(TForm1* form) : QObject(form), form_(form)
{
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { Settle(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Changed(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Changed(); });
    auto* key = new QShortcut(QKeySequence(Qt::Key_F5), form);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, &DrawingReload::ReloadNow);
}

DrawingReload::~DrawingReload()
{
    LetGo();
}

void DrawingReload::LetGo()
{
    reading_.reset();
}

void DrawingReload::Watch(const QString& path)
{
    LetGo();   // a read of the file before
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
    read_ = seen_;
    // The same read an open makes (a test may stand in for it).
    const loading::ReadFunction read = form_->ReadDrawing ? form_->ReadDrawing : readDrawingFile;
    reading_ = std::make_unique<BackgroundLoad>(QFile::encodeName(path_).toStdString(), read, this,
                                                BackgroundLoad::Progress(),
                                                [this](const loading::Outcome& o) { ReadEnded(o); });
}

void DrawingReload::ReadEnded(const loading::Outcome& outcome)
{
    // The outcome lives as long as the load's shared state, which this
    // call holds.
    reading_.reset();
    const readers::ReadResult& r = outcome.result;
    if (r.status == readers::ReadResult::Cancelled)
        return;
    const QString name = QFileInfo(path_).fileName();
    if (r.status != readers::ReadResult::Ok || !outcome.drawing) {
        // The drawing shown stays; the next change is read again.
        read_ = Stamp{};
        form_->LabelMess->SetElidedText(name + QString::fromUtf8(texts::kReloadFailed) +
                                        QString::fromStdString(r.message));
        return;
    }
    form_->ShowDrawing(outcome.drawing, path_, true);
    // The same report as an open gives.
    form_->LabelMess->SetElidedText(QString::fromStdString(report::loadReport(
        name.toStdString(), outcome.drawing->entityCount(), r.skipped, r.skippedKinds, r.invalid,
        outcome.imagesMissing)));
}
