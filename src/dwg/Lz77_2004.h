#pragma once
// The LZ77 variant that compresses R2004 and later pages (format description
// §4.7): a first run of literal bytes, then opcodes that each copy bytes
// from earlier output and append a further literal run, until the opcode
// 0x11 ends the stream.

#include <cstddef>
#include <cstdint>

namespace dwg {

enum class Lz77Result : std::uint8_t {
    Ok,
    Truncated,           // the input ended inside an opcode or before 0x11
    BadOpcode,           // an opcode byte of 0x00 to 0x0F
    OffsetBeforeStart,   // a copy reaching before the first output byte
    OutputOverrun,       // more output than `capacity`
};

// Decompresses `input` into `output`, never writing past `capacity` bytes
// nor reading past `size` input bytes. `produced` is the number of bytes
// written (also on failure). Each page is its own stream: a copy may only
// reach back into what this call wrote.
Lz77Result decompressLz77_2004(const std::uint8_t* input, std::size_t size, std::uint8_t* output,
                               std::size_t capacity, std::size_t& produced);

}  // namespace dwg
