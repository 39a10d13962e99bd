/*
 * Rounds the given range inward to whole 2 MiB boundaries and, where the platform defines the
 * huge-page advice, passes only that aligned span to madvise.
 */
#include "LargePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace drawing {

void adviseLargePages(void* start, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(start);
    if (bytes < kLargePage || at > UINTPTR_MAX - bytes)
        return;
    // The start rounds up and the end rounds down: a 1 MiB start with 5 MiB of bytes gives 2 MiB
    // to 6 MiB.
    const std::uintptr_t from = (at + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t to = (at + bytes) & ~(kLargePage - 1);
    if (from < to)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

}  // namespace drawing
