#pragma once

// WriteRaw: writes one array as a raw array file record at the buffer's
// position: a 200-byte header, then the inner values (never the border).
// binary 1 or 2 (or negative) writes them plain under a version 1 header; 3
// writes zlib-compressed blocks of rows under a version 3 header; 0 (text) is
// refused, and above 3 (bzip) is not supported: the header is written but no
// values. Instance: Array2dScalarReal64.

#include "arrays/Array2dTem.h"
#include "foundation/IOBuffer.h"

namespace Oskavi {
namespace Core {
namespace Array {

template <class ArrayT>
void WriteRaw(ArrayT* a, Util::IOBuffer* buf, int binary);

extern template void WriteRaw<Array2dScalarReal64>(Array2dScalarReal64*, Util::IOBuffer*, int);

} // namespace Array
} // namespace Core
} // namespace Oskavi
