/*
 * Tests HaarResponse, which turns a plane of block values into four maps, each one block narrower
 * and shorter than the plane. The first map holds right-minus-left differences over each 2 x 2
 * square of blocks, the second lower-minus-upper differences, and the last two their absolute
 * values. HaarFirstLine and HaarSecondLine fill those maps one row at a time, and rows that fall
 * outside the blocks or the maps are left alone.
 */
#include "features/HaarResponse.h"

#include "features/DenseTestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Oskavi::Core::Array::Array2dScalarReal64;
using Oskavi::Core::Feature::HaarFirstLine;
using Oskavi::Core::Feature::HaarResponse;
using Oskavi::Core::Feature::HaarSecondLine;

// Owns the maps HaarResponse returns and deletes each one, even when a failed ASSERT ends the test
// early.
struct Maps
{
    std::vector<Array2dScalarReal64*> m;
    ~Maps()
    {
        for (Array2dScalarReal64* map : m)
            delete map;
    }
};

// dx is the right half minus the left half of every 2 x 2 block square, dy the
// lower half minus the upper half, here computed from the four blocks.
TEST(HaarResponse, RightMinusLeftAndLowerMinusUpper)
{
    // Powers of two keep every block sum distinct; at (0, 0) dx = (2 + 32) - (1 + 16) = 17 and dy
    // = (16 + 32) - (1 + 2) = 45.
    const double b[3][4] = {{1, 2, 4, 8}, {16, 32, 64, 128}, {256, 512, 1024, 2048}};
    std::unique_ptr<Array2dScalarReal64> blocks =
        DenseTest::Plane(4, 3, 0, [&](int x, int y) { return b[y][x]; });
    Maps maps;
    maps.m = HaarResponse(blocks.get());
    ASSERT_EQ(maps.m.size(), 4u);
    for (Array2dScalarReal64* map : maps.m) {
        // Blocks of 4 x 3 give maps of 3 x 2, one entry per 2 x 2 square of blocks.
        EXPECT_EQ(map->Width(), 3);
        EXPECT_EQ(map->Height(), 2);
        EXPECT_EQ(map->BorderWidth(), 0);
    }
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            const double left = b[r][c] + b[r + 1][c];
            const double right = b[r][c + 1] + b[r + 1][c + 1];
            const double upper = b[r][c] + b[r][c + 1];
            const double lower = b[r + 1][c] + b[r + 1][c + 1];
            EXPECT_EQ(maps.m[0]->Value(c, r), right - left);
            EXPECT_EQ(maps.m[1]->Value(c, r), lower - upper);
            EXPECT_EQ(maps.m[2]->Value(c, r), std::fabs(right - left));
            EXPECT_EQ(maps.m[3]->Value(c, r), std::fabs(lower - upper));
        }
}

TEST(HaarResponse, TooFewBlocksGiveEmptyMaps)
{
    for (int w : {0, 1, 2}) {
        std::unique_ptr<Array2dScalarReal64> blocks =
            DenseTest::Plane(w, 1, 0, [](int, int) { return 1.0; });
        Maps maps;
        maps.m = HaarResponse(blocks.get());
        ASSERT_EQ(maps.m.size(), 4u);
        for (Array2dScalarReal64* map : maps.m) {
            // The width is w - 1, held at 0 when w is 0, and a single block row yields no map
            // rows.
            EXPECT_EQ(map->Width(), w > 0 ? w - 1 : 0);
            EXPECT_EQ(map->Height(), 0);
        }
    }
}

TEST(HaarResponse, LineFunctionsStayInsideTheirRows)
{
    std::unique_ptr<Array2dScalarReal64> blocks =
        DenseTest::Plane(4, 3, 0, [](int x, int y) { return x + 10.0 * y; });
    Maps maps;
    maps.m = HaarResponse(blocks.get());
    ASSERT_EQ(maps.m.size(), 4u);
    const double before = maps.m[0]->Value(0, 0);
    // Rows outside the block image or the maps are ignored, not written.
    HaarFirstLine(maps.m, blocks.get(), -1);
    HaarFirstLine(maps.m, blocks.get(), 2);
    HaarSecondLine(maps.m, blocks.get(), 0);
    HaarSecondLine(maps.m, blocks.get(), 3);
    std::vector<Array2dScalarReal64*> tooShort = {maps.m[0]};
    // A list holding one map is too short, so nothing is written.
    HaarFirstLine(tooShort, blocks.get(), 0);
    EXPECT_EQ(maps.m[0]->Value(0, 0), before);
    // The first line alone is the upper half's part of the wavelet.
    HaarFirstLine(maps.m, blocks.get(), 1);
    // Block row 1 is 10, 11, 12, 13, so at column 1 dx = 12 - 11, and dy holds only the upper
    // half, negated.
    EXPECT_EQ(maps.m[0]->Value(1, 1), 1.0);
    EXPECT_EQ(maps.m[1]->Value(1, 1), -(12.0 + 11.0));
}

} // namespace
