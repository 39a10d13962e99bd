#include "ReadPipeline_p.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <type_traits>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

namespace dxf {

namespace {

struct BeginBlock {
    std::string name;
    drawing::Point2 base;
};
struct EndBlock {};

// The large kinds travel boxed, so that a record is the size of a small
// one (the chunks are written and read once each, at memory speed).
template <typename T>
struct Boxed {
    std::unique_ptr<T> p;
};
template <typename T>
inline constexpr bool kBoxed = sizeof(T) > 80;

template <typename T>
using Carried = std::conditional_t<kBoxed<T>, Boxed<T>, T>;

// Polylines, the commonest kind, keep their vertices in their chunk's pool:
// no allocation per polyline on either thread.
struct PooledPolyline {
    std::uint32_t at = 0, count = 0;
    bool closed = false, hasWidths = false;
};

using Payload = std::variant<Carried<drawing::Header>, drawing::Linetype, drawing::Layer, Boxed<BeginBlock>, EndBlock,
                             drawing::Line, PooledPolyline, drawing::Circle, drawing::Arc, drawing::Ellipse,
                             Carried<drawing::Spline>, drawing::PointMark, drawing::Solid, Carried<drawing::Hatch>,
                             Carried<drawing::Text>, Carried<drawing::Insert>, drawing::Face3D, drawing::Mesh,
                             drawing::XLine, drawing::Image>;

struct Record {
    drawing::Props props;
    Payload payload;
};

struct Chunk {
    std::vector<Record> records;
    std::vector<drawing::Vertex> vertices;   // of the pooled polylines
};

// Records per chunk: large enough that the queue's lock is taken rarely,
// small enough that the chunks in flight stay a few megabytes; a chunk of
// long polylines or large hatches goes at its size in bytes.
constexpr std::size_t kChunk = 1024;
constexpr std::size_t kChunkBytes = 1 << 20;

// The heap an entity holds besides its record.
std::size_t heapOf(const drawing::Polyline& e) { return e.vertices.size() * sizeof(drawing::Vertex); }
std::size_t heapOf(const drawing::Hatch& e)
{
    std::size_t n = e.pattern.size() * sizeof(drawing::PatternLine);
    for (const auto& l : e.loops)
        n += l.size() * sizeof(drawing::Vertex);
    return n;
}
std::size_t heapOf(const drawing::Spline& e)
{
    return (e.knots.size() + e.weights.size()) * sizeof(double) + (e.control.size() + e.fit.size()) * sizeof(drawing::Point2);
}
std::size_t heapOf(const drawing::Mesh& e)
{
    return e.vertices.size() * sizeof(drawing::Point2) + e.edges.size() * sizeof(std::uint32_t);
}
std::size_t heapOf(const drawing::Text& e) { return e.utf8.size() + e.formatted.size(); }
template <typename T>
std::size_t heapOf(const T&)
{
    return 0;
}
constexpr std::size_t kChunksInFlight = 8;

class Queue {
public:
    // False when the consumer has stopped taking chunks.
    bool push(Chunk&& c)
    {
        std::unique_lock<std::mutex> lock(m_);
        space_.wait(lock, [&] { return chunks_.size() < kChunksInFlight || stopped_; });
        if (stopped_)
            return false;
        chunks_.push_back(std::move(c));
        ready_.notify_one();
        return true;
    }
    void close()
    {
        std::lock_guard<std::mutex> lock(m_);
        closed_ = true;
        ready_.notify_one();
    }
    // False once the queue is closed and empty.
    bool pop(Chunk& c)
    {
        std::unique_lock<std::mutex> lock(m_);
        ready_.wait(lock, [&] { return !chunks_.empty() || closed_; });
        if (chunks_.empty())
            return false;
        c = std::move(chunks_.front());
        chunks_.pop_front();
        space_.notify_one();
        return true;
    }
    // The consumer gives up (its sink threw): the producer's pushes fail.
    void stop()
    {
        std::lock_guard<std::mutex> lock(m_);
        stopped_ = true;
        chunks_.clear();
        space_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable ready_, space_;
    std::deque<Chunk> chunks_;
    bool closed_ = false, stopped_ = false;
};

// The sink the reading thread writes to: every call a record.
class Recorder : public drawing::Sink {
public:
    explicit Recorder(Queue& q) : q_(q) { chunk_.records.reserve(kChunk); }

    void setHeader(const drawing::Header& h) override { put({}, h); }
    void addLinetype(const drawing::Linetype& l) override { put({}, l); }
    void addLayer(const drawing::Layer& l) override { put({}, l); }
    void beginBlock(const std::string& name, drawing::Point2 base) override { put({}, BeginBlock{name, base}); }
    void endBlock() override { put({}, EndBlock{}); }
    void add(const drawing::Props& p, const drawing::Line& e) override { put(p, e); }
    void add(const drawing::Props& p, const drawing::Polyline& e) override
    {
        if (stopped_)
            return;
        PooledPolyline pooled{std::uint32_t(chunk_.vertices.size()), std::uint32_t(e.vertices.size()), e.closed,
                              e.hasWidths};
        chunk_.vertices.insert(chunk_.vertices.end(), e.vertices.begin(), e.vertices.end());
        chunk_.records.push_back(Record{p, Payload(pooled)});
        bytes_ += sizeof(Record) + heapOf(e);
        if (chunk_.records.size() >= kChunk || bytes_ >= kChunkBytes)
            flush();
    }
    void add(const drawing::Props& p, const drawing::Circle& e) override { put(p, e); }
    void add(const drawing::Props& p, const drawing::Arc& e) override { put(p, e); }
    void add(const drawing::Props& p, const drawing::Ellipse& e) override { put(p, e); }
    void add(const drawing::Props& p, const drawing::Spline& e) override { put(p, e); }
    void add(const drawing::Props& p, const drawing::PointMark& e) override { put(p, e); }
    void add(const drawing::Props& p, const drawing::Solid& e) override { put(p, e); }
    void add(const drawing::Props& p, const drawing::Hatch& e) override { put(p, e); }
    void add(const drawing::Props& p, const drawing::Text& e) override { put(p, e); }
    void add(const drawing::Props& p, const drawing::Insert& e) override { put(p, e); }
    void add(const drawing::Props& p, const drawing::Face3D& e) override { put(p, e); }
    void add(const drawing::Props& p, const drawing::Mesh& e) override { put(p, e); }
    void add(const drawing::Props& p, const drawing::XLine& e) override { put(p, e); }
    void add(const drawing::Props& p, const drawing::Image& e) override { put(p, e); }

    // Hands over the last chunk; false when the consumer has stopped.
    bool flush()
    {
        if (chunk_.records.empty())
            return !stopped_;
        if (!q_.push(std::move(chunk_)))
            stopped_ = true;
        chunk_ = Chunk();
        chunk_.records.reserve(kChunk);
        bytes_ = 0;
        return !stopped_;
    }
    bool stopped() const { return stopped_; }

private:
    template <typename T>
    void put(const drawing::Props& p, const T& e)
    {
        if (stopped_)
            return;
        if constexpr (kBoxed<T> || std::is_same_v<T, BeginBlock>)
            chunk_.records.push_back(Record{p, Payload(Boxed<T>{std::make_unique<T>(e)})});
        else
            chunk_.records.push_back(Record{p, Payload(e)});
        bytes_ += sizeof(Record) + heapOf(e);
        if (chunk_.records.size() >= kChunk || bytes_ >= kChunkBytes)
            flush();
    }

    Queue& q_;
    Chunk chunk_;
    std::size_t bytes_ = 0;
    bool stopped_ = false;
};

template <typename T>
const T& unbox(const Boxed<T>& b)
{
    return *b.p;
}
template <typename T>
const T& unbox(const T& e)
{
    return e;
}

// Hands a record to the sink; `scratch` keeps its capacity from one pooled
// polyline to the next.
void replay(drawing::Sink& sink, const Chunk& chunk, const Record& r, drawing::Polyline& scratch)
{
    std::visit(
        [&](const auto& carried) {
            const auto& e = unbox(carried);
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, PooledPolyline>) {
                const auto from = chunk.vertices.begin() + std::ptrdiff_t(e.at);
                scratch.vertices.assign(from, from + std::ptrdiff_t(e.count));
                scratch.closed = e.closed;
                scratch.hasWidths = e.hasWidths;
                sink.add(r.props, scratch);
            } else if constexpr (std::is_same_v<T, drawing::Header>)
                sink.setHeader(e);
            else if constexpr (std::is_same_v<T, drawing::Linetype>)
                sink.addLinetype(e);
            else if constexpr (std::is_same_v<T, drawing::Layer>)
                sink.addLayer(e);
            else if constexpr (std::is_same_v<T, BeginBlock>)
                sink.beginBlock(e.name, e.base);
            else if constexpr (std::is_same_v<T, EndBlock>)
                sink.endBlock();
            else
                sink.add(r.props, e);
        },
        r.payload);
}

}  // namespace

ReadResult pipelined(drawing::Sink& sink, const std::function<ReadResult(drawing::Sink&)>& read)
{
    Queue queue;
    ReadResult result;
    std::exception_ptr failure;
    std::thread reader([&] {
        Recorder rec(queue);
        try {
            result = read(rec);
            rec.flush();
        } catch (...) {
            failure = std::current_exception();
        }
        queue.close();
    });
    {
        // The reading thread is joined whatever the sink does; should it
        // throw, the reader's further records are dropped.
        struct Join {
            std::thread& t;
            Queue& q;
            ~Join()
            {
                q.stop();
                t.join();
            }
        } join{reader, queue};
        Chunk chunk;
        drawing::Polyline scratch;
        while (queue.pop(chunk))
            for (const Record& r : chunk.records)
                replay(sink, chunk, r, scratch);
    }
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

}  // namespace dxf
