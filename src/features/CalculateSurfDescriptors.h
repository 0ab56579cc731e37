#pragma once

// CalculateSurfDescriptors: the entry of the SURF descriptors ("[color
// model]surf"). Every channel of the color model is described by DSurf on its
// dense grid, and the channel matrices, side by side in channel order, become
// the table's descriptor storage. The first channel fills the table with the
// grid's points; points already in the table (a detector's, or loaded from a
// file) are replaced by the grid after one WARN, so that every row holds a
// grid position and the descriptor computed there.
//
// Settings below 1 and a color model without channels (named in the message)
// leave the table's rows as they are and its descriptors empty (one row per
// point, no values) after an ERROR; so does memory refused for the channels,
// without that ERROR (the allocator has said why). A channel that could not
// be described leaves the table without descriptors.

#include "arrays/Array2dTem.h"
#include "features/PointDescriptorTable.h"

#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

void CalculateSurfDescriptors(Array::Array2dVec3UInt8* image, PointDescriptorTable* table,
                              std::string name, int haarSize, int subregionSize, int spaciality);

// The color model of a SURF name: the name without its first "surf"
// ("opponentsurf" gives "opponent").
std::string SurfColorModel(const std::string& name);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
