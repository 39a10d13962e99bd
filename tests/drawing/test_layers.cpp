// Layers decided at draw time: hiding a layer draws what a drawing without
// it draws, at full detail exactly and with level of detail within a pixel
// (so no coarse form keeps a hidden layer's dots); a block's entities on
// layer "0" follow the insert's layer; the fit's box and the layer counts
// see what is shown.

#include "CityPlan.h"
#include "Colour.h"
#include "Drawing.h"
#include "Layers.h"
#include "Pixels.h"
#include "Recorder.h"
#include "DrawingPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

using namespace drawing;

namespace {

constexpr int kW = 400, kH = 300;

// Passes everything on except the entities on the layers it leaves out.
class WithoutLayers : public Sink {
public:
    WithoutLayers(Sink& to, std::set<std::uint32_t> out) : to_(to), out_(std::move(out)) {}
    void setHeader(const Header& h) override { to_.setHeader(h); }
    void addLinetype(const Linetype& l) override { to_.addLinetype(l); }
    void addLayer(const Layer& l) override { to_.addLayer(l); }
    void beginBlock(const std::string& n, Point2 b) override { to_.beginBlock(n, b); }
    void endBlock() override { to_.endBlock(); }
#define PASS(T) \
    void add(const Props& p, const T& e) override { if (!out_.count(p.layer)) to_.add(p, e); }
    PASS(Line) PASS(Polyline) PASS(Circle) PASS(Arc) PASS(Ellipse) PASS(Spline) PASS(PointMark) PASS(Solid)
    PASS(Hatch) PASS(Text) PASS(Insert) PASS(Face3D) PASS(Mesh) PASS(XLine) PASS(Image)
#undef PASS
private:
    Sink& to_;
    std::set<std::uint32_t> out_;
};

// The city's layers by index ("0" first).
enum : std::uint32_t { kRoads = 1, kParcels, kBuildings, kTrees, kFences };

View viewAt(double cx, double cy, double width)
{
    const double scale = kW / width;
    return View{cx - kW / scale / 2, cy - kH / scale / 2, scale, double(kH), kW, kH};
}

using Seg = std::tuple<double, double, double, double, std::uint32_t>;
std::vector<Seg> sorted(const Recorder& r)
{
    std::vector<Seg> v;
    for (const auto& [argb, segs] : r.segments)
        for (const PixelSegment& s : segs)
            v.emplace_back(s.x1, s.y1, s.x2, s.y2, argb);
    std::sort(v.begin(), v.end());
    return v;
}

bool drawsIn(const Recorder& r, std::uint32_t argb)
{
    return r.segments.count(argb) || r.dots.count(argb);
}

}  // namespace

TEST(LayerVisibility, HidingDrawsWhatTheDrawingWithoutTheLayersDraws)
{
    DrawingBuilder all, without;
    city::build(all, 20000);
    WithoutLayers filter(without, {kBuildings, kTrees});
    city::build(filter, 20000);
    const auto full = all.finish(), reduced = without.finish();
    LayerShown shown(6, 1);
    shown[kBuildings] = shown[kTrees] = 0;

    const Bounds e = *full->extents();
    const double w = e.x2 - e.x1, cx = (e.x1 + e.x2) / 2, cy = (e.y1 + e.y2) / 2;
    struct Row {
        const char* name;
        View view;
        bool coarseNodes;
    };
    const Row rows[] = {
        {"whole drawing", viewAt(cx, cy, w * 1.05), false},
        {"groups a few pixels across", viewAt(cx, cy, w * 4), true},
        {"houses a few pixels across", viewAt(cx, cy, w * 0.3), false},
        {"one percent", viewAt(e.x1 + w * 0.3, e.y1 + (e.y2 - e.y1) * 0.6, w * 0.1), false},
    };
    const std::uint32_t red = drawnArgb(aciRgb(1)), treeGreen = drawnArgb(aciRgb(94));
    for (const Row& row : rows) {
        Recorder hidden, absent;
        render(*full, row.view, hidden, RenderOptions{true, false, &shown});
        render(*reduced, row.view, absent, RenderOptions{true, false});
        EXPECT_EQ(sorted(hidden), sorted(absent)) << row.name << ": at full detail";

        Recorder hiddenLod, absentLod, allLod;
        const RenderStats stats = render(*full, row.view, hiddenLod, RenderOptions{true, true, &shown});
        render(*reduced, row.view, absentLod);
        render(*full, row.view, allLod);
        if (row.coarseNodes) {
            EXPECT_GT(stats.coarseNodes, 0u) << row.name;
        }
        EXPECT_TRUE(drawsIn(allLod, red) && drawsIn(allLod, treeGreen)) << row.name << ": shown, they draw";
        EXPECT_FALSE(drawsIn(hiddenLod, red)) << row.name << ": a hidden building drew";
        EXPECT_FALSE(drawsIn(hiddenLod, treeGreen)) << row.name << ": a hidden tree drew";
        const Pixels a(hiddenLod, kW, kH), b(absentLod, kW, kH);
        EXPECT_GT(a.count(), 100u) << row.name;
        EXPECT_LE(a.farthestFrom(b), 1) << row.name << ": drawn where nothing is";
        EXPECT_LE(b.farthestFrom(a), 1) << row.name << ": something disappeared";
    }
}

// Layers: "0", HIDE (red, the insert's), OWN (blue); block B holds a line
// on OWN and a ByLayer line on "0", inserted on HIDE, once large, as
// an array of inserts far under a pixel each, and as an array of copies
// under a pixel apart.
TEST(LayerVisibility, BlockEntitiesOnLayerZeroFollowTheInsert)
{
    // The block's lines swapped as well: the index orders them by place,
    // and either may come first, the one a dot takes its colour from.
    for (const bool swapped : {false, true}) {
        DrawingBuilder b;
        b.addLayer(Layer{"0", {Colour::Index, 7}, true});
        b.addLayer(Layer{"HIDE", {Colour::Index, 1}, true});
        b.addLayer(Layer{"OWN", {Colour::Index, 5}, true});
        b.beginBlock("B", {0, 0});
        const double own = swapped ? 0 : 5, zero = swapped ? 5 : 0;
        b.add(Props{2, {Colour::ByLayer, 0}}, Line{{0, own}, {10, own}});
        b.add(Props{0, {Colour::ByLayer, 0}}, Line{{0, zero}, {10, zero}});
        b.endBlock();
        b.add(Props{1, {Colour::ByLayer, 0}}, Insert{"B", {0, 0}});
        b.add(Props{1, {Colour::ByLayer, 0}}, Insert{"B", {0, 100}, 0.001, 0.001, 0, 30, 30, 20, 20});
        // Copies far under a pixel apart: the array is swept as one copy.
        b.add(Props{1, {Colour::ByLayer, 0}}, Insert{"B", {500, 500}, 0.001, 0.001, 0, 5, 5, 0.5, 0.5});
        const auto d = b.finish();
        const std::uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
        // Far out each insert of the arrays is one dot, in the colour of one
        // of its block's lines while all of the block shows; with OWN hidden
        // that dot must not stand for the blue line.
        struct Row {
            const char* name;
            LayerShown shown;
            bool red, blue, redFar, blueFar;
        };
        const Row rows[] = {
            {"all shown", {1, 1, 1}, true, true, true, true},
            {"insert's layer hidden: none of it", {1, 0, 1}, false, false, false, false},
            {"own layer hidden", {1, 1, 0}, true, false, true, false},
            {"both hidden", {1, 0, 0}, false, false, false, false},
        };
        for (const Row& row : rows) {
            Recorder near, far;
            render(*d, View{-5, -5, 10, 1000, 200, 1000}, near, RenderOptions{true, true, &row.shown});
            render(*d, View{-100, -100, 0.1, 300, 400, 300}, far, RenderOptions{true, true, &row.shown});
            EXPECT_EQ(drawsIn(near, red), row.red) << row.name;
            EXPECT_EQ(drawsIn(near, blue), row.blue) << row.name;
            if (row.redFar && row.blueFar) {
                EXPECT_TRUE(drawsIn(far, red) || drawsIn(far, blue)) << row.name << ", far out";
            } else {
                EXPECT_EQ(drawsIn(far, red), row.redFar) << row.name << ", far out";
                EXPECT_EQ(drawsIn(far, blue), row.blueFar) << row.name << ", far out";
            }
        }
    }
}

TEST(LayerVisibility, FitBoxAndCountsSeeTheShownLayers)
{
    DrawingBuilder b;
    b.addLayer(Layer{"0", {Colour::Index, 7}, true});
    b.addLayer(Layer{"A", {Colour::Index, 1}, true});
    b.addLayer(Layer{"OFF", {Colour::Index, 2}, false});
    b.addLayer(Layer{"C", {Colour::Index, 3}, true});
    b.beginBlock("B", {0, 0});
    b.add(Props{0, {}}, Line{{0, 0}, {10, 0}});      // follows the insert: C
    b.add(Props{1, {}}, Line{{0, 0}, {0, 20}});      // its own: A
    b.endBlock();
    b.add(Props{1, {}}, Line{{0, 0}, {1, 1}});
    b.add(Props{2, {}}, Line{{-50, -50}, {-40, -40}});
    b.add(Props{3, {}}, Insert{"B", {100, 100}, 1, 1, 0, 3, 1, 50, 0});   // columns at x 100, 150, 200
    const auto d = b.finish();

    struct Row {
        const char* name;
        LayerShown shown;
        std::optional<Bounds> box;
    };
    const Row rows[] = {
        {"all shown, the file's off layer too", {1, 1, 1, 1}, Bounds{-50, -50, 210, 120}},
        {"off layer hidden", {1, 1, 0, 1}, Bounds{0, 0, 210, 120}},
        {"insert's layer hidden: none of the block", {1, 1, 0, 0}, Bounds{0, 0, 1, 1}},
        {"A hidden: the block's layer-0 part", {1, 0, 0, 1}, Bounds{100, 100, 210, 100}},
        {"nothing shown", {0, 0, 0, 0}, std::nullopt},
    };
    for (const Row& row : rows) {
        const auto got = d->extents(row.shown);
        ASSERT_EQ(got.has_value(), row.box.has_value()) << row.name;
        if (got) {
            EXPECT_DOUBLE_EQ(got->x1, row.box->x1) << row.name;
            EXPECT_DOUBLE_EQ(got->y1, row.box->y1) << row.name;
            EXPECT_DOUBLE_EQ(got->x2, row.box->x2) << row.name;
            EXPECT_DOUBLE_EQ(got->y2, row.box->y2) << row.name;
        }
    }
    const auto fileBox = d->extents();
    ASSERT_TRUE(fileBox);
    EXPECT_DOUBLE_EQ(fileBox->x1, 0) << "the file's off layer is left out of the default box";
    EXPECT_EQ(d->layerEntityCounts(), (std::vector<std::size_t>{1, 2, 1, 1}));
}
