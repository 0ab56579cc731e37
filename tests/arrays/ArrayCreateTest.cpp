/*
 * Tests the factory functions for arrays: ArrayCreate builds an owning array of the given sizes,
 * ArrayClone makes an array of another type with the source's width and height, and MakeFromData
 * copies a row-major block into a new owning array. Each result is a new object handed to the
 * caller, held here by unique_ptr.
 */
#include "arrays/ArrayCreate.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Oskavi::Core::Array;

TEST(ArrayCreate, BuildsWithTheGivenSizes)
{
    std::unique_ptr<Array2dScalarUInt64> a(ArrayCreate<Array2dScalarUInt64>(7, 2, 1, 3));
    EXPECT_EQ(a->Width(), 7);
    EXPECT_EQ(a->Height(), 2);
    EXPECT_EQ(a->BorderWidth(), 1);
    EXPECT_EQ(a->BorderHeight(), 3);
    EXPECT_FALSE(a->IsWrapper());
}

TEST(ArrayClone, TakesTheLargerBorders)
{
    Array2dVec3UInt8 src(6, 4, 2, 2);
    struct Case
    {
        std::int64_t bw, bh, expectBw, expectBh;
    } cases[] = {{1, 1, 2, 2}, {5, 5, 5, 5}, {0, 3, 2, 3}};
    for (const Case& c : cases) {
        // Each border is the larger of the one asked for and the source's 2, so bw 1 gives 2 and
        // bw 5 gives 5.
        std::unique_ptr<Array2dScalarReal64> gray(ArrayClone<Array2dScalarReal64>(&src, c.bw, c.bh));
        EXPECT_EQ(gray->Width(), 6);
        EXPECT_EQ(gray->Height(), 4);
        EXPECT_EQ(gray->BorderWidth(), c.expectBw);
        EXPECT_EQ(gray->BorderHeight(), c.expectBh);
    }
    // Without border arguments the clone keeps the source's borders: (6 + 2*2) pixels * 3 values *
    // (4 + 2*2) rows = 240.
    std::unique_ptr<Array2dVec3Real64> color(ArrayClone<Array2dVec3Real64>(&src));
    EXPECT_EQ(color->BorderWidth(), 2);
    EXPECT_EQ(color->StorageCount(), (6 + 4) * 3 * (4 + 4));
}

TEST(MakeFromData, CopiesRowsIntoTheInnerArea)
{
    const double data[6] = {1, 2, 3, 4, 5, 6};
    // data holds 2 rows of 3 values; they go into the inner area, and the border around them reads
    // 0.
    std::unique_ptr<Array2dScalarReal64> a(MakeFromData<Array2dScalarReal64>(data, 3, 2, 1, 2));
    EXPECT_FALSE(a->IsWrapper());
    EXPECT_EQ(a->BorderWidth(), 1);
    EXPECT_EQ(a->BorderHeight(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(a->Value(x, y), data[y * 3 + x]);
    EXPECT_EQ(a->Value(-1, 0), 0.0);
    EXPECT_EQ(a->Value(3, 1), 0.0);
}

} // namespace
