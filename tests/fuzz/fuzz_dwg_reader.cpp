// Fuzz target: a DWG file's bytes, any version, through the whole DWG reader
// (container, header, classes, handle map, tables and entities) into the
// real drawing builder.
//
// Properties (a broken one aborts): no crash, no hang (libFuzzer's time-out
// per input), memory bounded by the input (the heap in use never exceeds
// 256 times the input's size plus 64 MB: the four sections may each
// decompress to 64 times the input, and a count in the file is a hint, never
// the size of an allocation), every call the drawing builder gets is one it
// can trust (finite numbers, known layers, paired blocks: see
// DrawingCheck.h), the drawing built has only finite numbers and a finite,
// ordered extent, and a read that fails says why.

#include "DrawingCheck.h"
#include "dwg/DwgReader.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// The heap this process has in use through operator new, and its peak.
std::atomic<std::size_t> gLive{0}, gPeak{0};

void* counted(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    const std::size_t live = gLive += malloc_usable_size(p);
    for (std::size_t peak = gPeak; live > peak && !gPeak.compare_exchange_weak(peak, live);) {
    }
    return p;
}

void uncounted(void* p) noexcept
{
    if (p) {
        gLive -= malloc_usable_size(p);
        std::free(p);
    }
}

}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return counted(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { uncounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { uncounted(p); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* const target = "fuzz_dwg_reader";
    const std::size_t before = gLive;
    gPeak = before;
    {
        fuzzcheck::CheckingSink sink(target);
        const readers::ReadResult r = dwg::readBuffer(data, size, sink, {});
        if (r.status < readers::ReadResult::Ok || r.status > readers::ReadResult::Failed)
            fuzzcheck::broken(target, "the result's status is unknown");
        if (r.status == readers::ReadResult::Cancelled)
            fuzzcheck::broken(target, "a read nobody cancelled says it was cancelled");
        if (r.status != readers::ReadResult::Ok && r.message.empty())
            fuzzcheck::broken(target, "a failed read gives no message");
        if (sink.inBlock())
            fuzzcheck::broken(target, "a block is left open");
        sink.finishAndCheck();
    }
    const std::size_t bound = 256 * size + (std::size_t(64) << 20);
    if (gPeak - before > bound)
        fuzzcheck::broken(target, "the heap grew beyond 256 times the input plus 64 MB",
                          std::to_string(gPeak - before) + " bytes for " + std::to_string(size));
    return 0;
}
