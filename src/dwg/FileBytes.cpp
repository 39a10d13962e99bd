#include "dwg/FileBytes_p.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace dwg {

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;
// Below this a file's pages are few and the heap's own will do.
constexpr std::size_t kMapFrom = std::size_t(4) << 20;

}  // namespace

FileBytes::FileBytes(std::size_t size)
{
    if (size >= kMapFrom && size <= ~std::size_t(0) - 2 * kLargePage) {
        // A large page must start on a multiple of its size: a page more
        // than needed, and the bytes from the first such boundary in it.
        const std::size_t bytes = size + kLargePage;
        void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map != MAP_FAILED) {
            map_ = map;
            mapSize_ = bytes;
            const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(map);
            const std::uintptr_t aligned = (at + kLargePage - 1) & ~std::uintptr_t(kLargePage - 1);
            data_ = reinterpret_cast<std::uint8_t*>(aligned);
#ifdef MADV_HUGEPAGE
            // Only advice: where the system has no large pages to give, the
            // bytes take small ones as before.
            madvise(data_, (size + kLargePage - 1) & ~(kLargePage - 1), MADV_HUGEPAGE);
#endif
            return;
        }
    }
    data_ = new (std::nothrow) std::uint8_t[std::max<std::size_t>(size, 1)];
}

FileBytes::~FileBytes()
{
    if (map_)
        munmap(map_, mapSize_);
    else
        delete[] data_;
}

}  // namespace dwg
