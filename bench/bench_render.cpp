// Redraw, resize and drag costs at a large panel. Besides time, each case
// reports the minor page faults per iteration: a fresh bitmap that the
// allocator has to fault in again shows up there first.
//
//   build/viewer_bench --benchmark_counters_tabular=true

#include "Unit1.h"
#include "UnitVal.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

namespace {

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

struct FaultCounter {
    explicit FaultCounter(benchmark::State& s) : state(s), start(minorFaults()) {}
    ~FaultCounter()
    {
        state.counters["faults/iter"] =
            benchmark::Counter(double(minorFaults() - start), benchmark::Counter::kAvgIterations);
    }
    benchmark::State& state;
    long start;
};

std::unique_ptr<TForm1> bigWindow()
{
    auto f = std::make_unique<TForm1>();
    f->ShowMessage = [](const QString&) {};
    f->show();
    f->resize(1920 + 79, 1080 + 60);
    QApplication::processEvents();
    f->dispBai(0, 0, 1);
    return f;
}

void BM_Redraw(benchmark::State& state)
{
    auto f = bigWindow();
    state.counters["panel px"] = double(f->Panel1->width()) * f->Panel1->height();
    FaultCounter faults(state);
    for (auto _ : state)
        f->dispDraw();
}
BENCHMARK(BM_Redraw)->Unit(benchmark::kMillisecond);

void BM_Resize(benchmark::State& state)
{
    auto f = bigWindow();
    const QSize a = f->size(), b = a - QSize(37, 23);
    bool flip = false;
    FaultCounter faults(state);
    for (auto _ : state) {
        f->resize((flip = !flip) ? b : a);
        f->Panel1Resize(f->Panel1);
    }
}
BENCHMARK(BM_Resize)->Unit(benchmark::kMillisecond);

void BM_MiddleDragMove(benchmark::State& state)
{
    auto f = bigWindow();
    f->Panel1MouseMove(f->Panel1, {ssMiddle}, 500, 500);
    double x = 500;
    FaultCounter faults(state);
    for (auto _ : state)
        f->Panel1MouseMove(f->Panel1, {ssMiddle}, x += 1, 520);
    f->Panel1MouseMove(f->Panel1, {}, x, 520);
}
BENCHMARK(BM_MiddleDragMove)->Unit(benchmark::kMillisecond);

void BM_RubberBandMove(benchmark::State& state)
{
    auto f = bigWindow();
    f->Panel1MouseDown(f->Panel1, mbRight, {ssRight}, 100, 100);
    double x = 200;
    FaultCounter faults(state);
    for (auto _ : state)
        f->Panel1MouseMove(f->Panel1, {ssRight}, x += 1, 400);
}
BENCHMARK(BM_RubberBandMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's settings file goes next to this program name, out of the way.
    char program[] = "/tmp/viewer-bench";
    int qtArgc = 1;
    char* qtArgv[] = {program, nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
