/*
 * Tests Table::SortOnColumn5. It reorders an InterestPointTable's rows on column 5, the
 * cornerness, ascending or descending, and carries every other column along with its row.
 * MakeTable derives each row's values from its index. ExpectRowsIntact recovers the original index
 * from column 1 and checks every other column against it.
 */
#include "arrays/SortOnColumn5.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

using namespace Oskavi::Core;
using Table::DoubleColumn;
using Table::InterestPointTable;
using Table::InvalidColumn;
using Table::VectorColumn;

// A table whose row i has x = i, y = 100 + i, scale = 0.5 i, orientation = -i,
// the given cornerness and the descriptor (i, 2i).
std::unique_ptr<InterestPointTable> MakeTable(const std::vector<double>& cornerness)
{
    // Five double columns, a vector column of two values per row, and three unused columns.
    std::unique_ptr<InterestPointTable> table(new InterestPointTable(
        DoubleColumn(), DoubleColumn(), DoubleColumn(), DoubleColumn(), DoubleColumn(),
        VectorColumn(true, 2, 0), InvalidColumn(), InvalidColumn(), InvalidColumn()));
    const int n = static_cast<int>(cornerness.size());
    // Room for n rows is reserved before the columns are filled; SetSize then sets the row count.
    table->Reserve(n, false);
    for (int i = 0; i < n; ++i) {
        table->Column<1>()[i] = i;
        table->Column<2>()[i] = 100 + i;
        table->Column<3>()[i] = 0.5 * i;
        table->Column<4>()[i] = -i;
        table->Column<5>()[i] = cornerness[i];
        table->Column<6>().GetVectorData(i)[0] = i;
        table->Column<6>().GetVectorData(i)[1] = 2 * i;
    }
    table->SetSize(n);
    return table;
}

// Every row still holds the values of one original row.
void ExpectRowsIntact(InterestPointTable& table, const std::vector<double>& cornerness)
{
    for (int r = 0; r < table.GetSize(); ++r) {
        const double i = table.Column<1>()[r];
        // Column 1 holds the original row index, which is used to look up the original cornerness.
        const int old = static_cast<int>(i);
        EXPECT_EQ(table.Column<2>()[r], 100 + i);
        EXPECT_EQ(table.Column<3>()[r], 0.5 * i);
        EXPECT_EQ(table.Column<4>()[r], -i);
        EXPECT_EQ(table.Column<5>()[r], cornerness[old]);
        EXPECT_EQ(table.Column<6>().GetVectorData(r)[0], i);
        EXPECT_EQ(table.Column<6>().GetVectorData(r)[1], 2 * i);
    }
}

TEST(SortOnColumn5, SortsRowsOnCornernessBothWays)
{
    // Cornerness 3, 1, 2 sorted ascending gives original rows 1, 2, 0.
    const std::vector<double> cornerness = {3, 1, 2};
    auto up = MakeTable(cornerness);
    Table::SortOnColumn5(up.get(), true);
    EXPECT_EQ(up->Column<1>()[0], 1.0);
    EXPECT_EQ(up->Column<1>()[1], 2.0);
    EXPECT_EQ(up->Column<1>()[2], 0.0);
    ExpectRowsIntact(*up, cornerness);

    auto down = MakeTable(cornerness);
    Table::SortOnColumn5(down.get(), false);
    EXPECT_EQ(down->Column<5>()[0], 3.0);
    EXPECT_EQ(down->Column<5>()[1], 2.0);
    EXPECT_EQ(down->Column<5>()[2], 1.0);
    ExpectRowsIntact(*down, cornerness);

    // An empty table stays empty.
    auto empty = MakeTable({});
    Table::SortOnColumn5(empty.get(), true);
    EXPECT_EQ(empty->GetSize(), 0);
}

TEST(SortOnColumn5, KeepsRowsTogetherOnLargeTablesWithTies)
{
    // A fixed seed keeps the data repeatable. Values 0 to 39 over 500 rows give many equal keys,
    // and the rows must stay whole across them.
    std::mt19937 random(7);
    std::vector<double> cornerness(500);
    for (double& c : cornerness)
        c = static_cast<double>(random() % 40); // many ties
    auto table = MakeTable(cornerness);
    Table::SortOnColumn5(table.get(), false);
    for (int r = 1; r < table->GetSize(); ++r)
        EXPECT_GE(table->Column<5>()[r - 1], table->Column<5>()[r]);
    ExpectRowsIntact(*table, cornerness);
}

} // namespace
