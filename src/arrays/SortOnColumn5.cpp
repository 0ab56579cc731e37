#include "arrays/SortOnColumn5.h"

#include "arrays/ApplyOrder.h"
#include "foundation/QuickSortCo.h"

namespace Oskavi {
namespace Core {
namespace Table {

void SortOnColumn5(InterestPointTable* table, bool ascending)
{
    if (!table)
        return;
    const int size = std::min(table->GetSize(), table->Column<5>().GetCapacity());
    if (size <= 0)
        return;

    // order[k] is the old row of the row that the sort puts at k.
    Column::ColumnTem<int> order(size);
    for (int i = 0; i < size; ++i)
        order[i] = i;
    double* keys = table->Column<5>().GetValues();
    if (ascending)
        Util::QuickSortCo(keys, order.GetValues(), 0, size - 1);
    else
        Util::QuickSortDescCo(keys, order.GetValues(), 0, size - 1);

    // ApplyOrder moves slot i to slot inverse[i].
    Column::ColumnTem<int> inverse(size);
    for (int k = 0; k < size; ++k)
        inverse[order[k]] = k;
    Column::ApplyOrder(&table->Column<1>(), &inverse);
    Column::ApplyOrder(&table->Column<2>(), &inverse);
    Column::ApplyOrder(&table->Column<3>(), &inverse);
    Column::ApplyOrder(&table->Column<4>(), &inverse);
    Column::ApplyOrder(&table->Column<6>(), &inverse);
    Column::ApplyOrder(&table->Column<7>(), &inverse);
    Column::ApplyOrder(&table->Column<8>(), &inverse);
    Column::ApplyOrder(&table->Column<9>(), &inverse);
}

} // namespace Table
} // namespace Core
} // namespace Oskavi
