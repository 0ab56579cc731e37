/*
 * Tests SetPart: it copies a block of source pixels into a destination, and a null destination is
 * created in the source's shape with zeroed values.
 */
#include "arrays/SetPart.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Oskavi::Core::Array;

TEST(SetPart, CopiesABlockOfPixels)
{
    Array2dScalarInt32 src(5, 4, 1, 1);
    // Fills the one-pixel border as well, so a copy that read outside the block would show wrong
    // values.
    for (int y = -1; y < 5; ++y)
        for (int x = -1; x < 6; ++x)
            src.Value(x, y) = y * 10 + x;
    Array2dScalarInt32* dst = new Array2dScalarInt32(6, 6, 0, 0);
    // Read from the expectation below: source origin (1, 2), a block 3 wide and 2 high,
    // destination origin (2, 3). For example, destination (2, 3) gets source (1, 2), value 21.
    SetPart(dst, &src, 1, 2, 3, 2, 2, 3);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 5;
            EXPECT_EQ(dst->Value(x, y), inside ? (y - 3 + 2) * 10 + (x - 2 + 1) : 0)
                << x << "," << y;
        }
    delete dst;
}

TEST(SetPart, NullDestinationTakesTheSourceShape)
{
    Array2dScalarInt32 src(5, 4, 2, 1);
    src.Value(0, 0) = 7;
    Array2dScalarInt32* dst = nullptr;
    // With h = 0 nothing is copied: the created destination keeps the source's size and borders,
    // with 0 at (0, 0).
    SetPart(dst, &src, 0, 0, 1, 0, 0, 0); // h = 0: only creates
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(dst->Width(), 5);
    EXPECT_EQ(dst->Height(), 4);
    EXPECT_EQ(dst->BorderWidth(), 2);
    EXPECT_EQ(dst->BorderHeight(), 1);
    EXPECT_EQ(dst->Value(0, 0), 0);
    SetPart(dst, &src, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(dst->Value(0, 0), 7);
    delete dst;
}

} // namespace
