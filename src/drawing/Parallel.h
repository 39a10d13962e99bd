#pragma once
// Two independent pieces of work on the machine's two cores: `a` on a thread
// of its own, `b` on the caller's. An exception of either (bad_alloc, say)
// reaches the caller once both have ended.

#include <atomic>
#include <cstddef>
#include <exception>
#include <thread>

namespace drawing {

// On unless a test turns it off to compare with the work done in one piece.
inline std::atomic<bool>& parallelWork()
{
    static std::atomic<bool> on{true};
    return on;
}

inline bool twoCores(bool worthIt) { return worthIt && parallelWork() && std::thread::hardware_concurrency() >= 2; }

// Where work of n pieces splits: in halves on two cores, else not at all,
// so that the work done in one piece is the reference for the split.
inline std::size_t splitAt(std::size_t n, bool worthIt) { return twoCores(worthIt) ? n / 2 : n; }

template <typename A, typename B>
void inParallel(A&& a, B&& b, bool worthIt = true)
{
    if (!twoCores(worthIt)) {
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
