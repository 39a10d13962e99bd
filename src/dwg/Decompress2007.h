#pragma once
// R2007's own LZ77 variant (format description §5.10), which differs from
// the one R2004 uses: runs of bytes copied from the stream ("literals", in a
// shuffled byte order) alternate with copies of earlier output.

#include <cstddef>
#include <cstdint>

namespace dwg {

enum class Decompress2007Status : std::uint8_t {
    Ok,
    Truncated,          // the stream ends inside an instruction or a literal
    OffsetBeforeStart,  // a copy reaches back before the first output byte
    OutputOverrun,      // the stream makes more bytes than the output holds
    OutputShort,        // the stream ends before the output is full
};

// Decompresses `srcSize` bytes at `src` into exactly `dstSize` bytes at
// `dst`. Never reads or writes outside the two ranges; every instruction
// consumes at least one byte, so the work is bounded by both sizes.
Decompress2007Status decompress2007(const std::uint8_t* src, std::size_t srcSize,
                                    std::uint8_t* dst, std::size_t dstSize);

}  // namespace dwg
