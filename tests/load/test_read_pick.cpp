// readDrawingFile picks the reader by the file's first bytes, never by its
// name.

#include "DrawingLoad.h"
#include "DrawingRead.h"
#include "drawing/Drawing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A private directory for the files a test writes, removed with them.
class ReadPick : public ::testing::Test {
protected:
    // mkdtemp overwrites the XXXXXX of dir_ in place, so dir_ must stay a writable array, and a
    // failed ASSERT here ends the test before its body runs.
    void SetUp() override { ASSERT_NE(mkdtemp(dir_), nullptr); }
    void TearDown() override
    {
        // Each path handed out by path() is removed, whether or not a file was made there; rmdir
        // then succeeds only if nothing else was left in the directory.
        for (const std::string& f : files_)
            std::remove(f.c_str());
        rmdir(dir_);
    }
    std::string path(const std::string& name)
    {
        // The name is recorded before anything exists at it, so the FIFO made by mkfifo is also
        // removed in TearDown.
        files_.push_back(std::string(dir_) + "/" + name);
        return files_.back();
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    // 32 bytes hold this 21-character template and its terminating zero.
    char dir_[32] = "/tmp/read-pick-XXXXXX";
    std::vector<std::string> files_;
};

loading::Outcome load(const std::string& file)
{
    return loading::loadDrawing(file, readDrawingFile, drawing::fallbackMetrics(), {});
}

}  // namespace

TEST_F(ReadPick, ADwgFileReadsAsDwg)
{
    const auto out = load(std::string(DWG_FIXTURES) + "/sample_AC1015.dwg");
    EXPECT_EQ(out.result.status, readers::ReadResult::Ok) << out.result.message;
    ASSERT_NE(out.drawing, nullptr);
    EXPECT_GT(out.drawing->entityCount(), 0u);
}

TEST_F(ReadPick, ADxfNamedDwgStillReadsAsDxf)
{
    // A DXF text under a .dwg name: the reader must be chosen from the leading "0\nSECTION" bytes,
    // which yield exactly one LINE.
    const auto out = load(write("one line.dwg",
                                "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n3\n21\n4\n0\nENDSEC\n0\nEOF\n"));
    EXPECT_EQ(out.result.status, readers::ReadResult::Ok) << out.result.message;
    ASSERT_NE(out.drawing, nullptr);
    EXPECT_EQ(out.drawing->entityCount(), 1u);
}

TEST_F(ReadPick, AnR12DwgGetsTheTooOldMessageWhateverItsName)
{
    // Six version bytes then 40 zero bytes, under a .dxf name; the message quotes the version
    // found in those first bytes.
    const auto out = load(write("old.dxf", std::string("AC1009") + std::string(40, '\0')));
    EXPECT_EQ(out.result.status, readers::ReadResult::NotReadable);
    EXPECT_EQ(out.result.message, "DWG R12 and older is not read (this file is AC1009).");
    EXPECT_EQ(out.drawing, nullptr);
}

// Looking at the first bytes must not wait on a FIFO without a writer.
TEST_F(ReadPick, AFifoIsRefusedWithoutWaiting)
{
    // With no writer, a plain blocking open of this FIFO for reading would wait forever, so the
    // load must refuse it as not a regular file.
    const std::string fifo = path("pipe.dwg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto out = load(fifo);
    EXPECT_EQ(out.result.status, readers::ReadResult::CannotOpen);
    EXPECT_EQ(out.result.message, "The file cannot be opened: it is not a regular file.");
}
