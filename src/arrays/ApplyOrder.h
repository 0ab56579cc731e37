#pragma once

// ApplyOrder: permutes the first n slots of a column in place, n being the
// capacity of the order column: the value in slot i moves to slot order[i].
// Tables reorder all their columns with one order this way (SortOnColumn5).
// The permutation is followed cycle by cycle with one temporary copy of the
// order, never a second copy of the column.
//
// Refused with an ERROR on "Oskavi.Core.Column.ApplyOrder", column unchanged:
// an order longer than the column ("Column to reorder shorter than the
// presented order") and an order that is not a permutation of 0 .. n-1 (which
// would write outside the column or never finish its cycles).

#include "arrays/ColumnTem.h"
#include "arrays/InvalidColumn.h"
#include "arrays/VectorSet.h"

namespace Oskavi {
namespace Core {
namespace Column {

template <class T>
void ApplyOrder(ColumnTem<T>* column, const ColumnTem<int>* order);

void ApplyOrder(Vector::VectorSet<Array::Array2dScalarReal64>* column, const ColumnTem<int>* order);

// A placeholder has nothing to reorder.
inline void ApplyOrder(InvalidColumn*, const ColumnTem<int>*) {}

extern template void ApplyOrder(ColumnTem<int>*, const ColumnTem<int>*);
extern template void ApplyOrder(ColumnTem<double>*, const ColumnTem<int>*);
extern template void ApplyOrder(ColumnTem<Oskavi::Quid>*, const ColumnTem<int>*);

} // namespace Column
} // namespace Core
} // namespace Oskavi
