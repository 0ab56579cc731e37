#pragma once

// CalculateSurfDescriptors: the entry of the SURF descriptors ("[color
// model]surf"). Every channel of the color model is described by DSurf on its
// dense grid, and the channel matrices, side by side in channel order, become
// the table's descriptor storage. An empty table receives the grid's points
// from the first channel; a table that already holds points keeps them (one
// WARN: SURF describes its own grid, and grid descriptor k lands in row k).
//
// Failures leave the table's rows as they are and its descriptors empty (one
// row per point, no values) after an ERROR: settings below 1, a color model
// without channels (named in the message), or a channel that could not be
// described.

#include "arrays/Array2dTem.h"
#include "features/PointDescriptorTable.h"

#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

void CalculateSurfDescriptors(Array::Array2dVec3UInt8* image, PointDescriptorTable* table,
                              std::string name, int haarSize, int subregionSize, int spaciality);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
