/*
 * Checks the seeded random numbers: the fixed sequence of the raw generator, then the integer and
 * float ranges. Each test seeds first, because the generator's state is shared between calls and
 * its draws would otherwise depend on what ran before.
 */
#include "SystemLayer/highend/zel/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace {

TEST(Random, TheSequenceIsFixedBySeed) {
    RandomSeed(1);
    EXPECT_EQ(RandomNext(), 41);
    EXPECT_EQ(RandomNext(), 18467);
    EXPECT_EQ(RandomNext(), 6334);
    for (int i = 0; i < 10000; ++i) {
        int32_t r = RandomNext();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, kRandomMax);
    }
}

TEST(Random, IntRangesIncludeBothEndsInEitherOrder) {
    RandomSeed(7);
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(RandomIntRange(5, 3));
    EXPECT_EQ(seen, (std::set<int32_t>{3, 4, 5}));
    EXPECT_EQ(RandomIntRange(-9, -9), -9);

    // From INT_MIN to INT_MAX there are 2^32 values, a width that overflows 32-bit arithmetic.
    const int32_t extremes[][2] = {{INT_MIN, INT_MAX},
                                   {INT_MAX, INT_MIN},
                                   {INT_MAX, INT_MAX},
                                   {INT_MIN, INT_MIN},
                                   {INT_MAX - 1, INT_MAX}};
    for (const auto& e : extremes) {
        int32_t low = std::min(e[0], e[1]);
        int32_t high = std::max(e[0], e[1]);
        for (int i = 0; i < 100; ++i) {
            int32_t r = RandomIntRange(e[0], e[1]);
            ASSERT_GE(r, low);
            ASSERT_LE(r, high);
        }
    }
}

TEST(Random, FloatRangesCoverTheWholeRange) {
    RandomSeed(3);
    float lowest = 1.0f;
    float highest = -1.0f;
    for (int i = 0; i < 20000; ++i) {
        float r = RandomFloatRange(-1.0f, 1.0f);
        // The low end is excluded and the high end included.
        ASSERT_GT(r, -1.0f);
        ASSERT_LE(r, 1.0f);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_LT(lowest, -0.99f);
    EXPECT_GT(highest, 0.99f);
    // With equal ends that exclusion gives way, and the shared value comes back.
    EXPECT_EQ(RandomFloatRange(2.5f, 2.5f), 2.5f);
}

}  // namespace
