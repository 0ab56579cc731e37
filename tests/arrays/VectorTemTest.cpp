/*
 * Checks that copying or assigning a VectorTem keeps the source's kind. A copy of an owner gets
 * storage of its own, while a copy of a wrapper points at the same outside array. A negative size
 * gives an empty vector with no data.
 */
#include "arrays/VectorTem.h"

#include <gtest/gtest.h>

namespace {

using Oskavi::Core::Vector::VectorTem;

TEST(VectorTem, CopyOfOwnerOwnsItsValuesCopyOfWrapperWrapsTheSame)
{
    VectorTem<double> owner(3);
    owner[0] = 1.0;
    owner[1] = 2.0;
    owner[2] = 3.0;
    VectorTem<double> ownerCopy(owner);
    EXPECT_FALSE(ownerCopy.IsWrapper());
    EXPECT_NE(ownerCopy.Data(), owner.Data());
    // Changing the source after the copy shows that the copy's storage is separate, because
    // ownerCopy[0] stays 1.0.
    owner[0] = 9.0;
    EXPECT_EQ(ownerCopy[0], 1.0);
    EXPECT_EQ(ownerCopy[2], 3.0);

    double values[2] = {4.0, 5.0};
    VectorTem<double> wrapper(2, values);
    VectorTem<double> wrapperCopy(wrapper);
    EXPECT_TRUE(wrapperCopy.IsWrapper());
    EXPECT_EQ(wrapperCopy.Data(), values);

    // Assignment follows the same rule and frees what the target owned.
    ownerCopy = wrapper;
    EXPECT_TRUE(ownerCopy.IsWrapper());
    EXPECT_EQ(ownerCopy.Data(), values);
    wrapperCopy = owner;
    EXPECT_FALSE(wrapperCopy.IsWrapper());
    EXPECT_EQ(wrapperCopy.Size(), 3);
    EXPECT_EQ(wrapperCopy[0], 9.0);
}

TEST(VectorTem, NegativeSizeGivesEmptyVector)
{
    VectorTem<double> v(-4);
    EXPECT_EQ(v.Size(), 0);
    EXPECT_EQ(v.Data(), nullptr);
}

} // namespace
