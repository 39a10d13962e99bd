#include "GroupStream_p.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace dxf {

namespace {

// How a group's value travels between the threads.
enum class Form : std::uint8_t {
    Text,      // a string: its bytes in the chunk's text
    Number,    // a number in text DXF: its bytes, and its double once the chunk's numbers are parsed
    Decoded,   // a number of binary DXF: its double only
};

// A group: its value's bytes follow the previous group's in the chunk's
// text, so the place of each is found by counting.
struct Packed {
    int code = 0;
    Form form = Form::Text;
    std::uint32_t length = 0;
    double number = 0;   // Decoded, and Number once parsed
};

// Who turns a chunk's numbers from text into doubles. Nobody must: the
// reader's Group::real parses a value it is handed as text. But parsing is
// about a third of the tokenizing thread's work, and whichever thread has
// time left takes it. The tokenizing thread parses them as it splits them
// while the reader has chunks waiting, and leaves them as text while the
// reader waits for it; and when all the chunks it may fill wait for the
// reader, it parses the numbers left in them instead of sleeping.
enum class Parse : std::uint8_t { Open, ByReader, ByTokenizer, Done };

struct Chunk {
    std::vector<Packed> groups;
    // The values' bytes, of the Text and Number groups in turn.
    std::unique_ptr<char[]> text;
    std::size_t textSize = 0, textRoom = 0;
    std::size_t textNumbers = 0;   // its Number groups
    Parse parse = Parse::Open;
    bool parseInline = false;   // its numbers parsed as they are split
    // Ok: more chunks follow. Else how the stream ended, after this chunk's
    // groups, with the tokenizer's place and message.
    Tokenizer::Status end = Tokenizer::Status::Ok;
    bool binary = false;
    unsigned long long position = 0;
    std::string message;
    std::exception_ptr failure;   // what the tokenizing thread threw (bad_alloc)

    void clear(std::size_t groupsPerChunk);
    void grow(std::size_t more);
    void append(std::string_view value)
    {
        if (value.empty())
            return;
        if (value.size() > textRoom - textSize)
            grow(value.size());
        std::memcpy(text.get() + textSize, value.data(), value.size());
        textSize += value.size();
    }
    // The doubles of its text numbers, exactly as Group::real gives them.
    void parseNumbers()
    {
        Group g;
        const char* at = text.get();
        for (Packed& p : groups) {
            if (p.form == Form::Number) {
                g.value = std::string_view(at, p.length);
                double v = 0;
                p.number = g.real(v) ? v : std::nan("");
            }
            at += p.length;
        }
    }
};

// The ring holds kRing chunks of kGroupsPerChunk groups: the lock is taken
// once per few thousand groups, and about a megabyte at most waits between
// the threads. Every chunk of the ring is filled in turn, so all their pages
// are faulted in on every read: more or larger chunks cost more in page
// faults than they save in waits (bench/README.md). A chunk is handed over
// early once its text passes kTextBytes (long strings).
constexpr std::size_t kTextBytes = 1 << 20;
constexpr std::size_t kRing = 8;
constexpr std::size_t kParseInlineFrom = 2;   // chunks waiting for the reader

void Chunk::clear(std::size_t groupsPerChunk)
{
    groups.clear();
    groups.reserve(groupsPerChunk);
    textSize = 0;
    textNumbers = 0;
    parse = Parse::Open;
    end = Tokenizer::Status::Ok;
    binary = false;
    position = 0;
    message.clear();
    failure = nullptr;
}

// Once a chunk's text has the room its values need, it keeps it for the
// read: this happens in the first round of the ring and for long values.
void Chunk::grow(std::size_t more)
{
    const std::size_t room = std::max(textSize + more, std::max<std::size_t>(2 * textRoom, 64 * 1024));
    std::unique_ptr<char[]> bigger(new char[room]);
    if (textSize)
        std::memcpy(bigger.get(), text.get(), textSize);
    text = std::move(bigger);
    textRoom = room;
}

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
    std::size_t parsedAhead = 0;   // chunks the tokenizing thread parsed
    bool reading = false;          // the reader holds ring[head]
    bool stopped = false;          // the reader has let go: no more chunks wanted
    std::atomic<bool> stop{false}; // seen by the tokenizer at its next block
    std::thread thread;
    std::array<bool, 1072> numeric{};   // by code: the value is a number
    std::size_t groupsPerChunk = ThreadedGroups::kGroupsPerChunk;

    // The reader's place in `current`: its next group, value bytes and number.
    Chunk* current = nullptr;
    const Packed* at = nullptr;
    const Packed* last = nullptr;
    const char* text = nullptr;
    bool currentParsed = false;   // its numbers came parsed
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
            if (count < kRing) {
                Chunk& c = ring[(head + count) % kRing];
                // With chunks waiting for the reader, the reader is the
                // slower: this thread parses the numbers as it splits them,
                // while they are in its cache. With none, this thread is
                // the slower: it leaves them to the reader.
                c.parseInline = count >= kParseInlineFrom;
                return &c;
            }
            if (Chunk* c = openChunk()) {
                c->parse = Parse::ByTokenizer;
                lock.unlock();
                bool parsed = true;
                try {
                    c->parseNumbers();
                } catch (...) {
                    parsed = false;   // out of memory: the reader parses them as it reads
                }
                lock.lock();
                c->parse = parsed ? Parse::Done : Parse::ByReader;
                parsedAhead += parsed;
                ready.notify_one();   // the reader may be waiting for this one
                continue;
            }
            space.wait(lock);
        }
    }

    void publish(Chunk& c)
    {
        const std::lock_guard<std::mutex> lock(m);
        // Binary DXF has its numbers decoded already.
        if (c.textNumbers == 0 || c.parseInline)
            c.parse = Parse::Done;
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
        ready.wait(lock, [&] { return count > 0; });
        Chunk& c = ring[head];
        // A chunk whose numbers the tokenizing thread is parsing right now
        // is read as text: its numbers stay that thread's until it is done,
        // and the reader does not wait for them.
        currentParsed = c.parse == Parse::Done;
        if (c.parse == Parse::Open)
            c.parse = Parse::ByReader;
        reading = true;
        return c;
    }

    // The next chunk with groups for the reader; false once the stream has
    // ended (`status` says how).
    bool refill()
    {
        for (;;) {
            if (status != Tokenizer::Status::Ok)
                return false;
            if (current && current->end != Tokenizer::Status::Ok) {
                if (current->failure)
                    std::rethrow_exception(current->failure);
                status = current->end;
                binary = current->binary;
                position = current->position;
                message = current->message;
                return false;
            }
            current = &advance();
            binary = current->binary;
            at = current->groups.data();
            last = at + current->groups.size();
            text = current->text.get();
            if (at != last)
                return true;
        }
    }

    void produce(readers::Source& source, const std::function<bool(double)>& progress)
    {
        Chunk* c = nullptr;
        try {
            Tokenizer tokens(source, [&](double f) { return !stop && (!progress || progress(f)); });
            c = room();
            if (!c)
                return;
            c->clear(groupsPerChunk);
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
                    if (number && c->parseInline) {
                        double v = 0;
                        p.number = g.real(v) ? v : std::nan("");
                    }
                    c->textNumbers += number;
                    p.length = std::uint32_t(g.value.size());
                    c->append(g.value);
                }
                c->groups.push_back(p);
                if (c->groups.size() >= groupsPerChunk || c->textSize >= kTextBytes) {
                    c->binary = tokens.binary();
                    publish(*c);
                    c = nullptr;   // handed over: not this thread's to touch
                    c = room();
                    if (!c)
                        return;
                    c->clear(groupsPerChunk);
                }
            }
        } catch (...) {
            // Thrown again on the reader's thread, which answers it. The
            // chunk being filled, if any, ends there.
            if (!c && !(c = room()))
                return;
            c->clear(groupsPerChunk);
            c->end = Tokenizer::Status::Error;
            c->failure = std::current_exception();
        }
        publish(*c);
    }
};

ThreadedGroups::ThreadedGroups(readers::Source& source, std::function<bool(double)> progress, std::size_t groupsPerChunk)
    : impl_(std::make_unique<Impl>())
{
    Impl* impl = impl_.get();
    impl->groupsPerChunk = std::max<std::size_t>(groupsPerChunk, 1);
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
    if (s.at == s.last && !s.refill())
        return s.status;
    const Packed& p = *s.at++;
    g.code = p.code;
    g.binaryNumber = p.form == Form::Decoded;
    g.realParsed = p.form == Form::Number && s.currentParsed;
    // Not read unless it was given: a chunk taken while the tokenizing
    // thread parses it has its numbers written under the reader.
    g.number = g.binaryNumber || g.realParsed ? p.number : 0;
    g.value = std::string_view(s.text, p.length);
    s.text += p.length;
    return Tokenizer::Status::Ok;
}

bool ThreadedGroups::binary() const { return impl_->binary; }
unsigned long long ThreadedGroups::position() const { return impl_->position; }
const std::string& ThreadedGroups::message() const { return impl_->message; }

std::size_t ThreadedGroups::parsedAhead() const
{
    const std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->parsedAhead;
}

}  // namespace dxf
