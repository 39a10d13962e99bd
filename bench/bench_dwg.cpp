// Reading DWG files, each row against the same drawing read as DXF in the
// same run (cycle and floor alternate, so a busy machine slows both alike):
// - the sample drawings that have a DXF twin (tests/fixtures/dwg), each read
//   by dwg::readFile into a Sink that only counts, against its twin read by
//   dxf::readFile the same way; a sample the DWG reader cannot read yet is
//   left out of the table and named on stderr;
// - the 10^6-segment city plan written as DWG (make_city_dwg) against the
//   same plan as DXF (scripts/gen_city.py): the reader alone (on both cores,
//   and on one for reference), the load to the first drawing on screen as
//   the DXF load row measures it, and the memory per segment with it loaded.
//
//   build/viewer_bench --benchmark_filter=Dwg

#include "BenchTable.h"
#include "Drawing.h"
#include "LoadMachinery.h"
#include "Unit1.h"
#include "UnitVal.h"
#include "drawing/Parallel.h"
#include "dwg/DwgReader.h"
#include "dxf/DxfReader.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace benchload;

struct Sample {
    const char* dwg;
    const char* dxf;
};
const Sample kSamples[] = {
    {"sample_AC1015.dwg", "sample_AC1015_ascii.dxf"}, {"sample_AC1018.dwg", "sample_AC1018_ascii.dxf"},
    {"sample_AC1021.dwg", "sample_AC1021_ascii.dxf"}, {"sample_AC1024.dwg", "sample_AC1024_ascii.dxf"},
    {"sample_AC1027.dwg", "sample_AC1027_ascii.dxf"}, {"sample_AC1032.dwg", "sample_AC1032_ascii.dxf"},
    {"geoloc.dwg", "geoloc.dxf"},
};

std::string fixture(const char* name) { return std::string(VIEWER_SOURCE_DIR) + "/tests/fixtures/dwg/" + name; }

// The count of sink calls, or 0 when the read did not end well.
std::size_t readDwg(const std::string& path, std::string* message = nullptr)
{
    CountingSink sink;
    const readers::ReadResult r = dwg::readFile(path, sink, {});
    if (message)
        *message = r.message;
    return r.status == readers::ReadResult::Ok ? sink.calls : 0;
}

std::size_t readDxf(const std::string& path)
{
    CountingSink sink;
    const readers::ReadResult r = dxf::readFile(path, sink, {});
    return r.status == readers::ReadResult::Ok ? sink.calls : 0;
}

void timeSample(benchmark::State& state, const Sample& s)
{
    const std::string dwgPath = fixture(s.dwg), dxfPath = fixture(s.dxf);
    std::string drawing = s.dwg;
    drawing.resize(drawing.size() - 4);
    benchtable::Row& r = benchtable::row("DWG read: file to a counting Sink", drawing, "-", 0.5);
    r.goalText = "<= 0.50 x its DXF twin's read";
    CpuSamples cpu;
    benchtable::measure(
        state, r, cpu.timed(cpu.cycle, [&] { benchmark::DoNotOptimize(readDwg(dwgPath)); }),
        cpu.timed(cpu.floor, [&] { benchmark::DoNotOptimize(readDxf(dxfPath)); }));
    cpu.report(state);
}

// The plan as DWG, written once per build tree by make_city_dwg.
std::string cityDwg1e6()
{
    const std::string p = std::string(VIEWER_BENCH_DIR) + "/city_1e6.dwg";
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) {
        const std::string cmd = "'" + std::string(MAKE_CITY_DWG) + "' '" + p + "' --segments 1000000";
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "bench_dwg: could not write %s\n", p.c_str());
    }
    return p;
}

void timeCityReader(benchmark::State& state, bool oneCore)
{
    benchtable::Row& r = benchtable::row(oneCore ? "DWG reader alone, one core (reference)"
                                                 : "DWG reader alone: file to a counting Sink",
                                         "10^6 segments", "-", oneCore ? 0 : 0.5);
    r.goalText = oneCore ? "reference" : "<= 0.50 x DXF reader alone";
    const std::string dwgPath = cityDwg1e6(), dxfPath = cityDxf1e6();
    if (readDwg(dwgPath) == 0 || readDxf(dxfPath) == 0)
        state.SkipWithError("a reader failed on the city plan");
    const bool before = drawing::parallelWork();
    CpuSamples cpu;
    benchtable::measure(
        state, r,
        cpu.timed(cpu.cycle,
                  [&] {
                      drawing::parallelWork() = !oneCore;
                      benchmark::DoNotOptimize(readDwg(dwgPath));
                      drawing::parallelWork() = before;
                  }),
        cpu.timed(cpu.floor, [&] { benchmark::DoNotOptimize(readDxf(dxfPath)); }));
    cpu.report(state);
}

void timeCityFirstDrawing(benchmark::State& state)
{
    benchtable::Row& r = benchtable::row("DWG load to first drawing on screen", "10^6 segments", "default", 0.5);
    r.goalText = "<= 0.50 x the DXF load";
    const std::string dwgPath = cityDwg1e6(), dxfPath = cityDxf1e6();
    TForm1 f;
    f.ShowMessage = [](const QString&) {};
    f.show();
    QCoreApplication::processEvents();
    // Both files in the page cache: the first load of each is not counted.
    openAndPaint(f, dxfPath);
    openAndPaint(f, dwgPath);
    const double dwgEntities = LoadedDrawing ? double(LoadedDrawing->entityCount()) : 0;
    CpuSamples cpu;
    benchtable::measure(state, r, cpu.timed(cpu.cycle, [&] { openAndPaint(f, dwgPath); }),
                        cpu.timed(cpu.floor, [&] { openAndPaint(f, dxfPath); }));
    cpu.report(state);
    state.counters["entities"] = dwgEntities;
    state.counters["dxf_entities"] = LoadedDrawing ? double(LoadedDrawing->entityCount()) : 0;
    LoadedDrawing.reset();
}

void measureCityPeak(benchmark::State& state)
{
    benchtable::Row& r = benchtable::row("DWG peak memory with it loaded", "10^6 segments", "default", 48);
    r.bytes = true;
    r.perUnit = 1e6;
    r.goalText = "<= 48 B per segment (the DXF row's)";
    const std::string path = cityDwg1e6();
    for (auto _ : state) {
        const Peak loaded = peakOfChild(path), empty = peakOfChild("");
        r.cycle.push_back(loaded.hwm);
        r.floor.push_back(empty.hwm);
    }
    state.counters["B_per_segment"] = (benchtable::median(r.cycle) - benchtable::median(r.floor)) / 1e6;
}

const bool registered = [] {
    using benchmark::RegisterBenchmark;
    for (const Sample& s : kSamples) {
        std::string why;
        if (readDwg(fixture(s.dwg), &why) == 0 || readDxf(fixture(s.dxf)) == 0) {
            std::fprintf(stderr, "bench_dwg: %s left out, it does not read yet (%s)\n", s.dwg, why.c_str());
            continue;
        }
        RegisterBenchmark((std::string("Dwg/sample/") + s.dwg).c_str(),
                          [&s](benchmark::State& st) { timeSample(st, s); })
            ->Iterations(41)->Unit(benchmark::kMillisecond);
    }
    RegisterBenchmark("Dwg/cityReader/1e6", [](benchmark::State& s) { timeCityReader(s, false); })
        ->Iterations(9)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("Dwg/cityReaderOneCore/1e6", [](benchmark::State& s) { timeCityReader(s, true); })
        ->Iterations(9)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("Dwg/cityFirstDrawing/1e6", [](benchmark::State& s) { timeCityFirstDrawing(s); })
        ->Iterations(5)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("Dwg/cityPeakMemory/1e6", [](benchmark::State& s) { measureCityPeak(s); })
        ->Iterations(3)->Unit(benchmark::kSecond);
    return true;
}();

}  // namespace
