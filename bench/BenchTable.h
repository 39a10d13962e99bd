#pragma once
// The table every benchmark of viewer_bench adds its rows to: per-operation
// samples of a cycle and of its floor, measured interleaved, printed at the
// end as medians and their ratio against the row's goal.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace benchtable {

using Clock = std::chrono::steady_clock;

inline double microseconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::micro>(b - a).count();
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Row {
    std::string name, drawing, panel;
    double goal = 0;
    std::vector<double> cycle, floor;   // microseconds per operation
    // Rows of bytes rather than time: the samples are bytes, and the row's
    // figure is (cycle - floor) / perUnit against the goal instead of the
    // ratio (e.g. bytes per segment above the empty program).
    bool bytes = false;
    double perUnit = 1;
    std::string goalText;   // printed instead of "<= goal" when not empty
    // Rows of other quantities than microseconds (e.g. KiB): the samples
    // are multiplied by `scale` and printed with `unit`.
    double scale = 1;
    const char* unit = "";
};

// Rows in the order they were first asked for; references stay valid.
inline std::deque<Row>& rows()
{
    static std::deque<Row> r;
    return r;
}

inline Row& row(const std::string& name, const std::string& drawing, const std::string& panel, double goal)
{
    for (Row& r : rows())
        if (r.name == name && r.drawing == drawing && r.panel == panel)
            return r;
    Row r;
    r.name = name;
    r.drawing = drawing;
    r.panel = panel;
    r.goal = goal;
    rows().push_back(std::move(r));
    return rows().back();
}

// Times one cycle and one floor operation per iteration, adds the samples to
// the row and reports this run's medians as counters.
template <class Cycle, class Floor>
void measure(benchmark::State& state, Row& r, Cycle cycle, Floor floor)
{
    std::vector<double> c, f;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        cycle();
        const auto t1 = Clock::now();
        floor();
        const auto t2 = Clock::now();
        c.push_back(microseconds(t0, t1));
        f.push_back(microseconds(t1, t2));
    }
    r.cycle.insert(r.cycle.end(), c.begin(), c.end());
    r.floor.insert(r.floor.end(), f.begin(), f.end());
    state.counters["cycle_us"] = median(c);
    state.counters["floor_us"] = median(f);
    state.counters["ratio"] = median(f) > 0 ? median(c) / median(f) : 0;
}

inline void printTable()
{
    std::printf("\n| case | drawing | panel | cycle (us) | floor (us) | ratio | goal |\n"
                "|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows()) {
        const double c = median(r.cycle), f = median(r.floor);
        const std::string goal = r.goalText.empty() ? "<= " + std::to_string(r.goal).substr(0, 4) : r.goalText;
        if (r.bytes) {
            const double per = (c - f) / r.perUnit;
            std::printf("| %s | %s | %s | %.0f KiB | %.0f KiB | %.1f B per segment | %s%s |\n", r.name.c_str(),
                        r.drawing.c_str(), r.panel.c_str(), c / 1024, f / 1024, per, goal.c_str(),
                        per > r.goal ? " (missed)" : "");
            continue;
        }
        if (r.floor.empty()) {   // a floor row: its time is what the rows below divide by
            std::printf("| %s | %s | %s | %.1f%s | - | - | %s |\n", r.name.c_str(), r.drawing.c_str(),
                        r.panel.c_str(), c * r.scale, r.unit, goal.c_str());
            continue;
        }
        const double ratio = f > 0 ? c / f : 0;
        std::printf("| %s | %s | %s | %.1f%s | %.1f%s | %.2f | %s%s |\n", r.name.c_str(), r.drawing.c_str(),
                    r.panel.c_str(), c * r.scale, r.unit, f * r.scale, r.unit, ratio, goal.c_str(), f > 0 && r.goal > 0 && ratio > r.goal ? " (missed)" : "");
    }
}

}  // namespace benchtable
