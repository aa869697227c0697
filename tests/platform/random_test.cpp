#include "random.hpp"

#include "clock.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

std::vector<int> Draw(int n, int count) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(platform::Random(n));
    return v;
}

// Taken before any test runs: what a fresh program draws first.
const std::uint32_t kSeedAtStart = platform::RandSeedValue();
const std::vector<int> kFirstDraws = Draw(10, 12);

TEST(Random, FixedInitialSeed) {
    EXPECT_EQ(kSeedAtStart, 0u);
    // The generator's published sequence for this seed; a change here breaks
    // the repeatable draws of every effect.
    EXPECT_EQ(kFirstDraws, (std::vector<int>{2, 3, 4, 8, 3, 9, 1, 7, 0, 2, 7, 7}));
    platform::RandSeed(0);
    EXPECT_EQ(Draw(10, 12), kFirstDraws);
}

TEST(Random, SameSeedSameSequence) {
    platform::RandSeed(123456789);
    EXPECT_EQ(platform::RandSeedValue(), 123456789u);
    std::vector<int> first = Draw(1000, 200);
    platform::RandSeed(123456790);
    std::vector<int> other = Draw(1000, 200);
    platform::RandSeed(123456789);
    EXPECT_EQ(Draw(1000, 200), first);
    EXPECT_NE(other, first);
}

TEST(Random, EveryValueInRange) {
    platform::RandSeed(99);
    for (int n : {1, 2, 3, 7, 80, 1000, 1 << 30, INT_MAX}) {
        SCOPED_TRACE(n);
        for (int i = 0; i < 2000; ++i) {
            int r = platform::Random(n);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, n);
        }
    }
    for (int n : {0, -1, INT_MIN}) EXPECT_EQ(platform::Random(n), 0);
}

TEST(Random, RoughlyUniformOverASmallRange) {
    platform::RandSeed(2024);
    int counts[6] = {};
    for (int i = 0; i < 60000; ++i) ++counts[platform::Random(6)];
    for (int c : counts) {
        EXPECT_GT(c, 9500);
        EXPECT_LT(c, 10500);
    }
}

TEST(Random, NoModuloBiasOverALargeRange) {
    // 2^32 is 2.67 times this n: a plain remainder would put 3/4 of the draws
    // into the lower two thirds instead of 2/3.
    const int n = 1610612736;
    platform::RandSeed(7);
    int low = 0;
    const int draws = 30000;
    for (int i = 0; i < draws; ++i) low += platform::Random(n) < 1073741824 ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(low) / draws, 2.0 / 3.0, 0.015);
}

TEST(Random, RandomizeSeedsFromTheClockInWholeSeconds) {
    platform::FixedClock clock({}, 1700000000);
    platform::ScopedClock scoped(clock);
    platform::Randomize();
    EXPECT_EQ(platform::RandSeedValue(), 1700000000u);
    std::vector<int> drawn = Draw(100, 50);
    platform::RandSeed(1700000000u);
    EXPECT_EQ(Draw(100, 50), drawn);
}

}  // namespace
