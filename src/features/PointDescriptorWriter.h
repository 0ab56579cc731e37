#pragma once

// Writers of the two point/descriptor file formats. Both write at the buffer's
// position a points matrix (one row per point: x, y, scale, orientation,
// cornerness) and an optional descriptor matrix (one row per point).
//
// YORN1, text, every line ended by a line feed:
//   YORN1
//   D (descriptor values per point)
//   N (points)
//   <CIRCLE 12.5 40 2.4 0 0.00031>; 0.1 0 0.25;      one line per point
// Every value is written as a default output stream writes a double (six
// significant digits, "%g" rules), so the text keeps six digits of each value.
//
// BINDESC1, binary, little-endian: "BINDESC1", the region type in eight
// bytes, then E (values per point), D, N and the bytes per value (8) as
// unsigned 32-bit numbers, then N rows of E doubles and N rows of D doubles:
// 32 + 8 N (E + D) bytes.
//
// D is the descriptor matrix's width when it is given and has rows, else 0. A
// descriptor matrix whose row count is not N is logged at ERROR ("Dimension
// mismatch in points/descriptors: ") and writing goes on: missing rows are
// written as zeros (nothing beyond the matrix is read) and extra rows are left
// out, so the file stays well formed.
//
// Both return false, after an ERROR, when the buffer does not take every byte
// (a full disk, a memory buffer too small): the file is then not usable.

#include "arrays/Array2dTem.h"
#include "foundation/IOBuffer.h"

#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

bool WriteYORN1ToBuffer(Util::IOBuffer* buffer, const Array::Array2dScalarReal64* points,
                        const Array::Array2dScalarReal64* descriptors,
                        const std::string& regionType);

// The region type must have eight characters ("CIRCLE  "); any other is
// logged at ERROR and "UNKNOWN " is written in its place.
bool WriteBINDESC1ToBuffer(Util::IOBuffer* buffer, const Array::Array2dScalarReal64* points,
                           const Array::Array2dScalarReal64* descriptors,
                           const std::string& regionType);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
