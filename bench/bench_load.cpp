// Reading a generated city plan (scripts/gen_city.py) of 10^6 segments, the
// same segments in many small entities (`--entities`: lines, inserts, arcs,
// circles, short polylines, about 352 000 entities), and with
// VIEWER_BENCH_1E7=1 also of 10^7 segments (about 470 MB; each file written
// once into the build tree), each row against its floor in the same run:
// - scan: the floor of every reading row, timed alone: the file (in the
//   page cache) read with pread in the tokenizer's blocks, every line found
//   with memchr, every pair split, the code and every number of a numeric
//   code through std::from_chars, on one thread, into nothing;
// - tokenizer: every pair through dxf::Tokenizer::next, the numbers of
//   numeric codes through Group::real, against the scan;
// - reader alone: dxf::readFile into a Sink that only counts its calls,
//   against the scan;
// - libdxflib's bare parse with callbacks that do nothing, against the scan
//   (a reference: the library the viewer read with before; 10^6 only);
// - launch to first drawing on screen: a fresh process of this program
//   showing the viewer with the file named on its command line, to the
//   first paint of the drawing, against a bare window's start plus the scan;
// - load to first drawing on screen: the viewer's window opens the file as
//   a user does (src/open.cpp: the read on a worker thread, the model's
//   finish, the fit, the redraw), timed from OpenDrawing to the end of Qt's
//   paint of the panel, against the scan;
// - peak memory with it loaded: the resident high-water mark of a fresh
//   process of this program showing the viewer, after opening the file and
//   painting it, above that of the same program showing the empty viewer;
//   and that peak against the memory still held once the drawing is shown;
// - cancel latency (10^7): Esc's flag set while the worker reads (at half
//   the file) or finishes the model, to the worker's read stopped.
//
//   build/viewer_bench --benchmark_filter=Load
//   VIEWER_BENCH_1E7=1 build/viewer_bench --benchmark_filter=Load

#include "BenchTable.h"
#include "LoadMachinery.h"
#include "Drawing.h"
#include "Unit1.h"
#include "UnitVal.h"
#include "dxf/DxfReader.h"
#include "dxf/Tokenizer.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

extern char** environ;

double timedStart(const std::string& what);

namespace {

using namespace benchload;

struct Plan {
    const char* drawing;   // the table's drawing column
    const char* file;      // in the build tree
    long segments;
    const char* variant;   // the generator's option ("" for the plain plan)
};
const Plan kPlan6{"10^6 segments", "city_1e6.dxf", 1000000, ""};
const Plan kPlan7{"10^7 segments", "city_1e7.dxf", 10000000, ""};
// The same segments in many small entities, as most drawings are made.
const Plan kPlanEntities{"10^6 segments, 352 000 entities", "city_1e6_entities.dxf", 1000000, "--entities"};

// Written once per build tree by the repository's generator.
std::string planFile(const Plan& plan)
{
    const std::string p = std::string(VIEWER_BENCH_DIR) + "/" + plan.file;
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) {
        const std::string cmd = "/usr/bin/python3 '" + std::string(VIEWER_SOURCE_DIR) + "/scripts/gen_city.py' '" +
                                p + "' --segments " + std::to_string(plan.segments) + " " + plan.variant;
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "bench_load: could not generate %s\n", p.c_str());
    }
    return p;
}

void bareParse(const std::string& path)
{
    DL_CreationAdapter nothing;
    DL_Dxf dxf;
    dxf.in(path, &nothing);
}

// Codes whose values are numbers; the same table for the scan and the tokenizer row.
const std::array<bool, 1072>& numericCodes()
{
    static const std::array<bool, 1072> table = [] {
        std::array<bool, 1072> t{};
        for (int c = 0; c < 1072; ++c) {
            const dxf::ValueType v = dxf::valueType(c);
            t[std::size_t(c)] = v != dxf::ValueType::String && v != dxf::ValueType::Binary;
        }
        return t;
    }();
    return table;
}

bool numeric(int code) { return code >= 0 && code < 1072 && numericCodes()[std::size_t(code)]; }

// The least a reader of text DXF must do: read the file in blocks, find
// the lines, parse the codes and the numbers. LF line ends (the city plan's).
// Returns a sum of everything parsed, so that nothing is left out.
double scan(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const std::size_t block = dxf::Tokenizer::kBlockSize;
    static std::vector<char> buf(block + dxf::Tokenizer::kMaxLine);
    std::size_t have = 0;
    unsigned long long offset = 0;
    double sum = 0;
    bool haveCode = false;
    int code = 0;
    for (;;) {
        const ssize_t n = pread(fd, buf.data() + have, block, off_t(offset));
        if (n <= 0)
            break;
        offset += std::size_t(n);
        have += std::size_t(n);
        const char* p = buf.data();
        const char* const e = buf.data() + have;
        for (const char* nl; (nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(e - p)))); p = nl + 1) {
            if (!haveCode) {
                const char* c = p;
                while (c < nl && *c == ' ')
                    ++c;
                std::from_chars(c, nl, code);
                haveCode = true;
                continue;
            }
            haveCode = false;
            if (numeric(code)) {
                double v = 0;
                std::from_chars(p, nl, v);
                sum += v;
            }
            sum += code;
        }
        have = std::size_t(e - p);
        std::memmove(buf.data(), p, have);
    }
    ::close(fd);
    return sum;
}

// Every pair through the tokenizer, every number of a numeric code as a double.
double tokenize(const std::string& path)
{
    readers::FileSource::Open why;
    const auto src = readers::FileSource::open(path, why);
    if (!src)
        return 0;
    dxf::Tokenizer t(*src);
    dxf::Group g;
    double sum = 0;
    while (t.next(g) == dxf::Tokenizer::Status::Ok) {
        if (numeric(g.code)) {
            double v = 0;
            g.real(v);
            sum += v;
        }
        sum += g.code;
    }
    return sum;
}

std::size_t readAlone(const std::string& path)
{
    CountingSink sink;
    const readers::ReadResult r = dxf::readFile(path, sink, {});
    return r.status == readers::ReadResult::Ok ? sink.calls : 0;
}

void timeScan(benchmark::State& state, const Plan& plan)
{
    benchtable::Row& r = benchtable::row("scan (floor of the reading rows)", plan.drawing, "-", 0);
    r.goalText = "floor";
    const std::string path = planFile(plan);
    benchmark::DoNotOptimize(scan(path));   // into the page cache
    std::vector<double> c;
    for (auto _ : state) {
        const auto t0 = benchtable::Clock::now();
        benchmark::DoNotOptimize(scan(path));
        c.push_back(benchtable::microseconds(t0, benchtable::Clock::now()));
    }
    r.cycle.insert(r.cycle.end(), c.begin(), c.end());
    state.counters["scan_us"] = benchtable::median(c);
}

void timeTokenizer(benchmark::State& state, const Plan& plan)
{
    benchtable::Row& r = benchtable::row("tokenizer: every pair, numbers as doubles", plan.drawing, "-", 1.2);
    r.goalText = "<= 1.20 x scan";
    const std::string path = planFile(plan);
    if (tokenize(path) != scan(path))
        state.SkipWithError("the tokenizer and the scan disagree on the city plan");
    CpuSamples cpu;
    benchtable::measure(
        state, r, cpu.timed(cpu.cycle, [&] { benchmark::DoNotOptimize(tokenize(path)); }),
        cpu.timed(cpu.floor, [&] { benchmark::DoNotOptimize(scan(path)); }));
    cpu.report(state);
}

void timeReader(benchmark::State& state, const Plan& plan)
{
    benchtable::Row& r = benchtable::row("reader alone: file to a counting Sink", plan.drawing, "-", 1.5);
    r.goalText = "<= 1.50 x scan";
    const std::string path = planFile(plan);
    if (readAlone(path) == 0)
        state.SkipWithError("the reader failed on the city plan");
    CpuSamples cpu;
    benchtable::measure(
        state, r, cpu.timed(cpu.cycle, [&] { benchmark::DoNotOptimize(readAlone(path)); }),
        cpu.timed(cpu.floor, [&] { benchmark::DoNotOptimize(scan(path)); }));
    cpu.report(state);
}

void timeBareParse(benchmark::State& state, const Plan& plan)
{
    benchtable::Row& r = benchtable::row("libdxflib's bare parse (reference)", plan.drawing, "-", 0);
    r.goalText = "reference";
    const std::string path = planFile(plan);
    benchtable::measure(
        state, r, [&] { bareParse(path); }, [&] { benchmark::DoNotOptimize(scan(path)); });
}

void timeFirstDrawing(benchmark::State& state, const Plan& plan)
{
    benchtable::Row& r = benchtable::row("load to first drawing on screen", plan.drawing, "default", 3);
    r.goalText = "<= 3.00 x scan";
    const std::string path = planFile(plan);
    TForm1 f;
    f.ShowMessage = [](const QString&) {};
    f.show();
    QCoreApplication::processEvents();
    // Both see the file in the page cache: the first read of each is not counted.
    benchmark::DoNotOptimize(scan(path));
    openAndPaint(f, path);
    CpuSamples cpu;
    benchtable::measure(
        state, r, cpu.timed(cpu.cycle, [&] { openAndPaint(f, path); }),
        cpu.timed(cpu.floor, [&] { benchmark::DoNotOptimize(scan(path)); }));
    cpu.report(state);
    state.counters["entities"] = LoadedDrawing ? double(LoadedDrawing->entityCount()) : 0;
    LoadedDrawing.reset();
}

// The viewer started with the file named on its command line, to the end
// of the first paint of the drawing, against a bare window's start plus the
// scan: the start and the read the viewer cannot do without.
void timeLaunch(benchmark::State& state, const Plan& plan)
{
    benchtable::Row& r = benchtable::row("launch to first drawing on screen", plan.drawing, "default", 3.5);
    r.goalText = "<= 3.50 x (bare launch + scan)";
    const std::string path = planFile(plan);
    // The page cache, and the settings file the later starts find.
    benchmark::DoNotOptimize(scan(path));
    if (timedStart("drawing:" + path) == 0)
        state.SkipWithError("the viewer did not show the city plan");
    for (auto _ : state) {
        r.cycle.push_back(timedStart("drawing:" + path));
        const double bare = timedStart("bare");
        const auto t0 = benchtable::Clock::now();
        benchmark::DoNotOptimize(scan(path));
        r.floor.push_back(bare + benchtable::microseconds(t0, benchtable::Clock::now()));
    }
    state.counters["cycle_us"] = benchtable::median(r.cycle);
    state.counters["floor_us"] = benchtable::median(r.floor);
}

void measurePeak(benchmark::State& state, const Plan& plan)
{
    benchtable::Row& r = benchtable::row("peak memory with it loaded", plan.drawing, "default", 48);
    r.bytes = true;
    r.perUnit = double(plan.segments);
    r.goalText = "<= 48 B per segment";
    benchtable::Row& during = benchtable::row("peak during the read / held once shown", plan.drawing, "default", 1.5);
    during.goalText = "<= 1.50";
    during.scale = 1.0 / 1024;
    during.unit = " KiB";
    const std::string path = planFile(plan);
    for (auto _ : state) {
        const Peak loaded = peakOfChild(path), empty = peakOfChild("");
        r.cycle.push_back(loaded.hwm);
        r.floor.push_back(empty.hwm);
        during.cycle.push_back(loaded.hwm - empty.hwm);
        during.floor.push_back(loaded.rss - empty.rss);
    }
    state.counters["B_per_segment"] =
        (benchtable::median(r.cycle) - benchtable::median(r.floor)) / double(plan.segments);
}

// The viewer's worker (src/open.cpp) read and finish on a thread; the flag
// Esc sets is set here once the worker is in the phase, and the time runs
// until the worker stops.
double cancelLatency(const std::string& path, bool inFinish)
{
    std::atomic<bool> cancel{false}, finishing{false}, done{false};
    std::atomic<double> fraction{0};
    benchtable::Clock::time_point stopped;
    std::thread worker([&] {
        drawing::DrawingBuilder builder;
        const auto progress = [&](double f) {
            fraction = f;
            return !cancel;
        };
        const readers::ReadResult r = dxf::readFile(path, builder, progress);
        if (r.status == readers::ReadResult::Ok) {
            finishing = true;
            benchmark::DoNotOptimize(builder.finish(progress));
        }
        stopped = benchtable::Clock::now();
        done = true;
    });
    while (!done && !(inFinish ? finishing.load() : fraction >= 0.5))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    const auto t0 = benchtable::Clock::now();
    cancel = true;
    worker.join();
    return benchtable::microseconds(t0, stopped);
}

void measureCancel(benchmark::State& state, const Plan& plan, bool inFinish)
{
    benchtable::Row& r = benchtable::row(inFinish ? "cancel: Esc to read stopped, in the model's finish"
                                                  : "cancel: Esc to read stopped, while reading (at 50 %)",
                                         plan.drawing, "-", 0);
    r.goalText = "reported";
    const std::string path = planFile(plan);
    for (auto _ : state)
        r.cycle.push_back(cancelLatency(path, inFinish));
    state.counters["latency_us"] = benchtable::median(r.cycle);
}

bool largePlan()
{
    const char* v = std::getenv("VIEWER_BENCH_1E7");
    return v && *v && std::strcmp(v, "0") != 0;
}

// The rows of one plan, in the table's order. The reference row and the
// cancel rows are for the plain plans only, the launch row for those of 10^6.
void registerPlan(const Plan& plan, const char* tag, bool large, bool reference = true)
{
    using benchmark::RegisterBenchmark;
    const std::string p = std::string("Load/");
    const int quick = large ? 3 : 9;
    RegisterBenchmark((p + "scan/" + tag).c_str(), [&plan](benchmark::State& s) { timeScan(s, plan); })
        ->Iterations(quick)->Unit(benchmark::kMillisecond);
    RegisterBenchmark((p + "tokenizer/" + tag).c_str(), [&plan](benchmark::State& s) { timeTokenizer(s, plan); })
        ->Iterations(quick)->Unit(benchmark::kMillisecond);
    RegisterBenchmark((p + "reader/" + tag).c_str(), [&plan](benchmark::State& s) { timeReader(s, plan); })
        ->Iterations(quick)->Unit(benchmark::kMillisecond);
    if (!large && reference)
        RegisterBenchmark((p + "bareParse/" + tag).c_str(), [&plan](benchmark::State& s) { timeBareParse(s, plan); })
            ->Iterations(3)->Unit(benchmark::kMillisecond);
    RegisterBenchmark((p + "firstDrawing/" + tag).c_str(), [&plan](benchmark::State& s) { timeFirstDrawing(s, plan); })
        ->Iterations(large ? 2 : 5)->Unit(benchmark::kMillisecond);
    if (!large)
        RegisterBenchmark((p + "launch/" + tag).c_str(), [&plan](benchmark::State& s) { timeLaunch(s, plan); })
            ->Iterations(7)->Unit(benchmark::kMillisecond);
    RegisterBenchmark((p + "peakMemory/" + tag).c_str(), [&plan](benchmark::State& s) { measurePeak(s, plan); })
        ->Iterations(large ? 1 : 3)->Unit(benchmark::kSecond);
    if (large) {
        for (bool inFinish : {false, true})
            RegisterBenchmark((p + (inFinish ? "cancelInFinish/" : "cancelWhileReading/") + tag).c_str(),
                              [&plan, inFinish](benchmark::State& s) { measureCancel(s, plan, inFinish); })
                ->Iterations(3)->Unit(benchmark::kMillisecond);
    }
}

const bool registered = [] {
    registerPlan(kPlan6, "1e6", false);
    registerPlan(kPlanEntities, "1e6entities", false, false);
    if (largePlan())
        registerPlan(kPlan7, "1e7", true);
    return true;
}();

long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return 0;
}

}  // namespace

std::string benchload::cityDxf1e6() { return planFile(kPlan6); }

// Opens the file in the window as the viewer does and returns once Qt has
// painted the panel with the drawing.
void benchload::openAndPaint(TForm1& f, const std::string& path)
{
    LoadedDrawing.reset();
    f.OpenDrawing(QString::fromStdString(path));
    // Sleeps until the next event (progress, the end of the load): the
    // overload with a time limit drops WaitForMoreEvents and would spin,
    // taking a core from the reading threads.
    while (!LoadedDrawing && f.isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

// CPU time of the whole process (every thread), for the counters that
// compare the rows' work apart from how much of the machine they got.
double benchload::cpuMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Runs this program in peak-memory mode and returns what it reports.
benchload::Peak benchload::peakOfChild(const std::string& dxfPath)
{
    static char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    self[n] = '\0';
    int fds[2];
    if (pipe(fds) != 0)
        return {};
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
    long hwmKb = 0, rssKb = 0;
    if (std::sscanf(out.c_str(), "%ld %ld", &hwmKb, &rssKb) != 2)
        return {};
    return {double(hwmKb) * 1024, double(rssKb) * 1024};
}

// The child of the peak-memory rows: the viewer shown at its default size,
// the file (if any) opened and painted; prints the process's resident
// high-water mark and what it still holds resident, in KiB.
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
        benchload::openAndPaint(form, dxfPath);
    QCoreApplication::processEvents();
    std::printf("%ld %ld\n", statusKb("VmHWM:"), statusKb("VmRSS:"));
    std::fflush(stdout);
    _exit(0);
}
