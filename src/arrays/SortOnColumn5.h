#pragma once

// SortOnColumn5: sorts the rows of a point table on its fifth column
// (cornerness), ascending or descending, moving x, y, scale, orientation and
// the descriptor vectors with their rows. Rows with equal keys end up in the
// order the co-sorting quicksort leaves them, which detectors rely on to give
// the same points in the same order on every run.

#include "arrays/TableTem.h"

namespace Oskavi {
namespace Core {
namespace Table {

void SortOnColumn5(InterestPointTable* table, bool ascending);

} // namespace Table
} // namespace Core
} // namespace Oskavi
