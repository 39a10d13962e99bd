#pragma once
// Two independent pieces of work on the machine's two cores: `a` on a thread
// of its own, `b` on the caller's. An exception of either (bad_alloc, say)
// reaches the caller once both have ended.

#include <atomic>
#include <exception>
#include <thread>

namespace drawing {

// On unless a test turns it off to compare with the work done in one piece.
inline std::atomic<bool>& parallelWork()
{
    static std::atomic<bool> on{true};
    return on;
}

template <typename A, typename B>
void inParallel(A&& a, B&& b, bool worthIt = true)
{
    if (!worthIt || !parallelWork() || std::thread::hardware_concurrency() < 2) {
        a();
        b();
        return;
    }
    std::exception_ptr failedA;
    std::thread t([&] {
        try {
            a();
        } catch (...) {
            failedA = std::current_exception();
        }
    });
    std::exception_ptr failedB;
    try {
        b();
    } catch (...) {
        failedB = std::current_exception();
    }
    t.join();
    if (failedA)
        std::rethrow_exception(failedA);
    if (failedB)
        std::rethrow_exception(failedB);
}

}  // namespace drawing
