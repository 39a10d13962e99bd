// Fuzz target: any bytes, text or binary DXF, through the tokenizer, once in
// the default blocks and once in tiny ones (chosen by the input's size), so
// that every group and every guard rail also meets a block boundary.
//
// Properties (a broken one aborts): no crash; progress rises and stays in
// [0, 1], and is 1 when the bytes ran out; every Error has a message; memory
// stays bounded (no value longer than the line limit, never more groups than
// the input could hold); positions rise; a number a group gives is finite;
// and the block size changes nothing: both reads yield the same groups and
// end alike.

#include "dxf/Tokenizer.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "fuzz_tokenizer: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

struct Outcome {
    std::vector<std::string> groups;
    dxf::Tokenizer::Status end = dxf::Tokenizer::Status::Ok;
    std::string message;
    unsigned long long position = 0;
};

Outcome run(const char* data, std::size_t size, std::size_t block)
{
    readers::MemorySource src(data, size);
    double last = 0;
    int calls = 0;
    dxf::Tokenizer t(src, [&](double f) {
        if (!(f >= last && f <= 1))
            broken("progress went back or out of [0, 1]", std::to_string(last) + " then " + std::to_string(f));
        last = f;
        ++calls;
        return true;
    });
    if (block)
        t.setBlockSize(block);
    Outcome o;
    dxf::Group g;
    unsigned long long previous = 0;
    bool first = true;
    while ((o.end = t.next(g)) == dxf::Tokenizer::Status::Ok) {
        if (g.value.size() > dxf::Tokenizer::kMaxLine)
            broken("a value longer than the line limit", std::to_string(g.value.size()));
        // A group takes at least two bytes: two line ends, or a code and a value.
        if (o.groups.size() > size / 2 + 1)
            broken("more groups than the input holds");
        if (!first && t.position() <= previous)
            broken("the position did not rise", std::to_string(previous) + " then " + std::to_string(t.position()));
        first = false;
        previous = t.position();
        double r = 0;
        long long i = 0;
        if (g.real(r) && !std::isfinite(r))
            broken("real() gave a number that is not finite");
        g.integer(i);
        std::string shown = std::to_string(g.code) + (g.binaryNumber ? "#" : "|");
        if (g.binaryNumber) {
            char num[40];
            std::snprintf(num, sizeof num, "%a", g.number);
            shown += num;
        } else {
            shown.append(g.value.data(), g.value.size());
        }
        o.groups.push_back(std::move(shown));
    }
    if (o.end == dxf::Tokenizer::Status::Cancelled || o.end == dxf::Tokenizer::Status::Changed)
        broken("a read from memory nobody cancelled ended cancelled or changed");
    if (o.end == dxf::Tokenizer::Status::Error && t.message().empty())
        broken("an error without a message");
    if (o.end == dxf::Tokenizer::Status::End && size > 0 && last != 1)
        broken("the bytes ran out but progress did not reach 1");
    if (t.next(g) != o.end)
        broken("a read that ended went on");
    o.message = t.message();
    o.position = o.end == dxf::Tokenizer::Status::Error ? t.position() : 0;
    (void)calls;
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    static const std::size_t tiny[] = {1, 2, 3, 5, 8, 13, 64};
    const Outcome whole = run(bytes, size, 0);
    const Outcome pieces = run(bytes, size, tiny[size % 7]);
    if (whole.groups != pieces.groups)
        broken("tiny blocks gave other groups", "block " + std::to_string(tiny[size % 7]));
    if (whole.end != pieces.end || whole.message != pieces.message || whole.position != pieces.position)
        broken("tiny blocks ended the read otherwise", whole.message + " / " + pieces.message);
    return 0;
}
