// The model's finish splits its work over two cores (boxes, curve keys,
// bottom nodes, coarse cells): the model it builds is the one a single
// thread builds, to the last number.

#include "CityPlan.h"
#include "Drawing.h"
#include "Model.h"
#include "Parallel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

std::shared_ptr<const drawing::Drawing> cityBuiltWith(bool parallel)
{
    drawing::parallelWork() = parallel;
    drawing::DrawingBuilder b;
    city::build(b, 200000);
    auto d = b.finish();
    drawing::parallelWork() = true;
    return d;
}

bool sameBytes(const void* a, const void* b, std::size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

// Field by field: the records have padding that nobody writes.
bool sameItems(const std::vector<drawing::Item>& a, const std::vector<drawing::Item>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].at != b[i].at || a[i].count != b[i].count || a[i].style != b[i].style || a[i].kind != b[i].kind ||
            a[i].flags != b[i].flags)
            return false;
    return true;
}

bool sameCells(const std::vector<drawing::NodeCells>& a, const std::vector<drawing::NodeCells>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].argb != b[i].argb || !sameBytes(a[i].cells, b[i].cells, sizeof a[i].cells))
            return false;
    return true;
}

}  // namespace

TEST(ParallelFinish, BuildsTheModelOneThreadBuilds)
{
    const auto one = cityBuiltWith(false), two = cityBuiltWith(true);
    const drawing::Space& a = one->model().modelSpace;
    const drawing::Space& b = two->model().modelSpace;
    // Large enough that every pass is split.
    ASSERT_GT(a.items.size(), 20000u);
    ASSERT_EQ(a.items.size(), b.items.size());
    ASSERT_EQ(a.data.size(), b.data.size());
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    ASSERT_EQ(a.nodeCells.size(), b.nodeCells.size());
    EXPECT_TRUE(sameItems(a.items, b.items));
    EXPECT_TRUE(sameBytes(a.data.data(), b.data.data(), a.data.size() * sizeof(double)));
    EXPECT_TRUE(sameBytes(a.nodes.data(), b.nodes.data(), a.nodes.size() * sizeof(drawing::Node)));
    EXPECT_EQ(a.levelStart, b.levelStart);
    EXPECT_EQ(a.nodeCellsStart, b.nodeCellsStart);
    EXPECT_TRUE(sameCells(a.nodeCells, b.nodeCells));
    EXPECT_FALSE(a.nodeCells.empty());
}
