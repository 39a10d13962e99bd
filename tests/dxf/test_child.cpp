// Reading in a child process: the same calls as in process, and a child that
// crashes, hangs or is cancelled ends the read with a clear answer.

#include "Recorder.h"
#include "dxf/ChildReader.h"
#include "dxf/DxfReader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string fixture(const std::string& name) { return std::string(DXF_FIXTURES) + "/" + name; }

// Reads the whole file in binary mode; a file that cannot be opened gives an empty string rather
// than an error.
std::string bytesOf(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

// Each fixture is read twice: in this process from a buffer, and through readFile, whose progress
// callback records every fraction and returns true so the read goes on. The child read must end
// Ok, skip as many entities, make the same sink calls in the same order, and report progress that
// never goes down and ends at exactly 1.0.
TEST(DxfChild, SameCallsAsInProcess)
{
    for (const char* name : {"blocks_R2018.dxf", "hatch_R2000.dxf", "ansi932_R12.dxf", "layers_R12.dxf",
                             "unsupported_R2018.dxf", "spline_R2000.dxf", "text_R2018.dxf"}) {
        SCOPED_TRACE(name);
        Recorder inProcess, child;
        const std::string bytes = bytesOf(fixture(name));
        const dxf::ReadResult a = dxf::parseBuffer(bytes.data(), bytes.size(), inProcess);
        std::vector<double> seen;
        const dxf::ReadResult b = dxf::readFile(fixture(name), child, [&](double f) {
            seen.push_back(f);
            return true;
        });
        EXPECT_EQ(b.status, dxf::ReadResult::Ok) << b.message;
        EXPECT_EQ(b.skipped, a.skipped);
        EXPECT_EQ(child.calls, inProcess.calls);
        // At least one report is required, else seen.back() below would read past an empty vector.
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 1.0);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    }
}

// Two children read one half each; the sink sees exactly what one reader
// would have handed over.
TEST(DxfChild, HalvesReadAtOnceGiveTheSameCalls)
{
    for (const char* name : {"city_R2000.dxf", "blocks_R12.dxf", "layers_R2018.dxf", "dimension_R12.dxf"}) {
        SCOPED_TRACE(name);
        Recorder inProcess, halves;
        const std::string bytes = bytesOf(fixture(name));
        const dxf::ReadResult a = dxf::parseBuffer(bytes.data(), bytes.size(), inProcess);
        // splitAbove is set to 0 so that these fixtures, small as some are, go through the path
        // that reads two halves.
        dxf::ChildOptions options;
        options.splitAbove = 0;
        const dxf::ReadResult b = dxf::readFileWith(fixture(name), halves, nullptr, options);
        EXPECT_EQ(b.status, dxf::ReadResult::Ok) << b.message;
        EXPECT_EQ(b.skipped, a.skipped);
        EXPECT_EQ(halves.calls, inProcess.calls);
    }
    // The large one is really cut: near its middle, after its blocks.
    const int fd = open(fixture("city_R2000.dxf").c_str(), O_RDONLY);
    const std::string bytes = bytesOf(fixture("city_R2000.dxf"));
    // findSplit works on an open descriptor and the file's size in bytes.
    const auto split = dxf::findSplit(fd, static_cast<long long>(bytes.size()));
    close(fd);
    ASSERT_TRUE(split.has_value());
    EXPECT_GT(split->split, static_cast<long long>(bytes.size() / 2));
    EXPECT_LT(split->split, static_cast<long long>(bytes.size() / 2 + 400));
    // The 9 bytes at the cut are two spaces, the code 0, a newline, LINE and a newline, so the cut
    // lands at the start of a group-0 pair and not inside one.
    EXPECT_EQ(bytes.compare(static_cast<std::size_t>(split->split), 9, "  0\nLINE\n"), 0);
}

TEST(DxfChild, BrokenFilesAnsweredBeforeTheChildStarts)
{
    struct Case {
        std::string path;
        dxf::ReadResult::Status status;
    };
    // Every case is read without a progress callback; each must give its status, a non-empty
    // message and no sink call at all. The fixture directory itself is among them and counts as
    // CannotOpen.
    const Case cases[] = {
        {fixture("truncated.dxf"), dxf::ReadResult::Truncated},
        {fixture("binary.dxf"), dxf::ReadResult::Binary},
        {fixture("garbage.dxf"), dxf::ReadResult::NotDxf},
        {fixture("empty.dxf"), dxf::ReadResult::NotDxf},
        {fixture("no such file.dxf"), dxf::ReadResult::CannotOpen},
        {DXF_FIXTURES, dxf::ReadResult::CannotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Recorder rec;
        const dxf::ReadResult r = dxf::readFile(c.path, rec, nullptr);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.message.empty());
        EXPECT_TRUE(rec.calls.empty());
    }
}

// Root reads every file; the check runs in a child that has given up root.
TEST(DxfChild, UnreadableFileCannotBeOpened)
{
    char dir[] = "/tmp/dxfchildXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/locked.dxf";
    {
        std::ofstream(path) << bytesOf(fixture("line_R12.dxf"));
    }
    // Mode 0 takes away every permission on the file, while 0755 on the directory, which mkdtemp
    // creates for its owner only, lets the unprivileged child reach the file.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    ASSERT_EQ(chmod(dir, 0755), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is dropped before the user, since once root is given up the group could no
        // longer be changed; if either fails the child exits with 2 so the parent sees a failure.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(2);
        Recorder rec;
        const dxf::ReadResult r = dxf::readFile(path, rec, nullptr);
        // _exit skips atexit handlers and stdio flushing, so the forked child does not run the
        // test framework's shutdown twice.
        _exit(r.status == dxf::ReadResult::CannotOpen && rec.calls.empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    // The test passes only if the child ended normally and its exit code was 0.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::remove(path.c_str());
    rmdir(dir);
}

TEST(DxfChild, CrashOfTheLibraryIsContained)
{
    dxf::ChildOptions options;
    // The signal as it kills a process with no handler for it: under the
    // sanitizers, their handler would otherwise turn it into an exit.
    options.childHook = [] {
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
    };
    Recorder rec;
    const dxf::ReadResult r = dxf::readFileWith(fixture("line_R2000.dxf"), rec, nullptr, options);
    // The read itself must survive: the child's signal turns into Failed with a message that names
    // the crash.
    EXPECT_EQ(r.status, dxf::ReadResult::Failed);
    EXPECT_NE(r.message.find("crashed"), std::string::npos) << r.message;
}

TEST(DxfChild, HangOfTheLibraryIsStopped)
{
    dxf::ChildOptions options;
    options.childHook = [] {
        for (;;)
            pause();
    };
    // The child never answers, so it is this silence limit that ends the read, with "stopped
    // responding" in the message.
    options.silenceLimit = 0.3;
    Recorder rec;
    const dxf::ReadResult r = dxf::readFileWith(fixture("line_R2000.dxf"), rec, nullptr, options);
    EXPECT_EQ(r.status, dxf::ReadResult::Failed);
    EXPECT_NE(r.message.find("stopped responding"), std::string::npos) << r.message;
}

TEST(DxfChild, CancelFromProgress)
{
    dxf::ChildOptions options;
    options.childHook = [] {
        for (;;)
            pause();
    };
    Recorder rec;
    int calls = 0;
    // The callback answers true on calls 1 and 2 and false on call 3, so the read must stop as
    // Cancelled after exactly three calls, even though the child never reports anything.
    const dxf::ReadResult r =
        dxf::readFileWith(fixture("line_R2000.dxf"), rec, [&](double) { return ++calls < 3; }, options);
    EXPECT_EQ(r.status, dxf::ReadResult::Cancelled);
    EXPECT_EQ(calls, 3);
}
