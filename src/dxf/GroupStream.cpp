#include "GroupStream_p.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace dxf {

namespace {

// A group as the tokenizing thread hands it over: a number parsed, or the
// place of its text in the chunk's text.
struct Packed {
    int code = 0;
    bool isNumber = false;
    std::uint32_t at = 0, length = 0;
    double number = 0;
};

struct Chunk {
    std::vector<Packed> groups;
    std::string text;
    // Ok: more chunks follow. Else how the stream ended, after this chunk's
    // groups, with the tokenizer's place and message.
    Tokenizer::Status end = Tokenizer::Status::Ok;
    bool binary = false;
    unsigned long long position = 0;
    std::string message;
    std::exception_ptr failure;   // what the tokenizing thread threw (bad_alloc)
};

// Groups per chunk and chunks in flight: the queue's lock is taken once per
// few thousand groups, and a few megabytes at most wait between the threads.
constexpr std::size_t kGroups = 8192;
constexpr std::size_t kTextBytes = 1 << 20;
constexpr std::size_t kInFlight = 8;

}  // namespace

struct ThreadedGroups::Impl {
    std::mutex m;
    std::condition_variable ready, space;
    std::deque<Chunk> chunks;
    // Chunks the reader is done with, for the tokenizing thread to fill
    // again: a new chunk's arrays would be fresh pages to fault in, and
    // their growth copies, for every few thousand groups.
    std::vector<Chunk> spare;
    bool stopped = false;          // the reader has let go: no more chunks wanted
    std::atomic<bool> stop{false}; // seen by the tokenizer at its next block
    std::thread thread;

    Chunk current;
    std::size_t next = 0;
    Tokenizer::Status status = Tokenizer::Status::Ok;
    bool binary = false;
    unsigned long long position = 0;
    std::string message;

    bool push(Chunk&& c)
    {
        std::unique_lock<std::mutex> lock(m);
        space.wait(lock, [&] { return chunks.size() < kInFlight || stopped; });
        if (stopped)
            return false;
        chunks.push_back(std::move(c));
        ready.notify_one();
        return true;
    }

    // The next chunk; `done` (the one read to its end) is kept for reuse.
    Chunk pop(Chunk&& done)
    {
        std::unique_lock<std::mutex> lock(m);
        if (spare.size() < kInFlight)
            spare.push_back(std::move(done));
        ready.wait(lock, [&] { return !chunks.empty(); });
        Chunk c = std::move(chunks.front());
        chunks.pop_front();
        space.notify_one();
        return c;
    }

    // An empty chunk, with the room of one read before where there is one.
    Chunk fresh()
    {
        Chunk c;
        {
            const std::lock_guard<std::mutex> lock(m);
            if (!spare.empty()) {
                c = std::move(spare.back());
                spare.pop_back();
            }
        }
        c.groups.clear();
        c.text.clear();
        c.end = Tokenizer::Status::Ok;
        c.binary = false;
        c.position = 0;
        c.message.clear();
        c.failure = nullptr;
        c.groups.reserve(kGroups);
        return c;
    }

    void produce(readers::Source& source, const std::function<bool(double)>& progress)
    {
        Chunk c;
        try {
            Tokenizer tokens(source, [&](double f) { return !stop && (!progress || progress(f)); });
            c = fresh();
            Group g;
            for (;;) {
                const Tokenizer::Status st = tokens.next(g);
                if (st != Tokenizer::Status::Ok) {
                    c.end = st;
                    c.binary = tokens.binary();
                    c.position = tokens.position();
                    c.message = tokens.message();
                    break;
                }
                Packed p;
                p.code = g.code;
                const ValueType type = valueType(g.code);
                if (type != ValueType::String && type != ValueType::Binary) {
                    p.isNumber = true;
                    double v = 0;
                    p.number = g.real(v) ? v : std::nan("");
                } else {
                    p.at = std::uint32_t(c.text.size());
                    p.length = std::uint32_t(g.value.size());
                    c.text.append(g.value);
                }
                c.groups.push_back(p);
                if (c.groups.size() >= kGroups || c.text.size() >= kTextBytes) {
                    c.binary = tokens.binary();
                    if (!push(std::move(c)))
                        return;
                    c = fresh();
                }
            }
        } catch (...) {
            // Thrown again on the reader's thread, which answers it.
            c = Chunk();
            c.end = Tokenizer::Status::Error;
            c.failure = std::current_exception();
        }
        push(std::move(c));
    }
};

ThreadedGroups::ThreadedGroups(readers::Source& source, std::function<bool(double)> progress)
    : impl_(std::make_unique<Impl>())
{
    Impl* impl = impl_.get();
    impl->thread = std::thread([impl, &source, progress = std::move(progress)] { impl->produce(source, progress); });
}

ThreadedGroups::~ThreadedGroups()
{
    {
        const std::lock_guard<std::mutex> lock(impl_->m);
        impl_->stopped = true;
        impl_->stop = true;
        impl_->space.notify_all();
    }
    impl_->thread.join();
}

Tokenizer::Status ThreadedGroups::next(Group& g)
{
    Impl& s = *impl_;
    if (s.status != Tokenizer::Status::Ok)
        return s.status;
    while (s.next >= s.current.groups.size()) {
        if (s.current.end != Tokenizer::Status::Ok) {
            if (s.current.failure)
                std::rethrow_exception(s.current.failure);
            s.status = s.current.end;
            s.binary = s.current.binary;
            s.position = s.current.position;
            s.message = s.current.message;
            return s.status;
        }
        s.current = s.pop(std::move(s.current));
        s.binary = s.current.binary;
        s.next = 0;
    }
    const Packed& p = s.current.groups[s.next++];
    g.code = p.code;
    g.binaryNumber = p.isNumber;
    g.number = p.number;
    g.value = p.isNumber ? std::string_view() : std::string_view(s.current.text.data() + p.at, p.length);
    return Tokenizer::Status::Ok;
}

bool ThreadedGroups::binary() const { return impl_->binary; }
unsigned long long ThreadedGroups::position() const { return impl_->position; }
const std::string& ThreadedGroups::message() const { return impl_->message; }

}  // namespace dxf
