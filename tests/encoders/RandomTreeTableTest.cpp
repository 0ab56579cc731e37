/*
 * Checks the column table that stores tree nodes: a fresh table has no info, nine empty names and
 * no storage, and Add appends one codeword, dimension and threshold per row as the capacity
 * doubles from 1.
 */
#include "encoders/RandomTreeTable.h"

#include <gtest/gtest.h>

namespace {

using Oskavi::Core::Feature::RandomTreeTable;

TEST(RandomTreeTable, StartsWithoutNamesOrInfoAndGrowsByDoubling)
{
    RandomTreeTable table;
    EXPECT_EQ(table.GetInfo(), "");
    ASSERT_EQ(table.GetNames().size(), 9u);
    for (const std::string& name : table.GetNames())
        EXPECT_EQ(name, "");
    EXPECT_EQ(table.GetCapacity(), 0);

    // Capacity goes from 0 to 1 and then doubles only when a row no longer fits: the fourth row
    // still fits in 4, and the fifth needs 8.
    const int expectedCapacity[] = {1, 2, 4, 4, 8};
    for (int r = 0; r < 5; ++r) {
        ASSERT_TRUE(table.Add(r - 1, 10 + r, 0.5 * r));
        EXPECT_EQ(table.GetCapacity(), expectedCapacity[r]);
    }
    ASSERT_EQ(table.GetRowCount(), 5);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(table.CodeWords()[r], r - 1);
        EXPECT_EQ(table.Dimensions()[r], 10 + r);
        EXPECT_EQ(table.Thresholds()[r], 0.5 * r);
    }
}

TEST(RandomTreeTable, NegativeCapacityGivesAnEmptyTable)
{
    // A negative starting capacity gives an empty table with capacity 0 rather than being kept.
    RandomTreeTable table(-3);
    EXPECT_EQ(table.GetCapacity(), 0);
    EXPECT_EQ(table.GetRowCount(), 0);
}

} // namespace
