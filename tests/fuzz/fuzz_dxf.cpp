// Fuzz target: a DXF file's bytes through the whole reading path the child
// process runs (the checks before the library, libdxflib, the adapter, the
// record stream and its decoder) into the real drawing builder.
//
// Properties (a broken one aborts): no crash, no hang (libFuzzer's time-out
// per input), every call the drawing builder gets is one it can trust (see
// DrawingCheck.h), the drawing built has only finite numbers and a finite,
// ordered extent, and a read that fails says why.
//
// In the viewer a crash of the library stays inside the child process; here
// it is a finding all the same, to be prevented before the library sees the
// input or shown to be contained (tests/fuzz/regress/dxf).
//
// One thing the library does is known and contained, and not run here:
// libdxflib sizes its arrays from the counts a file gives (vertices of a
// LWPOLYLINE, knots and points of a SPLINE, ...), so a count of 2^31 makes
// it allocate gigabytes for a file of a hundred bytes. In the viewer the
// child's address-space limit turns that into bad_alloc and a message; in
// this process the sanitizer would report it instead. So an input with a
// count (group codes 71-79, 90-99) larger than the input itself, which no
// real file has, is skipped.

#include "DrawingCheck.h"
#include "dxf/DxfReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Lines as the library reads them: fgets into 1024 bytes, so a longer line
// goes on as the next one; surrounding white space stripped.
class Lines {
public:
    Lines(const char* data, std::size_t size) : rest_(data, size) {}
    bool next(std::string_view& line) {
        if (rest_.empty()) return false;
        std::size_t n = std::min<std::size_t>(rest_.find('\n'), 1023);
        n = std::min(n, rest_.size());
        line = rest_.substr(0, n);
        rest_.remove_prefix(n < rest_.size() && rest_[n] == '\n' ? n + 1 : n);
        return true;
    }

private:
    std::string_view rest_;
};

// atoi: white space, a sign, digits, anything after ignored; saturating.
long long leadingInteger(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        if (v < (1LL << 40)) v = v * 10 + (s[i] - '0');
    return negative ? -v : v;
}

bool countsFitInput(const char* data, std::size_t size) {
    Lines lines(data, size);
    std::string_view code, value;
    while (lines.next(code) && lines.next(value)) {
        const long long c = leadingInteger(code);
        if (((c >= 71 && c <= 79) || (c >= 90 && c <= 99)) &&
            leadingInteger(value) > static_cast<long long>(size))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!countsFitInput(reinterpret_cast<const char*>(data), size)) return 0;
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
