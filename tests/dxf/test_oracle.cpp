// The reader against libdxflib, kept as an oracle: every text fixture read
// by both hands the model the same layers, blocks and entities, except where
// the table below says why not. Only what both readers hand over is
// compared (the calls of a Recorder in its basic form).

#include "Recorder.h"
#include "dxf/DxfReader.h"
#include "oracle/LibraryAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Fixtures on which the two readers differ on purpose, and why. A fixture
// listed here must still differ (else the entry has outlived its reason).
const std::map<std::string, const char*> kDifferences = {
    // Kinds libdxflib does not read (it counts them as not drawn).
    {"unsupported_R2000.dxf", "XLINE, RAY and 3DFACE are read"},
    {"unsupported_R2018.dxf", "XLINE, RAY and 3DFACE are read"},
    {"face3d_R12.dxf", "3DFACE is read"},
    {"face3d_R2000.dxf", "3DFACE is read"},
    {"face3d_R2018.dxf", "3DFACE is read"},
    {"polyface_R12.dxf", "polyface meshes are read"},
    {"polyface_R2000.dxf", "polyface meshes are read"},
    {"polyface_R2018.dxf", "polyface meshes are read"},
    {"polymesh_R12.dxf", "polygon meshes are read"},
    {"polymesh_R2000.dxf", "polygon meshes are read"},
    {"polymesh_R2018.dxf", "polygon meshes are read"},
    {"mesh_R2018.dxf", "MESH is read"},
    {"xlines_R2000.dxf", "XLINE and RAY are read"},
    {"xlines_R2018.dxf", "XLINE and RAY are read"},
    {"wipeout_R2000.dxf", "WIPEOUT is read"},
    {"wipeout_R2018.dxf", "WIPEOUT is read"},
    {"image_R2000.dxf", "IMAGE is read as its frame"},
    {"image_R2018.dxf", "IMAGE is read as its frame"},
    {"pictures_R2018.dxf", "IMAGE is read, with its picture file from IMAGEDEF"},
    {"mleader_R2000.dxf", "MULTILEADER is read: leader lines, arrowhead, landing and text"},
    {"mleader_R2018.dxf", "MULTILEADER is read: leader lines, arrowhead, landing and text"},
    {"sheets_R2018.dxf", "sheets are read: paper-space entities, viewports and layouts"},
    {"paper_only_R2018.dxf", "sheets are read: paper-space entities, viewports and layouts"},
    {"sheet_title_block_R2018.dxf", "sheets are read: paper-space entities, viewports and layouts"},
    {"sheet_clips_R2018.dxf", "sheets are read: paper-space entities, viewports and layouts"},
    {"paper_R12.dxf", "sheets are read: paper-space entities flagged 67 and the paper limits"},
    // Where libdxflib is wrong.
    {"mtext_columns_R2018.dxf",
     "the embedded object (101) repeats 10/11/40 with other meanings; libdxflib lets them overwrite the text's "
     "insertion point, direction and height"},
    {"hatch_pattern_R2000.dxf", "libdxflib takes the pattern's base point and the seed points as loop vertices"},
    {"hatch_pattern_R2018.dxf", "libdxflib takes the pattern's base point and the seed points as loop vertices"},
    {"hatch_edges_R2000.dxf",
     "elliptic edges: 50/51 are angles on the ellipse, not its parameter, and drawn finer; spline edges follow "
     "the curve rather than the control polygon"},
    {"hatch_edges_R2018.dxf",
     "elliptic edges: 50/51 are angles on the ellipse, not its parameter, and drawn finer; spline edges follow "
     "the curve rather than the control polygon"},
    {"truncated.dxf", "a truncated file is refused; libdxflib hands over what it read"},
    {"notdrawn.dxf", "a circle of radius 0 is invalid data, not handed over"},
};

// Not DXF at all, or not text DXF: libdxflib reads nothing there.
bool onlyOurs(const std::string& name)
{
    return name.find("_bin") != std::string::npos || name == "binary.dxf" || name == "garbage.dxf" ||
           name == "empty.dxf" || name.find(".dxf") == std::string::npos;
}

}  // namespace

TEST(Oracle, EveryTextFixtureReadsAsLibdxflibReadsItOrTheTableSaysWhy)
{
    std::size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DXF_FIXTURES)) {
        const std::string name = entry.path().filename().string();
        if (onlyOurs(name))
            continue;
        SCOPED_TRACE(name);
        const std::string bytes = bytesOf(entry.path());
        Recorder ours, theirs;
        ours.basic = theirs.basic = true;
        const readers::ReadResult r = dxf::parseBuffer(bytes.data(), bytes.size(), ours);
        dxf::readWithLibrary(bytes.data(), bytes.size(), theirs);
        const auto listed = kDifferences.find(name);
        const bool same = ours.calls == theirs.calls;
        if (listed == kDifferences.end()) {
            EXPECT_EQ(r.status, readers::ReadResult::Ok) << r.message;
            EXPECT_EQ(ours.calls, theirs.calls);
        } else {
            EXPECT_FALSE(same) << "listed as differing (" << listed->second << ") but reads the same";
        }
        ++compared;
    }
    EXPECT_GT(compared, 60u);
}

// Binary DXF: each drawing saved as text and as binary reads the same.
TEST(Oracle, BinaryFixturesReadAsTheirTextTwins)
{
    std::size_t pairs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DXF_FIXTURES)) {
        const std::string name = entry.path().filename().string();
        const auto at = name.find("_bin.dxf");
        if (at == std::string::npos)
            continue;
        SCOPED_TRACE(name);
        const std::string twin = name.substr(0, at) + ".dxf";
        const std::string binary = bytesOf(entry.path()), text = bytesOf(entry.path().parent_path() / twin);
        Recorder fromBinary, fromText;
        const readers::ReadResult rb = dxf::parseBuffer(binary.data(), binary.size(), fromBinary);
        const readers::ReadResult rt = dxf::parseBuffer(text.data(), text.size(), fromText);
        EXPECT_EQ(rb.status, readers::ReadResult::Ok) << rb.message;
        EXPECT_EQ(rt.status, readers::ReadResult::Ok) << rt.message;
        EXPECT_EQ(fromBinary.calls, fromText.calls);
        EXPECT_EQ(fromBinary.textDetails, fromText.textDetails);
        EXPECT_FALSE(fromBinary.calls.empty());
        ++pairs;
    }
    EXPECT_GE(pairs, 10u);
}
