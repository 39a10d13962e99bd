#pragma once
// The compact byte stream in which the reading child hands its sink calls to
// the viewer. `RecordWriter` is a Sink that encodes; `RecordDecoder` turns any
// byte stream back into Sink calls and is the trust boundary: whatever bytes
// arrive, the sink sees only finite coordinates, known layers, balanced
// blocks and bounded sizes, and a malformed stream ends as an error.
//
// A record is a tag byte followed by fixed-width fields in the host's byte
// order (both ends are the same program on the same machine): u8, u32, u64,
// f64, and strings as a u32 length and that many bytes.

#include "drawing/Entities.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace dxf {

enum class Tag : std::uint8_t {
    Layer = 1, BeginBlock, EndBlock,
    Line = 10, Polyline, Circle, Arc, Ellipse, Spline, Point, Solid, Hatch, Text, Insert,
    Progress = 30,   // f64 fraction of the file read
    End,             // u64 entities skipped by the reader; the stream is complete
    Error,           // u8 ReadResult::Status, string message
};

// Encodes sink calls into bytes handed to `flush` whenever a chunk is full
// and at `finish`.
class RecordWriter : public drawing::Sink {
public:
    explicit RecordWriter(std::function<void(const char*, std::size_t)> flush, std::size_t chunk = 1 << 16);
    void progress(double fraction);
    void end(std::uint64_t skipped);
    void error(std::uint8_t status, const std::string& message);
    void finish();   // hands over what is buffered

    void addLayer(const drawing::Layer& layer) override;
    void beginBlock(const std::string& name, drawing::Point2 base) override;
    void endBlock() override;
    void add(const drawing::Props&, const drawing::Line&) override;
    void add(const drawing::Props&, const drawing::Polyline&) override;
    void add(const drawing::Props&, const drawing::Circle&) override;
    void add(const drawing::Props&, const drawing::Arc&) override;
    void add(const drawing::Props&, const drawing::Ellipse&) override;
    void add(const drawing::Props&, const drawing::Spline&) override;
    void add(const drawing::Props&, const drawing::PointMark&) override;
    void add(const drawing::Props&, const drawing::Solid&) override;
    void add(const drawing::Props&, const drawing::Hatch&) override;
    void add(const drawing::Props&, const drawing::Text&) override;
    void add(const drawing::Props&, const drawing::Insert&) override;
    void add(const drawing::Props&, const drawing::Face3D&) override {}
    void add(const drawing::Props&, const drawing::Mesh&) override {}
    void add(const drawing::Props&, const drawing::XLine&) override {}
    void add(const drawing::Props&, const drawing::Image&) override {}

private:
    void tag(Tag t);
    void u8(std::uint8_t v) { buf_.push_back(static_cast<char>(v)); }
    void u32(std::uint32_t v);
    void u64(std::uint64_t v);
    void f64(double v);
    void str(const std::string& s);
    void props(const drawing::Props& p);
    void vertices(const std::vector<drawing::Vertex>& v);
    void points(const std::vector<drawing::Point2>& v);
    void doubles(const std::vector<double>& v);
    void maybeFlush();

    std::function<void(const char*, std::size_t)> flush_;
    std::size_t chunk_;
    std::vector<char> buf_;
};

// Decodes records as their bytes arrive, in pieces of any size.
class RecordDecoder {
public:
    enum class State { Reading, Ended, Errored, Corrupt };

    explicit RecordDecoder(drawing::Sink& sink);
    // Makes this decoder read the second part of a drawing whose first part
    // `first` has decoded into the same sink: layers are matched to the
    // first part's by name (only new ones reach the sink), blocks and what
    // is in them are left out, and entities get the matched layer indices.
    void continueAfter(const RecordDecoder& first);
    // Consumes bytes; false once the stream has ended or is known to be bad.
    bool feed(const char* data, std::size_t size);
    // Called when no more bytes will come: closes an open block.
    void close();

    State state() const { return state_; }
    double progress() const { return progress_; }
    std::uint64_t skipped() const { return skipped_; }   // reader's count plus records dropped here
    std::uint8_t errorStatus() const { return errorStatus_; }
    const std::string& errorMessage() const { return errorMessage_; }

    // Sizes beyond these mark the stream as corrupt.
    static constexpr std::size_t kMaxRecord = std::size_t{1} << 28;
    static constexpr std::uint32_t kMaxColumns = 32767;

private:
    // Decodes one record from the front of `p..end`; returns the bytes used,
    // 0 when the record is not complete yet, or marks the stream corrupt.
    std::size_t decodeOne(const char* p, const char* end);
    void ensureLayerZero();
    void corrupt() { state_ = State::Corrupt; }

    // Maps a layer index of the stream to the sink's; identity unless continuing.
    std::uint32_t sinkLayer(std::uint32_t streamLayer) const;

    drawing::Sink& sink_;
    std::vector<char> pending_;
    bool continuing_ = false;
    std::unordered_map<std::string, std::uint32_t> layerNames_;   // sink index by name
    std::vector<std::uint32_t> streamToSink_;                      // when continuing
    State state_ = State::Reading;
    std::uint32_t layers_ = 0;
    bool inBlock_ = false;
    double progress_ = 0;
    std::uint64_t skipped_ = 0;
    std::uint64_t readerSkipped_ = 0;
    std::uint8_t errorStatus_ = 0;
    std::string errorMessage_;
};

}  // namespace dxf
