#pragma once

// Copy: copies n entries of a column, from slot srcStart of src on, to slot
// dstStart of dst on, one entry after the other. Sizes are not changed. A
// table is appended to another by reserving the destination to the sum of the
// sizes, copying every column to dstStart = the destination's size and adding
// the source's size.
//
// Refused with an ERROR on "Oskavi.Core.Column.Copy", nothing copied: a source
// range beyond the source's capacity ("Incompatible src range"), then a
// destination range beyond the destination's ("Incompatible dst range"); a
// negative count or start counts as out of range.

#include "arrays/ColumnTem.h"
#include "arrays/VectorSet.h"

namespace Oskavi {
namespace Core {
namespace Column {

template <class T>
void Copy(ColumnTem<T>* dst, const ColumnTem<T>* src, int n, int dstStart, int srcStart);

// Each source vector is copied into the destination vector, as many values as
// the shorter of the two holds.
void Copy(Vector::VectorSet<Array::Array2dScalarReal64>* dst,
          const Vector::VectorSet<Array::Array2dScalarReal64>* src, int n, int dstStart,
          int srcStart);

extern template void Copy(ColumnTem<int>*, const ColumnTem<int>*, int, int, int);
extern template void Copy(ColumnTem<double>*, const ColumnTem<double>*, int, int, int);
extern template void Copy(ColumnTem<Oskavi::Quid>*, const ColumnTem<Oskavi::Quid>*, int, int,
                          int);

} // namespace Column
} // namespace Core
} // namespace Oskavi
