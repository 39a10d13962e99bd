// Writes the record-stream fuzz target's seeds: each DXF file given is read
// as the child reads it, and the stream it would send the viewer is written,
// behind the target's piece-size byte, to OUTDIR/<file name>.
//
//   make_stream_seeds OUTDIR FILE...

#include "dxf/DxfReader.h"
#include "dxf/RecordStream.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTDIR FILE...\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::string stream(1, static_cast<char>(i % 7 == 0 ? 0 : 1 + i % 97));
        dxf::RecordWriter writer([&stream](const char* p, std::size_t n) { stream.append(p, n); });
        const dxf::ReadResult r = dxf::parseBuffer(bytes.data(), bytes.size(), writer);
        writer.progress(1.0);
        if (r.status == dxf::ReadResult::Ok)
            writer.end(r.skipped);
        else
            writer.error(static_cast<std::uint8_t>(r.status), r.message);
        writer.finish();
        std::ofstream(out / std::filesystem::path(argv[i]).filename(), std::ios::binary) << stream;
    }
    return 0;
}
