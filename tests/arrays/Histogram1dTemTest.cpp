/*
 * Tests that a Histogram1dTem starts with zeroed bins and a counter of its own unless it is given
 * one, how copies treat that counter, and that Normalize divides bins and counter by the bins'
 * sum.
 */
#include "arrays/Histogram1dTem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Oskavi::Core::Histogram::Histogram1dTem;

TEST(Histogram1dTem, StartsEmptyWithItsOwnCounter)
{
    Histogram1dTem<double> h(-1.0, 3.0, 8, nullptr);
    EXPECT_EQ(h.Size(), 8);
    EXPECT_EQ(h.NrBins(), 8);
    // The range -1 to 3 spans 4, so 8 bins give 4 / 8 = 0.5.
    EXPECT_EQ(h.BinWidth(), 0.5);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(h[i], 0.0);
    EXPECT_TRUE(h.UsesOwnCounter());
    EXPECT_EQ(*h.Counter(), 0.0);

    double shared = 3.0;
    Histogram1dTem<double> g(0.0, 1.0, 2, &shared);
    EXPECT_EQ(g.Counter(), &shared);
    // A copy of a histogram with its own counter gets its own counter too, while a copy of one
    // given a shared counter points at that same counter.
    Histogram1dTem<double> copy(h);
    EXPECT_TRUE(copy.UsesOwnCounter());
    Histogram1dTem<double> sharedCopy(g);
    EXPECT_EQ(sharedCopy.Counter(), &shared);
}

TEST(Histogram1dTem, NormalizeDividesBinsAndCounterBySum)
{
    struct Case
    {
        std::vector<double> bins;
        double counter;
        std::vector<double> expected;
        double expectedCounter;
    };
    // The sum is of the bins alone: in the second case 0.2 + 0.3 = 0.5, so the counter 0.1 becomes
    // 0.2. A histogram of zero bins is allowed and leaves the counter as it is.
    const Case cases[] = {
        {{2, 1, 1}, 0.0, {0.5, 0.25, 0.25}, 0.0},
        {{0.2, 0.3}, 0.1, {0.4, 0.6}, 0.2},
        // Bins that sum to (almost) nothing are left as they are.
        {{2e-8, 3e-8}, 1.0, {2e-8, 3e-8}, 1.0},
        {{0, 0, 0}, 0.0, {0, 0, 0}, 0.0},
        {{}, 0.5, {}, 0.5},
    };
    for (const Case& c : cases) {
        Histogram1dTem<double> h(0.0, 1.0, static_cast<int>(c.bins.size()), nullptr);
        for (std::size_t i = 0; i < c.bins.size(); ++i)
            h[static_cast<int>(i)] = c.bins[i];
        *h.Counter() = c.counter;
        h.Normalize();
        for (std::size_t i = 0; i < c.bins.size(); ++i)
            EXPECT_DOUBLE_EQ(h[static_cast<int>(i)], c.expected[i]) << i;
        EXPECT_DOUBLE_EQ(*h.Counter(), c.expectedCounter);
    }
}

} // namespace
