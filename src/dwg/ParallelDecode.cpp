// A long block's entities decoded on both cores. The caller's thread walks
// the block (a chain before R2004, so one entity after another) and opens
// each entity, a chunk at a time, into a window of chunks; their own data
// is decoded by whichever thread claims the chunk first: a second thread
// takes them in order as they come, and the caller takes the oldest itself
// when it gets to it first. Each chunk is decoded into a recorder of its
// own, and the caller's thread hands the chunks to the sink in their order,
// so the sink sees the calls of a read on one thread, in the same order,
// and is only ever called from the caller's thread (as is `progress`).
//
// The caller waits only for a chunk the second thread is decoding at that
// moment; nothing else meets, so a second thread that is slow to be
// scheduled (a busy machine) costs the caller nothing but that thread's help.

#include "dwg/Decoder_p.h"
#include "dwg/ParallelDecode_p.h"
#include "dwg/SinkRecorder_p.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace dwg {

DecodeSplit& decodeSplit()
{
    static DecodeSplit split;
    return split;
}

namespace {

const std::function<bool(double)>& noProgress()
{
    static const std::function<bool(double)> none;
    return none;
}

// What one chunk gave: the sink calls, and the counts of its helper.
struct Chunk {
    SinkRecorder calls;
    std::size_t skipped = 0, invalid = 0, visited = 0;
    std::vector<std::string> kinds;   // kinds not drawn, as first met
};

}  // namespace

Decoder::Decoder(const Decoder& caller, drawing::Sink& sink, const std::atomic<bool>& stop)
    : sink(sink), s_(caller.s_), progress_(noProgress()), header_(caller.header_), classes_(caller.classes_),
      objects_(caller.objects_), layers_(caller.layers_), linetypes_(caller.linetypes_), styles_(caller.styles_),
      blockNames_(caller.blockNames_), inBlock_(caller.inBlock_), stop_(&stop)
{
    codePage_.setPage(codePageName(s_.codepage));
}

void Decoder::decodeInChunks(EntityWalk& walk, std::vector<Object>& first)
{
    const DecodeSplit& split = decodeSplit();
    const std::size_t window = std::max<std::size_t>(split.window.load(), 1);
    const std::size_t chunkSize = std::max<std::size_t>(split.chunk.load(), 1);
    std::atomic<bool> stop{false};

    // A helper per thread; its recorder trades places with the chunk's at
    // the end of each chunk, so storage goes round instead of being made anew.
    struct Helper {
        SinkRecorder recorder;
        Decoder decoder;
        Helper(const Decoder& caller, const std::atomic<bool>& stop) : decoder(caller, recorder, stop) {}
    };
    Helper mine(*this, stop), other(*this, stop);

    // The window: chunk n sits in slot n % window. Its state says which
    // chunk the slot holds and how far it is: 4n waits to be decoded, 4n+1
    // is being decoded, 4n+2 is decoded. A chunk is decoded by whichever
    // thread claims it first (4n to 4n+1); the slot is filled again only
    // once its chunk has been handed over.
    struct Slot {
        std::vector<Object> objects;   // the first `count` are the chunk's
        std::size_t count = 0;
        Chunk out;
        std::atomic<std::uint64_t> state{~std::uint64_t(0)};
    };
    std::vector<Slot> slots(window);
    std::mutex m;
    std::condition_variable wakeHelper, wakeCaller;
    std::uint64_t published = 0;   // chunks in the window so far (under m)
    bool finished = false;         // no more chunks will come (under m)
    bool helperFailed = false;     // the helper ended with an exception (under m)
    std::exception_ptr helperError;

    auto decodeChunk = [&](Helper& h, Slot& slot) {
        Decoder& d = h.decoder;
        for (std::size_t i = 0; i < slot.count; ++i) {
            Object& o = slot.objects[i];
            if (stop.load(std::memory_order_relaxed))
                break;
            o.decodeContext = &d;
            d.decodeEntity(o);
        }
        Chunk& out = slot.out;
        h.recorder.swap(out.calls);
        out.skipped = std::exchange(d.skipped_, 0);
        out.invalid = std::exchange(d.invalid_, 0);
        out.visited = std::exchange(d.visited_, 0);
        out.kinds = std::move(d.kindsInOrder_);
        d.kindsInOrder_.clear();
        d.skippedKinds_.clear();
    };

    // The second thread takes the chunks in their order as they come,
    // passing over those the caller took first.
    auto helperLoop = [&] {
        for (std::uint64_t n = 0;; ++n) {
            {
                std::unique_lock<std::mutex> lock(m);
                wakeHelper.wait(lock, [&] { return published > n || finished; });
                if (published <= n || stop.load(std::memory_order_relaxed))
                    return;
            }
            Slot& slot = slots[n % window];
            std::uint64_t waiting = 4 * n;
            if (!slot.state.compare_exchange_strong(waiting, 4 * n + 1))
                continue;
            try {
                decodeChunk(other, slot);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m);
                helperError = std::current_exception();
                helperFailed = true;
            }
            {
                std::lock_guard<std::mutex> lock(m);
                slot.state = 4 * n + 2;
            }
            wakeCaller.notify_one();
            if (helperError)
                return;
        }
    };

    // Without a thread (none could be started) the caller takes every chunk.
    std::thread helper;
    try {
        helper = std::thread(helperLoop);
    } catch (const std::system_error&) {
    }
    // However the caller leaves, the helper is told and waited for.
    struct End {
        std::mutex& m;
        std::condition_variable& wake;
        bool& finished;
        std::atomic<bool>& stop;
        std::thread& helper;
        ~End()
        {
            {
                std::lock_guard<std::mutex> lock(m);
                finished = true;
                stop = true;
            }
            wake.notify_all();
            if (helper.joinable())
                helper.join();
        }
    } end{m, wakeHelper, finished, stop, helper};

    std::size_t fromFirst = 0;
    bool more = true;
    // Fills the slot with the next chunk's entities, opened in place (an
    // object is a few hundred bytes) over the objects of the chunk it held
    // before, as the walk on one thread opens each entity over the last;
    // false when there are none left.
    auto fill = [&](Slot& slot) {
        slot.count = 0;
        while (more && slot.count < chunkSize) {
            if (slot.count == slot.objects.size())
                slot.objects.emplace_back();
            Object& o = slot.objects[slot.count];
            if (fromFirst < first.size())
                o = first[fromFirst++];
            else if (!(more = walk.next(o)))
                break;
            ++slot.count;
        }
        return slot.count > 0;
    };

    std::uint64_t opened = 0;
    for (std::uint64_t n = 0; !cancelled_; ++n) {
        while (more && opened < n + window && !cancelled_) {
            Slot& slot = slots[opened % window];
            if (!fill(slot))
                break;
            slot.state = 4 * opened;
            {
                std::lock_guard<std::mutex> lock(m);
                published = ++opened;
            }
            wakeHelper.notify_one();
        }
        if (n == opened || cancelled_)
            break;
        Slot& slot = slots[n % window];
        std::uint64_t waiting = 4 * n;
        if (slot.state.compare_exchange_strong(waiting, 4 * n + 1)) {
            decodeChunk(mine, slot);
        } else {
            std::unique_lock<std::mutex> lock(m);
            wakeCaller.wait(lock, [&] { return slot.state.load() == 4 * n + 2; });
            if (helperFailed)
                std::rethrow_exception(helperError);
        }
        // Hands the chunk to the sink.
        Chunk& k = slot.out;
        k.calls.replay(sink);
        k.calls.clear();
        skipped_ += k.skipped;
        invalid_ += k.invalid;
        visited_ += k.visited;
        for (const std::string& kind : k.kinds)
            if (skippedKinds_.size() < 64)
                skippedKinds_.insert(kind);
        if (progress_ && objects_->size() > 0 &&
            !progress_(std::min(1.0, double(visited_) / double(objects_->size()))))
            cancelled_ = true;
    }
}

}  // namespace dwg
