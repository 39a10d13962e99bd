// Fuzz target: any bytes as an R2004 to R2018 file through the container
// reader, and as a compressed page through the LZ77 variant, once into a
// page-sized buffer and once into a small one (so the overrun checks meet
// every opcode).
//
// Properties (a broken one aborts): no crash, no read or write outside the
// input and the buffers (the sanitizers see those); the decompressor never
// reports more output than its buffer holds; a failed read names what was
// expected and leaves the output alone; a successful one hands over ranges
// that lie in the storage it owns, no larger than the format lets the
// input's pages expand to.

#include "dwg/Containers.h"
#include "dwg/Lz77_2004.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "fuzz_dwg_container: %s\n", what);
    std::abort();
}

bool inOwned(const dwg::Sections& s, dwg::Bytes r)
{
    for (const std::vector<std::uint8_t>& o : s.owned)
        if (r.data == o.data() && r.size == o.size())
            return true;
    return false;
}

void decompress(const std::uint8_t* data, std::size_t size, std::size_t capacity)
{
    std::vector<std::uint8_t> out(capacity);
    std::size_t produced = 0;
    dwg::decompressLz77_2004(data, size, out.data(), out.size(), produced);
    if (produced > capacity)
        broken("the decompressor reports more output than its buffer holds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    decompress(data, size, 0x7400);
    decompress(data, size, 64);

    dwg::Sections out;
    out.maintenance = 0xA5;
    dwg::ContainerError error;
    if (!dwg::readR2004Sections(data, size, out, error)) {
        if (error.what.empty())
            broken("a failed read without a message");
        if (out.maintenance != 0xA5 || !out.owned.empty())
            broken("a failed read changed its output");
        return 0;
    }
    for (const dwg::Bytes& r : {out.header, out.classes, out.handles, out.objects})
        if (!inOwned(out, r))
            broken("a section range outside the sections' own storage");
    // Each stored page expands at most 256-fold, and a section may end in
    // one page of zeros (at most 0x7400 bytes): nothing is larger.
    std::size_t total = 0;
    for (const std::vector<std::uint8_t>& o : out.owned)
        total += o.size();
    if (total > 256 * size + 4 * 0x7400)
        broken("sections larger than the input's pages can expand to");
    return 0;
}
