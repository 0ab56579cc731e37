/*
 * Unit tests for a nine-column table template built from prototype columns, where Column<k>
 * numbers the columns from 1. Two helpers build an interest point table and a feature vector
 * table. The interest point table has five double columns, a vector column and three invalid
 * columns. The feature vector table has a Quid column, a vector column and seven invalid columns.
 * The tests cover the empty state, copying of prototypes, capacity doubling in Add, Reserve
 * keeping every column at one capacity, and the text layout of Dump.
 */
#include "arrays/TableTem.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace Oskavi::Core;
using Oskavi::Quid;
using Table::DoubleColumn;
using Table::InterestPointTable;
using Table::InvalidColumn;
using Table::VectorColumn;

// Column 6 holds constant-length descriptors of descriptorLength values with no rows reserved; the
// caller owns the returned table.
InterestPointTable* NewPointTable(int descriptorLength)
{
    return new InterestPointTable(DoubleColumn(), DoubleColumn(), DoubleColumn(), DoubleColumn(),
                                  DoubleColumn(), VectorColumn(true, descriptorLength, 0),
                                  InvalidColumn(), InvalidColumn(), InvalidColumn());
}

// Column 1 holds Quid ids and column 2 holds vectors of vectorLength values, both sized to
// capacity; the caller owns the result.
Table::FeatureVectorTable* NewFeatureVectorTable(int capacity, int vectorLength)
{
    return new Table::FeatureVectorTable(
        Column::ColumnTem<Quid>(capacity), VectorColumn(true, vectorLength, capacity),
        InvalidColumn(), InvalidColumn(), InvalidColumn(), InvalidColumn(), InvalidColumn(),
        InvalidColumn(), InvalidColumn());
}

TEST(TableTem, StartsEmptyWithNineEmptyNamesAndNoInfo)
{
    std::unique_ptr<InterestPointTable> table(NewPointTable(4));
    EXPECT_EQ(table->GetSize(), 0);
    // An empty table reports a counter of -1 while its size is 0.
    EXPECT_EQ(table->GetCounter(), -1);
    EXPECT_EQ(table->GetCapacity(), 0);
    // Names exist for all nine columns, invalid ones included.
    EXPECT_EQ(table->GetNames().size(), 9u);
    EXPECT_EQ(table->GetInfo(), "no info");
    EXPECT_EQ(table->Column<6>().GetVectorLength(), 4);
}

TEST(TableTem, PrototypeColumnsAreCopiedAndVectorSetsMadeAfresh)
{
    DoubleColumn x(2);
    x[1] = 5.0;
    VectorColumn descriptors(true, 3, 2);
    InterestPointTable table(x, DoubleColumn(2), DoubleColumn(2), DoubleColumn(2),
                             DoubleColumn(2), descriptors, InvalidColumn(), InvalidColumn(),
                             InvalidColumn());
    EXPECT_EQ(table.Column<1>()[1], 5.0);
    // A different values pointer shows the prototype's data was copied into the table rather than
    // shared.
    EXPECT_NE(table.Column<1>().GetValues(), x.GetValues());
    EXPECT_EQ(table.Column<6>().GetCapacity(), 2);
    EXPECT_EQ(table.Column<6>().GetVectorLength(), 3);
    // The vector column keeps the prototype's length and capacity but gets storage of its own.
    EXPECT_NE(table.Column<6>().GetStorage(), descriptors.GetStorage());
}

TEST(TableTem, AddDoublesCapacityAndKeepsEarlierRows)
{
    std::unique_ptr<Table::FeatureVectorTable> table(NewFeatureVectorTable(0, 2));
    // Starting from capacity 0, each Add that finds the table full doubles the capacity (at least
    // 1): 1, 2, 4, then 4 since the fourth row still fits, then 8.
    const int expectedCapacity[] = {1, 2, 4, 4, 8};
    for (int i = 0; i < 5; ++i) {
        Vector::VectorTem<double> v(2);
        v[0] = i;
        v[1] = -i;
        ASSERT_TRUE(table->Add(Quid(i, 100 + i), v));
        EXPECT_EQ(table->GetCapacity(), expectedCapacity[i]);
        // The vector column grows in step with the table's capacity.
        EXPECT_EQ(table->Column<2>().GetCapacity(), expectedCapacity[i]);
    }
    EXPECT_EQ(table->GetSize(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(table->Column<1>()[i], Quid(i, 100 + i));
        EXPECT_EQ(table->Column<2>().GetVectorData(i)[0], i);
        EXPECT_EQ(table->Column<2>().GetVectorData(i)[1], -i);
    }
}

TEST(TableTem, ReserveKeepsColumnsAtOneCapacityAndCutsSize)
{
    std::unique_ptr<InterestPointTable> table(NewPointTable(2));
    ASSERT_TRUE(table->Reserve(6, true));
    table->Column<5>()[3] = 7.0;
    table->SetSize(6);
    const double* before = table->Column<1>().GetValues();
    // Reserving the capacity the table already has leaves the storage where it was.
    EXPECT_TRUE(table->Reserve(6, true));
    EXPECT_EQ(table->Column<1>().GetValues(), before);

    // Shrinking to 4 cuts the size from 6 to 4, keeps row 3 (7.0) and brings the vector column
    // down to 4 as well.
    EXPECT_TRUE(table->Reserve(4, true));
    EXPECT_EQ(table->GetSize(), 4);
    EXPECT_EQ(table->GetCapacity(), 4);
    EXPECT_EQ(table->Column<6>().GetCapacity(), 4);
    EXPECT_EQ(table->Column<5>()[3], 7.0);
    EXPECT_EQ(table->GetRowsInAllColumns(), 4);
    EXPECT_FALSE(table->Reserve(-1, true));
}

TEST(TableTem, DumpPrintsHeaderNamesAndRows)
{
    std::unique_ptr<InterestPointTable> table(NewPointTable(2));
    ASSERT_TRUE(table->Reserve(2, false));
    // Only six names are set; the invalid columns appear neither in the header nor in the rows.
    const char* names[] = {"x", "y", "scale", "orientation", "cornerness", "sift"};
    for (int k = 0; k < 6; ++k)
        table->GetNames()[k] = names[k];
    for (int r = 0; r < 2; ++r) {
        table->Column<1>()[r] = r + 0.5;
        table->Column<2>()[r] = 2 * r;
        // The stream's default six significant digits print 1234567 as 1.23457e+06.
        table->Column<3>()[r] = 1234567.0;
        table->Column<4>()[r] = 0.0;
        table->Column<5>()[r] = -1e-7;
        table->Column<6>().GetVectorData(r)[0] = r;
        table->Column<6>().GetVectorData(r)[1] = 0.25;
    }
    table->SetSize(2);
    std::ostringstream os;
    // An end of -1 dumps up to the table size, so rows 0 and 1 are printed.
    table->Dump(0, -1, os);
    EXPECT_EQ(os.str(), "Dumping table from 0 to 2 (table size=2, capacity=2)\n"
                        "1=x, 2=y, 3=scale, 4=orientation, 5=cornerness, 6=sift, \n"
                        "0.5, 0, 1.23457e+06, 0, -1e-07, (0,0.25), \n"
                        "1.5, 2, 1.23457e+06, 0, -1e-07, (1,0.25), \n"
                        "\n");
    std::ostringstream none;
    // With the end below the start, the header prints the start twice and no rows follow.
    table->Dump(5, 2, none);
    EXPECT_EQ(none.str(), "Dumping table from 5 to 5 (table size=2, capacity=2)\n"
                          "1=x, 2=y, 3=scale, 4=orientation, 5=cornerness, 6=sift, \n"
                          "\n");
}

} // namespace
