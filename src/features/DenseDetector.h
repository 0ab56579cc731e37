#pragma once

// Dense detectors: points on a fixed grid instead of a search. Only the
// image's width W and height H are read. Every grid point is repeated once per
// scale of the list; rows come in the order grid row (y ascending), grid
// column (x ascending), then the scales in list order, with orientation and
// cornerness 0. The tables are not sorted.
//
// - DenseSamplingDetector: rows y = s, 2s, ... while y < H - s; even rows
//   (counted from 0) start at x = s + s / 2, odd rows at x = s, stepping s
//   while x < W - s, so every point keeps s pixels from each edge.
// - DenseDetector: y = 0, s, 2s, ... < H and x = 0, s, 2s, ... < W.
// - DenseAllDetector: every pixel; logs the row count at INFO.
//
// A spacing below 1 would never advance the grid, and a grid of more rows than
// a table can hold (or than memory can take) cannot be stored: both are
// refused with an ERROR and an empty table. An empty scale list gives an
// empty table. Each returns a new table owned by the caller.

#include "arrays/Array2dTem.h"
#include "features/PointDescriptorTable.h"

#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

template <class ImageT>
PointDescriptorTable* DenseSamplingDetector(const ImageT* image, int spacing,
                                            std::vector<double> scales);

template <class ImageT>
PointDescriptorTable* DenseDetector(const ImageT* image, int spacing, std::vector<double> scales);

template <class ImageT>
PointDescriptorTable* DenseAllDetector(const ImageT* image, std::vector<double> scales);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
