/*
 * Compares two helpers with reference behaviour. FourNearest is checked against a plain four-pass
 * search over a row of distances, on hand-picked rows with ties, large values, NaN and infinity,
 * and on 2,000 seeded random rows. TruncatePosition is checked to truncate toward zero and to give
 * INT_MIN when a value has no int.
 */
#include "pipeline/CodebookProjectionSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

namespace {

using Oskavi::Core::Feature::FourNearest;
using Oskavi::Core::Feature::TruncatePosition;

// The four passes as written: search from codeword 0 up, from 9999999 and
// codeword 0, strictly smaller wins, then overwrite with the largest plus 1.
std::vector<std::int64_t> FourPasses(std::vector<double> row)
{
    // Each pass overwrites its pick with the row's largest value plus 1, which puts it behind the
    // others. With one codeword, as in {3.0}, the same index still wins all four passes.
    std::vector<std::int64_t> chosen;
    for (int pass = 0; pass < 4; ++pass) {
        double best = 9999999.0;
        std::int64_t index = 0;
        double largest = 0.0;
        for (std::size_t j = 0; j < row.size(); ++j) {
            // Strict comparison keeps the lower codeword on ties; NaN fails both comparisons and
            // is never picked.
            if (row[j] < best) {
                best = row[j];
                index = static_cast<std::int64_t>(j);
            }
            if (row[j] > largest)
                largest = row[j];
        }
        // With an infinite or 1e300 largest value, adding 1 changes nothing, yet the pick stays
        // out of reach because it is not below 9999999.
        row[index] = largest + 1.0;
        chosen.push_back(index);
    }
    return chosen;
}

std::vector<std::int64_t> Fast(std::vector<double> row)
{
    std::int64_t chosen[4];
    // The row is a by-value copy, so whatever FourNearest does to it cannot reach the caller's row
    // that FourPasses also gets.
    FourNearest(row.data(), static_cast<std::int64_t>(row.size()), chosen);
    return std::vector<std::int64_t>(chosen, chosen + 4);
}

TEST(CodebookProjectionSupport, FourNearestChoosesWhatTheFourPassesChoose)
{
    const double nan = NAN;
    const double inf = INFINITY;
    const std::vector<std::vector<double>> rows = {
        {3.0},                                  // one codeword: chosen four times
        {2.0, 1.0},                             // nearest, other, nearest, other
        {1.0, 1.0, 1.0},                        // ties: lower codewords first
        {5.0, 1.0, 1.0, 3.0, 1.0, 2.0},
        {4.0, 3.0, 2.0, 1.0},
        {1e7, 2e7, 3e7, 4e7, 5e7},              // none below 9999999: codeword 0
        {1.0, 2.0, 1e7, 3.0, 4e7},              // three below
        {nan, 2.0, nan, 1.0, 3.0, 0.5, nan},    // NaN is never chosen
        {nan, nan, nan, nan},
        {1.0, 2.0, 3.0, 4.0, inf},              // the largest plus 1 is no larger
        {1.0, 2.0, 3.0, 4.0, 1e300},
        {0.0, 0.0, 0.0, 0.0, 0.0},
        {9999998.5, 9999998.0, 9999998.75, 9999998.25},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Fast(row), FourPasses(row)) << ::testing::PrintToString(row);

    std::mt19937 random(3);
    std::uniform_int_distribution<int> small(0, 6);
    std::uniform_real_distribution<double> wide(0.0, 500.0);
    for (int t = 0; t < 2000; ++t) {
        // Lengths cycle from 1 to 40; odd t draw integers 0 to 6, which tie often, and even t draw
        // reals up to 500.
        std::vector<double> row(1 + t % 40);
        for (double& d : row)
            d = t % 2 ? small(random) : wide(random);
        EXPECT_EQ(Fast(row), FourPasses(row)) << ::testing::PrintToString(row);
    }
}

TEST(CodebookProjectionSupport, PositionsNoIntHoldsBecomeTheSmallestInt)
{
    const struct
    {
        double v;
        int expected;
    } cases[] = {{3.9, 3},       {-3.9, -3},       {-0.5, 0},         {2147483647.5, INT_MAX},
                 {-2147483648.9, INT_MIN}, {2147483648.0, INT_MIN}, {-2147483649.0, INT_MIN},
                 {NAN, INT_MIN}, {INFINITY, INT_MIN}};
    // 2147483647.5 truncates to INT_MAX and -2147483648.9 to INT_MIN, both in range; 2147483648.0
    // is out of range and gives INT_MIN, as NaN and infinity do.
    for (const auto& c : cases)
        EXPECT_EQ(TruncatePosition(c.v), c.expected) << c.v;
}

} // namespace
