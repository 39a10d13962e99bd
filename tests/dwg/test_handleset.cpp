// The set of entities already handed over: bits for the dense handles, a
// hash set for the rest, and no handle found that was not put in.

#include "dwg/HandleSet_p.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(HandleSet, FindsWhatWasPutInAndNothingElse)
{
    struct Row {
        const char* name;
        std::uint64_t handle;
    };
    // Expecting 10 objects: handles below 4136 are bits, the others hashed.
    const Row kIn[] = {
        {"first", 1}, {"last bit of a word", 63}, {"first bit of the next word", 64},
        {"far along the bits, growing them", 4000}, {"last dense handle", 4135},
        {"first hashed handle", 4136}, {"largest handle", ~std::uint64_t(0)},
    };
    const std::uint64_t kOut[] = {0, 2, 62, 65, 3999, 4001, 4134, 4137, std::uint64_t(1) << 40, ~std::uint64_t(0) - 1};
    dwg::HandleSet set;
    set.expect(10);
    for (const Row& r : kIn)
        set.insert(r.handle);
    set.expect(1000000);   // too late: the places stay
    for (const Row& r : kIn)
        EXPECT_TRUE(set.contains(r.handle)) << r.name;
    for (std::uint64_t h : kOut)
        EXPECT_FALSE(set.contains(h)) << h;
}

}  // namespace
