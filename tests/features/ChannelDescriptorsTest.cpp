/*
 * Checks how per-channel descriptor matrices are joined into a point table. SetChannelDescriptors
 * places the blocks side by side and takes ownership of them, and leaves empty descriptors when a
 * block is null, none is given, or row counts differ. MergeChannelTables does the same for whole
 * tables, keeping the first table and its points.
 */
#include "features/ChannelDescriptors.h"

#include "arrays/FeatureDefinition.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Oskavi::Core::Array::Array2dScalarReal64;
using namespace Oskavi::Core::Feature;

typedef std::unique_ptr<PointDescriptorTable> Table;

// A rows x columns matrix whose (r, c) is base + 10 r + c.
Array2dScalarReal64* Block(int rows, int columns, double base)
{
    // Width is the column count and height the row count, so Value takes column then row.
    Array2dScalarReal64* m = new Array2dScalarReal64(columns, rows, 0, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            m->Value(c, r) = base + 10 * r + c;
    return m;
}

Table PointsTable(int n)
{
    Table table(new PointDescriptorTable(FeatureDefinition("")));
    for (int r = 0; r < n; ++r)
        table->AddPoint(r, r, 0.0, 0.0, 0.0);
    return table;
}

TEST(ChannelDescriptors, ChannelBlocksSideBySide)
{
    Table table = PointsTable(3);
    std::vector<Array2dScalarReal64*> blocks = {Block(3, 2, 100), Block(3, 1, 200), Block(3, 2, 300)};
    SetChannelDescriptors(table.get(), blocks);
    // The vector is emptied: the table now owns the blocks.
    EXPECT_TRUE(blocks.empty());
    ASSERT_EQ(table->GetDescriptorLength(), 5);
    // Row 2 of each block is base + 20 + c: 120 and 121 from the first, 220, then 320 and 321.
    const double expected[5] = {120, 121, 220, 320, 321};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(table->Descriptors().GetVectorData(2)[c], expected[c]);

    // One block is taken as it is.
    Array2dScalarReal64* single = Block(3, 4, 0);
    std::vector<Array2dScalarReal64*> one = {single};
    SetChannelDescriptors(table.get(), one);
    // A single block becomes the storage itself, not a copy.
    EXPECT_EQ(table->Descriptors().GetStorage(), single);
}

TEST(ChannelDescriptors, MissingOrUnequalBlocksLeaveEmptyDescriptors)
{
    LumivexTest::LogCapture log;
    struct Case
    {
        std::vector<Array2dScalarReal64*> blocks;
    } cases[] = {{{}}, {{Block(3, 2, 0), nullptr}}, {{Block(3, 2, 0), Block(2, 2, 0)}}, {{nullptr}}};
    for (Case& c : cases) {
        Table table = PointsTable(3);
        table->SetDescriptorLength(7);
        SetChannelDescriptors(table.get(), c.blocks);
        EXPECT_EQ(table->GetDescriptorLength(), 0);
        // Room for the three points stays, with no columns.
        EXPECT_EQ(table->Descriptors().GetCapacity(), 3);
        EXPECT_EQ(table->GetSize(), 3);
    }
}

TEST(ChannelDescriptors, TablesOfChannelsAreMergedIntoTheFirst)
{
    std::vector<PointDescriptorTable*> tables;
    for (double base : {100.0, 200.0}) {
        Table t = PointsTable(2);
        t->Descriptors().SetStorage(Block(2, 3, base));
        tables.push_back(t.release());
    }
    tables[1]->X()[0] = 55.0; // the points of the first table count
    PointDescriptorTable* first = tables[0];
    Table merged(MergeChannelTables(tables));
    EXPECT_TRUE(tables.empty());
    ASSERT_EQ(merged.get(), first);
    EXPECT_EQ(merged->X()[0], 0.0);
    ASSERT_EQ(merged->GetDescriptorLength(), 6);
    // Value 4 of row 1 is column 1 of the second table's block: 200 + 10 + 1 = 211.
    EXPECT_EQ(merged->Descriptors().GetVectorData(1)[4], 211.0);

    std::vector<PointDescriptorTable*> none;
    // An empty list gives no table.
    EXPECT_EQ(MergeChannelTables(none), nullptr);
}

} // namespace
