#pragma once

// Row helpers shared by the image decoders.

#include "arrays/Array2dTem.h"

namespace Oskavi {
namespace Core {
namespace Array {

// Widens a row of width gray bytes at the start of row into width RGB pixels
// with three equal values, in place. It works from the end towards the start,
// so no gray value is overwritten before it is used.
inline void ExpandGrayRowInPlace(unsigned char* row, int width)
{
    for (int x = width - 1; x >= 0; --x) {
        const unsigned char gray = row[x];
        row[3 * x] = gray;
        row[3 * x + 1] = gray;
        row[3 * x + 2] = gray;
    }
}

// A decode that failed hands on no partly decoded image: the array it created
// goes again and dst is left null.
inline void DiscardFailedDecode(Array2dVec3UInt8*& dst, Array2dVec3UInt8* created, bool decoded)
{
    if (decoded || !created)
        return;
    delete created;
    dst = nullptr;
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
