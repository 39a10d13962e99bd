// Raster images in the pass: the picture handed to the painter under the
// rest of its space, with the map from its pixels to the panel and its
// boundary on the panel. The view: one pixel per unit on a 400 × 300 panel,
// so world (x, y) is pixel (x, 300 − y).

#include "Drawing.h"
#include "Recorder.h"
#include "DrawingPass.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace drawing;

namespace {

const View kView{0, 0, 1, 300, 400, 300};

// A 4 × 2 pixel picture whose pixels are 10 units square, its top-left
// corner at (100, 120).
Image picture(const std::string& file, const std::string& definition = {})
{
    Image e;
    // The origin is the picture's bottom-left corner.
    e.origin = {100, 100};
    // u and v span the whole picture: 40 / 4 and 20 / 2 pixels give the 10-unit pixels. The
    // top-left corner is origin + v = (100, 120).
    e.u = {40, 0};
    e.v = {0, 20};
    e.boundary = {{100, 100}, {140, 100}, {140, 120}, {100, 120}};
    e.file = file;
    // When file is empty, the picture gets its file only through addImageFile with this
    // definition.
    e.definition = definition;
    e.pixelWidth = 4;
    e.pixelHeight = 2;
    return e;
}

// Recorder copies each file name and clears the pointer it holds, so the returned Recorder does
// not depend on d, which is destroyed on return.
Recorder draw(const std::function<void(DrawingBuilder&)>& build, RenderOptions o = {})
{
    DrawingBuilder b;
    build(b);
    const auto d = b.finish();
    Recorder r;
    render(*d, kView, r, o);
    return r;
}

// A one-line form of what the painter got: the pixel size, the 2×2 pixel-to-panel matrix with its
// offset, the clip points on the panel, then brightness, contrast and fade.
std::string described(const ImageDraw& d)
{
    std::ostringstream s;
    // + 0.0: a negative zero reads as zero.
    s << d.pixelWidth << "x" << d.pixelHeight << " [" << d.m00 + 0.0 << " " << d.m01 + 0.0 << " " << d.m10 + 0.0
      << " " << d.m11 + 0.0 << "] +" << d.tx << "," << d.ty << " clip";
    for (const PixelPoint& p : d.clip)
        s << " " << p.x << "," << p.y;
    s << " b" << d.brightness << " c" << d.contrast << " f" << d.fade;
    return s.str();
}

}  // namespace

TEST(RenderImages, PictureMapsItsPixelsOntoTheFrame)
{
    struct Case {
        const char* name;
        std::function<void(DrawingBuilder&)> build;
        std::string file, expected;
        // How many frame segments the pass must draw; the triangle case sets 3.
        std::size_t frameSides = 4;
    };
    // In the first case, the top-left corner (100, 120) lands at panel (100, 180). Picture pixel
    // (i, j), with row j counted from the top, maps to (100 + 10i, 180 + 10j). The boundary corner
    // (140, 100) becomes (140, 200). Unset brightness, contrast and fade read 50, 50 and 0.
    const Case cases[] = {
        {"named at once", [](DrawingBuilder& b) { b.add(Props{}, picture("scan.png")); }, "scan.png",
         "4x2 [10 0 0 10] +100,180 clip 100,200 140,200 140,180 100,180 b50 c50 f0"},
        {"named by its definition after it",
         [](DrawingBuilder& b) {
             Image e = picture("", "2A");
             e.brightness = 70;
             e.contrast = 20;
             e.fade = 35;
             b.add(Props{}, e);
             // The file is named after the image is added, so the definition is matched at finish,
             // not at add.
             b.addImageFile("2A", "dir/plan.tif");
         },
         "dir/plan.tif", "4x2 [10 0 0 10] +100,180 clip 100,200 140,200 140,180 100,180 b70 c20 f35"},
        {"turned a quarter left and clipped to a triangle",
         [](DrawingBuilder& b) {
             Image e = picture("scan.png");
             e.origin = {200, 100};
             e.u = {0, 40};
             e.v = {-20, 0};
             // Here the top-left corner is origin + v = (180, 100), which is panel (180, 200).
             // Columns run up the panel and rows to the right, giving [0 10 −10 0].
             e.boundary = {{200, 100}, {200, 140}, {180, 100}};
             b.add(Props{}, e);
         },
         "scan.png", "4x2 [0 10 -10 0] +180,200 clip 200,200 200,160 180,200 b50 c50 f0", 3},
        {"in a block, through its insert (scale 2)",
         [](DrawingBuilder& b) {
             b.beginBlock("B", {100, 100});
             b.add(Props{}, picture("scan.png"));
             b.endBlock();
             Insert in;
             in.block = "B";
             in.position = {0, 0};
             in.scaleX = in.scaleY = 2;
             // Less the base (100, 100), the picture starts at the world origin, scaled by 2. Its
             // top-left (0, 40) is panel (0, 260), with 20-pixel steps.
             b.add(Props{}, in);
         },
         "scan.png", "4x2 [20 0 0 20] +0,260 clip 0,300 80,300 80,260 0,260 b50 c50 f0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Recorder r = draw(c.build);
        ASSERT_EQ(r.images.size(), 1u);
        EXPECT_EQ(r.imageFiles[0], c.file);
        EXPECT_EQ(described(r.images[0]), c.expected);
        // Under its frame, which is drawn too.
        ASSERT_FALSE(r.calls.empty());
        // The picture comes before every line, so the painter lays it under its frame and the rest
        // of the space.
        EXPECT_EQ(r.calls.front().first, 'i');
        EXPECT_EQ(r.allSegments().size(), c.frameSides);
    }
}

// Whatever cannot be shown leaves the frame alone.
TEST(RenderImages, OnlyTheFrameWhenThePictureCannotBeShown)
{
    struct Case {
        const char* name;
        std::function<void(DrawingBuilder&)> build;
        RenderOptions options;
    };
    const std::vector<std::uint8_t> layerHidden{1, 0};
    const Case cases[] = {
        {"display flag off", [](DrawingBuilder& b) { Image e = picture("scan.png"); e.shown = false; b.add(Props{}, e); }, {}},
        {"definition never named",
         [](DrawingBuilder& b) {
             b.add(Props{}, picture("", "2A"));
             // Only "2B" is named, so "2A" never gets a file.
             b.addImageFile("2B", "other.png");
         },
         {}},
        {"no pixels", [](DrawingBuilder& b) { Image e = picture("scan.png"); e.pixelWidth = 0; b.add(Props{}, e); }, {}},
        {"on a hidden layer",
         [](DrawingBuilder& b) {
             Layer scans;
             scans.name = "scans";
             b.addLayer(scans);
             Props p;
             p.layer = 1;
             b.add(p, picture("scan.png"));
             b.add(Props{}, Line{{0, 0}, {10, 10}});
         },
         {true, true, &layerHidden}},
        {"off the panel",
         [](DrawingBuilder& b) {
             Image e = picture("scan.png");
             e.origin = {1000, 1000};
             // The picture lies wholly beyond the 400 × 300 panel; the line keeps the segment
             // check meaningful.
             e.boundary = {{1000, 1000}, {1040, 1000}, {1040, 1020}, {1000, 1020}};
             b.add(Props{}, e);
             b.add(Props{}, Line{{0, 0}, {10, 10}});
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Recorder r = draw(c.build, c.options);
        EXPECT_TRUE(r.images.empty());
        // Segments still arrive: the frame, or the line where the frame is hidden or off the
        // panel.
        EXPECT_FALSE(r.allSegments().empty());
    }
}

// The model lists each file once, from model space and blocks alike.
TEST(RenderImages, DrawingListsItsPictureFilesOnce)
{
    DrawingBuilder b;
    b.beginBlock("B", {0, 0});
    b.add(Props{}, picture("", "1F"));
    b.endBlock();
    b.add(Props{}, picture("a.png"));
    b.add(Props{}, picture("", "1F"));
    b.add(Props{}, picture("a.png"));
    b.addImageFile("1F", "b.jpg");
    const auto d = b.finish();
    // a.png is added twice and "1F" is used in both the block and model space, yet each file
    // appears once.
    EXPECT_EQ(d->imageFiles(), (std::vector<std::string>{"a.png", "b.jpg"}));
    // Three pictures in model space plus the one in block B, which no insert uses.
    EXPECT_EQ(d->entityCount(), 4u);
}
