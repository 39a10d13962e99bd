// Loading a drawing of 10^6 segments, and the memory it takes, each in the
// same run as its floor:
// - scan: the floor of reading a DXF file, timed alone: the file (in the
//   page cache) read with pread in the tokenizer's blocks, every line found
//   with memchr, every pair split, the code and every number of a numeric
//   code through std::from_chars, on one thread, into nothing;
// - tokenizer: every pair through dxf::Tokenizer::next, the numbers of
//   numeric codes through Group::real, against the scan;
// - libdxflib's bare parse with callbacks that do nothing, against the scan
//   (a reference: the reader the viewer used before its own);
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
#include "dxf/Tokenizer.h"
#include "Unit1.h"
#include "UnitVal.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    dxf::FileSource::Open why;
    const auto src = dxf::FileSource::open(path, why);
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

void BM_ScanFloor(benchmark::State& state)
{
    benchtable::Row& r = benchtable::row("scan (floor of the reading rows)", "10^6 segments", "-", 0);
    r.goalText = "floor";
    const std::string& path = cityFile();
    benchmark::DoNotOptimize(scan(path));
    std::vector<double> c;
    for (auto _ : state) {
        const auto t0 = benchtable::Clock::now();
        benchmark::DoNotOptimize(scan(path));
        c.push_back(benchtable::microseconds(t0, benchtable::Clock::now()));
    }
    r.cycle.insert(r.cycle.end(), c.begin(), c.end());
    state.counters["scan_us"] = benchtable::median(c);
}
BENCHMARK(BM_ScanFloor)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_Tokenizer(benchmark::State& state)
{
    benchtable::Row& r = benchtable::row("tokenizer: every pair, numbers as doubles", "10^6 segments", "-", 1.2);
    r.goalText = "<= 1.20 x scan";
    const std::string& path = cityFile();
    if (tokenize(path) != scan(path))
        state.SkipWithError("the tokenizer and the scan disagree on the city plan");
    benchtable::measure(
        state, r, [&] { benchmark::DoNotOptimize(tokenize(path)); }, [&] { benchmark::DoNotOptimize(scan(path)); });
}
BENCHMARK(BM_Tokenizer)->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_BareParse(benchmark::State& state)
{
    benchtable::Row& r = benchtable::row("libdxflib's bare parse (reference)", "10^6 segments", "-", 0);
    r.goalText = "reference";
    const std::string& path = cityFile();
    benchtable::measure(
        state, r, [&] { bareParse(path); }, [&] { benchmark::DoNotOptimize(scan(path)); });
}
BENCHMARK(BM_BareParse)->Iterations(3)->Unit(benchmark::kMillisecond);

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
