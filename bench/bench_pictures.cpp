// A 20-megapixel scan (5472 × 3648, JPEG) under the generated city plan of
// 10^6 segments, covering its extents, in the viewer's window at a
// 1920 × 1080 panel. Rows of the shared table (BenchTable.h), each against
// the same window redrawing the same view of the plan without the scan,
// interleaved:
// - the redraw at the fit and one wheel notch in, the scan's copy for the
//   view already made: dispDraw and Qt's paint;
// - the first redraw after the drawing is shown, the scan not decoded yet:
//   it must not wait for the decode (the picture appears when its copy is
//   made, then a redraw shows it; the time until then is printed).
//
//   build/viewer_bench --benchmark_filter=Scan

#include "BenchTable.h"
#include "CityPlan.h"
#include "Drawing.h"
#include "PictureCache.h"
#include "Unit1.h"
#include "UnitVal.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

std::shared_ptr<const drawing::Drawing> benchCityPlan();

namespace {

constexpr int kPanelW = 1920, kPanelH = 1080;
constexpr int kScanW = 5472, kScanH = 3648;

// A scan-like picture: paper grey, with dark lines every 64 pixels.
const std::string& scanFile()
{
    static const std::string path = [] {
        QImage scan(kScanW, kScanH, QImage::Format_RGB32);
        scan.fill(qRgb(236, 232, 220));
        QPainter p(&scan);
        p.setPen(QPen(QColor(40, 40, 60), 2));
        for (int x = 0; x < kScanW; x += 64)
            p.drawLine(x, 0, x + kScanH / 3, kScanH);
        for (int y = 0; y < kScanH; y += 64)
            p.drawLine(0, y, kScanW, y);
        p.end();
        const std::string file =
            QDir::tempPath().toStdString() + "/viewer-bench-scan-" + std::to_string(QCoreApplication::applicationPid()) + ".jpg";
        scan.save(QString::fromStdString(file), "jpg", 90);
        return file;
    }();
    return path;
}

// The plan once more, with the scan over its extents (drawn under it).
std::shared_ptr<const drawing::Drawing> planWithScan()
{
    static const std::shared_ptr<const drawing::Drawing> d = [] {
        drawing::DrawingBuilder builder;
        const std::shared_ptr<const drawing::Drawing> plain = benchCityPlan();
        const drawing::Bounds e = *plain->extents();
        drawing::Image scan;
        scan.origin = {e.x1, e.y1};
        scan.u = {e.x2 - e.x1, 0};
        scan.v = {0, e.y2 - e.y1};
        scan.boundary = {{e.x1, e.y1}, {e.x2, e.y1}, {e.x2, e.y2}, {e.x1, e.y2}};
        scan.file = scanFile();
        scan.pixelWidth = kScanW;
        scan.pixelHeight = kScanH;
        builder.add(drawing::Props{}, scan);
        city::build(builder, 1000000);
        return builder.finish();
    }();
    return d;
}

void paintNow()
{
    QCoreApplication::processEvents();
}

std::unique_ptr<TForm1> planWindow()
{
    auto f = std::make_unique<TForm1>();
    f->ShowMessage = [](const QString&) {};
    f->show();
    f->resize(kPanelW + 79, kPanelH + 60);
    QApplication::processEvents();
    LoadedDrawing = benchCityPlan();
    const drawing::Bounds e = *LoadedDrawing->extents();
    DataX1 = e.x1;
    DataY1 = e.y1;
    DataX2 = e.x2;
    DataY2 = e.y2;
    f->dispBai(0, 0, 1);
    paintNow();
    return f;
}

// Until the window's pictures have all arrived and been drawn; the time it
// took in milliseconds.
double waitForPictures(TForm1& f)
{
    const auto t0 = benchtable::Clock::now();
    for (int i = 0; i < 20000; ++i) {
        paintNow();
        if (!f.Pictures()->busy())
            break;
        QThread::msleep(1);
    }
    for (int i = 0; i < 5; ++i)
        paintNow();
    return benchtable::microseconds(t0, benchtable::Clock::now()) / 1000;
}

void notch(TForm1& f, int delta)
{
    const QPointF at(f.Panel1->width() / 2.0, f.Panel1->height() / 2.0);
    QWheelEvent e(at, f.Panel1->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.Panel1, &e);
    paintNow();
}

// The redraw of the view with the scan, its copy made, against the same
// redraw without it.
void scanRedraw(benchmark::State& state, const char* name, int notches)
{
    benchtable::Row& r = benchtable::row(name, "10^6 segments + 20 MP scan", "1920x1080", 1.5);
    r.goalText = "<= 1.50 (the plan alone)";
    auto f = planWindow();
    QCursor::setPos(f->Panel1->mapToGlobal(QPoint(f->Panel1->width() / 2, f->Panel1->height() / 2)));
    for (int i = 0; i < notches; ++i)
        notch(*f, 120);
    LoadedDrawing = planWithScan();
    f->dispDraw();
    waitForPictures(*f);
    benchtable::measure(
        state, r,
        [&] {
            LoadedDrawing = planWithScan();
            f->dispDraw();
            paintNow();
        },
        [&] {
            LoadedDrawing = benchCityPlan();
            f->dispDraw();
            paintNow();
        });
    LoadedDrawing.reset();
}

void BM_ScanRedrawFit(benchmark::State& state)
{
    scanRedraw(state, "redraw, whole drawing in view, scan under it", 0);
}
BENCHMARK(BM_ScanRedrawFit)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_ScanRedrawNotchIn(benchmark::State& state)
{
    scanRedraw(state, "redraw, one wheel notch in, scan under it", 1);
}
BENCHMARK(BM_ScanRedrawNotchIn)->Unit(benchmark::kMillisecond)->Iterations(21);

// The first redraw with nothing decoded: the cache forgets the scan before
// each, and the decode runs out of the clock before the next iteration.
void BM_ScanFirstRedraw(benchmark::State& state)
{
    benchtable::Row& r = benchtable::row("first redraw, scan not decoded yet", "10^6 segments + 20 MP scan",
                                         "1920x1080", 1.5);
    r.goalText = "<= 1.50 (the plan alone)";
    auto f = planWindow();
    std::vector<double> cycle, floor, arrival;
    for (auto _ : state) {
        f->Pictures()->setDrawingFile(std::string());
        LoadedDrawing = planWithScan();
        const auto t0 = benchtable::Clock::now();
        f->dispDraw();
        paintNow();
        const auto t1 = benchtable::Clock::now();
        arrival.push_back(benchtable::microseconds(t0, t1) / 1000 + waitForPictures(*f));
        LoadedDrawing = benchCityPlan();
        const auto t2 = benchtable::Clock::now();
        f->dispDraw();
        paintNow();
        const auto t3 = benchtable::Clock::now();
        cycle.push_back(benchtable::microseconds(t0, t1));
        floor.push_back(benchtable::microseconds(t2, t3));
    }
    r.cycle.insert(r.cycle.end(), cycle.begin(), cycle.end());
    r.floor.insert(r.floor.end(), floor.begin(), floor.end());
    state.counters["cycle_us"] = benchtable::median(cycle);
    state.counters["floor_us"] = benchtable::median(floor);
    state.counters["picture_ms"] = benchtable::median(arrival);
    std::printf("first redraw with the scan not decoded: %.1f ms; the picture on screen after %.0f ms\n",
                benchtable::median(cycle) / 1000, benchtable::median(arrival));
    LoadedDrawing.reset();
}
BENCHMARK(BM_ScanFirstRedraw)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace
