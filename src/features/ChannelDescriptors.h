#pragma once

// Joining the per-channel results of a descriptor into one table: every
// channel of a color model gives one descriptor block per point, and a point's
// descriptor is its blocks side by side in channel order. The descriptor
// storage is always replaced as a whole.

#include "arrays/Array2dTem.h"
#include "features/PointDescriptorTable.h"

#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

// Gives the table a descriptor storage of one row per table row and no
// columns: the form of "no descriptors" that every reader and writer accepts.
void InstallEmptyDescriptors(PointDescriptorTable* table);

// Takes over the channel matrices (one row per table row each) and makes them,
// side by side, the table's descriptor storage; the list is emptied. A missing
// matrix (null) or matrices that cannot be joined leave the table without
// descriptors (InstallEmptyDescriptors); an empty list does too.
void SetChannelDescriptors(PointDescriptorTable* table,
                           std::vector<Array::Array2dScalarReal64*>& matrices);

// Takes over the per-channel tables of one image (made on equal channels, so
// with the same points) and returns the first, its descriptor storage replaced
// by all tables' storages side by side; the others are deleted and the list is
// emptied. Storages that cannot be joined leave the first table without
// descriptors. Null for an empty list or a null first table (any other null
// table counts as storages that cannot be joined).
PointDescriptorTable* MergeChannelTables(std::vector<PointDescriptorTable*>& tables);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
