#include "arrays/ColumnTem.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using Oskavi::Quid;
using Oskavi::Core::Column::ColumnTem;

TEST(ColumnTem, NewSlotsAreZeroAndReserveKeepsLeadingValues)
{
    ColumnTem<Quid> ids(2);
    EXPECT_EQ(ids.GetCapacity(), 2);
    EXPECT_EQ(ids[1], Quid());

    ColumnTem<double> column(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(column[i], 0.0);
        column[i] = i + 0.5;
    }
    const double* before = column.GetValues();
    EXPECT_TRUE(column.Reserve(3, true));
    EXPECT_EQ(column.GetValues(), before);

    EXPECT_TRUE(column.Reserve(5, true));
    EXPECT_EQ(column.GetCapacity(), 5);
    EXPECT_EQ(column[2], 2.5);
    EXPECT_EQ(column[4], 0.0);

    EXPECT_TRUE(column.Reserve(2, true));
    EXPECT_EQ(column.GetCapacity(), 2);
    EXPECT_EQ(column[1], 1.5);

    EXPECT_TRUE(column.Reserve(4, false));
    EXPECT_EQ(column[1], 0.0);
}

TEST(ColumnTem, CopyHasCapacityAndValuesOfItsOwn)
{
    ColumnTem<int> column(3);
    column[0] = 4;
    column[2] = -1;
    ColumnTem<int> copy(column);
    column[0] = 9;
    EXPECT_EQ(copy.GetCapacity(), 3);
    EXPECT_EQ(copy[0], 4);
    EXPECT_EQ(copy[2], -1);
}

TEST(ColumnTem, ReserveThatCannotAllocateLeavesTheColumn)
{
    ColumnTem<double> column(2);
    column[1] = 3.0;
    LumivexTest::LogCapture log;
    EXPECT_FALSE(column.Reserve(-5, true));
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Column.ColumnTem",
                        "ColumnTem: could not resize, no memory"));
    EXPECT_EQ(column.GetCapacity(), 2);
    EXPECT_EQ(column[1], 3.0);
}

} // namespace
