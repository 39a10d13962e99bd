// The model's finish reports its progress and can be stopped part way, as a
// read can: the status bar moves through the whole load and Esc ends it.

#include "Drawing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void addLines(drawing::DrawingBuilder& b, int n)
{
    for (int i = 0; i < n; ++i)
        b.add(drawing::Props{}, drawing::Line{{double(i % 500), double(i / 500)}, {i % 500 + 0.5, i / 500 + 0.5}});
}

}  // namespace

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
