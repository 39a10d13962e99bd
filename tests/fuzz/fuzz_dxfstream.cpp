// Fuzz target: the viewer's side of the pipe from the reading child. The
// child may have been crashed or subverted by a hostile file, so the decoder
// of its record stream must turn any bytes, cut into pieces of any size, into
// calls the drawing builder can trust, or into an error.
//
// Input: [piece size][stream bytes]. The first byte picks how the stream is
// cut: 0 in one piece, n in pieces of n bytes.
//
// Properties (a broken one aborts): no crash, no hang, every call the builder
// gets is one it can trust (see DrawingCheck.h), blocks are closed once the
// stream is, and the drawing built has only finite numbers.

#include "DrawingCheck.h"
#include "dxf/RecordStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] == 0 ? size : data[0];
    const char* p = reinterpret_cast<const char*>(data + 1);
    const char* end = reinterpret_cast<const char*>(data + size);

    fuzzcheck::CheckingSink sink("fuzz_dxfstream");
    dxf::RecordDecoder decoder(sink);
    while (p < end) {
        const std::size_t n = std::min<std::size_t>(piece, static_cast<std::size_t>(end - p));
        const bool more = decoder.feed(p, n);
        p += n;
        if (!more) break;
    }
    decoder.close();
    if (decoder.state() == dxf::RecordDecoder::State::Reading && decoder.progress() > 1.0)
        fuzzcheck::broken("fuzz_dxfstream", "progress beyond the whole file");
    if (sink.inBlock()) fuzzcheck::broken("fuzz_dxfstream", "a block is left open after close");
    sink.finishAndCheck();
    return 0;
}
