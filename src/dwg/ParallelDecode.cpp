// A long block's entities decoded on both cores. The caller's thread walks
// the block (a chain before R2004, so one entity after another) and opens
// each entity; their own data, the larger part of the work, is decoded in
// chunks by both threads, each chunk into a recorder of its own. The
// caller's thread then hands the chunks to the sink one after another, so
// the sink sees the calls of a read on one thread, in the same order, and is
// only ever called from the caller's thread (as is `progress`).
//
// Rounds overlap: while both threads decode round k, the caller's thread
// first hands over round k-1 and opens round k+1, then joins the decoding.
// Nothing waits for anything but the end of a round, so the work is done
// the same, if in turn, where there is no second core.

#include "dwg/Decoder_p.h"
#include "dwg/ParallelDecode_p.h"
#include "dwg/SinkRecorder_p.h"
#include "drawing/Parallel.h"

#include <algorithm>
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
      blockNames_(caller.blockNames_), stop_(&stop)
{
    codePage_.setPage(codePageName(s_.codepage));
}

void Decoder::decodeInRounds(EntityWalk& walk, std::vector<Object>& first)
{
    const DecodeSplit& split = decodeSplit();
    const std::size_t roundSize = std::max<std::size_t>(split.round.load(), 1);
    const std::size_t chunkSize = std::max<std::size_t>(split.chunk.load(), 1);
    std::atomic<bool> stop{false};

    // A helper per thread; its recorder trades places with the chunk's at
    // the end of each chunk, so storage goes round instead of being made anew.
    struct Helper {
        SinkRecorder recorder;
        Decoder decoder;
        Helper(const Decoder& caller, const std::atomic<bool>& stop) : decoder(caller, recorder, stop) {}
    };
    Helper a(*this, stop), b(*this, stop);

    auto decodeChunk = [&](Helper& h, std::vector<Object>& objects, std::size_t c, Chunk& out) {
        Decoder& d = h.decoder;
        const std::size_t end = std::min(objects.size(), (c + 1) * chunkSize);
        for (std::size_t i = c * chunkSize; i < end && !stop.load(std::memory_order_relaxed); ++i) {
            Object& o = objects[i];
            o.decodeContext = &d;
            d.decodeEntity(o);
        }
        h.recorder.swap(out.calls);
        out.skipped = std::exchange(d.skipped_, 0);
        out.invalid = std::exchange(d.invalid_, 0);
        out.visited = std::exchange(d.visited_, 0);
        out.kinds = std::move(d.kindsInOrder_);
        d.kindsInOrder_.clear();
        d.skippedKinds_.clear();
    };

    // Hands a decoded round to the sink; false once the read is cancelled.
    auto handOver = [&](std::vector<Chunk>& chunks, std::size_t count) {
        for (std::size_t c = 0; c < count && !cancelled_; ++c) {
            Chunk& k = chunks[c];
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
        return !cancelled_;
    };

    std::vector<Object> decoding = std::move(first), opening;
    const std::size_t reserve = std::min<std::size_t>(roundSize, 1 << 16);
    std::vector<Chunk> results[2];
    std::size_t counts[2] = {0, 0};
    int now = 0;
    bool more = true;
    while (!decoding.empty() && !cancelled_) {
        std::vector<Chunk>& chunks = results[now];
        const std::size_t count = (decoding.size() + chunkSize - 1) / chunkSize;
        if (chunks.size() < count)
            chunks.resize(count);
        counts[now] = count;
        std::atomic<std::size_t> next{0};
        auto work = [&](Helper& h) {
            for (std::size_t c; !stop.load(std::memory_order_relaxed) && (c = next.fetch_add(1)) < count;)
                decodeChunk(h, decoding, c, chunks[c]);
        };
        opening.clear();
        opening.reserve(reserve);
        drawing::inParallel([&] { work(a); },
                            [&] {
                                std::vector<Chunk>& before = results[1 - now];
                                if (handOver(before, counts[1 - now])) {
                                    // Opened in place: an object is a few hundred bytes.
                                    while (more && opening.size() < roundSize) {
                                        opening.emplace_back();
                                        if (!(more = walk.next(opening.back())))
                                            opening.pop_back();
                                    }
                                }
                                counts[1 - now] = 0;
                                if (cancelled_)
                                    stop = true;
                                work(b);
                            });
        std::swap(decoding, opening);
        now = 1 - now;
    }
    handOver(results[1 - now], counts[1 - now]);
}

}  // namespace dwg
