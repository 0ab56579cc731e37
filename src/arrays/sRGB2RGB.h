#pragma once

// sRGB2RGB: linearises an 8-bit RGB image into a double RGB image with the
// plain power curve 255 * (v / 255)^2.2 (no linear segment near black). A null
// dst is first created with src's size and borders; only dst's inner pixels
// are written.

#include "arrays/Array2dTem.h"

namespace Oskavi {
namespace Core {
namespace Array {

void sRGB2RGB(Array2dVec3Real64*& dst, Array2dVec3UInt8* src);

} // namespace Array
} // namespace Core
} // namespace Oskavi
