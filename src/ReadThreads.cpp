#include "ReadThreads.h"

#include <atomic>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>

#include <pthread.h>

// POSIX threads rather than std::thread: a thread that has ended can be
// joined without waiting (pthread_tryjoin_np), and one that may be hung with
// a deadline (pthread_timedjoin_np). Only a join tells that the thread's
// per-thread data, Qt's included, has been released: its work returning
// comes before that.

namespace {

struct ReadThread {
    std::function<void()> work;
    pthread_t handle{};
};

std::mutex gMutex;
// Made and not joined yet; a thread's record lives until it is joined.
std::list<std::unique_ptr<ReadThread>> gThreads;
std::atomic<int> gRunning{0};

void* runWork(void* arg)
{
    auto* t = static_cast<ReadThread*>(arg);
    try {
        t->work();
    } catch (...) {
        // The work reports its own failures; nothing may end the program.
    }
    // What the work holds goes before the thread counts as returned.
    t->work = nullptr;
    --gRunning;
    return nullptr;
}

// Joins the threads that have ended; never waits for one.
void reapEnded()
{
    for (auto it = gThreads.begin(); it != gThreads.end();)
        it = pthread_tryjoin_np((*it)->handle, nullptr) == 0 ? gThreads.erase(it) : std::next(it);
}

}  // namespace

bool StartReadThread(std::function<void()> work)
{
    const std::lock_guard<std::mutex> lock(gMutex);
    reapEnded();
    auto t = std::make_unique<ReadThread>();
    t->work = std::move(work);
    ReadThread* raw = t.get();
    gThreads.push_back(std::move(t));
    ++gRunning;
    if (pthread_create(&raw->handle, nullptr, runWork, raw) != 0) {
        --gRunning;
        gThreads.pop_back();
        return false;
    }
    return true;
}

bool DrawingReadsRunning() { return gRunning > 0; }

bool DrawingReadsEnd(int ms)
{
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000L;
    }
    const std::lock_guard<std::mutex> lock(gMutex);
    while (!gThreads.empty()) {
        if (pthread_timedjoin_np(gThreads.front()->handle, nullptr, &deadline) != 0)
            return false;
        gThreads.pop_front();
    }
    return true;
}
