#include "GroupStream_p.h"

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace dxf {

namespace {

// How a group's value travels between the threads.
enum class Form : std::uint8_t {
    Text,      // a string: its bytes in the chunk's text
    Number,    // a number in text DXF: its bytes, and once the chunk's numbers are parsed, `number`
    Decoded,   // a number of binary DXF: `number` only
};

struct Packed {
    int code = 0;
    Form form = Form::Text;
    std::uint32_t at = 0, length = 0;
    double number = 0;
};

// Who turns a chunk's numbers from text into doubles. Nobody must: the
// reader's Group::real parses a value it is handed as text. But parsing is
// about a third of the tokenizing thread's work, and whichever thread has
// time left takes it: the tokenizing thread, when all the chunks it may fill
// wait for the reader, parses the numbers of those chunks instead of
// sleeping; a chunk the reader reaches before that gets them as text.
enum class Parse : std::uint8_t { Open, ByReader, ByTokenizer, Done };

struct Chunk {
    std::vector<Packed> groups;
    std::string text;
    Parse parse = Parse::Open;
    // Ok: more chunks follow. Else how the stream ended, after this chunk's
    // groups, with the tokenizer's place and message.
    Tokenizer::Status end = Tokenizer::Status::Ok;
    bool binary = false;
    unsigned long long position = 0;
    std::string message;
    std::exception_ptr failure;   // what the tokenizing thread threw (bad_alloc)

    void clear()
    {
        groups.clear();
        text.clear();
        parse = Parse::Open;
        end = Tokenizer::Status::Ok;
        binary = false;
        position = 0;
        message.clear();
        failure = nullptr;
    }

    // The doubles of its text numbers, exactly as Group::real gives them.
    void parseNumbers()
    {
        Group g;
        for (Packed& p : groups) {
            if (p.form != Form::Number)
                continue;
            g.value = std::string_view(text.data() + p.at, p.length);
            double v = 0;
            p.number = g.real(v) ? v : std::nan("");
        }
    }
};

// Groups per chunk, and the chunks of the ring: the lock is taken once per
// few thousand groups, and a few megabytes at most wait between the threads.
// Each chunk's arrays are filled again and again, so their pages are faulted
// in once per read.
constexpr std::size_t kGroups = 8192;
constexpr std::size_t kTextBytes = 1 << 20;
constexpr std::size_t kRing = 8;

}  // namespace

struct ThreadedGroups::Impl {
    std::mutex m;
    std::condition_variable ready, space;
    // The ring: ring[(head + i) % kRing] for i < count are the chunks handed
    // over, in order; the reader reads ring[head] and lets it go when it asks
    // for the next. The tokenizing thread fills ring[(head + count) % kRing]
    // outside the lock: no other thread looks at it until it is counted.
    std::array<Chunk, kRing> ring;
    std::size_t head = 0, count = 0;
    bool reading = false;          // the reader holds ring[head]
    bool stopped = false;          // the reader has let go: no more chunks wanted
    std::atomic<bool> stop{false}; // seen by the tokenizer at its next block
    std::thread thread;
    std::array<bool, 1072> numeric{};   // by code: the value is a number

    std::size_t next = 0;
    Chunk* current = nullptr;
    Tokenizer::Status status = Tokenizer::Status::Ok;
    bool binary = false;
    unsigned long long position = 0;
    std::string message;

    Impl()
    {
        for (int c = 0; c < int(numeric.size()); ++c) {
            const ValueType t = valueType(c);
            numeric[std::size_t(c)] = t != ValueType::String && t != ValueType::Binary;
        }
    }

    // A chunk handed over whose numbers nobody has taken, the newest first
    // (the reader comes to it last); never the one the reader holds.
    Chunk* openChunk()
    {
        for (std::size_t i = count; i-- > (reading ? 1 : 0);) {
            Chunk& c = ring[(head + i) % kRing];
            if (c.parse == Parse::Open)
                return &c;
        }
        return nullptr;
    }

    // The chunk to fill next, once the ring has room; until then the numbers
    // of chunks waiting for the reader. Null once the reader has let go.
    Chunk* room()
    {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            if (stopped)
                return nullptr;
            if (count < kRing)
                return &ring[(head + count) % kRing];
            if (Chunk* c = openChunk()) {
                c->parse = Parse::ByTokenizer;
                lock.unlock();
                c->parseNumbers();
                lock.lock();
                c->parse = Parse::Done;
                ready.notify_one();   // the reader may be waiting for this one
                continue;
            }
            space.wait(lock);
        }
    }

    void publish()
    {
        const std::lock_guard<std::mutex> lock(m);
        ++count;
        ready.notify_one();
    }

    // Lets the chunk read go and waits for the next, taking its numbers
    // unless the tokenizing thread has them already.
    Chunk& advance()
    {
        std::unique_lock<std::mutex> lock(m);
        if (reading) {
            head = (head + 1) % kRing;
            --count;
            reading = false;
            space.notify_one();
        }
        Chunk& c = ring[head];
        ready.wait(lock, [&] { return count > 0 && c.parse != Parse::ByTokenizer; });
        if (c.parse == Parse::Open)
            c.parse = Parse::ByReader;
        reading = true;
        return c;
    }

    void produce(Source& source, const std::function<bool(double)>& progress)
    {
        Chunk* c = nullptr;
        try {
            Tokenizer tokens(source, [&](double f) { return !stop && (!progress || progress(f)); });
            c = room();
            if (!c)
                return;
            c->clear();
            c->groups.reserve(kGroups);
            Group g;
            for (;;) {
                const Tokenizer::Status st = tokens.next(g);
                if (st != Tokenizer::Status::Ok) {
                    c->end = st;
                    c->binary = tokens.binary();
                    c->position = tokens.position();
                    c->message = tokens.message();
                    break;
                }
                Packed p;
                p.code = g.code;
                if (g.binaryNumber) {
                    p.form = Form::Decoded;
                    p.number = g.number;
                } else {
                    const bool number = g.code >= 0 && std::size_t(g.code) < numeric.size() && numeric[std::size_t(g.code)];
                    p.form = number ? Form::Number : Form::Text;
                    p.at = std::uint32_t(c->text.size());
                    p.length = std::uint32_t(g.value.size());
                    c->text.append(g.value);
                }
                c->groups.push_back(p);
                if (c->groups.size() >= kGroups || c->text.size() >= kTextBytes) {
                    c->binary = tokens.binary();
                    publish();
                    c = room();
                    if (!c)
                        return;
                    c->clear();
                    c->groups.reserve(kGroups);
                }
            }
        } catch (...) {
            // Thrown again on the reader's thread, which answers it. The
            // chunk being filled, if any, ends there.
            if (!c && !(c = room()))
                return;
            c->clear();
            c->end = Tokenizer::Status::Error;
            c->failure = std::current_exception();
        }
        publish();
    }
};

ThreadedGroups::ThreadedGroups(Source& source, std::function<bool(double)> progress)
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
    while (!s.current || s.next >= s.current->groups.size()) {
        if (s.current && s.current->end != Tokenizer::Status::Ok) {
            if (s.current->failure)
                std::rethrow_exception(s.current->failure);
            s.status = s.current->end;
            s.binary = s.current->binary;
            s.position = s.current->position;
            s.message = s.current->message;
            return s.status;
        }
        s.current = &s.advance();
        s.binary = s.current->binary;
        s.next = 0;
    }
    const Chunk& c = *s.current;
    const Packed& p = c.groups[s.next++];
    g.code = p.code;
    g.binaryNumber = p.form == Form::Decoded;
    g.realParsed = p.form == Form::Number && c.parse == Parse::Done;
    g.number = p.number;
    g.value = p.form == Form::Decoded ? std::string_view() : std::string_view(c.text.data() + p.at, p.length);
    return Tokenizer::Status::Ok;
}

bool ThreadedGroups::binary() const { return impl_->binary; }
unsigned long long ThreadedGroups::position() const { return impl_->position; }
const std::string& ThreadedGroups::message() const { return impl_->message; }

}  // namespace dxf
