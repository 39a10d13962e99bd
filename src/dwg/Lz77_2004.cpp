#include "dwg/Lz77_2004.h"

#include <cstring>

namespace dwg {

namespace {

// Reads the stream, keeping every read inside the input; a read past its
// end marks the stream truncated and yields zeros, so a caller checks
// `truncated` once per opcode rather than at every byte.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return pos_ >= size_; }
    bool truncated() const { return truncated_; }
    std::size_t remaining() const { return size_ - pos_; }

    std::uint8_t peek()
    {
        if (pos_ >= size_) {
            truncated_ = true;
            return 0;
        }
        return data_[pos_];
    }
    std::uint8_t next()
    {
        const std::uint8_t b = peek();
        if (!truncated_)
            ++pos_;
        return b;
    }
    const std::uint8_t* take(std::size_t count)
    {
        if (count > size_ - pos_) {
            truncated_ = true;
            pos_ = size_;
            return nullptr;
        }
        const std::uint8_t* p = data_ + pos_;
        pos_ += count;
        return p;
    }

    // A run of 0x00 bytes each adding 0xFF, ended by a non-zero byte that
    // is added too. The run is bounded by the input, so the sum cannot wrap
    // a 64-bit size on any input that fits in memory.
    std::size_t zeroExtended(std::size_t total)
    {
        for (;;) {
            const std::uint8_t b = next();
            if (truncated_)
                return 0;
            if (b != 0)
                return total + b;
            total += 0xFF;
        }
    }

    // "Literal Length": 0 when the next byte is an opcode (any bit of its
    // high nibble set; the byte is left for the opcode reader).
    std::size_t literalLength()
    {
        const std::uint8_t b = peek();
        if (truncated_ || (b & 0xF0) != 0)
            return 0;
        next();
        if (b != 0)
            return b + 3u;
        return zeroExtended(0x0F) + 3;
    }

    // "Long Compression Offset": a byte used as it is, or 0x00 starting a
    // zero-extended sum from 0xFF.
    std::size_t longCount()
    {
        const std::uint8_t b = next();
        if (b != 0)
            return b;
        return zeroExtended(0xFF);
    }

    // "Two Byte Offset": a 14-bit offset, and in the first byte's two low
    // bits the count of literal bytes that follow the copy.
    void twoByteOffset(std::size_t& offset, std::size_t& literals)
    {
        const std::uint8_t first = next();
        const std::uint8_t second = next();
        offset = (first >> 2) | (static_cast<std::size_t>(second) << 6);
        literals = first & 0x03;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool truncated_ = false;
};

}  // namespace

Lz77Result decompressLz77_2004(const std::uint8_t* input, std::size_t size, std::uint8_t* output,
                               std::size_t capacity, std::size_t& produced)
{
    produced = 0;
    Input in(input, size);

    auto copyLiterals = [&](std::size_t count) {
        if (count > capacity - produced)
            return Lz77Result::OutputOverrun;
        const std::uint8_t* src = in.take(count);
        if (src == nullptr)
            return Lz77Result::Truncated;
        if (count != 0)
            std::memcpy(output + produced, src, count);
        produced += count;
        return Lz77Result::Ok;
    };

    Lz77Result r = copyLiterals(in.literalLength());
    if (in.truncated())
        return Lz77Result::Truncated;
    if (r != Lz77Result::Ok)
        return r;

    for (;;) {
        const std::uint8_t op = in.next();
        if (in.truncated())
            return Lz77Result::Truncated;
        if (op == 0x11)
            return Lz77Result::Ok;

        std::size_t count = 0;     // bytes copied from earlier output
        std::size_t offset = 0;    // how far back, less one
        std::size_t literals = 0;  // literal bytes after the copy
        if (op < 0x10) {
            return Lz77Result::BadOpcode;
        } else if (op == 0x10) {
            count = in.longCount() + 9;
            in.twoByteOffset(offset, literals);
            offset += 0x3FFF;
        } else if (op < 0x20) {
            count = (op & 0x0F) + 2u;
            in.twoByteOffset(offset, literals);
            offset += 0x3FFF;
        } else if (op == 0x20) {
            count = in.longCount() + 0x21;
            in.twoByteOffset(offset, literals);
        } else if (op < 0x40) {
            count = op - 0x1Eu;
            in.twoByteOffset(offset, literals);
        } else {
            count = ((op & 0xF0u) >> 4) - 1;
            const std::uint8_t op2 = in.next();
            offset = (static_cast<std::size_t>(op2) << 2) | ((op & 0x0Cu) >> 2);
            literals = op & 0x03;
        }
        // Two-bit literal counts of 0 say "a Literal Length follows".
        if (!in.truncated() && literals == 0)
            literals = in.literalLength();
        if (in.truncated())
            return Lz77Result::Truncated;

        if (offset >= produced)
            return Lz77Result::OffsetBeforeStart;
        if (count > capacity - produced)
            return Lz77Result::OutputOverrun;
        // Byte by byte: the source may overlap what this copy writes (a
        // count larger than the distance repeats the last bytes).
        const std::uint8_t* from = output + (produced - offset - 1);
        std::uint8_t* to = output + produced;
        for (std::size_t i = 0; i < count; ++i)
            to[i] = from[i];
        produced += count;

        r = copyLiterals(literals);
        if (r != Lz77Result::Ok)
            return r;
    }
}

}  // namespace dwg
