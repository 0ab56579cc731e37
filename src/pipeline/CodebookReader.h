#pragma once

// The codebook file reader and its companions. A codebook (and the optional
// descriptor reduction matrix) is a matrix with one codeword per row, read
// from one of three kinds of file told apart by their first bytes:
//   "YORN1" or "BINDESC1": a point/descriptor file, whose descriptors are the
//                          codewords (the points are skipped);
//   "version: ":           a raw array file;
//   anything else:         a table file of identifiers and vectors.
//
// Codebooks in table form are FeatureTables with one row per codeword; a
// random forest in table form carries the marker definition of
// encoders/RandomForest.h instead.

#include "arrays/Array2dTem.h"
#include "arrays/FeatureTable.h"
#include "encoders/RandomTreeTable.h"
#include "foundation/IOBuffer.h"

namespace Oskavi {
namespace Core {
namespace Feature {

// A new border-less matrix owned by the caller, or null when there is no
// buffer or the point-file or raw-array reader yields no matrix (each reader
// logs why). A table file that cannot be read gives a matrix without rows.
// The buffer stays the caller's, at an unspecified position. Logs nothing
// itself. Null too when memory could not hold what the file holds: a block
// the allocator refused while the file was read (it has logged how much), or
// memory the system refused; `memoryRanOut`, when given, tells whether that
// was so.
Array::Array2dScalarReal64* ReadCodebookFromBuffer(Util::IOBuffer* buffer,
                                                   bool* memoryRanOut = nullptr);

// The number of codewords of a random-forest table: the low 40 bits of the
// second identifier word of its last row, plus 1. 0 for a missing or empty
// table, and for a count that does not fit an int.
int GetCodebookLength(const FeatureTable* table);

// A new table, owned by the caller, with one row per matrix row: identifier
// (0, row number) and a copy of the row. Null for a missing matrix or one
// whose sizes do not fit an int.
FeatureTable* ReadCodebook_MatToFeatureTable(const Array::Array2dScalarReal64* matrix);

// The feature-table form of a random-forest node table (encoders/RandomForest.h),
// new and owned by the caller; null for a missing node table.
FeatureTable* MakeFeatureTable(const RandomTreeTable* nodes);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
