// The city plan of 10^6 segments with a sheet of four viewports onto it
// (tests/support/CityPlan: city::build, then city::buildSheet, through
// DrawingBuilder in-process), in the viewer's window at a 1920 × 1080
// panel, shown with its lists of layouts and layers as after opening it.
// Rows of the shared table (BenchTable.h), each cycle against its floor
// interleaved iteration by iteration:
// - the sheet's redraw (the whole plan, a half, a tenth and a fiftieth of
//   its height in the four viewports; the paper fitted): dispDraw and Qt's
//   paint, against the floor of exactly the segments and dots the pass
//   hands out for that sheet (RedrawFloor.h);
// - the switch from model space to the sheet and back, each a click on
//   the list of layouts, the redraw and Qt's paint, against a model-space
//   redraw of the plan fitted (dispDraw and Qt's paint) in the same window.
//
//   build/viewer_bench --benchmark_filter=Sheet

#include "BenchTable.h"
#include "CityPlan.h"
#include "Drawing.h"
#include "BandRedraw.h"
#include "DrawingPainter.h"
#include "RedrawFloor.h"
#include "SheetList.h"
#include "Unit1.h"
#include "UnitVal.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using benchfloor::Floor;
using benchfloor::paintNow;
using benchfloor::Visible;

constexpr std::size_t kSegments = 1000000;
constexpr int kPanelW = 1920, kPanelH = 1080;

// Built once per run.
std::shared_ptr<const drawing::Drawing> cityWithSheet()
{
    static const std::shared_ptr<const drawing::Drawing> d = [] {
        drawing::DrawingBuilder builder;
        city::build(builder, kSegments);
        city::buildSheet(builder, kSegments);
        return builder.finish();
    }();
    return d;
}

// The viewer showing the plan as after opening it (model space, fitted),
// its panel 1920 × 1080 beside the lists.
std::unique_ptr<TForm1> sheetWindow()
{
    auto f = std::make_unique<TForm1>();
    f->ShowMessage = [](const QString&) {};
    f->show();
    paintNow();
    // No file name: nothing on disk is watched for a reload.
    f->ShowDrawing(cityWithSheet(), QString());
    f->resize(kPanelW + f->Panel0->width(), kPanelH + 60);
    paintNow();
    // The lists settle their width once shown: the panel made 1920 × 1080 again.
    f->resize(f->width() + kPanelW - f->Panel1->width(), f->height() + kPanelH - f->Panel1->height());
    paintNow();
    f->dispBai(0, 0, 1);
    paintNow();
    return f;
}

drawing::View currentView(const TForm1& f)
{
    return {WinX1, WinY1, WinScale, PanelH, int(f.Panel1->width()), int(f.Panel1->height())};
}

// A click on row `i` of the list of layouts, as the pointer gives it.
void clickLayout(TForm1& f, int i)
{
    TSheetList* list = f.SheetList();
    const QPoint at = list->RowRect(i).center();
    QWidget* target = list->childAt(at);
    if (!target)
        return;
    const QPointF local = target->mapFrom(list, at);
    const QPointF global = target->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// The thread's own processor time, for where a redraw's time goes.
double threadMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double medianMs(const std::function<void()>& f)
{
    std::vector<double> t;
    for (int i = 0; i < 7; ++i) {
        const double a = threadMs();
        f();
        t.push_back(threadMs() - a);
    }
    return benchtable::median(t);
}

// Takes what the pass hands out and drops it: the traversal's own cost.
struct Discard : drawing::Output {
    void lines(std::uint32_t, const drawing::PixelSegment*, std::size_t) override {}
    void points(std::uint32_t, const drawing::PixelPoint*, std::size_t) override {}
    void polygon(std::uint32_t, const std::vector<std::vector<drawing::PixelPoint>>&) override {}
    void text(const drawing::TextRun&) override {}
};

struct Breakdown {
    double pass = 0, traversal = 0, floor = 0;
    double upper = 0, lower = 0;   // each band of the split redraw (BandRedraw.h) alone
};

Breakdown breakdown(const drawing::View& view, const drawing::RenderOptions& options, const Visible& visible)
{
    Breakdown b;
    QImage image(view.width, view.height, QImage::Format_RGB32);
    b.pass = medianMs([&] {
        image.fill(Qt::white);
        QPainter p(&image);
        paintDrawing(p, *LoadedDrawing, view, options);
    });
    auto band = [&](int from, int to) {
        return medianMs([&] {
            image.fill(Qt::white);
            paintBand(image, nullptr, from, to, *LoadedDrawing, view, options);
        });
    };
    b.upper = band(0, view.height / 2);
    b.lower = band(view.height / 2, view.height);
    Discard discard;
    b.traversal = medianMs([&] { drawing::render(*LoadedDrawing, view, discard, options); });
    b.floor = medianMs([&] {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 0));
        p.drawLines(visible.lines_.data(), int(visible.lines_.size()));
        p.drawPoints(visible.dots_.data(), int(visible.dots_.size()));
    });
    return b;
}

// Model space fitted into the same panel, as the viewer's fit does it.
drawing::View fittedModelView(const drawing::View& panel)
{
    const drawing::Bounds e = *LoadedDrawing->extents();
    drawing::View v = panel;
    v.scale = 0.95 * std::min(panel.width / (e.x2 - e.x1), panel.height / (e.y2 - e.y1));
    v.x1 = (e.x1 + e.x2) / 2 - panel.width / 2.0 / v.scale;
    v.y1 = (e.y1 + e.y2) / 2 - panel.height / 2.0 / v.scale;
    return v;
}

void BM_SheetRedraw(benchmark::State& state)
{
    benchtable::Row& r =
        benchtable::row("redraw, sheet of four viewports (1:1, 1:2, 1:10, 1:50)", "10^6 segments", "1920x1080", 1.5);
    auto f = sheetWindow();
    f->ShowSheet(0);
    paintNow();
    const drawing::View view = currentView(*f);
    drawing::RenderOptions options{true, true, f->LayersShown().empty() ? nullptr : &f->LayersShown()};
    options.sheet = 0;
    Visible visible;
    const drawing::RenderStats stats = drawing::render(*LoadedDrawing, view, visible, options);
    Floor floor(view);

    // Where the time goes, in the thread's processor time (the machine is
    // shared): the pass painted into a bitmap, the traversal alone, and the
    // floor's drawing; the same for model space fitted, for comparison.
    const Breakdown onSheet = breakdown(view, options, visible);
    drawing::RenderOptions modelOptions = options;
    modelOptions.sheet = -1;
    const drawing::View modelView = fittedModelView(view);
    Visible modelVisible;
    drawing::render(*LoadedDrawing, modelView, modelVisible, modelOptions);
    const Breakdown inModel = breakdown(modelView, modelOptions, modelVisible);

    benchtable::measure(
        state, r,
        [&] {
            f->dispDraw();
            paintNow();
        },
        [&] { floor.once(visible); });
    state.counters["segments"] = double(visible.lines_.size());
    state.counters["dots"] = double(visible.dots_.size());
    std::printf("sheet redraw (%dx%d): %zu items, %zu nodes visited, %zu drawn coarse; %zu segments, %zu dots "
                "visible\n",
                view.width, view.height, stats.itemsVisited, stats.nodesVisited, stats.coarseNodes, visible.lines_.size(),
                visible.dots_.size());
    std::printf("processor time (ms), median of 7: sheet pass %.2f, traversal %.2f, floor %.2f; "
                "model fitted: pass %.2f, traversal %.2f, floor %.2f (%zu segments, %zu dots)\n",
                onSheet.pass, onSheet.traversal, onSheet.floor, inModel.pass, inModel.traversal, inModel.floor,
                modelVisible.lines_.size(), modelVisible.dots_.size());
    std::printf("  in two bands, upper and lower: sheet %.2f and %.2f ms, model fitted %.2f and %.2f ms\n",
                onSheet.upper, onSheet.lower, inModel.upper, inModel.lower);
    LoadedDrawing.reset();
}
BENCHMARK(BM_SheetRedraw)->Unit(benchmark::kMillisecond)->Iterations(21);

// Per iteration: a click to the sheet, a click back to model space (each
// with its redraw and Qt's paint), then a model-space redraw of the same
// view: the floor of both switches.
void BM_SheetSwitch(benchmark::State& state)
{
    benchtable::Row& toSheet = benchtable::row("switch model -> sheet (click, redraw)", "10^6 segments + sheet",
                                               "1920x1080", 1.5);
    benchtable::Row& toModel = benchtable::row("switch sheet -> model (click, redraw)", "10^6 segments + sheet",
                                               "1920x1080", 1.5);
    toSheet.goalText = toModel.goalText = "< 1.50 (model redraw)";
    auto f = sheetWindow();
    // Both layouts visited once, so every switch returns to a view.
    clickLayout(*f, 1);
    paintNow();
    clickLayout(*f, 0);
    paintNow();
    bool bothSwitched = true;
    for (auto _ : state) {
        const auto t0 = benchtable::Clock::now();
        clickLayout(*f, 1);
        paintNow();
        const auto t1 = benchtable::Clock::now();
        bothSwitched = bothSwitched && f->SheetShown() == 0;
        clickLayout(*f, 0);
        paintNow();
        const auto t2 = benchtable::Clock::now();
        bothSwitched = bothSwitched && f->SheetShown() == -1;
        f->dispDraw();
        paintNow();
        const auto t3 = benchtable::Clock::now();
        toSheet.cycle.push_back(benchtable::microseconds(t0, t1));
        toModel.cycle.push_back(benchtable::microseconds(t1, t2));
        const double model = benchtable::microseconds(t2, t3);
        toSheet.floor.push_back(model);
        toModel.floor.push_back(model);
    }
    if (!bothSwitched)
        state.SkipWithError("a click on the list of layouts did not switch");
    state.counters["to_sheet_ratio"] = benchtable::median(toSheet.cycle) / benchtable::median(toSheet.floor);
    state.counters["to_model_ratio"] = benchtable::median(toModel.cycle) / benchtable::median(toModel.floor);
    LoadedDrawing.reset();
}
BENCHMARK(BM_SheetSwitch)->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace
