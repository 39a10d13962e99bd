// The reader over drawings written by ezdxf: what the sink receives for each
// entity kind in each DXF version, and the answers to files that are not
// drawings.

#include "Recorder.h"
#include "dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string fixture(const std::string& name) { return std::string(DXF_FIXTURES) + "/" + name; }

std::string bytesOf(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Parsed {
    dxf::ReadResult result;
    Recorder rec;
};

Parsed parseFile(const std::string& name)
{
    Parsed p;
    const std::string bytes = bytesOf(fixture(name));
    p.result = dxf::parseBuffer(bytes.data(), bytes.size(), p.rec);
    return p;
}

}  // namespace

TEST(DxfDump, Print)
{
    const char* env = std::getenv("DXF_DUMP");
    if (!env)
        GTEST_SKIP();
    Parsed p = parseFile(env);
    std::printf("status %d skipped %zu %s\n", p.result.status, p.result.skipped, p.result.message.c_str());
    for (auto& c : p.rec.calls)
        std::printf("%s\n", c.c_str());
}
