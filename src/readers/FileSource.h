#pragma once
// The bytes of a drawing file, for either reader: read from a regular file
// in blocks, or from memory, and asked at the end whether the file is still
// the one that was opened.

#include <cstddef>
#include <memory>
#include <string>

namespace readers {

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

}  // namespace readers
