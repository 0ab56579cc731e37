/*
 * Checks that an ArraySet made for n arrays holds n null pointers and n empty names, and that a
 * count of zero or below gives empty lists.
 */
#include "arrays/ArraySet.h"

#include "arrays/Array2dTem.h"

#include <gtest/gtest.h>

namespace {

using namespace Oskavi::Core::Array;

TEST(ArraySet, HoldsNullSlotsAndEmptyNames)
{
    ArraySet<Array2dScalarReal64> set(3);
    ASSERT_EQ(set.mArrays.size(), 3u);
    ASSERT_EQ(set.mNames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(set.mArrays[i], nullptr);
        EXPECT_TRUE(set.mNames[i].empty());
    }
    EXPECT_TRUE(ArraySet<Array2dScalarReal64>(0).mArrays.empty());
    EXPECT_TRUE(ArraySet<Array2dScalarReal64>(-2).mNames.empty());
}

} // namespace
