// The model's finish reports its progress and can be stopped part way, as a
// read can: the status bar moves through the whole load and Esc ends it.

#include "Drawing.h"
#include "Model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

void addLines(drawing::DrawingBuilder& b, int n)
{
    for (int i = 0; i < n; ++i)
        b.add(drawing::Props{}, drawing::Line{{double(i % 500), double(i / 500)}, {i % 500 + 0.5, i / 500 + 0.5}});
}

// Each item of model space with the numbers it owns, in a sorted list:
// the finish reorders items and numbers, and each must keep its own.
std::vector<std::string> itemsWithNumbers(const drawing::Drawing& d)
{
    const drawing::Space& s = d.model().modelSpace;
    std::vector<std::string> all;
    for (const drawing::Item& it : s.items) {
        std::ostringstream o;
        static const char* const kNames[] = {"Line", "Polyline", "Circle", "Arc", "Ellipse", "Spline", "Point",
                                             "Solid", "Hatch", "Text", "Insert", "WidePolyline", "Wipeout"};
        o << kNames[int(it.kind)];
        if (it.kind == drawing::Kind::Text)
            o << ' ' << s.texts[it.count].text.formatted;
        for (std::size_t k = 0; k < drawing::itemSize(s, it); ++k)
            o << ' ' << s.data[it.at + k];
        all.push_back(o.str());
    }
    std::sort(all.begin(), all.end());
    return all;
}

drawing::Polyline polyline(std::initializer_list<drawing::Point2> points)
{
    drawing::Polyline p;
    for (const drawing::Point2& q : points)
        p.vertices.push_back({q.x, q.y});
    return p;
}

drawing::Text text(const char* what, double x)
{
    drawing::Text t;
    t.formatted = what;
    t.first = {x, 0};
    return t;
}

}  // namespace

// Spaces whose items own more numbers than their boxes take, fewer, none at
// all, and whose items are partly left out (inserts of an empty block).
TEST(Finish, EveryItemKeepsItsOwnNumbers)
{
    const drawing::Props p;
    struct Case {
        const char* name;
        std::function<void(drawing::DrawingBuilder&)> add;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"polylines longer than their boxes, then a line",
         [&](drawing::DrawingBuilder& b) {
             b.add(p, polyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2}}));
             b.add(p, drawing::Line{{40, 40}, {41, 42}});
             b.add(p, polyline({{90, 90}, {91, 93}, {92, 90}}));
         },
         {"Line 40 40 41 42", "Polyline 0 0 1 0 1 1 0 1 0 2", "Polyline 90 90 91 93 92 90"}},
        {"circles and points, fewer numbers than their boxes",
         [&](drawing::DrawingBuilder& b) {
             b.add(p, drawing::Circle{{5, 5}, 2});
             b.add(p, drawing::PointMark{{70, 3}});
             b.add(p, drawing::Circle{{30, 60}, 1});
             b.add(p, drawing::PointMark{{-8, 9}});
         },
         {"Circle 30 60 1", "Circle 5 5 2", "Point -8 9", "Point 70 3"}},
        {"texts only, no numbers",
         [&](drawing::DrawingBuilder& b) {
             b.add(p, text("north", 0));
             b.add(p, text("south", 100));
             b.add(p, text("east", 50));
         },
         {"Text east", "Text north", "Text south"}},
        {"lines among inserts of an empty block",
         [&](drawing::DrawingBuilder& b) {
             b.beginBlock("EMPTY", {0, 0});
             b.endBlock();
             b.add(p, drawing::Insert{"EMPTY", {1, 1}});
             b.add(p, drawing::Line{{0, 0}, {3, 4}});
             b.add(p, drawing::Insert{"EMPTY", {2, 2}});
             b.add(p, drawing::Insert{"EMPTY", {3, 3}});
             b.add(p, drawing::Line{{10, 10}, {12, 10}});
         },
         {"Line 0 0 3 4", "Line 10 10 12 10"}},
    };
    for (const Case& c : cases) {
        drawing::DrawingBuilder b;
        c.add(b);
        const auto d = b.finish();
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(itemsWithNumbers(*d), c.expected) << c.name;
    }
}

// A bottom node's coarse form marks every cell of its grid (16 × 16 over
// the node's box) that its segments pass through, per layer, so a hidden
// layer leaves no dots. Two groups of sixteen items far apart make two
// bottom nodes; the first: a line along the bottom of its box, one up its
// left side on a second layer of the same colour, and points in the top
// right corner.
TEST(Finish, NodeCellsMarkEveryCellTheSegmentsCrossPerLayer)
{
    drawing::DrawingBuilder b;
    b.addLayer(drawing::Layer{"WALLS"});
    drawing::Props walls;
    walls.layer = 1;
    for (const double at : {0.0, 1000.0}) {
        b.add(drawing::Props{}, drawing::Line{{at, at}, {at + 10, at}});
        b.add(walls, drawing::Line{{at, at}, {at, at + 10}});
        for (int i = 0; i < 14; ++i)
            b.add(drawing::Props{}, drawing::PointMark{{at + 10, at + 10}});
    }
    const auto d = b.finish();
    ASSERT_NE(d, nullptr);
    const drawing::Space& s = d->model().modelSpace;
    ASSERT_EQ(s.levelStart, (std::vector<std::uint32_t>{0, 2}));
    ASSERT_EQ(s.nodeCellsStart.size(), 3u);
    const std::size_t node = s.nodes[0].box.x1 == 0 ? 0 : 1;
    // Each layer's cells as rows, the top one first; bit y · 16 + x with
    // row 0 at the bottom.
    std::vector<std::string> pictures;
    for (std::uint32_t k = s.nodeCellsStart[node]; k < s.nodeCellsStart[node + 1]; ++k) {
        const drawing::NodeCells& c = s.nodeCells[k];
        std::string picture = "layer " + std::to_string(c.layer) + ":";
        for (int y = 15; y >= 0; --y) {
            picture += ' ';
            for (int x = 0; x < 16; ++x) {
                const int bit = y * 16 + x;
                picture += (c.cells[bit / 64] >> (bit % 64)) & 1 ? '#' : '.';
            }
        }
        pictures.push_back(picture);
    }
    std::sort(pictures.begin(), pictures.end());
    EXPECT_EQ(pictures, (std::vector<std::string>{
                            "layer 0: ...............# ................ ................ ................"
                            " ................ ................ ................ ................"
                            " ................ ................ ................ ................"
                            " ................ ................ ................ ################",
                            "layer 1: #............... #............... #............... #..............."
                            " #............... #............... #............... #..............."
                            " #............... #............... #............... #..............."
                            " #............... #............... #............... #..............."}));
}

TEST(Finish, ProgressRisesToTheWhole)
{
    drawing::DrawingBuilder b;
    addLines(b, 200000);
    std::vector<double> heard;
    const auto d = b.finish([&](double f) {
        heard.push_back(f);
        return true;
    });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->entityCount(), 200000u);
    ASSERT_GT(heard.size(), 10u);
    for (std::size_t i = 1; i < heard.size(); ++i)
        EXPECT_LE(heard[i - 1], heard[i]) << i;
    EXPECT_GE(heard.front(), 0.0);
    EXPECT_EQ(heard.back(), 1.0);
}

TEST(Finish, StoppedPartWayGivesNothingAndLeavesTheBuilderEmpty)
{
    drawing::DrawingBuilder b;
    addLines(b, 200000);
    int calls = 0, after = 0;
    bool stopped = false;
    const auto d = b.finish([&](double f) {
        ++calls;
        if (stopped)
            ++after;
        stopped = stopped || f >= 0.5;
        return !stopped;
    });
    EXPECT_EQ(d, nullptr);
    EXPECT_GT(calls, 1);
    EXPECT_EQ(after, 0) << "the finish went on after it was told to stop";
    // The builder starts anew.
    addLines(b, 3);
    const auto again = b.finish();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->entityCount(), 3u);
}

// Fills keep their place in the drawing order, but only against what they
// touch: a plan whose file interleaves lines in one district with fills in
// another still gets index groups that each stay within one district.
TEST(Finish, FillsAmongLinesElsewhereLeaveTheGroupsCompact)
{
    drawing::DrawingBuilder b;
    for (int i = 0; i < 64; ++i) {
        const double y = 100.0 * i;
        b.add(drawing::Props{}, drawing::Line{{0, y}, {50, y + 50}});
        b.add(drawing::Props{},
              drawing::Solid{{{10000, y}, {10050, y}, {10050, y + 50}, {10000, y + 50}}});
    }
    const auto d = b.finish();
    ASSERT_NE(d, nullptr);
    const drawing::Space& s = d->model().modelSpace;
    ASSERT_FALSE(s.levelStart.empty());
    // The bottom level: from the first level's start to the second's.
    const std::size_t end = s.levelStart.size() > 1 ? s.levelStart[1] : s.nodes.size();
    double widest = 0;
    for (std::size_t n = s.levelStart[0]; n < end; ++n)
        widest = std::max(widest, s.nodes[n].box.x2 - s.nodes[n].box.x1);
    EXPECT_EQ(widest, 50.0) << "a bottom group spans both districts";
}

// The room made for a file's size is only a guess: one beyond what the
// system can give is not taken, and the drawing builds as without it.
TEST(Finish, RoomForAFileLargerThanMemoryIsNotTaken)
{
    drawing::DrawingBuilder b;
    b.expectBytes(std::uint64_t(1) << 62);
    b.add(drawing::Props{}, drawing::Line{{0, 0}, {3, 4}});
    const auto d = b.finish();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->entityCount(), 1u);
    const auto e = d->extents();
    ASSERT_TRUE(e);
    EXPECT_EQ((std::vector<double>{e->x1, e->y1, e->x2, e->y2}), (std::vector<double>{0, 0, 3, 4}));
}
