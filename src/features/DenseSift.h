#pragma once

// Dense SIFT: SIFT-like descriptors (n x n spatial cells x 8 orientations,
// 128 values for n = 4) on a regular grid over the whole image, without a
// detector. The oriented gradient energy of each channel is pooled into a
// coarse grid of samples by tent windows along both axes (the products
// vertical x plane x horizontal, summed over each window in increasing pixel
// order as the plane's rows are made, see DenseSiftRowPooling), and every
// block of n x n neighbouring samples gives one descriptor.
//
// Descriptor names: "[color model]dift" takes the eight oriented gradients
// (DenseSiftOrientedGradientsRow); "[color model]dixt" bins the gradient's
// angle itself (DenseSiftGradientRow, then DenseSiftQuantizeOrientationRow).
// Both make the planes' rows one at a time from the channel's derivatives
// (DenseSiftDerivatives) and hand them to the pooling; no whole orientation
// plane is made. With several channels a point's descriptor is the channels'
// descriptors side by side in channel order.
//
// Every result is a new table owned by the caller, never null. Refused
// settings give a table without rows after an ERROR: a spacing, cell size or
// cell count below 1, or a sigma that is not positive. An image too small for
// the cells or an odd cell size is reported by the pooling windows
// (MakeDenseWindows, on the log category of MakeDenseInterpolator) and also
// gives a table without rows; so does a color model without channels (ERROR
// naming the model), and memory refused for the channels (the allocator's
// ERROR only).

#include "arrays/Array2dTem.h"
#include "features/PointDescriptorTable.h"

#include <cstdint>
#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

// The dense descriptors of all channels of the color model in name (the name
// without its first "dift" and its first "dixt"), for one spacing and cell
// size; the dispatch passes sigma 1.0 and 4 cells.
PointDescriptorTable* DenseSift(Array::Array2dVec3UInt8* image, std::string name, int spacing,
                                int cellSize, double sigma, int spatialCells);

// The color model of a dense SIFT name: the name without its first "dift",
// and then without its first "dixt" ("opponentdift" gives "opponent").
std::string DenseSiftColorModel(const std::string& name);

// Whether a dense SIFT name bins the gradient's angle itself: whether the
// name without its first "dift" ends in "dixt" ("rgbdixt", not "rgbdift").
bool DenseSiftBinsOrientation(const std::string& name);

// The number of rows DenseSift gives an image of that size, found without
// computing them: the grid depends on the size and the settings alone, not on
// the color model, whose channels only widen the descriptors (a model without
// channels gets no rows from DenseSift). 0 for the settings and sizes it
// refuses.
std::int64_t DenseSiftRows(std::int64_t width, std::int64_t height, int spacing, int cellSize,
                           int spatialCells);

// The dense descriptors of one channel (not freed): x and y of the rows are
// the centres of the descriptor blocks (0-based pixels), scale, orientation
// and cornerness 0.
PointDescriptorTable* DoDenseSift(Array::Array2dScalarReal64* channel, int spacing, int cellSize,
                                  double sigma, int spatialCells, bool quantizeOrientation);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
