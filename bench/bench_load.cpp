// Load of a drawing of 10^6 segments against the DXF library's bare parse of
// the same file (callbacks that do nothing), measured in the same run: the
// viewer's read (library in a child process, records decoded into the model
// as they arrive) and the model's finish, that is everything before the
// first drawing can be painted.
//
//   build/viewer_bench --benchmark_filter=Load

#include "drawing/Drawing.h"
#include "dxf/DxfReader.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Written once per build tree by the repository's generator.
const std::string& cityFile()
{
    static const std::string path = [] {
        const std::string p = std::string(VIEWER_BENCH_DIR) + "/city_1e6.dxf";
        struct stat st {};
        if (stat(p.c_str(), &st) != 0) {
            const std::string cmd = "/usr/bin/python3 '" + std::string(VIEWER_SOURCE_DIR) +
                                    "/scripts/gen_city.py' '" + p + "' --segments 1000000";
            if (std::system(cmd.c_str()) != 0)
                std::fprintf(stderr, "bench_load: could not generate %s\n", p.c_str());
        }
        return p;
    }();
    return path;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void bareParse(const std::string& path)
{
    DL_CreationAdapter nothing;
    DL_Dxf dxf;
    dxf.in(path, &nothing);
}

std::size_t load(const std::string& path)
{
    dwg::DrawingBuilder builder;
    const dxf::ReadResult r = dxf::readFile(path, builder, nullptr);
    if (r.status != dxf::ReadResult::Ok)
        std::fprintf(stderr, "bench_load: %s\n", r.message.c_str());
    const auto drawing = builder.finish();
    return drawing ? drawing->entityCount() : 0;
}

// Each iteration runs both, parse first, so both see the same cache state.
void BM_LoadVsBareParse(benchmark::State& state)
{
    const std::string& path = cityFile();
    std::vector<double> parse, total;
    std::size_t entities = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bareParse(path);
        const auto t1 = std::chrono::steady_clock::now();
        entities = load(path);
        const auto t2 = std::chrono::steady_clock::now();
        parse.push_back(seconds(t0, t1));
        total.push_back(seconds(t1, t2));
        state.SetIterationTime(seconds(t1, t2));
    }
    const double p = median(parse), l = median(total);
    state.counters["bare_parse_s"] = p;
    state.counters["load_s"] = l;
    state.counters["ratio"] = p > 0 ? l / p : 0;
    state.counters["entities"] = static_cast<double>(entities);
    std::printf("load %.3f s, bare parse %.3f s, ratio %.2f (goal <= 1.3)\n", l, p, p > 0 ? l / p : 0);
}
BENCHMARK(BM_LoadVsBareParse)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
