/*
 * Sets up the node table as an int-int-double table with only its first three columns valid. Rows
 * are appended by growing the columns first, then writing all three at mSize, and only then
 * counting the row.
 */
#include "encoders/RandomTreeTable.h"

#include <algorithm>

namespace Oskavi {
namespace Core {
namespace Feature {

RandomTreeTable::RandomTreeTable(int capacity)
    : Core::Table::IntIntDoubleTable(
          Column::ColumnTem<int>(std::max(capacity, 0)), Column::ColumnTem<int>(std::max(capacity, 0)),
          Core::Table::DoubleColumn(std::max(capacity, 0)), Core::Table::InvalidColumn(),
          Core::Table::InvalidColumn(), Core::Table::InvalidColumn(), Core::Table::InvalidColumn(),
          Core::Table::InvalidColumn(), Core::Table::InvalidColumn())
{
    SetInfo("");
}

RandomTreeTable::~RandomTreeTable() {}

int RandomTreeTable::GetRowCount() const
{
    // Clamped to what every column holds, so readers never index past the end of a column.
    return std::max(0, std::min(mSize, GetRowsInAllColumns()));
}

bool RandomTreeTable::Add(int codeWord, int dimension, double threshold)
{
    if (!GrowForOneRow())
        return false;
    mColumn1[mSize] = codeWord;
    mColumn2[mSize] = dimension;
    mColumn3[mSize] = threshold;
    ++mSize;
    return true;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
