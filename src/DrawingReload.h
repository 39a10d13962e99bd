#pragma once
// Keeps the drawing shown in step with its file. The file's directory is
// watched as well as the file, since editors save by writing a temporary
// and renaming it over the file. A change is read once the file's size and
// time have held for kSettleMs, in the background; a change during a read
// restarts it quietly. A read that succeeds replaces the drawing keeping the
// view and the layers' visibility by name, with the load report an open
// gives in LabelMess; one that fails keeps the drawing and says why in
// LabelMess, without a box. A file deleted under the viewer
// leaves the drawing shown. F5 reads the file again at once. A read that is
// superseded (by a change, F5 or another file) is let go at once and stops
// at its next progress, in the read or in the model's build alike.

#include "BackgroundLoad.h"

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <memory>

class TForm1;

class DrawingReload : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 500;

    // Watches nothing yet; F5 on `form` reads again.
    explicit DrawingReload(TForm1* form);
    ~DrawingReload() override;

    // A drawing has been opened from `path`: it is the file watched now.
    void Watch(const QString& path);
    // Reads the file again now (F5); nothing without a file.
    void ReloadNow();
    // A change is waiting to settle or a read is under way.
    bool Busy() const;

private:
    struct Stamp {
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Stamp& o) const
        {
            return exists == o.exists && size == o.size && modified == o.modified;
        }
        bool operator!=(const Stamp& o) const { return !(*this == o); }
    };
    Stamp StampNow() const;
    void Changed();
    void Settle();
    void StartRead();
    void ReadEnded(const loading::Outcome& outcome);
    // Stops wanting the read under way, if any, without waiting for it.
    void LetGo();

    TForm1* form_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QString path_;
    Stamp seen_;     // at the last change or check
    Stamp read_;     // of the version shown (or being read)
    std::unique_ptr<BackgroundLoad> reading_;   // the read under way, if any
};
