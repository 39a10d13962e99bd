// Fuzz target: any bytes through the R2007 container reader, and through
// its decompressor alone (the first two bytes give the output's size, the
// rest is the compressed stream), since the reader only decompresses what
// passed a CRC.
//
// Properties (a broken one aborts): no crash, no hang, no read or write
// outside the buffers (the sanitizers and a guard after the decompressor's
// output); a read that succeeds hands on four sections, each lying in the
// storage it owns and no larger than 64 times the input; a read that fails
// says why, at an offset inside the input.

#include "dwg/Containers.h"
#include "dwg/Decompress2007.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "fuzz_dwg2007: %s\n", what);
    std::abort();
}

bool owned(const dwg::Sections& s, const dwg::Bytes& b)
{
    return std::any_of(s.owned.begin(), s.owned.end(), [&b](const std::vector<std::uint8_t>& o) {
        return b.data == o.data() && b.size == o.size();
    });
}

void container(const std::uint8_t* data, std::size_t size)
{
    dwg::Sections sections;
    dwg::ContainerError error;
    if (!dwg::readR2007Sections(data, size, sections, error)) {
        if (error.what.empty())
            broken("a failed read without a message");
        if (error.offset > size)
            broken("an error offset past the input's end");
        return;
    }
    if (sections.version != dwg::Version::R2007)
        broken("a version other than R2007");
    for (const dwg::Bytes* b : {&sections.header, &sections.classes, &sections.handles, &sections.objects}) {
        if (!owned(sections, *b))
            broken("a section outside the storage the sections own");
        if (b->size / 64 > size)
            broken("a section more than 64 times the input");
    }
}

void decompressor(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const std::size_t outSize = data[0] | static_cast<std::size_t>(data[1]) << 8;
    constexpr std::size_t kGuard = 64;
    std::vector<std::uint8_t> out(outSize + kGuard, 0xa5);
    dwg::decompress2007(data + 2, size - 2, out.data(), outSize);
    if (std::any_of(out.begin() + static_cast<std::ptrdiff_t>(outSize), out.end(),
                    [](std::uint8_t b) { return b != 0xa5; }))
        broken("a write past the decompressor's output");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    container(data, size);
    decompressor(data, size);
    return 0;
}
