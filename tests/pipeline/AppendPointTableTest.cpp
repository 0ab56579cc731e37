/*
 * Tests AppendPointTable, which copies every row of a source point table after the rows already in
 * a target: position, scale, orientation, cornerness and descriptor. MakeRows gives every value a
 * pattern from its row and a base, so each copied value can be traced back to its source. The
 * function returns false, logs one error and leaves the target as it was in two cases: when the
 * source's descriptor length differs from that of a target holding rows, and when the source's
 * size exceeds its capacity. A source with no rows always succeeds and adds nothing.
 */
#include "pipeline/AppendPointTable.h"

#include "PipelineTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using Oskavi::Core::Feature::AppendPointTable;
using Oskavi::Core::Feature::FeatureDefinition;
using Oskavi::Core::Feature::PointDescriptorTable;

// A table of n rows whose values tell the row: x = base + i, descriptor
// values base + 10 i + k.
std::unique_ptr<PointDescriptorTable> MakeRows(int n, int length, double base)
{
    std::unique_ptr<PointDescriptorTable> table(new PointDescriptorTable(FeatureDefinition("grid")));
    table->SetDescriptorLength(length);
    // One buffer serves every row, and the later checks read back each row's own values.
    std::vector<double> descriptor(length);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < length; ++k)
            descriptor[k] = base + 10 * i + k;
        // Example with base 100 and i = 2: x 102, y 98, scale 3, orientation 0.5, cornerness -2,
        // descriptor 120 to 123.
        table->AddPoint(base + i, base - i, 1.0 + i, 0.5, -i, descriptor.data());
    }
    return table;
}

TEST(AppendPointTable, AppendsEveryRowAfterTheOnesThere)
{
    std::unique_ptr<PointDescriptorTable> table = MakeRows(3, 4, 100.0);
    std::unique_ptr<PointDescriptorTable> more = MakeRows(5, 4, 200.0);
    // 3 rows in the target plus 5 from the source make 8.
    ASSERT_TRUE(AppendPointTable(table.get(), more.get()));
    ASSERT_EQ(table->GetSize(), 8);
    EXPECT_GE(table->GetCapacity(), 8);
    for (int i = 0; i < 8; ++i) {
        const double base = i < 3 ? 100.0 : 200.0;
        const int row = i < 3 ? i : i - 3;
        EXPECT_EQ(table->X()[i], base + row);
        EXPECT_EQ(table->Y()[i], base - row);
        EXPECT_EQ(table->Scale()[i], 1.0 + row);
        EXPECT_EQ(table->Orientation()[i], 0.5);
        EXPECT_EQ(table->Cornerness()[i], -row);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(table->Descriptors().GetVectorData(i)[k], base + 10 * row + k);
    }
    // The source keeps its rows.
    EXPECT_EQ(more->GetSize(), 5);

    // An empty source changes nothing; an emptied table is filled from its
    // first row on.
    std::unique_ptr<PointDescriptorTable> none = MakeRows(0, 4, 0.0);
    ASSERT_TRUE(AppendPointTable(table.get(), none.get()));
    EXPECT_EQ(table->GetSize(), 8);
    // Size 0 empties the table, so the next append starts at row 0.
    table->SetSize(0);
    ASSERT_TRUE(AppendPointTable(table.get(), more.get()));
    EXPECT_EQ(table->GetSize(), 5);
    EXPECT_EQ(table->X()[0], 200.0);
}

TEST(AppendPointTable, TakesTheDescriptorLengthOfTheSource)
{
    std::unique_ptr<PointDescriptorTable> table(new PointDescriptorTable(FeatureDefinition("x")));
    // This row has no descriptor, and emptying the table leaves no rows that a new descriptor
    // length would leave without a value.
    table->AddPoint(1, 2, 3, 0, 0);
    table->SetSize(0);
    std::unique_ptr<PointDescriptorTable> grid = MakeRows(2, 6, 10.0);
    ASSERT_TRUE(AppendPointTable(table.get(), grid.get()));
    PipelineTest::ExpectSameTable(table.get(), grid.get(), "length 0 to 6");
}

TEST(AppendPointTable, RefusesDescriptorsOfAnotherLengthAfterRows)
{
    // Taking the source's length would leave the rows there with
    // descriptors of no value.
    std::unique_ptr<PointDescriptorTable> table = MakeRows(2, 3, 0.0);
    std::unique_ptr<PointDescriptorTable> longer = MakeRows(2, 5, 7.0);
    std::unique_ptr<PointDescriptorTable> before = MakeRows(2, 3, 0.0);
    LumivexTest::LogCapture log;
    EXPECT_FALSE(AppendPointTable(table.get(), longer.get()));
    EXPECT_EQ(log.Count("ERROR"), 1u);
    PipelineTest::ExpectSameTable(table.get(), before.get(), "refused");

    // A source without rows adds nothing, whatever its length.
    std::unique_ptr<PointDescriptorTable> empty = MakeRows(0, 0, 0.0);
    EXPECT_TRUE(AppendPointTable(table.get(), empty.get()));
    PipelineTest::ExpectSameTable(table.get(), before.get(), "empty source");
}

TEST(AppendPointTable, RefusesASourceWithoutItsRows)
{
    std::unique_ptr<PointDescriptorTable> table = MakeRows(2, 3, 0.0);
    std::unique_ptr<PointDescriptorTable> source = MakeRows(2, 3, 5.0);
    // The size now claims one row more than the storage holds.
    source->SetSize(source->GetCapacity() + 1);
    LumivexTest::LogCapture log;
    EXPECT_FALSE(AppendPointTable(table.get(), source.get()));
    // Only the row count of the target is checked here.
    EXPECT_EQ(table->GetSize(), 2);
    EXPECT_EQ(log.Count("ERROR"), 1u);
}

} // namespace
