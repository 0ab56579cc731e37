/*
 * Tests Column::ApplyOrder, which moves the value in slot i of a column, or a whole vector of a
 * vector set, to slot order[i]. Helpers build int and double columns from std::vector and read a
 * column back over its full capacity, so slots beyond the order are compared too. An order longer
 * than the column, or one that is not a permutation of its own length, must leave the column as it
 * was and log an error.
 */
#include "arrays/ApplyOrder.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Oskavi::Core;
using Column::ColumnTem;

ColumnTem<int> Order(const std::vector<int>& values)
{
    ColumnTem<int> order(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        order[static_cast<int>(i)] = values[i];
    return order;
}

ColumnTem<double> Values(const std::vector<double>& values)
{
    ColumnTem<double> column(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        column[static_cast<int>(i)] = values[i];
    return column;
}

std::vector<double> Contents(const ColumnTem<double>& column)
{
    // Reads GetCapacity values from the start, so every slot is compared.
    return std::vector<double>(column.GetValues(), column.GetValues() + column.GetCapacity());
}

TEST(ApplyOrder, MovesSlotIToOrderI)
{
    struct Case
    {
        std::vector<int> order;
        std::vector<double> values;
        std::vector<double> expected;
    };
    // In the two-cycle case slots 0 and 1 swap, while 12, 13 and 14 go from slots 2, 3, 4 to 3, 4,
    // 2, so slot 2 ends with 14.
    const Case cases[] = {
        // a, b, c = 1, 2, 3 become b, c, a.
        {{2, 0, 1}, {1, 2, 3}, {2, 3, 1}},
        {{0, 1, 2}, {1, 2, 3}, {1, 2, 3}},
        // Two cycles; slots beyond the order are untouched.
        {{1, 0, 3, 4, 2}, {10, 11, 12, 13, 14, 15}, {11, 10, 14, 12, 13, 15}},
        {{}, {1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        ColumnTem<double> column = Values(c.values);
        ColumnTem<int> order = Order(c.order);
        Column::ApplyOrder(&column, &order);
        EXPECT_EQ(Contents(column), c.expected);
    }
}

TEST(ApplyOrder, RefusesOrdersThatDoNotFitTheColumn)
{
    struct Case
    {
        std::vector<int> order;
        const char* message;
    };
    // Each order is applied to the two-value column {7, 8}: the first is longer than it, the
    // others repeat an index, go past 1 or go below 0.
    const Case cases[] = {
        {{2, 0, 1}, "Column to reorder shorter than the presented order"},
        // Not a permutation: would never close its cycle, or write outside.
        {{0, 0}, "Order to apply is not a permutation of its 2 rows"},
        {{1, 5}, "Order to apply is not a permutation of its 2 rows"},
        {{-1, 0}, "Order to apply is not a permutation of its 2 rows"},
    };
    for (const Case& c : cases) {
        // A fresh capture per case, so log.Has looks only at this case's messages.
        LumivexTest::LogCapture log;
        ColumnTem<double> column = Values({7, 8});
        ColumnTem<int> order = Order(c.order);
        Column::ApplyOrder(&column, &order);
        EXPECT_EQ(Contents(column), (std::vector<double>{7, 8}));
        EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Column.ApplyOrder", c.message)) << c.message;
    }
}

TEST(ApplyOrder, MovesWholeVectorsOfAVectorSet)
{
    Vector::VectorSet<Array::Array2dScalarReal64> set(true, 2, 4);
    for (int i = 0; i < 4; ++i) {
        set.GetVectorData(i)[0] = i;
        set.GetVectorData(i)[1] = 10 * i;
    }
    // Vector 0 goes to slot 2, 1 to 0 and 2 to 1; vector 3 lies beyond the order and stays, and
    // each vector moves with both its components.
    ColumnTem<int> order = Order({2, 0, 1});
    Column::ApplyOrder(&set, &order);
    const double expected[4][2] = {{1, 10}, {2, 20}, {0, 0}, {3, 30}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(set.GetVectorData(i)[0], expected[i][0]);
        EXPECT_EQ(set.GetVectorData(i)[1], expected[i][1]);
    }
}

} // namespace
