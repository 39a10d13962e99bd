// Every interactive cycle of the built-in figure against its floor, both
// measured in the same process, interleaved iteration by iteration so that a
// busy machine slows both alike. A cycle includes the paint Qt does
// afterwards: the pending update is processed before the clock stops.
//
// Floors are the least work that puts the same pixels on screen, done with a
// bare window of the same size (an opaque panel widget and a status bar):
//   redraw       fill the panel's bitmap, one drawLines per pen of exactly the
//                visible segments, Qt's paint of the panel;
//   middle drag  Qt's paint of the panel showing the snapshot at the offset,
//                and of the readout label;
//   rubber band  Qt's paint of the old and the new outline's areas, and of the
//                readout label;
//   resize step  the window resized by the same step, the panel showing the
//                snapshot unscaled;
//   start-up     a process showing a bare window with a status bar, timed to
//                its first paint (the viewer: to its first painted drawing).
//
// Rows go into the shared table of BenchTable.h, which main prints last.
//
//   build/viewer_bench            all rows, then the table of medians
//   build/viewer_bench --benchmark_filter=Redraw

#include "BenchTable.h"
#include "Drawing.h"
#include "Unit1.h"
#include "UnitVal.h"
#include "LineMath.h"
#include "Parallel.h"
#include "ViewMath.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStatusBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

std::shared_ptr<const drawing::Drawing> benchCityPlan();
int peakMemoryChild(const char* dxfPath, char* program);

namespace {

using benchtable::Clock;
using benchtable::measure;
using benchtable::median;
using benchtable::microseconds;
using benchtable::Row;

Row& row(const std::string& name, const std::string& panel, double goal)
{
    return benchtable::row(name, "built-in figure", panel, goal);
}

// Qt's paint of whatever was marked for repaint.
void paintNow()
{
    QCoreApplication::processEvents();
}

// --- the viewer ----------------------------------------------------------------

constexpr int kPanel0W = 79;      // right panel
constexpr int kBelowPanel1 = 60;  // splitter, bottom panel and status bar

std::unique_ptr<TForm1> viewerWindow(int panelW, int panelH)
{
    auto f = std::make_unique<TForm1>();
    f->ShowMessage = [](const QString&) {};
    f->show();
    f->resize(panelW + kPanel0W, panelH + kBelowPanel1);
    paintNow();
    f->dispBai(0, 0, 1);
    paintNow();
    return f;
}

void sendMove(TForm1& f, QPointF pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(QEvent::MouseMove, pos, f.Panel1->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(f.Panel1, &e);
}

void sendButton(TForm1& f, QEvent::Type type, QPointF pos, Qt::MouseButton b, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, f.Panel1->mapToGlobal(pos), b, buttons, Qt::NoModifier);
    QApplication::sendEvent(f.Panel1, &e);
}

void sendKey(TForm1& f, int key)
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&f, &e);
}

// --- the floor's bare window ----------------------------------------------------

// An opaque panel showing one bitmap at an offset, white where the bitmap does
// not reach, optionally with the rubber band's outline.
class FloorPanel : public QWidget {
public:
    explicit FloorPanel(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    QImage image;
    QPoint offset;
    std::optional<QRect> box;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // Each rectangle under its own rectangular clip, the fastest way the
        // raster engine has; the outline as four filled strips, which is what
        // a 2-pixel stroke on whole pixels covers.
        QPainter p(this);
        const QRect shown = QRect(offset, image.size()) & rect();
        for (const QRect& r : e->region()) {
            p.setClipRect(r);
            for (const QRect& white : QRegion(r).subtracted(shown))
                p.fillRect(white, Qt::white);
            const QRect img = r & shown;
            if (!img.isEmpty())
                p.drawImage(img.topLeft(), image, img.translated(-offset));
            if (box) {
                const QRect outer = box->adjusted(-1, -1, 1, 1);
                for (const QRect& s : {QRect(outer.left(), outer.top(), outer.width(), 2),
                                       QRect(outer.left(), outer.bottom() - 1, outer.width(), 2),
                                       QRect(outer.left(), outer.top(), 2, outer.height()),
                                       QRect(outer.right() - 1, outer.top(), 2, outer.height())})
                    if (s.intersects(r))
                        p.fillRect(s & r, Qt::red);
            }
        }
    }
};

// The floor's window: the viewer's controls with the viewer's texts, placed
// by plain geometry, around a bare panel. Every cycle marks for repaint only
// what it changes; a resize repaints them all, as it does in the viewer.
class FloorWindow : public QWidget {
public:
    explicit FloorWindow(const TForm1& viewer)
        : panel(new FloorPanel(this)), right(new QWidget(this)), bottom(new QWidget(this)),
          message(new QLabel(viewer.LabelMess->text(), bottom)), edit(new QLineEdit(viewer.Edit1->text(), bottom)),
          bar(new QStatusBar(this)), mode(new QLabel(viewer.Label1->text(), bar)),
          label(new QLabel(viewer.Label2->text(), bar))
    {
        right->setAutoFillBackground(true);
        bottom->setAutoFillBackground(true);
        edit->setFocusPolicy(Qt::ClickFocus);
        mode->setGeometry(0, 0, 73, 15);
        label->setGeometry(80, 0, 400, 18);
        resize(viewer.size());
        show();
        paintNow();
    }
    FloorPanel* panel;
    QWidget* right;
    QWidget* bottom;
    QLabel* message;
    QLineEdit* edit;
    QStatusBar* bar;
    QLabel* mode;
    QLabel* label;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const int w = width(), h = height();
        panel->setGeometry(0, 0, w - kPanel0W, h - kBelowPanel1);
        right->setGeometry(w - kPanel0W, 0, kPanel0W, h - kBelowPanel1);
        bottom->setGeometry(0, h - 58, w, 40);
        message->setGeometry(0, 0, w, 23);
        edit->setGeometry(0, 23, w, 17);
        bar->setGeometry(0, h - 18, w, 18);
    }
};

QString readout(double x, double y)
{
    return QStringLiteral("X:%1，Y:%2").arg(x, 0, 'g', 10).arg(y, 0, 'g', 10);
}

// --- the figure as the floor draws it ----------------------------------------------

struct Pen {
    QColor color;
    double width;
    std::vector<lines::Segment> world;
};

const std::vector<Pen>& figure()
{
    static const std::vector<Pen> pens = {
        {QColor(0, 0, 255), 4, {{0, 0, 100, 0}, {100, 0, 100, 100}, {100, 100, 0, 100}, {0, 100, 0, 0}}},
        {QColor(255, 0, 0), 2, {{50, 50, 60, 60}, {50, 60, 60, 50}}},
    };
    return pens;
}

// Exactly the segments of the current view that reach the panel's bitmap, in
// pixels, one list per pen.
std::vector<std::vector<QLineF>> visibleSegments(QSize bitmap)
{
    const view::Window w{WinX1, WinY1, WinX2, WinY2, WinScale};
    std::vector<std::vector<QLineF>> out;
    for (const Pen& pen : figure()) {
        const double pad = pen.width + 2.0;
        const lines::Rect near{-pad, -pad, bitmap.width() + pad, bitmap.height() + pad};
        std::vector<QLineF> segs;
        for (const lines::Segment& s : pen.world) {
            const view::Point a = view::worldToPixel(w, PanelH, s.x1, s.y1);
            const view::Point b = view::worldToPixel(w, PanelH, s.x2, s.y2);
            const lines::Segment px{a.x, a.y, b.x, b.y};
            if (!lines::longEnough(px))
                continue;
            if (const auto c = lines::clipToRect(px, near))
                segs.emplace_back(c->x1, c->y1, c->x2, c->y2);
        }
        out.push_back(std::move(segs));
    }
    return out;
}

void floorRedraw(FloorPanel& panel, const std::vector<std::vector<QLineF>>& segs)
{
    panel.image.fill(Qt::white);
    {
        QPainter p(&panel.image);
        p.setRenderHint(QPainter::Antialiasing, true);
        for (size_t i = 0; i < segs.size(); ++i) {
            p.setPen(QPen(figure()[i].color, figure()[i].width));
            p.drawLines(segs[i].data(), int(segs[i].size()));
        }
    }
    panel.update();
    paintNow();
}

std::string panelName(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// --- the cycles -------------------------------------------------------------------

void BM_Redraw(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    Row& r = row("redraw after a view change", panelName(w, h), 1.3);
    auto f = viewerWindow(w, h);
    FloorWindow floor(*f);
    floor.panel->image = QImage(floor.panel->size(), QImage::Format_RGB32);
    QCursor::setPos(f->Panel1->mapToGlobal(QPoint(w / 2, h / 2)));

    // The two views the cycle alternates between, and what each shows.
    sendKey(*f, Qt::Key_PageDown);
    const auto zoomedIn = visibleSegments(f->Panel1->size());
    sendKey(*f, Qt::Key_PageUp);
    const auto fitted = visibleSegments(f->Panel1->size());
    paintNow();

    bool in = false;
    measure(
        state, r,
        [&] {
            in = !in;
            sendKey(*f, in ? Qt::Key_PageDown : Qt::Key_PageUp);
            paintNow();
        },
        [&] { floorRedraw(*floor.panel, in ? zoomedIn : fitted); });
}
BENCHMARK(BM_Redraw)->Args({400, 300})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The pointer swings back and forth along a 40-pixel path.
double swing(int i) { return std::abs(i % 80 - 40); }

void BM_MiddleDragMove(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const bool city = state.range(2) != 0;
    Row& r = benchtable::row("middle-drag move (preview)", city ? "10^6 segments" : "built-in figure",
                             panelName(w, h), 1.2);
    auto f = viewerWindow(w, h);
    if (city) {
        // The drawing loaded and fitted, as after opening it.
        LoadedDrawing = benchCityPlan();
        const drawing::Bounds e = *LoadedDrawing->extents();
        DataX1 = e.x1;
        DataY1 = e.y1;
        DataX2 = e.x2;
        DataY2 = e.y2;
        f->dispBai(0, 0, 1);
        paintNow();
    }
    FloorWindow floor(*f);
    floor.panel->image = f->RepBmp->copy();
    const QPointF start(w / 2.0, h / 2.0);
    sendButton(*f, QEvent::MouseButtonPress, start, Qt::MiddleButton, Qt::MiddleButton);
    sendMove(*f, start, Qt::MiddleButton);   // takes the snapshot
    paintNow();

    int i = 0;
    QPoint d;
    measure(
        state, r,
        [&] {
            ++i;
            d = QPoint(int(swing(i)) + 1, int(swing(i + 20)) / 2 + 1);
            sendMove(*f, start + d, Qt::MiddleButton);
            paintNow();
        },
        [&] {
            floor.label->setText(readout(start.x() + d.x(), start.y() + d.y()));
            floor.panel->offset = d;
            floor.panel->update();
            paintNow();
        });
    sendButton(*f, QEvent::MouseButtonRelease, start + d, Qt::MiddleButton, Qt::NoButton);
    paintNow();
    LoadedDrawing.reset();
}
BENCHMARK(BM_MiddleDragMove)->Args({400, 300, 0})->Args({1920, 1080, 0})->Args({1920, 1080, 1})->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// The area a 2-pixel antialiased outline of the box touches.
QRegion outlineArea(const QRect& box)
{
    const QRect outer = box.adjusted(-2, -2, 3, 3);
    const QRect inner = box.adjusted(2, 2, -1, -1);
    return inner.isValid() ? QRegion(outer).subtracted(inner) : QRegion(outer);
}

void BM_RubberBandMove(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    Row& r = row("rubber-band move", panelName(w, h), 1.5);
    auto f = viewerWindow(w, h);
    FloorWindow floor(*f);
    floor.panel->image = f->RepBmp->copy();
    const QPoint start(w / 4, h / 4);
    sendButton(*f, QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
    sendMove(*f, QPointF(w / 2, h / 2), Qt::RightButton);
    paintNow();

    int i = 0;
    QPoint end;
    measure(
        state, r,
        [&] {
            ++i;
            end = QPoint(w / 2 + int(swing(i)), h / 2 + int(swing(i + 20)));
            sendMove(*f, end, Qt::RightButton);
            paintNow();
        },
        [&] {
            floor.label->setText(readout(end.x(), end.y()));
            const QRect box(start, QSize(end.x() - start.x(), end.y() - start.y()));
            QRegion dirty = outlineArea(box);
            if (floor.panel->box)
                dirty += outlineArea(*floor.panel->box);
            floor.panel->box = box;
            floor.panel->update(dirty);
            paintNow();
        });
    sendButton(*f, QEvent::MouseButtonRelease, QPoint(w / 2, h / 2), Qt::RightButton, Qt::NoButton);
}
BENCHMARK(BM_RubberBandMove)->Args({400, 300})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_ResizeStep(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    Row& r = row("resize step", panelName(w, h), 1.3);
    auto f = viewerWindow(w, h);
    FloorWindow floor(*f);
    floor.panel->image = f->RepBmp->copy();
    const QSize a = f->size(), b = a - QSize(37, 23);
    bool small = false;
    measure(
        state, r,
        [&] {
            small = !small;
            f->resize(small ? b : a);
            paintNow();
        },
        [&] {
            floor.resize(small ? b : a);
            paintNow();
        });
}
BENCHMARK(BM_ResizeStep)->Args({400, 300})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// --- start-up, in fresh processes --------------------------------------------------

const char* gSelf = nullptr;

}  // namespace

// Starts this program in first-paint mode and returns the microseconds from
// the start of the process to its first paint: `what` is "viewer", "bare",
// or "drawing:" and a file the viewer opens as if named on its command line.
double timedStart(const std::string& what)
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string mode = std::string("--first-paint=") + what;
    char* argv[] = {const_cast<char*>(gSelf), mode.data(), nullptr};
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const int rc = posix_spawn(&pid, gSelf, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char byte = 0;
    const bool painted = rc == 0 && read(fds[0], &byte, 1) == 1;
    const auto t1 = Clock::now();
    close(fds[0]);
    if (rc == 0)
        waitpid(pid, nullptr, 0);
    return painted ? microseconds(t0, t1) : 0;
}

namespace {

void BM_StartUp(benchmark::State& state)
{
    Row& r = row("start-up to first painted drawing", "default", 1.15);
    // Every start after the first finds the settings file the first one wrote.
    std::remove("/tmp/viewer-bench-startup.ini");
    timedStart("viewer");
    for (auto _ : state) {
        r.cycle.push_back(timedStart("viewer"));
        r.floor.push_back(timedStart("bare"));
    }
    state.counters["cycle_us"] = median(r.cycle);
    state.counters["floor_us"] = median(r.floor);
    state.counters["ratio"] = median(r.cycle) / median(r.floor);
}
BENCHMARK(BM_StartUp)->Iterations(21)->Unit(benchmark::kMillisecond);

// Reports the first paint of the widget `isTarget` accepts, once Qt has
// finished that paint, and ends the process.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<bool(QObject*)> isTarget) : isTarget_(std::move(isTarget)) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !seen_ && isTarget_(o)) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                const char byte = '1';
                if (write(STDOUT_FILENO, &byte, 1) != 1) {}
                _exit(0);
            });
        }
        return false;
    }

private:
    std::function<bool(QObject*)> isTarget_;
    bool seen_ = false;
};

int firstPaintChild(const std::string& what, char* program)
{
    int argc = 1;
    char* argv[] = {program, nullptr};
    QApplication app(argc, argv);
    if (what == "bare") {
        QMainWindow window;
        window.resize(320, 240);
        window.statusBar()->showMessage(QStringLiteral("ready"));
        FirstPaint probe([&](QObject* o) { return o == &window; });
        app.installEventFilter(&probe);
        window.show();
        return app.exec();
    }
    // With a file: the first paint of the panel once the drawing is in, as
    // src/main.cpp opens a file named on the command line.
    const std::string drawingPrefix = "drawing:";
    const bool withFile = what.compare(0, drawingPrefix.size(), drawingPrefix) == 0;
    TForm1 form;
    if (withFile)
        form.ShowMessage = [](const QString&) {};
    FirstPaint probe([&](QObject* o) { return o == form.im && form.RepBmp && (!withFile || LoadedDrawing); });
    app.installEventFilter(&probe);
    form.show();
    if (withFile)
        form.OpenDrawingFile(what.substr(drawingPrefix.size()));
    return app.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    gSelf = "/proc/self/exe";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's settings file goes next to this program name, out of the way.
    char program[] = "/tmp/viewer-bench";
    if (argc == 2 && std::strncmp(argv[1], "--first-paint=", 14) == 0) {
        // Opening a file changes the settings a plain start finds.
        char startup[] = "/tmp/viewer-bench-startup";
        char launch[] = "/tmp/viewer-bench-launch";
        return firstPaintChild(argv[1] + 14, std::strncmp(argv[1] + 14, "drawing:", 8) == 0 ? launch : startup);
    }
    if (argc == 2 && std::strncmp(argv[1], "--peak-memory=", 14) == 0) {
        char memory[] = "/tmp/viewer-bench-memory";
        return peakMemoryChild(argv[1] + 14, memory);
    }
    static char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        gSelf = self;
    }
    // The redraw in one piece, as on one core, beside the split one.
    if (!qEnvironmentVariableIsEmpty("VIEWER_BENCH_ONE_BAND"))
        drawing::parallelWork() = false;
    int qtArgc = 1;
    char* qtArgv[] = {program, nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchtable::printTable();
    return 0;
}
