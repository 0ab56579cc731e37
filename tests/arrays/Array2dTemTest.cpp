/*
 * Tests the layout and bookkeeping of Array2dTem: images of width by height pixels with N values
 * each, bordered by bw columns on each side and bh rows above and below, held in one block laid
 * out row by row. The checks cover the storage count and pointer arithmetic for border and inner
 * pixels, the type names, how owning and wrapping arrays are counted by ArraySystem, and sizes for
 * which no block is made.
 */
#include "arrays/Array2dTem.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace Oskavi::Core::Array;

TEST(Array2dTem, StorageCountAndLayout)
{
    Array2dVec3UInt8 a(4, 3, 1, 1);
    EXPECT_EQ(a.StorageCount(), 90); // (4 + 2) * 3 * (3 + 2)
    // A row holds 4 + 2 pixels of 3 values each.
    EXPECT_EQ(a.RowStride(), 18);
    EXPECT_FALSE(a.IsWrapper());

    // Value c of pixel (x, y) at ((y + bh) * (w + 2 bw) + x + bw) * N + c.
    Array2dScalarReal64 g(5, 4, 2, 3);
    EXPECT_EQ(g.StorageCount(), (5 + 4) * (4 + 6));
    // Inner pixel (0, 0) lies past bh = 3 full rows of 5 + 4 = 9 pixels and bw = 2 border pixels:
    // 3*9 + 2 = 29.
    EXPECT_EQ(g.PixelPtr(0, 0) - g.Data(), 3 * 9 + 2);
    // The top-left border pixel is the first element, and (6, 6), the last column and row, maps to
    // 9*9 + 8 = 89, the last of 90.
    EXPECT_EQ(g.PixelPtr(-2, -3), g.Data());
    EXPECT_EQ(g.PixelPtr(6, 6) - g.Data(), g.StorageCount() - 1);
    EXPECT_EQ(g.RowPtr(1) - g.RowPtr(0), g.RowStride());
    // Value 2 of pixel (2, 1) in a: ((1+1)*6 + 2+1)*3 + 2 = 47.
    EXPECT_EQ(&a.Value(2, 1, 2), a.Data() + ((1 + 1) * 6 + 2 + 1) * 3 + 2);
    for (std::int64_t i = 0; i < g.StorageCount(); ++i)
        ASSERT_EQ(g.Data()[i], 0.0) << "new blocks are zero-filled";
}

TEST(Array2dTem, TypeNames)
{
    // Each name gives the element type and the number of values per pixel.
    EXPECT_EQ(Array2dVec3UInt8(1, 1, 0, 0).GetTypeName(), "Array(uint8,3)");
    EXPECT_EQ(Array2dScalarUInt8(1, 1, 0, 0).GetTypeName(), "Array(uint8,1)");
    EXPECT_EQ(Array2dScalarInt32(1, 1, 0, 0).GetTypeName(), "Array(int32,1)");
    EXPECT_EQ(Array2dScalarUInt64(1, 1, 0, 0).GetTypeName(), "Array(uint64,1)");
    EXPECT_EQ(Array2dScalarReal32(1, 1, 0, 0).GetTypeName(), "Array(real32,1)");
    EXPECT_EQ(Array2dScalarReal64(1, 1, 0, 0).GetTypeName(), "Array(real64,1)");
    EXPECT_EQ(Array2dVec3Real64(1, 1, 0, 0).GetTypeName(), "Array(real64,3)");
}

TEST(Array2dTem, OwnershipIsCountedByTheAllocator)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::uint64_t before = system.BytesInUse();
    const std::int32_t allocations = system.AllocationCount();
    const std::int32_t releases = system.ReleaseCount();

    // An owning array built around a given block counts it like Allocate.
    auto* block = static_cast<double*>(std::calloc(6, sizeof(double)));
    // With false the array owns block: it is registered with ArraySystem as 6 doubles, 48 bytes,
    // and deleting the array releases and unregisters it.
    auto* owner = new Array2dScalarReal64(3, 2, 0, 0, block, false);
    EXPECT_EQ(system.BytesInUse(), before + 48);
    EXPECT_EQ(system.AllocationCount(), allocations + 1);
    EXPECT_NE(system.FindBlock(block), nullptr);
    delete owner;
    EXPECT_EQ(system.BytesInUse(), before);
    EXPECT_EQ(system.ReleaseCount(), releases + 1);
    EXPECT_EQ(system.FindBlock(block), nullptr);

    // A wrapper changes nothing and leaves the block alone.
    double values[6] = {1, 2, 3, 4, 5, 6};
    // With true the array only wraps values; deleting it leaves the counts and the values as they
    // were.
    auto* wrapper = new Array2dScalarReal64(3, 2, 0, 0, values, true);
    EXPECT_TRUE(wrapper->IsWrapper());
    EXPECT_EQ(wrapper->Value(2, 1), 6.0);
    delete wrapper;
    EXPECT_EQ(system.AllocationCount(), allocations + 1);
    EXPECT_EQ(system.ReleaseCount(), releases + 1);
    EXPECT_EQ(values[5], 6.0);
}

TEST(Array2dTem, EmptyArrayStillHasABlock)
{
    ArraySystem& system = ArraySystem::Instance();
    const std::int32_t allocations = system.AllocationCount();
    const std::int32_t releases = system.ReleaseCount();
    {
        // A width of 0 gives a storage count of 0, yet a block is still allocated and registered,
        // and released when the array leaves scope.
        Array2dScalarReal64 empty(0, 5, 0, 0);
        EXPECT_EQ(empty.StorageCount(), 0);
        EXPECT_NE(empty.Data(), nullptr);
        EXPECT_NE(system.FindBlock(empty.Data()), nullptr);
    }
    EXPECT_EQ(system.AllocationCount(), allocations + 1);
    EXPECT_EQ(system.ReleaseCount(), releases + 1);
}

TEST(Array2dTem, ImpossibleSizeGivesNoBlock)
{
    // Arguments are width, height, border width, border height and values per pixel; a negative
    // size gives -1, as does (INT64_MAX/2 + 2) * 3, which overflows int64.
    EXPECT_EQ(ArrayStorageCount(-1, 5, 0, 0, 1), -1);
    EXPECT_EQ(ArrayStorageCount(INT64_MAX / 2, 3, 1, 0, 3), -1);
    EXPECT_EQ(ArrayStorageCount(4, 3, 1, 1, 3), 90);
    // Width times height is about twice INT64_MAX, so the array ends with no data and a storage
    // count of 0.
    Array2dScalarReal64 huge(INT64_MAX / 4, 8, 0, 0);
    EXPECT_EQ(huge.Data(), nullptr);
    EXPECT_EQ(huge.StorageCount(), 0);
}

} // namespace
