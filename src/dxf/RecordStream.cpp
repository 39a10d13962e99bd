/*
 * Encodes drawing sink calls into a tagged byte stream and decodes such a stream back into sink
 * calls. RecordWriter appends each call to a buffer as a tag byte plus fixed-width fields, and
 * hands the buffer to its flush callback once a whole record brings it to the chunk size, or at
 * finish. RecordDecoder takes bytes in pieces of any size and keeps an incomplete trailing record
 * pending until more arrive. It reads each record through a bounds-checked Cursor, normalises the
 * values and forwards them to the sink. A decoder set up with continueAfter maps layers by name
 * onto those a first decoder already gave the same sink.
 */
#include "RecordStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dxf {

// ---------------------------------------------------------------- writer

RecordWriter::RecordWriter(std::function<void(const char*, std::size_t)> flush, std::size_t chunk)
    : flush_(std::move(flush)), chunk_(chunk)
{
    // Flushing is checked only after whole records, so the buffer can pass chunk_ by one record;
    // the extra room spares a reallocation for records up to 4096 bytes past the chunk.
    buf_.reserve(chunk_ + 4096);
}

void RecordWriter::tag(Tag t) { u8(static_cast<std::uint8_t>(t)); }

void RecordWriter::u32(std::uint32_t v)
{
    // Bytes are copied in host order with no alignment; Cursor::take reads them back with memcpy,
    // so neither end depends on alignment.
    const char* b = reinterpret_cast<const char*>(&v);
    buf_.insert(buf_.end(), b, b + sizeof v);
}

void RecordWriter::u64(std::uint64_t v)
{
    const char* b = reinterpret_cast<const char*>(&v);
    buf_.insert(buf_.end(), b, b + sizeof v);
}

void RecordWriter::f64(double v)
{
    const char* b = reinterpret_cast<const char*>(&v);
    buf_.insert(buf_.end(), b, b + sizeof v);
}

// The length comes first, then the bytes with no terminator; the decoder rejects lengths over
// kMaxRecord as corrupt.
void RecordWriter::str(const std::string& s)
{
    u32(static_cast<std::uint32_t>(s.size()));
    buf_.insert(buf_.end(), s.begin(), s.end());
}

// Nine bytes in the order layer, colour mode, colour value, which is the order readProps in
// decodeOne reads them back.
void RecordWriter::props(const drawing::Props& p)
{
    u32(p.layer);
    u8(p.colour.mode);
    u32(p.colour.value);
}

// Each vertex is 24 bytes (x, y, bulge), the item size readVertices passes to Cursor::count.
void RecordWriter::vertices(const std::vector<drawing::Vertex>& v)
{
    u32(static_cast<std::uint32_t>(v.size()));
    for (const drawing::Vertex& x : v) {
        f64(x.x);
        f64(x.y);
        f64(x.bulge);
    }
}

// Each point is 16 bytes, matching count(16) in readPoints.
void RecordWriter::points(const std::vector<drawing::Point2>& v)
{
    u32(static_cast<std::uint32_t>(v.size()));
    for (const drawing::Point2& x : v) {
        f64(x.x);
        f64(x.y);
    }
}

void RecordWriter::doubles(const std::vector<double>& v)
{
    u32(static_cast<std::uint32_t>(v.size()));
    for (double x : v)
        f64(x);
}

// The check runs after a record is complete, so each flushed chunk ends on a record boundary; the
// decoder does not rely on this, since it buffers partial records itself.
void RecordWriter::maybeFlush()
{
    if (buf_.size() >= chunk_)
        finish();
}

// An empty buffer makes no call to flush_; clear keeps the capacity for the next chunk.
void RecordWriter::finish()
{
    if (!buf_.empty())
        flush_(buf_.data(), buf_.size());
    buf_.clear();
}

void RecordWriter::progress(double fraction)
{
    tag(Tag::Progress);
    f64(fraction);
    maybeFlush();
}

// End and Error records do not call maybeFlush, so they reach flush_ only at the next finish or
// when a later record fills the chunk.
void RecordWriter::end(std::uint64_t skipped)
{
    tag(Tag::End);
    u64(skipped);
}

void RecordWriter::error(std::uint8_t status, const std::string& message)
{
    tag(Tag::Error);
    u8(status);
    str(message);
}

void RecordWriter::addLayer(const drawing::Layer& layer)
{
    tag(Tag::Layer);
    str(layer.name);
    u8(layer.colour.mode);
    u32(layer.colour.value);
    u8(layer.visible ? 1 : 0);
    maybeFlush();
}

void RecordWriter::beginBlock(const std::string& name, drawing::Point2 base)
{
    tag(Tag::BeginBlock);
    str(name);
    f64(base.x);
    f64(base.y);
    maybeFlush();
}

void RecordWriter::endBlock()
{
    tag(Tag::EndBlock);
    maybeFlush();
}

void RecordWriter::add(const drawing::Props& p, const drawing::Line& e)
{
    tag(Tag::Line);
    props(p);
    f64(e.a.x);
    f64(e.a.y);
    f64(e.b.x);
    f64(e.b.y);
    maybeFlush();
}

void RecordWriter::add(const drawing::Props& p, const drawing::Polyline& e)
{
    tag(Tag::Polyline);
    props(p);
    u8(e.closed ? 1 : 0);
    vertices(e.vertices);
    maybeFlush();
}

void RecordWriter::add(const drawing::Props& p, const drawing::Circle& e)
{
    tag(Tag::Circle);
    props(p);
    f64(e.centre.x);
    f64(e.centre.y);
    f64(e.radius);
    maybeFlush();
}

void RecordWriter::add(const drawing::Props& p, const drawing::Arc& e)
{
    tag(Tag::Arc);
    props(p);
    f64(e.centre.x);
    f64(e.centre.y);
    f64(e.radius);
    f64(e.a0);
    f64(e.a1);
    maybeFlush();
}

void RecordWriter::add(const drawing::Props& p, const drawing::Ellipse& e)
{
    tag(Tag::Ellipse);
    props(p);
    f64(e.centre.x);
    f64(e.centre.y);
    f64(e.major.x);
    f64(e.major.y);
    f64(e.ratio);
    f64(e.t0);
    f64(e.t1);
    maybeFlush();
}

void RecordWriter::add(const drawing::Props& p, const drawing::Spline& e)
{
    tag(Tag::Spline);
    props(p);
    u32(static_cast<std::uint32_t>(e.degree));
    u8(e.closed ? 1 : 0);
    doubles(e.knots);
    points(e.control);
    doubles(e.weights);
    points(e.fit);
    maybeFlush();
}

void RecordWriter::add(const drawing::Props& p, const drawing::PointMark& e)
{
    tag(Tag::Point);
    props(p);
    f64(e.p.x);
    f64(e.p.y);
    maybeFlush();
}

// No count is written: the corners are emitted for every element of e.corners, and the decoder
// reads back exactly as many, so both ends depend on the same fixed array size.
void RecordWriter::add(const drawing::Props& p, const drawing::Solid& e)
{
    tag(Tag::Solid);
    props(p);
    for (const drawing::Point2& c : e.corners) {
        f64(c.x);
        f64(c.y);
    }
    maybeFlush();
}

void RecordWriter::add(const drawing::Props& p, const drawing::Hatch& e)
{
    tag(Tag::Hatch);
    props(p);
    u8(e.solidFill ? 1 : 0);
    // Loop count, then each loop as its own counted vertex list; the decoder bounds the loop count
    // by requiring at least 4 bytes per loop.
    u32(static_cast<std::uint32_t>(e.loops.size()));
    for (const auto& loop : e.loops)
        vertices(loop);
    maybeFlush();
}

void RecordWriter::add(const drawing::Props& p, const drawing::Text& e)
{
    tag(Tag::Text);
    props(p);
    str(e.utf8);
    f64(e.position.x);
    f64(e.position.y);
    f64(e.height);
    f64(e.rotation);
    f64(e.widthFactor);
    u8(e.hAlign);
    u8(e.vAlign);
    maybeFlush();
}

void RecordWriter::add(const drawing::Props& p, const drawing::Insert& e)
{
    tag(Tag::Insert);
    props(p);
    str(e.block);
    f64(e.position.x);
    f64(e.position.y);
    f64(e.scaleX);
    f64(e.scaleY);
    f64(e.rotation);
    // Written unclamped; the decoder forces columns and rows into 1..kMaxColumns.
    u32(e.columns);
    u32(e.rows);
    f64(e.columnSpacing);
    f64(e.rowSpacing);
    maybeFlush();
}

// ---------------------------------------------------------------- decoder

namespace {

// Reads fields from a byte range; running out of bytes sets `shortOf`, a
// size beyond any sane record sets `bad`. Every read is checked, so a
// record's counts never drive an allocation larger than the bytes at hand.
class Cursor {
public:
    Cursor(const char* p, const char* end) : p_(p), end_(end) {}
    // Once either flag is set every further read is a no-op returning zero, so a record can be
    // read to its end without checking each field.
    bool ok() const { return !shortOf && !bad; }
    std::size_t used(const char* start) const { return static_cast<std::size_t>(p_ - start); }

    std::uint8_t u8()
    {
        std::uint8_t v = 0;
        take(&v, 1);
        return v;
    }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        take(&v, sizeof v);
        return v;
    }
    std::uint64_t u64()
    {
        std::uint64_t v = 0;
        take(&v, sizeof v);
        return v;
    }
    double f64()
    {
        double v = 0;
        take(&v, sizeof v);
        // A non-finite value does not stop the cursor, so the whole record is still consumed and
        // the stream stays in step; the caller decides whether to drop it.
        if (!std::isfinite(v))
            nonFinite = true;
        return v;
    }
    std::string str()
    {
        const std::uint32_t n = u32();
        if (!ok())
            return {};
        // A length over kMaxRecord can never complete however many bytes arrive, so it marks the
        // stream bad rather than waiting as shortOf would.
        if (n > RecordDecoder::kMaxRecord) {
            bad = true;
            return {};
        }
        if (static_cast<std::size_t>(end_ - p_) < n) {
            shortOf = true;
            return {};
        }
        std::string s(p_, n);
        p_ += n;
        return s;
    }
    // A count of items of `itemBytes` each that must all be present.
    std::uint32_t count(std::size_t itemBytes)
    {
        const std::uint32_t n = u32();
        if (!ok())
            return 0;
        // Example: count(24) with n = 20,000,000 gives 480,000,000 bytes, above kMaxRecord
        // (268,435,456), so the stream is bad.
        if (std::size_t{n} * itemBytes > RecordDecoder::kMaxRecord) {
            bad = true;
            return 0;
        }
        // Checking the bytes before returning means callers size their vectors only by data
        // already present.
        if (static_cast<std::size_t>(end_ - p_) < std::size_t{n} * itemBytes) {
            shortOf = true;
            return 0;
        }
        return n;
    }

    bool shortOf = false;
    bool bad = false;
    bool nonFinite = false;

private:
    void take(void* out, std::size_t n)
    {
        if (!ok())
            return;
        if (static_cast<std::size_t>(end_ - p_) < n) {
            shortOf = true;
            return;
        }
        std::memcpy(out, p_, n);
        p_ += n;
    }
    const char* p_;
    const char* end_;
};

// Index colours outside 1..255 and unknown modes become ByLayer; true colours keep their low 24
// bits, so 0xFF123456 becomes 0x123456.
drawing::Colour colourOf(std::uint8_t mode, std::uint32_t value)
{
    switch (mode) {
    case drawing::Colour::ByBlock: return {drawing::Colour::ByBlock, 0};
    case drawing::Colour::Index:
        if (value >= 1 && value <= 255)
            return {drawing::Colour::Index, value};
        return {drawing::Colour::ByLayer, 0};
    case drawing::Colour::True: return {drawing::Colour::True, value & 0xFFFFFFu};
    default: return {drawing::Colour::ByLayer, 0};
    }
}

std::vector<drawing::Vertex> readVertices(Cursor& c)
{
    // The count has been checked against the bytes present, so the reads below cannot run short.
    const std::uint32_t n = c.count(24);
    std::vector<drawing::Vertex> v(n);
    for (drawing::Vertex& x : v) {
        x.x = c.f64();
        x.y = c.f64();
        x.bulge = c.f64();
    }
    return v;
}

std::vector<drawing::Point2> readPoints(Cursor& c)
{
    const std::uint32_t n = c.count(16);
    std::vector<drawing::Point2> v(n);
    for (drawing::Point2& x : v) {
        x.x = c.f64();
        x.y = c.f64();
    }
    return v;
}

std::vector<double> readDoubles(Cursor& c)
{
    const std::uint32_t n = c.count(8);
    std::vector<double> v(n);
    for (double& x : v)
        x = c.f64();
    return v;
}

}  // namespace

RecordDecoder::RecordDecoder(drawing::Sink& sink) : sink_(sink) {}

// Copying the name map and count makes new layers take sink indices after the first part's;
// streamToSink_ is rebuilt as this part's Layer records arrive.
void RecordDecoder::continueAfter(const RecordDecoder& first)
{
    continuing_ = true;
    layerNames_ = first.layerNames_;
    layers_ = first.layers_;
    streamToSink_.clear();
}

// Unknown indices fall back to layer 0. Example: continuing with streamToSink_ = [0, 4], stream
// layer 1 gives 4 and stream layer 2 gives 0; not continuing with layers_ = 3, stream layer 5
// gives 0.
std::uint32_t RecordDecoder::sinkLayer(std::uint32_t streamLayer) const
{
    if (continuing_)
        return streamLayer < streamToSink_.size() ? streamToSink_[streamLayer] : 0;
    return streamLayer < layers_ ? streamLayer : 0;
}

// Adds layer "0" at index 0 only while no layer has been given, so entities always have a layer to
// refer to.
void RecordDecoder::ensureLayerZero()
{
    if (layers_ == 0) {
        drawing::Layer zero;
        zero.name = "0";
        sink_.addLayer(zero);
        layerNames_.emplace(zero.name, 0);
        layers_ = 1;
    }
}

bool RecordDecoder::feed(const char* data, std::size_t size)
{
    if (state_ != State::Reading)
        return false;
    const char* p;
    const char* end;
    // With nothing pending, records are decoded straight from the caller's bytes; otherwise the
    // new bytes are appended so a split record can be completed.
    if (pending_.empty()) {
        p = data;
        end = data + size;
    } else {
        pending_.insert(pending_.end(), data, data + size);
        p = pending_.data();
        end = p + pending_.size();
    }
    const char* start = p;
    while (p < end && state_ == State::Reading) {
        const std::size_t n = decodeOne(p, end);
        if (n == 0)
            break;
        p += n;
    }
    const std::size_t used = static_cast<std::size_t>(p - start);
    // On the direct path only the unconsumed tail is copied; on the pending path the consumed
    // prefix is erased.
    if (pending_.empty()) {
        if (state_ == State::Reading)
            pending_.assign(p, end);
    } else {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
    }
    // A partial record larger than kMaxRecord can never become valid, so the stream is marked
    // corrupt instead of buffering without bound.
    if (state_ == State::Reading && pending_.size() > kMaxRecord)
        corrupt();
    return state_ == State::Reading;
}

void RecordDecoder::close()
{
    // A continuing decoder never opened a block on the sink, so only the first part balances an
    // open block.
    if (inBlock_ && !continuing_)
        sink_.endBlock();
    inBlock_ = false;
    // Leftover bytes while still reading mean the last record was cut off; with nothing left over
    // the state stays Reading, even if no End record came.
    if (state_ == State::Reading && !pending_.empty())
        corrupt();
}

// Sink calls are made only once the cursor is ok, so a record that runs short makes no call and is
// decoded again from its start when more bytes arrive.
std::size_t RecordDecoder::decodeOne(const char* start, const char* end)
{
    Cursor c(start, end);
    const auto tag = static_cast<Tag>(c.u8());
    drawing::Props props;
    auto readProps = [&] {
        const std::uint32_t layer = c.u32();
        const std::uint8_t mode = c.u8();
        const std::uint32_t value = c.u32();
        props.layer = layer;
        props.colour = colourOf(mode, value);
    };
    // Called once the whole record has been read: the record is dropped when
    // a coordinate is not finite, and the entity goes to layer "0" when its
    // layer was never given.
    // A second part leaves out what is in blocks: the first part gave them.
    auto entityReady = [&]() -> bool {
        // Entities inside blocks in a continuing part are dropped without being counted as
        // skipped.
        if (!c.ok() || (continuing_ && inBlock_))
            return false;
        if (c.nonFinite) {
            ++skipped_;
            return false;
        }
        ensureLayerZero();
        props.layer = sinkLayer(props.layer);
        return true;
    };

    switch (tag) {
    case Tag::Layer: {
        drawing::Layer l;
        l.name = c.str();
        const std::uint8_t mode = c.u8();
        const std::uint32_t value = c.u32();
        l.visible = c.u8() != 0;
        l.colour = colourOf(mode, value);
        // A layer cannot take its colour from a layer or block, so those modes become index 7.
        if (l.colour.mode == drawing::Colour::ByLayer || l.colour.mode == drawing::Colour::ByBlock)
            l.colour = {drawing::Colour::Index, 7};
        if (!c.ok())
            break;
        // Layer indices are u32, so a count at its maximum cannot take another layer and the
        // stream is treated as corrupt.
        if (layers_ == UINT32_MAX || streamToSink_.size() == UINT32_MAX) {
            corrupt();
            return 0;
        }
        // A name the first part already gave is mapped to its existing index and not sent to the
        // sink again; a new name maps to the next sink index.
        if (continuing_) {
            const auto known = layerNames_.find(l.name);
            if (known != layerNames_.end()) {
                streamToSink_.push_back(known->second);
                break;
            }
            streamToSink_.push_back(layers_);
        }
        // The first layer given is layer "0" whatever the writer named it.
        if (layers_ == 0 && l.name != "0")
            ensureLayerZero();
        sink_.addLayer(l);
        // emplace keeps the first index for a repeated name; the repeat still reaches the sink and
        // takes the next index.
        layerNames_.emplace(l.name, layers_);
        ++layers_;
        break;
    }
    case Tag::BeginBlock: {
        const std::string name = c.str();
        drawing::Point2 base{c.f64(), c.f64()};
        if (!c.ok())
            break;
        // A non-finite base becomes the origin instead of dropping the block, so BeginBlock and
        // EndBlock stay balanced.
        if (c.nonFinite)
            base = {};
        if (!continuing_) {
            ensureLayerZero();
            // A new block while one is open closes the open one first, so blocks never nest on the
            // sink.
            if (inBlock_)
                sink_.endBlock();
            sink_.beginBlock(name, base);
        }
        inBlock_ = true;
        break;
    }
    case Tag::EndBlock:
        // An EndBlock with no open block is ignored.
        if (inBlock_ && !continuing_)
            sink_.endBlock();
        inBlock_ = false;
        break;
    case Tag::Line: {
        readProps();
        drawing::Line e;
        e.a = {c.f64(), c.f64()};
        e.b = {c.f64(), c.f64()};
        if (entityReady())
            sink_.add(props, e);
        break;
    }
    case Tag::Polyline: {
        readProps();
        drawing::Polyline e;
        e.closed = c.u8() != 0;
        e.vertices = readVertices(c);
        // A polyline with no vertices is dropped without being counted as skipped.
        if (entityReady() && !e.vertices.empty())
            sink_.add(props, e);
        break;
    }
    case Tag::Circle: {
        readProps();
        drawing::Circle e;
        e.centre = {c.f64(), c.f64()};
        e.radius = c.f64();
        if (entityReady()) {
            // Non-finite values were already handled in entityReady; a negative radius is counted
            // as skipped.
            if (e.radius >= 0)
                sink_.add(props, e);
            else
                ++skipped_;
        }
        break;
    }
    case Tag::Arc: {
        readProps();
        drawing::Arc e;
        e.centre = {c.f64(), c.f64()};
        e.radius = c.f64();
        e.a0 = c.f64();
        e.a1 = c.f64();
        if (entityReady()) {
            if (e.radius >= 0)
                sink_.add(props, e);
            else
                ++skipped_;
        }
        break;
    }
    case Tag::Ellipse: {
        readProps();
        drawing::Ellipse e;
        e.centre = {c.f64(), c.f64()};
        e.major = {c.f64(), c.f64()};
        e.ratio = c.f64();
        e.t0 = c.f64();
        e.t1 = c.f64();
        if (entityReady()) {
            if (e.ratio >= 0)
                sink_.add(props, e);
            else
                ++skipped_;
        }
        break;
    }
    case Tag::Spline: {
        readProps();
        drawing::Spline e;
        const std::uint32_t degree = c.u32();
        e.closed = c.u8() != 0;
        e.knots = readDoubles(c);
        e.control = readPoints(c);
        e.weights = readDoubles(c);
        e.fit = readPoints(c);
        // Clamping to 1000 lets any u32 fit the int; the checks below use the raw degree.
        e.degree = static_cast<int>(std::min<std::uint32_t>(degree, 1000));
        if (entityReady()) {
            // A B-spline needs degree + 1 control points and as many more
            // knots; weights, when given, one per control point.
            const bool controlOk = !e.control.empty() && degree >= 1 && degree < e.control.size() &&
                                   e.knots.size() == e.control.size() + degree + 1 &&
                                   (e.weights.empty() || e.weights.size() == e.control.size());
            const bool fitOk = e.fit.size() >= 2;
            if (controlOk || fitOk) {
                // A spline valid only by its fit points loses its control data, so the sink sees a
                // fit-only spline; degree 0 with 3 fit points reaches the sink with degree 3.
                if (!controlOk) {
                    e.knots.clear();
                    e.control.clear();
                    e.weights.clear();
                }
                if (e.degree < 1 || e.degree > 25)
                    e.degree = 3;
                sink_.add(props, e);
            } else {
                ++skipped_;
            }
        }
        break;
    }
    case Tag::Point: {
        readProps();
        drawing::PointMark e;
        e.p = {c.f64(), c.f64()};
        if (entityReady())
            sink_.add(props, e);
        break;
    }
    case Tag::Solid: {
        readProps();
        drawing::Solid e;
        for (drawing::Point2& p : e.corners)
            p = {c.f64(), c.f64()};
        if (entityReady())
            sink_.add(props, e);
        break;
    }
    case Tag::Hatch: {
        readProps();
        drawing::Hatch e;
        e.solidFill = c.u8() != 0;
        // Each loop needs at least its own 4-byte count, which bounds the loop count by the bytes
        // present; reading stops once the cursor fails, and empty loops are dropped.
        const std::uint32_t loops = c.count(4);
        for (std::uint32_t i = 0; i < loops && c.ok(); ++i) {
            std::vector<drawing::Vertex> loop = readVertices(c);
            if (!loop.empty())
                e.loops.push_back(std::move(loop));
        }
        if (entityReady() && !e.loops.empty())
            sink_.add(props, e);
        break;
    }
    case Tag::Text: {
        readProps();
        drawing::Text e;
        e.utf8 = c.str();
        e.position = {c.f64(), c.f64()};
        e.height = c.f64();
        e.rotation = c.f64();
        e.widthFactor = c.f64();
        // Alignments above the top value are clamped to it: 2 for horizontal, 3 for vertical.
        e.hAlign = std::min<std::uint8_t>(c.u8(), 2);
        e.vAlign = std::min<std::uint8_t>(c.u8(), 3);
        if (entityReady())
            sink_.add(props, e);
        break;
    }
    case Tag::Insert: {
        readProps();
        drawing::Insert e;
        e.block = c.str();
        e.position = {c.f64(), c.f64()};
        e.scaleX = c.f64();
        e.scaleY = c.f64();
        e.rotation = c.f64();
        // Zero becomes 1 and anything above kMaxColumns becomes kMaxColumns.
        e.columns = std::clamp<std::uint32_t>(c.u32(), 1, kMaxColumns);
        e.rows = std::clamp<std::uint32_t>(c.u32(), 1, kMaxColumns);
        e.columnSpacing = c.f64();
        e.rowSpacing = c.f64();
        if (entityReady())
            sink_.add(props, e);
        break;
    }
    case Tag::Progress: {
        const double f = c.f64();
        if (c.ok() && !c.nonFinite)
            progress_ = std::clamp(f, progress_, 1.0);
        break;
    }
    case Tag::End: {
        const std::uint64_t n = c.u64();
        if (!c.ok())
            break;
        readerSkipped_ = n;
        skipped_ += n;
        // Leaving Reading stops feed's loop, so any bytes after End are ignored.
        state_ = State::Ended;
        break;
    }
    case Tag::Error: {
        const std::uint8_t status = c.u8();
        std::string message = c.str();
        if (!c.ok())
            break;
        errorStatus_ = status;
        errorMessage_ = std::move(message);
        state_ = State::Errored;
        break;
    }
    // An unknown tag has no known length, so the stream cannot be followed past it.
    default:
        corrupt();
        return 0;
    }
    // A bad size is corrupt at once; a short record returns 0 so feed keeps its bytes pending.
    if (c.bad) {
        corrupt();
        return 0;
    }
    if (c.shortOf)
        return 0;
    return c.used(start);
}

}  // namespace dxf
