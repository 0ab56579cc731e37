/*
 * Appends one point table to another only after checking, in order, that the row count fits an
 * int, that the source holds all its rows, and that the descriptor lengths agree. A refusal
 * therefore leaves the table's rows untouched. Only then are the six columns copied and the size
 * raised.
 */
#include "pipeline/AppendPointTable.h"

#include "arrays/ColumnCopy.h"
#include "foundation/Log.h"

#include <climits>
#include <cstdint>

namespace Oskavi {
namespace Core {
namespace Feature {

bool AppendPointTable(PointDescriptorTable* table, const PointDescriptorTable* source)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Feature.AppendPointTable");
    const int start = table->GetSize();
    const int added = source->GetSize();
    // The sum is taken in 64 bits, since two ints near INT_MAX would overflow an int:
    // 2,000,000,000 + 200,000,000 is 2,200,000,000, which is above INT_MAX (2,147,483,647).
    const std::int64_t needed = static_cast<std::int64_t>(start) + added;
    if (needed > INT_MAX) {
        LOG_ERROR(sLog, "AppendPointTable: " << start << " + " << added
                                             << " rows do not fit in a table");
        return false;
    }
    // Rows beyond a column's storage would be copied from nowhere.
    if (source->GetRowsInAllColumns() < added) {
        LOG_ERROR(sLog, "AppendPointTable: the source holds " << source->GetRowsInAllColumns()
                                                              << " complete rows of " << added);
        return false;
    }
    // This test comes after the row checks but before the length test, so an empty source of any
    // descriptor length leaves the table as it was.
    if (added == 0)
        return true;
    if (source->GetDescriptorLength() != table->GetDescriptorLength()) {
        if (start > 0) {
            LOG_ERROR(sLog, "AppendPointTable: descriptors of length "
                                << source->GetDescriptorLength() << " cannot join " << start
                                << " rows of length " << table->GetDescriptorLength());
            return false;
        }
        // The length changes only here, where start is 0, so no existing row is left with
        // descriptors of another length.
        if (!table->SetDescriptorLength(source->GetDescriptorLength())) {
            LOG_ERROR(sLog, "AppendPointTable: no room for descriptors of length "
                                << source->GetDescriptorLength());
            return false;
        }
    }
    if (needed > table->GetCapacity() && !table->Reserve(static_cast<int>(needed), true)) {
        LOG_ERROR(sLog, "AppendPointTable: could not grow the table to " << needed << " rows");
        return false;
    }
    Column::Copy(&table->X(), &source->X(), added, start, 0);
    Column::Copy(&table->Y(), &source->Y(), added, start, 0);
    Column::Copy(&table->Scale(), &source->Scale(), added, start, 0);
    Column::Copy(&table->Orientation(), &source->Orientation(), added, start, 0);
    Column::Copy(&table->Cornerness(), &source->Cornerness(), added, start, 0);
    Column::Copy(&table->Descriptors(), &source->Descriptors(), added, start, 0);
    // The size is raised only after every column is copied, so the new rows count only once all
    // their values are in place.
    table->SetSize(static_cast<int>(needed));
    return true;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
