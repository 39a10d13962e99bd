// One load for opening, reading again and the export: the read and the
// model's build under one progress and one way to stop, and every failure
// turned into a message the window can show.

#include "DrawingLoad.h"
#include "DrawingRead.h"
#include "drawing/Drawing.h"
#include "readers/ReadMessages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using loading::loadDrawing;
using Status = readers::ReadResult::Status;

// A reader that puts `lines` lines into the sink, reporting progress at its
// start and end, and then returns `status`.
loading::ReadFunction linesThen(int lines, Status status = readers::ReadResult::Ok, std::string message = {})
{
    return [=](const std::string&, drawing::Sink& sink, const std::function<bool(double)>& progress) {
        readers::ReadResult r;
        if (!progress(0.0)) {
            r.status = readers::ReadResult::Cancelled;
            return r;
        }
        for (int i = 0; i < lines; ++i)
            sink.add(drawing::Props{}, drawing::Line{{double(i % 500), double(i / 500)}, {i % 500 + 0.5, 1.0}});
        if (!progress(1.0)) {
            r.status = readers::ReadResult::Cancelled;
            return r;
        }
        r.status = status;
        r.message = message;
        return r;
    };
}

// Enough lines for the build to report its progress many times.
constexpr int kManyLines = 200000;

}  // namespace

TEST(Load, OneProgressRunsThroughTheReadAndTheBuild)
{
    std::vector<double> heard;
    const auto out = loadDrawing("plan.dxf", linesThen(kManyLines), drawing::fallbackMetrics(), [&](double f) {
        heard.push_back(f);
        return true;
    });
    ASSERT_EQ(out.result.status, readers::ReadResult::Ok);
    ASSERT_NE(out.drawing, nullptr);
    EXPECT_EQ(out.drawing->entityCount(), 200000u);
    // The read's 0 and 1 are the first half; the build fills the rest.
    ASSERT_GT(heard.size(), 4u);
    EXPECT_EQ(heard[0], 0.0);
    EXPECT_EQ(heard[1], 0.5);
    EXPECT_EQ(heard.back(), 1.0);
    for (std::size_t i = 1; i < heard.size(); ++i)
        EXPECT_LE(heard[i - 1], heard[i]) << "at report " << i;
}

// A load let go once its file has been read (a superseded reload, Esc
// during the build) must not go on building a model nobody will show.
TEST(Load, StoppedDuringTheBuildGivesNoDrawing)
{
    int calls = 0, afterStop = 0;
    bool stopped = false;
    const auto out = loadDrawing("plan.dxf", linesThen(kManyLines), drawing::fallbackMetrics(), [&](double f) {
        ++calls;
        if (stopped)
            ++afterStop;
        stopped = stopped || f > 0.6;
        return !stopped;
    });
    EXPECT_EQ(out.result.status, readers::ReadResult::Cancelled);
    EXPECT_EQ(out.result.message, "");
    EXPECT_EQ(out.drawing, nullptr);
    EXPECT_GT(calls, 3) << "the build never reported its progress";
    EXPECT_EQ(afterStop, 0) << "the build went on after it was told to stop";
}

TEST(Load, StoppedDuringTheReadNeverBuilds)
{
    std::vector<double> heard;
    const auto out = loadDrawing("plan.dxf", linesThen(10), drawing::fallbackMetrics(), [&](double f) {
        heard.push_back(f);
        return f < 0.5;
    });
    EXPECT_EQ(out.result.status, readers::ReadResult::Cancelled);
    EXPECT_EQ(out.drawing, nullptr);
    EXPECT_EQ(heard, (std::vector<double>{0.0, 0.5}));
}

TEST(Load, AFailedReadKeepsItsMessageAndBuildsNothing)
{
    std::vector<double> heard;
    const auto out = loadDrawing("plan.dxf", linesThen(10, readers::ReadResult::Truncated, "cut short"),
                                 drawing::fallbackMetrics(), [&](double f) {
                                     heard.push_back(f);
                                     return true;
                                 });
    EXPECT_EQ(out.result.status, readers::ReadResult::Truncated);
    EXPECT_EQ(out.result.message, "cut short");
    EXPECT_EQ(out.drawing, nullptr);
    EXPECT_EQ(heard, (std::vector<double>{0.0, 0.5}));
}

// Whatever a reader throws, the load answers with a message and no drawing.
TEST(Load, ThrownFailuresBecomeMessages)
{
    struct Case {
        const char* name;
        std::function<void()> fault;
        const char* message;
    };
    const Case cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "The drawing needs more memory than is available."},
        {"any other exception", [] { throw std::runtime_error("odd"); }, "The drawing could not be built."},
        {"not even an exception", [] { throw 7; }, "The drawing could not be built."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = [&c](const std::string&, drawing::Sink& sink, const std::function<bool(double)>&) {
            sink.add(drawing::Props{}, drawing::Line{{0, 0}, {1, 1}});
            c.fault();
            return readers::ReadResult{};
        };
        const auto out = loadDrawing("plan.dxf", read, drawing::fallbackMetrics(), {});
        EXPECT_EQ(out.result.status, readers::ReadResult::Failed);
        EXPECT_EQ(out.result.message, c.message);
        EXPECT_EQ(out.drawing, nullptr);
    }
}

// The file reader the viewer uses, through the load as all three callers
// use it: a DXF file is read, a missing one answered.
TEST(Load, ReadsADxfFileFromDisk)
{
    char dir[] = "/tmp/load-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/one line.dxf";
    std::ofstream(file) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n3\n21\n4\n0\nENDSEC\n0\nEOF\n";
    const auto out = loadDrawing(file, readDrawingFile, drawing::fallbackMetrics(), {});
    EXPECT_EQ(out.result.status, readers::ReadResult::Ok);
    ASSERT_NE(out.drawing, nullptr);
    EXPECT_EQ(out.drawing->entityCount(), 1u);

    const auto missing = loadDrawing(std::string(dir) + "/none.dxf", readDrawingFile, drawing::fallbackMetrics(), {});
    EXPECT_EQ(missing.result.status, readers::ReadResult::CannotOpen);
    EXPECT_EQ(missing.drawing, nullptr);
    std::remove(file.c_str());
    rmdir(dir);
}
