// The index and the level of detail against the plain full-detail render
// of the same view, on a generated city plan with curves and nested,
// turned, mirrored and arrayed blocks added.
//
// Two properties per view:
// - the index changes nothing: with level of detail off, the segments drawn
//   through the index are exactly those drawn by visiting every item;
// - level of detail moves nothing by more than a pixel: every pixel either
//   render draws lies within one pixel (diagonal included) of a pixel the
//   other draws.

#include "CellGrid.h"
#include "CityPlan.h"
#include "Drawing.h"
#include "Model.h"
#include "Pixels.h"
#include "Recorder.h"
#include "DrawingPass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <initializer_list>
#include <set>
#include <tuple>
#include <utility>

using namespace drawing;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kW = 400, kH = 300;

std::shared_ptr<const Drawing> generated()
{
    DrawingBuilder b;
    city::build(b, 20000);
    // Extras beyond the city: curves of every size and nested blocks.
    b.addLayer(Layer{"EXTRA", {Colour::Index, 30}, true});
    Props extra;
    extra.layer = 6;
    b.beginBlock("TREEROW", {0, 0});
    b.add(Props{}, Circle{{0, 0}, 2});
    b.add(Props{}, Arc{{5, 0}, 2, 0, kPi});
    b.add(Props{}, Insert{"HOUSE", {10, 0}, -0.5, 0.5, kPi / 3});
    b.endBlock();
    b.add(extra, Insert{"TREEROW", {30, 30}, 1, 1, 0.3, 7, 5, 25, 18});
    b.add(extra, Insert{"TREEROW", {500, 900}, 3, -2, 2.1, 4, 3, 40, 30});
    b.add(extra, Circle{{800, 800}, 700});
    b.add(extra, Ellipse{{600, 500}, {400, 200}, 0.3, 0.5, 5.5});
    Spline s;
    s.degree = 3;
    s.control = {{0, 0}, {300, 1200}, {900, -200}, {1400, 1500}, {1600, 100}};
    b.add(extra, s);
    b.add(extra, Line{{0, 0}, {1680, 1680}});
    return b.finish();
}

Recorder draw(const Drawing& d, const View& v, bool index, bool lod)
{
    Recorder r;
    render(d, v, r, RenderOptions{index, lod});
    return r;
}

// A view of `width` world units centred on (cx, cy), on a panel of w × h.
View viewAt(double cx, double cy, double width, int w = kW, int h = kH)
{
    const double scale = w / width;
    return View{cx - w / scale / 2, cy - h / scale / 2, scale, double(h), w, h};
}

using Seg = std::tuple<double, double, double, double>;

std::vector<Seg> sorted(const Recorder& r)
{
    std::vector<Seg> v;
    for (const PixelSegment& s : r.allSegments())
        v.emplace_back(s.x1, s.y1, s.x2, s.y2);
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(RenderIndexAndDetail, MatchTheFullRenderInEveryView)
{
    const auto d = generated();
    const Bounds e = *d->extents();
    const double w = e.x2 - e.x1, cx = (e.x1 + e.x2) / 2, cy = (e.y1 + e.y2) / 2;
    // A boundary between the first two groups under the root.
    const Space& ms = d->model().modelSpace;
    const Node& root = ms.nodes.back();
    ASSERT_GE(root.count, 2u);
    const Bounds& firstChild = ms.nodes[root.first].box;

    struct Row {
        const char* name;
        View view;
        std::size_t minDrawn;   // the view is not empty
        bool coarseNodes = false;   // groups a few pixels across are drawn in their coarse form
    };
    const Row rows[] = {
        {"whole drawing", viewAt(cx, cy, w * 1.05), 1000},
        {"whole drawing, groups a few pixels across", viewAt(cx, cy, w * 4), 1000, true},
        {"groups a few pixels across, off centre", viewAt(e.x1 + w * 0.2, cy, w * 6.3, kW, kH - 17), 500, true},
        {"one percent", viewAt(e.x1 + w * 0.3, e.y1 + (e.y2 - e.y1) * 0.6, w * 0.1), 100},
        {"sliver across an index boundary",
         viewAt(firstChild.x2, (firstChild.y1 + firstChild.y2) / 2, w * 0.3, kW, 3), 3},
        {"deep zoom at 1e-6 of the extents", viewAt(840.0001, 840.0001, w * 1e-6), 1},
        {"far out at 1e6", viewAt(cx, cy, w * 1e6), 1},
    };
    for (const Row& row : rows) {
        const Recorder indexed = draw(*d, row.view, true, false);
        const Recorder plain = draw(*d, row.view, false, false);
        EXPECT_EQ(sorted(indexed), sorted(plain)) << row.name;

        Recorder lod;
        const RenderStats stats = render(*d, row.view, lod);
        if (row.coarseNodes) {
            EXPECT_GT(stats.coarseNodes, 0u) << row.name;
        }
        // A pixel takes one dot, of whichever colour reaches it first.
        std::set<std::pair<int, int>> dotted;
        std::size_t onBitmap = 0;
        for (const PixelPoint& p : lod.allDots())
            if (p.x >= 0 && p.y >= 0 && p.x < kW && p.y < kH) {
                ++onBitmap;
                dotted.insert({int(p.x), int(p.y)});
            }
        EXPECT_EQ(dotted.size(), onBitmap) << row.name << ": a pixel dotted twice";
        const Pixels full(plain, kW, kH), fast(lod, kW, kH);
        std::printf("%-36s %zu segments and dots at full detail, %zu with level of detail; "
                    "pixels %zu and %zu\n",
                    row.name, plain.allSegments().size() + plain.allDots().size(),
                    lod.allSegments().size() + lod.allDots().size(), full.count(), fast.count());
        EXPECT_GE(fast.count(), row.minDrawn) << row.name;
        EXPECT_LE(fast.farthestFrom(full), 1) << row.name << ": drawn where nothing is";
        EXPECT_LE(full.farthestFrom(fast), 1) << row.name << ": something disappeared";
    }
}

TEST(RenderIndexAndDetail, FarOutCostsAboutThePixelsDrawn)
{
    const auto d = generated();
    const Bounds e = *d->extents();
    const double w = e.x2 - e.x1;
    Recorder r;
    const RenderStats far = render(*d, viewAt((e.x1 + e.x2) / 2, (e.y1 + e.y2) / 2, w * 1e6), r);
    EXPECT_EQ(far.points, 1u);
    EXPECT_EQ(far.segments, 0u);
    EXPECT_EQ(far.itemsVisited, 0u);

    // One percent of the area in view visits a small part of the items.
    const View onePercent = viewAt(e.x1 + w * 0.3, e.y1 + (e.y2 - e.y1) * 0.6, w * 0.1);
    Recorder r2, r3;
    const RenderStats part = render(*d, onePercent, r2);
    const RenderStats every = render(*d, onePercent, r3, RenderOptions{false, false});
    EXPECT_LT(part.itemsVisited * 10, every.itemsVisited);
}

// A node's 16 × 16 cells merged 2 × 2 and again 2 × 2, for a node drawn
// under 8 and under 4 pixels: a merged cell is set when any cell under it
// is, bit y·n + x from the low corner.
TEST(CoarseCells, MergedOntoHalfAndQuarterGrids)
{
    struct Row {
        const char* name;
        std::initializer_list<std::pair<int, int>> cells;   // (x, y) on the 16 × 16 grid
        std::uint64_t eight, four;
    };
    const Row rows[] = {
        {"low corner", {{0, 0}}, 0x1, 0x1},
        {"high corner", {{15, 15}}, 0x8000000000000000, 0x8000},
        {"odd column and odd row join their lower neighbours", {{3, 5}}, 0x20000, 0x10},
        {"a whole row", {{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 9}, {6, 9}, {7, 9},
                         {8, 9}, {9, 9}, {10, 9}, {11, 9}, {12, 9}, {13, 9}, {14, 9}, {15, 9}},
         0x000000FF00000000, 0x0F00},
        {"a whole column", {{14, 0}, {14, 1}, {14, 2}, {14, 3}, {14, 4}, {14, 5}, {14, 6}, {14, 7},
                            {14, 8}, {14, 9}, {14, 10}, {14, 11}, {14, 12}, {14, 13}, {14, 14}, {14, 15}},
         0x8080808080808080, 0x8888},
        {"rows 3 and 4, either side of a word", {{6, 3}, {9, 4}}, 0x100800, 0x42},
        {"none", {}, 0x0, 0x0},
    };
    for (const Row& row : rows) {
        std::uint64_t cells[4] = {};
        for (const auto& [x, y] : row.cells)
            cells[(y * 16 + x) / 64] |= std::uint64_t(1) << ((y * 16 + x) % 64);
        const std::uint64_t eight = halvedCells(cells);
        EXPECT_EQ(eight, row.eight) << row.name;
        EXPECT_EQ(halvedCells(eight), row.four) << row.name;
    }
}
