#pragma once

// AppendPointTable: adds the rows of one point table to the end of another,
// as the dense SIFT grids of several spacings are collected into one table.

#include "features/PointDescriptorTable.h"

namespace Oskavi {
namespace Core {
namespace Feature {

// Appends every row of source (its five point values and its descriptor) to
// table, growing table when needed; source is not changed. A source without
// rows changes nothing. When the descriptor lengths differ, an empty table
// first takes source's length; a table that holds rows refuses, since its
// rows would be left with descriptors of no value. False, with an ERROR and
// no row added, when refused or when table cannot grow.
bool AppendPointTable(PointDescriptorTable* table, const PointDescriptorTable* source);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
