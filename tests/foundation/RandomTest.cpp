/*
 * Checks Random, a 48-bit linear congruential generator. Each step sets state to (state *
 * kMultiplier + 11) & kMask, and SetSeed stores the seed XOR kMultiplier, masked. NextInt draws
 * the top 31 bits of the new state and maps them into [0, bound). A power-of-two bound keeps the
 * top bits of the draw; other bounds reject a draw that lands in the incomplete last block and
 * draw again. A bound of zero or less logs an error and returns 0 without a step. RandomShuffle's
 * exchanges and draw count come from these draws.
 */
#include "foundation/Random.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Oskavi::Util::Random;

const unsigned long long kMultiplier = 0x5DEECE66DULL;
const unsigned long long kMask = (1ULL << 48) - 1;

TEST(Random, StartsAsIfSeededWithOne)
{
    Random fresh;
    // A fresh generator holds 1 XOR kMultiplier, the same state SetSeed(1) gives.
    EXPECT_EQ(fresh.GetState(), 0x5DEECE66CULL);
    Random seeded;
    seeded.SetSeed(1);
    EXPECT_EQ(seeded.GetState(), 0x5DEECE66CULL);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fresh.NextInt(1000), seeded.NextInt(1000));
}

TEST(Random, BoundMustBePositive)
{
    // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit in an int
    // literal.
    for (int bound : {0, -1, -2147483647 - 1}) {
        LumivexTest::LogCapture log;
        Random random;
        random.SetSeed(99);
        const unsigned long long before = random.GetState();
        EXPECT_EQ(random.NextInt(bound), 0);
        // A refused bound leaves the state untouched, so later draws are not shifted.
        EXPECT_EQ(random.GetState(), before);
        EXPECT_TRUE(log.Has("ERROR", "Oskavi.Util.Random", "upperbound must be positive"));
    }
}

TEST(Random, BoundOneStillAdvancesOneStep)
{
    Random random;
    // With bound 1 the result is always 0, but one step is still taken from the default state.
    const unsigned long long expected = (0x5DEECE66CULL * kMultiplier + 11) & kMask;
    EXPECT_EQ(random.NextInt(1), 0);
    EXPECT_EQ(random.GetState(), expected);
    EXPECT_EQ(random.GetState(), 0xBB1AD5732407ULL);
}

TEST(Random, PowerOfTwoBoundTakesTheTopBitsOfTheDraw)
{
    Random random;
    random.SetSeed(42);
    // One step from (42 ^ multiplier), then bits 47..17 of the state.
    const unsigned long long state = (((42ULL ^ kMultiplier) & kMask) * kMultiplier + 11) & kMask;
    // Shifting the 48-bit state right by 17 keeps its top 31 bits, which fit in a non-negative
    // int.
    const int drawn = static_cast<int>(state >> 17);
    EXPECT_EQ(drawn, 1562431130);
    // The bound 16 is 2 to the 4th, so the result is the top 4 of the 31 bits, drawn >> 27. Since
    // 11 * 2^27 = 1476395008 and 12 * 2^27 exceeds the draw, that is 11.
    EXPECT_EQ(random.NextInt(16), drawn >> 27);
    EXPECT_EQ(drawn >> 27, 11);
}

TEST(Random, KnownSequences)
{
    struct Case
    {
        unsigned long long seed;
        int bound;
        std::vector<int> values;
    };
    // The same generator and bounded draw as java.util.Random.
    const Case cases[] = {
        {42, 10, {0, 3, 8, 4, 0}},
        {1, 100, {85, 88, 47, 13, 54}},
        {7, 1 << 30, {784582118, 685624582, 804414742}},
    };
    for (const Case& c : cases) {
        Random random;
        random.SetSeed(c.seed);
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(random.NextInt(c.bound), c.values[i]) << "seed " << c.seed << " draw " << i;
    }
}

TEST(Random, RejectsTheLastIncompleteBlock)
{
    // With seed 1 the first 31-bit draw is 1569548985; for the bound 1.5e9 it
    // lies in the incomplete last block and is drawn again.
    Random random;
    EXPECT_EQ(random.NextInt(1500000000), 215764588);
    // The rejected draw cost one step as well, so this is the state after two steps.
    EXPECT_EQ(random.GetState(), 0x19B89CD8A106ULL);
}

TEST(Random, ShuffleFollowsTheExchangeSequence)
{
    struct Case
    {
        unsigned long long seed;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {1, {0, 8, 7, 4, 2, 1, 6, 5, 9, 3}},
        {12345, {8, 9, 7, 4, 6, 2, 3, 0, 1, 5}},
    };
    for (const Case& c : cases) {
        // Each expected vector is the permutation of 0 to 9 for that seed; any change to the draw
        // bounds or exchange order changes it.
        std::vector<int> values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        Random random;
        random.SetSeed(c.seed);
        Oskavi::Util::RandomShuffle(values.begin(), values.end(), random);
        EXPECT_EQ(values, c.expected) << "seed " << c.seed;
    }
}

TEST(Random, ShuffleDrawsOncePerElementAfterTheFirst)
{
    // Zero and one element need no draw, so both generators must still hold their starting state.
    for (size_t n : {0u, 1u, 2u}) {
        std::vector<int> values(n, 7);
        Random random;
        Random reference;
        Oskavi::Util::RandomShuffle(values.begin(), values.end(), random);
        // With two elements the shuffle takes exactly one draw, bounded by 2, and the reference
        // takes the same step.
        if (n == 2)
            reference.NextInt(2);
        EXPECT_EQ(random.GetState(), reference.GetState()) << n << " elements";
    }
}

} // namespace
