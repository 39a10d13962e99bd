#pragma once
// What the reading rows of bench_load.cpp and bench_dwg.cpp share: the city
// plan's DXF file, a Sink that only counts, the viewer's open as a user does
// it, the peak memory of a fresh process, and the CPU time of a row.

#include "BenchTable.h"
#include "Entities.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

class TForm1;

namespace benchload {

// The 10^6-segment city plan of scripts/gen_city.py, written once into the
// build tree.
std::string cityDxf1e6();

// A Sink that only counts: the reader's own cost, without a model.
class CountingSink : public drawing::Sink {
public:
    std::size_t calls = 0;
    void setHeader(const drawing::Header&) override { ++calls; }
    void addLinetype(const drawing::Linetype&) override { ++calls; }
    void addLayer(const drawing::Layer&) override { ++calls; }
    void beginBlock(const std::string&, drawing::Point2) override { ++calls; }
    void endBlock() override { ++calls; }
    void add(const drawing::Props&, const drawing::Line&) override { ++calls; }
    void add(const drawing::Props&, const drawing::Polyline&) override { ++calls; }
    void add(const drawing::Props&, const drawing::Circle&) override { ++calls; }
    void add(const drawing::Props&, const drawing::Arc&) override { ++calls; }
    void add(const drawing::Props&, const drawing::Ellipse&) override { ++calls; }
    void add(const drawing::Props&, const drawing::Spline&) override { ++calls; }
    void add(const drawing::Props&, const drawing::PointMark&) override { ++calls; }
    void add(const drawing::Props&, const drawing::Solid&) override { ++calls; }
    void add(const drawing::Props&, const drawing::Hatch&) override { ++calls; }
    void add(const drawing::Props&, const drawing::Text&) override { ++calls; }
    void add(const drawing::Props&, const drawing::Insert&) override { ++calls; }
    void add(const drawing::Props&, const drawing::Face3D&) override { ++calls; }
    void add(const drawing::Props&, const drawing::Mesh&) override { ++calls; }
    void add(const drawing::Props&, const drawing::XLine&) override { ++calls; }
    void add(const drawing::Props&, const drawing::Image&) override { ++calls; }
};

// Opens the file in the window as the viewer does and returns once Qt has
// painted the panel with the drawing.
void openAndPaint(TForm1& f, const std::string& path);

// The resident high-water mark and what stays resident, in bytes, of a fresh
// process of this program showing the viewer with the file opened and
// painted ("" for the empty viewer).
struct Peak {
    double hwm = 0, rss = 0;
};
Peak peakOfChild(const std::string& path);

// CPU time of the whole process (every thread), in microseconds.
double cpuMicroseconds();

// Wraps a row's cycle and floor so that their CPU times are kept too; the
// ratio of the medians is reported as the counter cpu_ratio.
struct CpuSamples {
    std::vector<double> cycle, floor;
    template <class F>
    auto timed(std::vector<double>& into, F f)
    {
        return [&into, f] {
            const double c0 = cpuMicroseconds();
            f();
            into.push_back(cpuMicroseconds() - c0);
        };
    }
    void report(benchmark::State& state) const
    {
        const double f = benchtable::median(floor);
        state.counters["cpu_ratio"] = f > 0 ? benchtable::median(cycle) / f : 0;
    }
};

}  // namespace benchload
