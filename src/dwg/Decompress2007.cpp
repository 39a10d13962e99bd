#include "dwg/Decompress2007.h"

#include <array>

namespace dwg {

namespace {

// A literal of n bytes (1 to 32) is not stored in output order. The format
// description's table (§5.10.1) gives, for each n, the pieces the output is
// made of, as (piece length, position in the stream); pieces of 1, 4 and 8
// bytes keep their order. The sample drawings show that the table's 2- and
// 3-byte pieces are reversed like the whole 2- and 3-byte literals, and that
// a 16-byte piece is two 8-byte pieces swapped, like the whole 16-byte
// literal; the table below is written in those terms.
struct Piece {
    std::uint8_t length;
    std::uint8_t from;
};
using Pieces = std::array<Piece, 5>;

constexpr std::array<Pieces, 33> kPieces = {{
    {},
    {{{1, 0}}},
    {{{2, 0}}},
    {{{3, 0}}},
    {{{4, 0}}},
    {{{1, 4}, {4, 0}}},
    {{{1, 5}, {4, 1}, {1, 0}}},
    {{{2, 5}, {4, 1}, {1, 0}}},
    {{{8, 0}}},
    {{{1, 8}, {8, 0}}},
    {{{1, 9}, {8, 1}, {1, 0}}},
    {{{2, 9}, {8, 1}, {1, 0}}},
    {{{4, 8}, {8, 0}}},
    {{{1, 12}, {4, 8}, {8, 0}}},
    {{{1, 13}, {4, 9}, {8, 1}, {1, 0}}},
    {{{2, 13}, {4, 9}, {8, 1}, {1, 0}}},
    {{{16, 0}}},
    {{{8, 9}, {1, 8}, {8, 0}}},
    {{{1, 17}, {16, 1}, {1, 0}}},
    {{{3, 16}, {16, 0}}},
    {{{4, 16}, {16, 0}}},
    {{{1, 20}, {4, 16}, {16, 0}}},
    {{{2, 20}, {4, 16}, {16, 0}}},
    {{{3, 20}, {4, 16}, {16, 0}}},
    {{{8, 16}, {16, 0}}},
    {{{8, 17}, {1, 16}, {16, 0}}},
    {{{1, 25}, {8, 17}, {1, 16}, {16, 0}}},
    {{{2, 25}, {8, 17}, {1, 16}, {16, 0}}},
    {{{4, 24}, {8, 16}, {16, 0}}},
    {{{1, 28}, {4, 24}, {8, 16}, {16, 0}}},
    {{{2, 28}, {4, 24}, {8, 16}, {16, 0}}},
    {{{1, 30}, {4, 26}, {8, 18}, {16, 2}, {2, 0}}},
    {{{16, 16}, {16, 0}}},
}};

// For each literal length, the stream position of every output byte.
using Order = std::array<std::array<std::uint8_t, 32>, 33>;

void appendPiece(std::array<std::uint8_t, 32>& order, int& at, int length, int from)
{
    switch (length) {
    case 2:
    case 3:
        for (int i = length - 1; i >= 0; --i)
            order[static_cast<std::size_t>(at++)] = static_cast<std::uint8_t>(from + i);
        break;
    case 16:
        appendPiece(order, at, 8, from + 8);
        appendPiece(order, at, 8, from);
        break;
    default:
        for (int i = 0; i < length; ++i)
            order[static_cast<std::size_t>(at++)] = static_cast<std::uint8_t>(from + i);
        break;
    }
}

const Order& literalOrder()
{
    static const Order order = [] {
        Order o{};
        for (std::size_t n = 1; n < kPieces.size(); ++n) {
            int at = 0;
            for (const Piece& p : kPieces[n])
                if (p.length != 0)
                    appendPiece(o[n], at, p.length, p.from);
        }
        return o;
    }();
    return order;
}

class Decoder {
public:
    Decoder(const std::uint8_t* src, std::size_t srcSize, std::uint8_t* dst, std::size_t dstSize)
        : src_(src), srcSize_(srcSize), dst_(dst), dstSize_(dstSize)
    {
    }

    Decompress2007Status run();

private:
    bool atEnd() const { return pos_ >= srcSize_; }
    bool next(std::uint32_t& byte)
    {
        if (pos_ >= srcSize_)
            return false;
        byte = src_[pos_++];
        return true;
    }
    // The length of a literal whose opcode is 0x00-0x0f; 0x0f starts an
    // extended length (a byte, then 16-bit words while they are 0xffff).
    bool literalLength(std::uint32_t op, std::size_t& length);
    bool copyLiteral(std::size_t length);
    // One copy instruction: where from, how long, and the opcode after it.
    bool instruction(std::uint32_t& op, std::size_t& offset, std::size_t& length);
    Decompress2007Status copyMatch(std::size_t offset, std::size_t length);

    const std::uint8_t* src_;
    std::size_t srcSize_;
    std::uint8_t* dst_;
    std::size_t dstSize_;
    std::size_t pos_ = 0;
    std::size_t out_ = 0;
    Decompress2007Status failure_ = Decompress2007Status::Truncated;
};

bool Decoder::literalLength(std::uint32_t op, std::size_t& length)
{
    length = op + 8;
    if (length != 0x17)
        return true;
    std::uint32_t n = 0;
    if (!next(n))
        return false;
    length += n;
    if (n != 0xff)
        return true;
    do {
        std::uint32_t lo = 0, hi = 0;
        if (!next(lo) || !next(hi))
            return false;
        n = lo | (hi << 8);
        length += n;
        // Each word took two stream bytes, so the length stays below the
        // stream's size times 2^15 and cannot wrap.
    } while (n == 0xffff);
    return true;
}

bool Decoder::copyLiteral(std::size_t length)
{
    if (length > srcSize_ - pos_) {
        failure_ = Decompress2007Status::Truncated;
        return false;
    }
    if (length > dstSize_ - out_) {
        failure_ = Decompress2007Status::OutputOverrun;
        return false;
    }
    const Order& order = literalOrder();
    while (length > 0) {
        const std::size_t n = length >= 32 ? 32 : length;
        for (std::size_t i = 0; i < n; ++i)
            dst_[out_ + i] = src_[pos_ + order[n][i]];
        out_ += n;
        pos_ += n;
        length -= n;
    }
    return true;
}

bool Decoder::instruction(std::uint32_t& op, std::size_t& offset, std::size_t& length)
{
    std::uint32_t a = 0, b = 0;
    switch (op >> 4) {
    case 0:
        // The length comes from the low nibble of this opcode and the top
        // bit of the next one.
        length = (op & 0x0f) + 0x13;
        if (!next(a) || !next(op))
            return false;
        length += (op >> 3) & 0x10;
        offset = ((op & 0x78) << 5) + 1 + a;
        break;
    case 1:
        if (!next(a) || !next(b))
            return false;
        length = (op & 0x0f) + 3;
        op = b;
        offset = ((op & 0xf8) << 5) + 1 + a;
        break;
    case 2:
        if (!next(a) || !next(b))
            return false;
        offset = a | (b << 8);
        length = op & 7;
        if ((op & 8) == 0) {
            if (!next(op))
                return false;
            length += op & 0xf8;
        } else {
            ++offset;
            if (!next(a) || !next(op))
                return false;
            length += (a << 3) + ((op & 0xf8) << 8) + 0x100;
        }
        break;
    default:
        length = op >> 4;
        offset = op & 0x0f;
        if (!next(op))
            return false;
        offset += ((op & 0xf8) << 1) + 1;
        break;
    }
    return true;
}

Decompress2007Status Decoder::copyMatch(std::size_t offset, std::size_t length)
{
    if (offset > out_)
        return Decompress2007Status::OffsetBeforeStart;
    if (length > dstSize_ - out_)
        return Decompress2007Status::OutputOverrun;
    // Byte by byte: a copy may overlap the bytes it makes (a run).
    for (std::size_t i = 0; i < length; ++i, ++out_)
        dst_[out_] = dst_[out_ - offset];
    return Decompress2007Status::Ok;
}

Decompress2007Status Decoder::run()
{
    std::size_t literal = 0;
    std::uint32_t op = 0;
    bool haveOpcode = false;
    // A stream may open with a copy instruction of nothing (0x2_), which
    // only gives the length of the first literal.
    if (srcSize_ > 0 && (src_[0] >> 4) == 2) {
        if (srcSize_ < 4)
            return Decompress2007Status::Truncated;
        literal = src_[3] & 7;
        pos_ = 4;
    }
    while (!atEnd()) {
        if (literal == 0) {
            if (!haveOpcode && !next(op))
                return Decompress2007Status::Truncated;
            if (!literalLength(op, literal))
                return Decompress2007Status::Truncated;
        }
        if (!copyLiteral(literal))
            return failure_;
        literal = 0;
        haveOpcode = false;
        if (atEnd())
            break;
        // Copies of earlier output follow until an opcode's low bits give
        // a short literal or an opcode 0x00-0x0f starts a long one.
        next(op);
        for (;;) {
            std::size_t offset = 0, length = 0;
            if (!instruction(op, offset, length))
                return Decompress2007Status::Truncated;
            const Decompress2007Status copied = copyMatch(offset, length);
            if (copied != Decompress2007Status::Ok)
                return copied;
            literal = op & 7;
            if (literal != 0 || atEnd())
                break;
            next(op);
            if ((op >> 4) == 0) {
                haveOpcode = true;
                break;
            }
            if ((op >> 4) == 0x0f)
                op &= 0x0f;
        }
    }
    if (literal != 0 || haveOpcode)
        return Decompress2007Status::Truncated;
    return out_ == dstSize_ ? Decompress2007Status::Ok : Decompress2007Status::OutputShort;
}

}  // namespace

Decompress2007Status decompress2007(const std::uint8_t* src, std::size_t srcSize,
                                    std::uint8_t* dst, std::size_t dstSize)
{
    return Decoder(src, srcSize, dst, dstSize).run();
}

}  // namespace dwg
