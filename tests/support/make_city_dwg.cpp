// Writes the generated city plan as an R2000 drawing, for the DWG reader's
// large-file tests, benchmarks and fuzzer seeds:
//   make_city_dwg OUT.dwg [--segments N] [--styled]
// --styled writes the dashed and hatched variant.
#include "CityPlan.h"
#include "DwgWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    std::string out;
    unsigned long long segments = 1000;
    auto style = city::Style::Plain;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--styled") == 0) {
            style = city::Style::Styled;
        } else if (std::strcmp(argv[i], "--segments") == 0 && i + 1 < argc) {
            char* end = nullptr;
            segments = std::strtoull(argv[++i], &end, 10);
            if (*end != '\0' || segments == 0 || segments > 100000000ull) {
                std::fprintf(stderr, "make_city_dwg: --segments takes a count from 1 to 100000000\n");
                return 2;
            }
        } else if (out.empty() && argv[i][0] != '-') {
            out = argv[i];
        } else {
            out.clear();
            break;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: make_city_dwg OUT.dwg [--segments N] [--styled]\n");
        return 2;
    }
    dwgwrite::DwgWriter writer;
    city::build(writer, std::size_t(segments), style);
    if (!writer.write(out)) {
        std::fprintf(stderr, "make_city_dwg: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
