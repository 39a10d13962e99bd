// Fuzz target: a DXF file's bytes, text or binary, through the reader into
// the real drawing builder.
//
// Properties (a broken one aborts): no crash, no hang (libFuzzer's time-out
// per input), no allocation beyond libFuzzer's limit whatever counts the
// file gives, every call the drawing builder gets is one it can trust (see
// DrawingCheck.h), the drawing built has only finite numbers and a finite,
// ordered extent, and a read that fails says why.

#include "DrawingCheck.h"
#include "dxf/DxfReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::CheckingSink sink("fuzz_dxf");
    const dxf::ReadResult r = dxf::parseBuffer(reinterpret_cast<const char*>(data), size, sink);
    if (r.status < dxf::ReadResult::Ok || r.status > dxf::ReadResult::Failed)
        fuzzcheck::broken("fuzz_dxf", "the result's status is unknown");
    if (r.status == dxf::ReadResult::Cancelled)
        fuzzcheck::broken("fuzz_dxf", "a read nobody cancelled says it was cancelled");
    if (r.status != dxf::ReadResult::Ok && r.message.empty())
        fuzzcheck::broken("fuzz_dxf", "a failed read gives no message");
    if (sink.inBlock()) fuzzcheck::broken("fuzz_dxf", "a block is left open");
    sink.finishAndCheck();
    return 0;
}
