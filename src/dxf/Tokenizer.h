#pragma once
// The group stream of a DXF file, text or binary: one (code, value) pair at a
// time, read from a file in bounded blocks, without a heap allocation per
// pair. Values stay bytes until the reader asks for a number, so a pair the
// reader skips costs only its split.

#include "readers/FileSource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dxf {

// One group. `value` points into the tokenizer's buffer and stays valid
// until the next call of `Tokenizer::next`.
struct Group {
    int code = 0;
    // Text DXF: the value line without its line end. Binary DXF: the bytes
    // of a string value; empty for numbers, whose value is in `number`.
    std::string_view value;
    // Binary DXF only: the value of a numeric code, already decoded
    // (integers too; a 64-bit one beyond 2^53 loses its low bits).
    bool binaryNumber = false;
    // Text DXF read on two threads: `number` already holds what real() gives
    // for `value` (NaN where that is false), parsed by the other thread.
    bool realParsed = false;
    double number = 0;

    // The value as a number, whatever the encoding; false when it is not a
    // finite number (the reader then treats the entity's data as invalid).
    // Blanks around the text and a leading '+' are allowed.
    bool real(double& out) const;
    bool integer(long long& out) const;
    // Shorthands: the number, or `fallback` when there is none.
    double realOr(double fallback) const;
    long long integerOr(long long fallback) const;
    // The text with blanks at both ends removed (names, keywords).
    std::string_view trimmed() const;
};

class Tokenizer {
public:
    // Bytes asked of the source at a time.
    static constexpr std::size_t kBlockSize = 256 * 1024;
    // The longest line (text) or string (binary) accepted, and the length
    // beyond which a text line must be free of control bytes other than tab:
    // real values are far shorter, so either means the bytes are not DXF,
    // and the read stops there instead of running through gigabytes of them.
    static constexpr std::size_t kMaxLine = 1024 * 1024;
    static constexpr std::size_t kControlLine = 4096;

    // `progress` is called with the fraction of the file read after every
    // block and returns false to stop the read (status Cancelled).
    explicit Tokenizer(readers::Source& source, std::function<bool(double)> progress = {});
    ~Tokenizer();
    Tokenizer(const Tokenizer&) = delete;
    Tokenizer& operator=(const Tokenizer&) = delete;

    enum class Status {
        Ok,          // a group was read
        End,         // no bytes left (after the last complete group)
        Cancelled,   // progress said stop
        Changed,     // the file shrank or could not be read further
        Error,       // not DXF here: see message()
    };
    // Reads the next group into `g`. Once it returns anything but Ok, it
    // returns the same again.
    Status next(Group& g);

    // Blocks of another size (tests: tiny blocks so that groups straddle
    // them; benchmarks). Only before the first call of next().
    void setBlockSize(std::size_t bytes);

    bool binary() const { return binary_; }
    // Where the last group read starts: its code's line (text, from 1), or
    // its byte offset (binary).
    unsigned long long position() const { return position_; }
    // What was wrong, for Status::Error ("a group code was expected" ...),
    // without the position; the reader adds the file and the position.
    const std::string& message() const { return message_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool binary_ = false;
    unsigned long long position_ = 0;
    std::string message_;
};

// The value type a group code carries, as DXF defines it by code range.
enum class ValueType : std::uint8_t { String, Real, Int16, Int32, Int64, Bool, Binary };
ValueType valueType(int code);

}  // namespace dxf
