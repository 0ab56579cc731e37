/*
 * Checks that CreateCircleMask builds a square, border-free mask of exact 1s and 0s. Small sides
 * are compared row by row with literal patterns, and odd sides with the disc of pixels whose
 * squared distance from the centre is at most r*r + r. The total count of set pixels is checked
 * with PixSum.
 */
#include "features/CreateCircleMask.h"

#include "arrays/PixelArithmetic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Oskavi::Core::Array::Array2dScalarReal64;
using Oskavi::Core::Feature::CreateCircleMask;

// Renders each mask row as a string of '1' and '0', so a whole mask compares in one EXPECT_EQ. Any
// value that is not exactly 1 or 0 shows as '?' and fails the comparison.
std::vector<std::string> Rows(const Array2dScalarReal64* mask)
{
    std::vector<std::string> rows;
    for (int y = 0; y < mask->Height(); ++y) {
        std::string row;
        for (int x = 0; x < mask->Width(); ++x) {
            const double v = mask->Value(x, y);
            row += v == 1.0 ? '1' : v == 0.0 ? '0' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(CreateCircleMask, SmallSides)
{
    struct Case
    {
        int side;
        std::vector<std::string> rows;
    };
    // Side 0 gives an empty mask with no rows. Even sides are not mirror-symmetric, so their
    // literal rows pin the exact placement of the set pixels.
    const Case cases[] = {
        {0, {}},
        {1, {"1"}},
        {2, {"01", "11"}},
        {3, {"111", "111", "111"}},
        {4, {"0010", "0111", "1111", "0111"}},
        {5, {"01110", "11111", "11111", "11111", "01110"}},
        {7, {"0011100", "0111110", "1111111", "1111111", "1111111", "0111110", "0011100"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Array2dScalarReal64> mask(CreateCircleMask(c.side));
        EXPECT_EQ(mask->BorderWidth(), 0);
        EXPECT_EQ(mask->BorderHeight(), 0);
        EXPECT_EQ(Rows(mask.get()), c.rows) << "side " << c.side;
    }
}

TEST(CreateCircleMask, OddSidesHoldTheDiscOfRadiusRPlusOneHalf)
{
    for (int r : {0, 4, 12, 30}) {
        const int n = 2 * r + 1;
        std::unique_ptr<Array2dScalarReal64> mask(CreateCircleMask(n));
        int inside = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int d2 = (x - r) * (x - r) + (y - r) * (y - r);
                // For integer d2, d2 <= r*r + r is the same as distance <= r + 1/2, because (r +
                // 0.5)^2 = r*r + r + 0.25. For r = 4 the limit is 20: offset (4, 2) has d2 = 20
                // and is inside, while (3, 4) has d2 = 25 and is outside.
                const bool expected = d2 <= r * r + r;
                inside += expected;
                ASSERT_EQ(mask->Value(x, y), expected ? 1.0 : 0.0) << n << ": " << x << "," << y;
            }
        EXPECT_EQ(Oskavi::Core::Array::PixSum(mask.get()), inside);
    }
    std::unique_ptr<Array2dScalarReal64> disc(CreateCircleMask(61));
    // Side 61 is the r = 30 case again, here pinned to a literal total.
    EXPECT_EQ(Oskavi::Core::Array::PixSum(disc.get()), 2933.0);
}

} // namespace
