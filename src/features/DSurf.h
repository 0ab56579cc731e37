#pragma once

// DSurf: the dense SURF descriptor of one channel. SURF here describes its own
// regular grid, not the points of a detector. Three settings shape it:
//   h, the Haar size: the side of one pixel block; a wavelet spans 2h x 2h;
//   s, the subregion size: responses per cell along each axis (h s pixels);
//   p, the spaciality: cells per descriptor along each axis (P = p h s pixels).
// The channel is summed into h x h blocks, Haar responses dx, dy, |dx|, |dy|
// are taken on the blocks, each response map is pooled into W1 x H1 cells
// (weighted s x s sums, the ring around a cell weighted 0.33 and 0.67), and
// every p x p block of cells gives a descriptor of 4 p^2 values: the cells of
// dx row by row, then those of dy, |dx| and |dy|, scaled to unit length (an
// all-zero descriptor stays zero). Grid position (i, j), 0 <= i <= W1 - p and
// 0 <= j <= H1 - p, has index j (W1 - p + 1) + i; there are none when a count
// would be negative.
//
// Rows of the table: a table without rows receives one row per grid position
// in grid order at x = trunc(i h s + 0.5 P + 0.5), y likewise with j, scale and
// orientation P + 1, cornerness 0 (so later channels of the same image find
// the grid and describe it again). A table that already holds rows (another
// detector, or a point file) keeps them: grid descriptor k goes to matrix row
// k when the table has that row, rows beyond the grid stay zero and grid
// descriptors beyond the table are dropped. The SURF entry
// (CalculateSurfDescriptors) empties such a table first, so that its rows
// are the grid's.
//
// Settings below 1 are refused with an ERROR and no matrix; a channel too
// small for one grid position gives a matrix of zero rows (one per table row).

#include "arrays/Array2dTem.h"
#include "features/PointDescriptorTable.h"
#include "foundation/PropertySet.h"

namespace Oskavi {
namespace Core {
namespace Feature {

// A new matrix owned by the caller: one row per table row (after the grid has
// been appended to an empty table) and 4 p^2 columns. Null after an ERROR for
// a missing channel or table, settings below 1 or a descriptor too long to
// index, and when the memory cannot be had (the allocator has logged why).
Array::Array2dScalarReal64* DSurf(Array::Array2dScalarReal64* channel,
                                  PointDescriptorTable* table, int haarSize, int subregionSize,
                                  int spaciality);

// Reads "surf-haar-size", "surf-subregion-size" and "surf-spaciality" with
// the default 0 for a missing key (which DSurf then refuses).
void GetDSurfOptions(Util::PropertySet& properties, int& haarSize, int& subregionSize,
                     int& spaciality);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
