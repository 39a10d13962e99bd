#pragma once
// A drawing loaded (DrawingLoad.h) on a reading thread of its own
// (ReadThreads.h) for an object on the GUI thread: opening a file and
// reading it again both load this way. What the load has to say is queued to
// that object's thread, and only while the BackgroundLoad lives: destroying
// it lets go of the load without waiting for it. The load is told to stop,
// at its next progress in the read or in the model's build, and ends on its
// own whenever its read returns, however long that takes.

#include "DrawingLoad.h"

#include <functional>
#include <memory>
#include <string>

class QObject;

class BackgroundLoad {
public:
    using Progress = std::function<void(int percent)>;
    using Ended = std::function<void(const loading::Outcome&)>;

    // Starts loading `file` with `read`. `progress` (may be empty) hears the
    // whole load's percentage each time it changes, `ended` the outcome,
    // both called on `receiver`'s thread.
    BackgroundLoad(const std::string& file, loading::ReadFunction read, QObject* receiver, Progress progress,
                   Ended ended);
    ~BackgroundLoad();
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};
