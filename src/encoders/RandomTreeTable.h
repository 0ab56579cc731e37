#pragma once

// RandomTreeTable: the nodes of random-forest codebooks, one row per node.
// Column 1 holds the codeword (0 or more at a leaf, negative at an inner
// node), column 2 the split dimension of an inner node (-1 at a leaf), column
// 3 its split threshold (-1.0 at a leaf). A tree is stored in pre-order (a
// node, its first subtree, its second subtree); a forest is its trees' rows
// one after another. The column names and the info text are empty.

#include "arrays/TableTem.h"

namespace Oskavi {
namespace Core {
namespace Feature {

class RandomTreeTable : public Core::Table::IntIntDoubleTable
{
public:
    // An empty table with room for capacity rows (a negative capacity gives 0).
    explicit RandomTreeTable(int capacity = 0);
    ~RandomTreeTable() override;

    Column::ColumnTem<int>& CodeWords() { return mColumn1; }
    const Column::ColumnTem<int>& CodeWords() const { return mColumn1; }
    Column::ColumnTem<int>& Dimensions() { return mColumn2; }
    const Column::ColumnTem<int>& Dimensions() const { return mColumn2; }
    Core::Table::DoubleColumn& Thresholds() { return mColumn3; }
    const Core::Table::DoubleColumn& Thresholds() const { return mColumn3; }

    // Rows that exist in every column: the row count, held to the columns.
    int GetRowCount() const;

    // Appends a node row. A full table first doubles its capacity (1 when
    // empty); when a column cannot grow it has logged why, and the row is not
    // added (false).
    bool Add(int codeWord, int dimension, double threshold);
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
