#pragma once

// Integer-factor reduction of double gray planes by block sums, without
// division: IntegrateReduce sums the f x f source pixels of every block;
// IntegrateReduceWeighted sums a window one pixel wider on every side, the
// pixels on the window's edge weighted 0.33 and those next to them 0.67, so a
// pixel on the boundary of two blocks counts 0.67 in its own and 0.33 in the
// neighbouring one. Source columns and rows beyond the last whole block are
// left out. The result has (width / f) x (height / f) pixels and no border; a
// held result of that size is reused (and cleared), one of another size is
// deleted and replaced.

#include "arrays/Array2dTem.h"

namespace Oskavi {
namespace Core {
namespace Array {

// Adds the f-pixel block sums of source row y, each summed left to right from
// 0.0, into result row y / f.
void IntegrateReduceLine(Array2dScalarReal64*& dst, Array2dScalarReal64* src, int f, int y);

// Adds weight times the weighted window sums of source row r into result row
// j; the window of block i runs over columns i f - 1 ... i f + f, so src needs
// a border of at least one column.
void IntegrateReduceLineWeighted(Array2dScalarReal64*& dst, Array2dScalarReal64* src, int f, int j,
                                 int r, double weight);

// A factor below 1 is refused with an ERROR and leaves dst as it is.
void IntegrateReduce(Array2dScalarReal64*& dst, Array2dScalarReal64* src, int f);

// The source is mirrored by one pixel first (into its own border when it has
// one, otherwise into a bordered copy). A factor below 1 is refused with an
// ERROR and leaves dst as it is; the system uses factors of at least 2.
void IntegrateReduceWeighted(Array2dScalarReal64*& dst, Array2dScalarReal64* src, int f);

} // namespace Array
} // namespace Core
} // namespace Oskavi
