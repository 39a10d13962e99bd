#pragma once
// The group stream of a DXF file, text or binary: one (code, value) pair at a
// time, read from a file in bounded blocks, without a heap allocation per
// pair. Values stay bytes until the reader asks for a number, so a pair the
// reader skips costs only its split.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dxf {

// Where the bytes come from: a file read with pread in blocks (a mapping of
// a file that shrinks under it would raise SIGBUS), or memory (tests, fuzzers).
class Source {
public:
    virtual ~Source() = default;
    // Copies up to `n` bytes from `offset` into `out`; returns how many were
    // copied (0 at the end), or -1 when the file cannot be read any more
    // (an I/O error, or a file that shrank below the size it had when opened).
    virtual long long read(unsigned long long offset, char* out, std::size_t n) = 0;
    // The size when opened.
    virtual unsigned long long size() const = 0;
    // True when the file is no longer what it was when opened (size, time or
    // identity changed); asked once the read is done.
    virtual bool changed() const { return false; }
};

class MemorySource : public Source {
public:
    MemorySource(const char* data, std::size_t size) : data_(data), size_(size) {}
    long long read(unsigned long long offset, char* out, std::size_t n) override;
    unsigned long long size() const override { return size_; }

private:
    const char* data_;
    std::size_t size_;
};

// A regular file opened for reading. `open` never blocks: a FIFO, a device or
// a directory is refused before a byte is read (O_NONBLOCK, then fstat).
class FileSource : public Source {
public:
    enum class Open { Ok, CannotOpen, NotRegular };
    static std::unique_ptr<FileSource> open(const std::string& path, Open& why);
    ~FileSource() override;
    long long read(unsigned long long offset, char* out, std::size_t n) override;
    unsigned long long size() const override { return size_; }
    bool changed() const override;

private:
    FileSource() = default;
    std::string path_;   // asked again by changed()
    int fd_ = -1;
    unsigned long long size_ = 0;
    long long mtimeSec_ = 0, mtimeNsec_ = 0, ctimeSec_ = 0, ctimeNsec_ = 0;
    unsigned long long ino_ = 0, dev_ = 0;
};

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
    explicit Tokenizer(Source& source, std::function<bool(double)> progress = {});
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
