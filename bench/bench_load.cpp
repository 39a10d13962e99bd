// Loading a drawing of 10^6 segments, and the memory it takes, each in the
// same run as its floor:
// - load to first drawing on screen: the viewer's window opens the file as
//   a user does (src/open.cpp: the reader runs the DXF library in child
//   processes, records are decoded into the model as they arrive, the model
//   is finished, the view fitted and the drawing painted), timed from the
//   call to the end of Qt's paint of the panel; the floor is the DXF
//   library's bare parse of the same file with callbacks that do nothing;
// - peak memory with it loaded: the resident high-water mark of a fresh
//   process of this program showing the viewer, after opening the file and
//   painting it, above that of the same program showing the empty viewer.
//
//   build/viewer_bench --benchmark_filter=Load

#include "BenchTable.h"
#include "Drawing.h"
#include "Unit1.h"
#include "UnitVal.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

extern char** environ;

namespace {

constexpr double kSegments = 1e6;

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

void bareParse(const std::string& path)
{
    DL_CreationAdapter nothing;
    DL_Dxf dxf;
    dxf.in(path, &nothing);
}

// Opens the file in the window as the viewer does and returns once Qt has
// painted the panel with the drawing.
void openAndPaint(TForm1& f, const std::string& path)
{
    LoadedDrawing.reset();
    f.OpenDrawing(QString::fromStdString(path));
    while (!LoadedDrawing && f.isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    QCoreApplication::processEvents();
}

void BM_LoadToFirstDrawing(benchmark::State& state)
{
    benchtable::Row& r = benchtable::row("load to first drawing on screen", "10^6 segments", "default", 1.3);
    r.goalText = "<= 1.30 x bare parse";
    const std::string& path = cityFile();
    TForm1 f;
    f.ShowMessage = [](const QString&) {};
    f.show();
    QCoreApplication::processEvents();
    // Both see the file in the page cache: the first read of each is not counted.
    bareParse(path);
    openAndPaint(f, path);
    benchtable::measure(
        state, r, [&] { openAndPaint(f, path); }, [&] { bareParse(path); });
    state.counters["entities"] = LoadedDrawing ? double(LoadedDrawing->entityCount()) : 0;
    LoadedDrawing.reset();
}
BENCHMARK(BM_LoadToFirstDrawing)->Iterations(5)->Unit(benchmark::kSecond);

long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// Runs this program in peak-memory mode and returns the bytes it reports.
double peakOfChild(const std::string& dxfPath)
{
    static char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 0;
    self[n] = '\0';
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string mode = "--peak-memory=" + dxfPath;
    char* argv[] = {self, mode.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t k; rc == 0 && (k = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, std::size_t(k));
    close(fds[0]);
    if (rc == 0)
        waitpid(pid, nullptr, 0);
    long viewerKb = 0, readerKb = 0;
    if (std::sscanf(out.c_str(), "%ld %ld", &viewerKb, &readerKb) != 2)
        return 0;
    if (!dxfPath.empty())
        std::printf("peak memory: viewer %ld KiB, largest reader child %ld KiB\n", viewerKb, readerKb);
    return double(viewerKb) * 1024;
}

void BM_PeakMemoryLoaded(benchmark::State& state)
{
    benchtable::Row& r = benchtable::row("peak memory with it loaded", "10^6 segments", "default", 48);
    r.bytes = true;
    r.perUnit = kSegments;
    r.goalText = "<= 48 B per segment";
    const std::string& path = cityFile();
    for (auto _ : state) {
        r.cycle.push_back(peakOfChild(path));
        r.floor.push_back(peakOfChild(""));
    }
    state.counters["B_per_segment"] = (benchtable::median(r.cycle) - benchtable::median(r.floor)) / kSegments;
}
BENCHMARK(BM_PeakMemoryLoaded)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

// The child of the peak-memory row: the viewer shown at its default size,
// the file (if any) opened and painted; prints the process's resident
// high-water mark and the largest of its finished children's (the reader's
// processes), in KiB.
int peakMemoryChild(const char* dxfPath, char* program)
{
    int argc = 1;
    char* argv[] = {program, nullptr};
    QApplication app(argc, argv);
    TForm1 form;
    form.ShowMessage = [](const QString&) {};
    form.show();
    QCoreApplication::processEvents();
    if (dxfPath && *dxfPath)
        openAndPaint(form, dxfPath);
    QCoreApplication::processEvents();
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%ld %ld\n", statusKb("VmHWM:"), children.ru_maxrss);
    std::fflush(stdout);
    _exit(0);
}
