#include "BackgroundLoad.h"

#include "DrawingFonts.h"
#include "ReadThreads.h"
#include "readers/ReadMessages.h"

#include <QObject>

#include <algorithm>
#include <atomic>
#include <mutex>

// Shared by the owner and the reading thread; the owner lets go of it when
// it is destroyed, the thread when its work returns.
struct BackgroundLoad::Shared {
    std::atomic<bool> cancel{false};
    Progress progress;
    Ended ended;
    // Written by the reading thread before it queues `ended`; read on the
    // receiver's thread once that call has arrived.
    loading::Outcome outcome;

    explicit Shared(QObject* r) : receiver_(r) {}

    // Queues `call` for the receiver's thread, to run there unless the owner
    // has let go by then. The lock only spans the posting, never a read.
    template <class F>
    void post(F call, const std::shared_ptr<Shared>& self)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (receiver_)
            QMetaObject::invokeMethod(
                receiver_,
                [self, call = std::move(call)] {
                    if (self->wanted())
                        call(*self);
                },
                Qt::QueuedConnection);
    }
    // The reading thread's work.
    static void run(const std::shared_ptr<Shared>& self, const std::string& file,
                    const loading::ReadFunction& read);

    void letGo()
    {
        cancel = true;
        const std::lock_guard<std::mutex> lock(mutex_);
        receiver_ = nullptr;
    }

private:
    bool wanted()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return receiver_ != nullptr;
    }

    std::mutex mutex_;
    QObject* receiver_;
};

BackgroundLoad::BackgroundLoad(const std::string& file, loading::ReadFunction read, QObject* receiver,
                               Progress progress, Ended ended)
    : shared_(std::make_shared<Shared>(receiver))
{
    shared_->progress = std::move(progress);
    shared_->ended = std::move(ended);
    const bool started = StartReadThread(
        [s = shared_, file, read = std::move(read)] { Shared::run(s, file, read); });
    if (!started) {
        // Out of threads: said as for memory, the resource every thread needs.
        shared_->outcome.result.status = readers::ReadResult::Failed;
        shared_->outcome.result.message = readers::messages::kNoMemory;
        shared_->post([](Shared& s) { s.ended(s.outcome); }, shared_);
    }
}

BackgroundLoad::~BackgroundLoad()
{
    shared_->letGo();
}

void BackgroundLoad::Shared::run(const std::shared_ptr<Shared>& s, const std::string& file,
                                 const loading::ReadFunction& read)
{
    int shown = -1;
    // Texts are measured with the fonts they are drawn in, made on this
    // thread (they are not shared between threads).
    const DrawingFonts fonts;
    s->outcome = loading::loadDrawing(file, read, fonts, [&](double f) {
        if (s->cancel)
            return false;
        const int percent = std::clamp(static_cast<int>(f * 100), 0, 100);
        if (s->progress && percent != shown) {
            shown = percent;
            s->post([percent](Shared& t) { t.progress(percent); }, s);
        }
        return true;
    });
    s->post([](Shared& t) { t.ended(t.outcome); }, s);
}
