// A generated city plan of 10^6 segments (tests/support/CityPlan, the plan
// scripts/gen_city.py writes as DXF), built in-process through
// DrawingBuilder, in the viewer's window at a 1920 × 1080 panel. Rows of the
// shared table (BenchTable.h), each cycle against its floor interleaved:
// - redraw with the whole drawing in view (also with the layers BUILDINGS
//   and TREES hidden), and with 1 % of its area in view: dispDraw and Qt's paint of the panel; the floor fills a bitmap,
//   draws exactly the segments and dots the viewer's pass produces for the
//   view with one drawLines and one drawPoints, and has Qt paint a widget
//   showing it;
// - one wheel notch in and out in turn: the event, the redraw, Qt's paint,
//   against the floor of the view each notch shows;
// - the same whole-drawing redraw and wheel notch on the styled plan
//   (dashed parcels and fences, ANSI31-hatched houses), against the floor
//   of the plain plan in the same view: styles may cost at most that floor
//   once more;
// - the same two on the plan with fills in model space (wide-polyline walls
//   and solid yards among the lines), against the floor of what that plan
//   shows, its fills included (one fillPath each).
// Also printed: where a redraw's time goes (the drawing pass alone, the
// traversal alone), and the memory the model keeps per segment.
//
//   build/viewer_bench --benchmark_filter=Drawing

#include "CityPlan.h"
#include "Drawing.h"
#include "BandRedraw.h"
#include "DrawingPainter.h"
#include "BenchTable.h"
#include "RedrawFloor.h"
#include "DrawingPass.h"
#include "Unit1.h"
#include "UnitVal.h"

#include <QApplication>
#include <QCursor>
#include <QWheelEvent>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using benchfloor::Floor;
using benchfloor::paintNow;
using benchfloor::Visible;

constexpr std::size_t kSegments = 1000000;
constexpr int kPanelW = 1920, kPanelH = 1080;

struct Built {
    std::shared_ptr<const drawing::Drawing> drawing;
    double retainedBytes = 0, peakBytes = 0;
};

std::size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return 0;
}

Built buildPlan(city::Style style)
{
    Built b;
    malloc_trim(0);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long rssBefore = statusKb("VmRSS:");
    const std::size_t heapBefore = heapInUse();
    {
        drawing::DrawingBuilder builder;
        city::build(builder, kSegments, style);
        b.drawing = builder.finish();
    }
    b.peakBytes = double(statusKb("VmHWM:") - rssBefore) * 1024;
    b.retainedBytes = double(heapInUse() - heapBefore);
    return b;
}

// Built once per run: the heap it keeps, and the resident high-water mark
// while building (the peak counter reset just before).
const Built& cityPlan(city::Style style = city::Style::Plain)
{
    if (style == city::Style::Styled) {
        static const Built styled = buildPlan(style);
        return styled;
    }
    if (style == city::Style::Fills) {
        static const Built fills = buildPlan(style);
        return fills;
    }
    static const Built plain = buildPlan(style);
    return plain;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The thread's own processor time: the machine is shared, and everything
// measured here runs on this thread (the offscreen platform paints in it).
double threadMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

template <typename F>
double medianMs(int reps, F&& f)
{
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) {
        const double a = threadMs();
        f();
        t.push_back(threadMs() - a);
    }
    return median(t);
}

// Takes what the pass hands out and drops it: the pass's own cost.
struct Discard : drawing::Output {
    void lines(std::uint32_t, const drawing::PixelSegment*, std::size_t) override {}
    void points(std::uint32_t, const drawing::PixelPoint*, std::size_t) override {}
    void polygon(std::uint32_t, const std::vector<std::vector<drawing::PixelPoint>>&) override {}
    void text(const drawing::TextRun&) override {}
};

std::unique_ptr<TForm1> bigWindow()
{
    auto f = std::make_unique<TForm1>();
    f->ShowMessage = [](const QString&) {};
    f->show();
    f->resize(kPanelW + 79, kPanelH + 60);
    QApplication::processEvents();
    return f;
}

drawing::View currentView(const TForm1& f)
{
    return {WinX1, WinY1, WinScale, PanelH, int(f.Panel1->width()), int(f.Panel1->height())};
}

// The plan whose view a row's floor draws: the plain plan's for the styled
// plan (styles may cost that floor once more), the plan itself otherwise.
city::Style floorStyle(city::Style style)
{
    return style == city::Style::Styled ? city::Style::Plain : style;
}

// What the floor's plan shows in the view, with the layers `o` shows.
Visible visibleIn(const drawing::View& v, const drawing::RenderOptions& o = {},
                  city::Style style = city::Style::Plain)
{
    Visible visible;
    drawing::render(*cityPlan(floorStyle(style)).drawing, v, visible, o);
    return visible;
}

// The table's drawing column, the goal and its text of a plan's rows.
struct PlanRow {
    const char* drawing;
    double goal;
    const char* goalText;   // nullptr: "<= goal"
};

PlanRow planRow(city::Style style, bool notch)
{
    switch (style) {
    case city::Style::Styled:
        return {"10^6 segments, styled", 2.0, "<= 2.00 (plain plan's floor), and <= 70 ms"};
    case city::Style::Fills:
        return {"10^6 segments, fills in model space", 1.5, notch ? "<= 1.50, and <= 70 ms" : nullptr};
    default:
        return {"10^6 segments", 1.5, notch ? "<= 1.50, and <= 70 ms" : nullptr};
    }
}

std::unique_ptr<TForm1> cityWindow(city::Style style = city::Style::Plain)
{
    auto f = bigWindow();
    LoadedDrawing = cityPlan(style).drawing;
    const drawing::Bounds e = *LoadedDrawing->extents();
    DataX1 = e.x1;
    DataY1 = e.y1;
    DataX2 = e.x2;
    DataY2 = e.y2;
    return f;
}

// One redraw case: the form redraws `LoadedDrawing` through dispDraw for the
// view that `setView` makes and Qt paints the panel, against the floor of
// the same view, interleaved.
// With `hidden` layers, the drawing is shown with its layer list (Panel0
// as wide as it opens) and those layers hidden.
void redrawCase(benchmark::State& state, const char* name, const std::function<void(TForm1&)>& setView,
                city::Style style = city::Style::Plain, std::initializer_list<int> hidden = {})
{
    const PlanRow plan = planRow(style, false);
    benchtable::Row& r = benchtable::row(name, plan.drawing, "1920x1080", plan.goal);
    if (plan.goalText)
        r.goalText = plan.goalText;
    auto f = cityWindow(style);
    if (hidden.size()) {
        f->ShowDrawing(LoadedDrawing, QString());
        f->resize(kPanelW + f->Panel0->width(), f->height());
        for (const int layer : hidden)
            f->SetLayerShown(layer, false);
    }
    setView(*f);
    paintNow();
    const drawing::View view = currentView(*f);
    const drawing::RenderOptions options{true, true, f->LayersShown().empty() ? nullptr : &f->LayersShown()};
    const Visible visible = visibleIn(view, options, style);
    Floor floor(view);

    // The drawing pass alone, painted into a bitmap, and the traversal alone:
    // where the time goes.
    QImage passImage(view.width, view.height, QImage::Format_RGB32);
    const double passMs = medianMs(7, [&] {
        passImage.fill(Qt::white);
        QPainter p(&passImage);
        paintDrawing(p, *LoadedDrawing, view, options);
    });
    Discard discard;
    drawing::RenderStats stats;
    const double traverseMs = medianMs(7, [&] { stats = drawing::render(*LoadedDrawing, view, discard, options); });
    // Each band of the split redraw alone (BandRedraw.h), one after the
    // other on this thread: on two free cores the redraw's pass takes the
    // longer of the two.
    auto bandMs = [&](int from, int to) {
        return medianMs(7, [&] {
            passImage.fill(Qt::white);
            paintBand(passImage, nullptr, from, to, *LoadedDrawing, view, options);
        });
    };
    const double upperMs = bandMs(0, view.height / 2), lowerMs = bandMs(view.height / 2, view.height);

    benchtable::measure(
        state, r,
        [&] {
            f->dispDraw();
            paintNow();
        },
        [&] { floor.once(visible); });
    state.counters["segments"] = double(visible.lines_.size());
    state.counters["dots"] = double(visible.dots_.size());
    state.counters["fills"] = double(visible.fills_.size());
    std::printf("%s (%s): drawing pass %.2f ms (traversal alone %.2f ms: %zu items, %zu nodes visited); "
                "%zu segments, %zu dots, %zu fills visible\n",
                name, plan.drawing, passMs, traverseMs, stats.itemsVisited, stats.nodesVisited,
                visible.lines_.size(), visible.dots_.size(), visible.fills_.size());
    std::printf("  in two bands: upper %.2f ms, lower %.2f ms of processor time\n", upperMs, lowerMs);
    LoadedDrawing.reset();
}

void BM_DrawingRedrawWhole(benchmark::State& state)
{
    redrawCase(state, "redraw, whole drawing in view", [](TForm1& f) { f.dispBai(0, 0, 1); });
}
BENCHMARK(BM_DrawingRedrawWhole)->Unit(benchmark::kMillisecond)->Iterations(21);

// The plan's layers, by index: "0", ROADS, PARCELS, BUILDINGS, TREES, FENCES.
void BM_DrawingRedrawLayersHidden(benchmark::State& state)
{
    redrawCase(
        state, "redraw, whole drawing, BUILDINGS and TREES hidden", [](TForm1& f) { f.dispBai(0, 0, 1); },
        city::Style::Plain, {3, 4});
}
BENCHMARK(BM_DrawingRedrawLayersHidden)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_DrawingRedrawOnePercent(benchmark::State& state)
{
    redrawCase(state, "redraw, 1 % of it in view", [](TForm1& f) {
        // A box of a tenth of the width and a tenth of the height: 1 % of
        // the area, about the middle of the plan.
        const double w = DataX2 - DataX1, h = DataY2 - DataY1;
        const double cx = DataX1 + w * 0.45, cy = DataY1 + h * 0.55;
        f.dispZoom(cx - w / 20, cy + h / 20, cx + w / 20, cy - h / 20);
    });
}
BENCHMARK(BM_DrawingRedrawOnePercent)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_DrawingStyledRedrawWhole(benchmark::State& state)
{
    redrawCase(
        state, "redraw, whole drawing in view", [](TForm1& f) { f.dispBai(0, 0, 1); }, city::Style::Styled);
}
BENCHMARK(BM_DrawingStyledRedrawWhole)->Unit(benchmark::kMillisecond)->Iterations(21);

// One wheel notch in and one out in turn, about the panel's middle, with the
// whole drawing fitted: the event, the redraw, Qt's paint; against the floor
// of the view each notch shows.
void wheelNotchCase(benchmark::State& state, city::Style style)
{
    const PlanRow plan = planRow(style, true);
    benchtable::Row& r = benchtable::row("wheel notch, redraw", plan.drawing, "1920x1080", plan.goal);
    r.goalText = plan.goalText;
    auto f = cityWindow(style);
    f->dispBai(0, 0, 1);
    QCursor::setPos(f->Panel1->mapToGlobal(QPoint(f->Panel1->width() / 2, f->Panel1->height() / 2)));
    const QPointF at(f->Panel1->width() / 2.0, f->Panel1->height() / 2.0);
    auto notch = [&](int delta) {
        QWheelEvent e(at, f->Panel1->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(f->Panel1, &e);
        paintNow();
    };
    notch(120);
    const Visible zoomedIn = visibleIn(currentView(*f), {}, style);
    notch(-120);
    const Visible fitted = visibleIn(currentView(*f), {}, style);
    Floor floor(currentView(*f));
    bool in = false;
    benchtable::measure(
        state, r,
        [&] {
            in = !in;
            notch(in ? 120 : -120);
        },
        [&] { floor.once(in ? zoomedIn : fitted); });
    LoadedDrawing.reset();
}

void BM_DrawingWheelNotch(benchmark::State& state)
{
    wheelNotchCase(state, city::Style::Plain);
}
BENCHMARK(BM_DrawingWheelNotch)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_DrawingStyledWheelNotch(benchmark::State& state)
{
    wheelNotchCase(state, city::Style::Styled);
}
BENCHMARK(BM_DrawingStyledWheelNotch)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_DrawingFillsRedrawWhole(benchmark::State& state)
{
    redrawCase(
        state, "redraw, whole drawing in view", [](TForm1& f) { f.dispBai(0, 0, 1); }, city::Style::Fills);
}
BENCHMARK(BM_DrawingFillsRedrawWhole)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_DrawingFillsWheelNotch(benchmark::State& state)
{
    wheelNotchCase(state, city::Style::Fills);
}
BENCHMARK(BM_DrawingFillsWheelNotch)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_DrawingMemory(benchmark::State& state)
{
    const Built& city = cityPlan();
    for (auto _ : state)
        benchmark::DoNotOptimize(city.drawing->entityCount());
    const double retained = city.retainedBytes / double(kSegments);
    const double peak = city.peakBytes / double(kSegments);
    state.counters["retained B/segment"] = retained;
    state.counters["peak B/segment"] = peak;
    state.counters["entities"] = double(city.drawing->entityCount());
    std::printf("%s: %zu segments in %zu entities; retained %.1f B/segment (goal <= 48), "
                "peak while building %.1f B/segment\n",
                "memory", kSegments, city.drawing->entityCount(), retained, peak);
}
BENCHMARK(BM_DrawingMemory)->Iterations(1);

}  // namespace

// The plan for the other benchmarks' rows with the drawing loaded.
std::shared_ptr<const drawing::Drawing> benchCityPlan()
{
    return cityPlan().drawing;
}
