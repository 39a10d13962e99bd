// Where a picture an image names is looked for: the candidates in order, and
// that only a regular file is ever taken.

#include "ImagePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using Paths = std::vector<std::string>;

TEST(ImagePath, Candidates)
{
    struct Row {
        const char* name;
        std::string named, drawing;
        Paths expected;
    };
    // Candidates come in order: first the named path, with a relative one taken from the drawing's
    // folder, then the bare file name in that folder. The second is dropped when it equals the
    // first. A path with a drive letter gives only the bare name, ".." yields no bare-name
    // candidate, and an empty name gives none at all.
    const Row rows[] = {
        {"relative: the drawing's folder, then the bare name there", "scans/a.png", "/d/plan.dxf",
         {"/d/scans/a.png", "/d/a.png"}},
        {"bare name: once", "a.png", "/d/plan.dxf", {"/d/a.png"}},
        {"absolute", "/pics/a.png", "/d/plan.dxf", {"/pics/a.png", "/d/a.png"}},
        {"backslashes are separators", "scans\\a.png", "/d/plan.dxf", {"/d/scans/a.png", "/d/a.png"}},
        {"another system's drive: only the bare name", "C:\\work\\a.png", "/d/plan.dxf", {"/d/a.png"}},
        {"drawing without a folder", "a.png", "plan.dxf", {"./a.png"}},
        {"a folder's name is no file", "scans/..", "/d/plan.dxf", {"/d/scans/.."}},
        {"empty", "", "/d/plan.dxf", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(imagepath::candidates(r.named, r.drawing), r.expected);
    }
}

TEST(ImagePath, OnlyRegularFilesAreFoundAndOpened)
{
    // mkdtemp rewrites the six X's in place, so the template must be a writable array, not a
    // string literal.
    char dirTemplate[] = "/tmp/imagepathXXXXXX";
    const char* made = mkdtemp(dirTemplate);
    ASSERT_NE(made, nullptr);
    const std::string dir = made;
    const std::string drawing = dir + "/plan.dxf";
    // One regular file, one FIFO and one directory, all with image-like names, so that only the
    // file type tells them apart.
    std::ofstream(dir + "/a.png") << "x";
    ASSERT_EQ(mkfifo((dir + "/fifo.png").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir + "/folder.png").c_str(), 0700), 0);

    EXPECT_EQ(imagepath::find("a.png", drawing), dir + "/a.png");
    // Found by its bare name when the saved path leads nowhere.
    EXPECT_EQ(imagepath::find("C:\\old\\a.png", drawing), dir + "/a.png");
    // The FIFO and the folder exist under their names but are not returned; find gives an empty
    // string when no candidate is a regular file.
    EXPECT_EQ(imagepath::find("fifo.png", drawing), "");
    EXPECT_EQ(imagepath::find("folder.png", drawing), "");
    EXPECT_EQ(imagepath::find("none.png", drawing), "");

    // openRegular returns a descriptor that the caller must close, or -1.
    const int fd = imagepath::openRegular(dir + "/a.png");
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        close(fd);
    // A FIFO without a writer is refused at once, not waited for.
    EXPECT_EQ(imagepath::openRegular(dir + "/fifo.png"), -1);
    EXPECT_EQ(imagepath::openRegular(dir + "/folder.png"), -1);

    // The entries are removed first because rmdir on the temporary folder succeeds only once it is
    // empty.
    unlink((dir + "/a.png").c_str());
    unlink((dir + "/fifo.png").c_str());
    rmdir((dir + "/folder.png").c_str());
    rmdir(dir.c_str());
}
