#pragma once

// MakePatch: the square patch around a point that the region descriptors
// describe, cut out of an 8-bit RGB image whose border lets the square reach
// beyond the image edge.

#include "arrays/Array2dTem.h"

namespace Oskavi {
namespace Core {
namespace Feature {

// The radius of the square cut when the requested one leaves the bordered
// area; the region descriptors give their working image a border this wide.
constexpr int kPatchFallbackRadius = 120;

// patch becomes a new border-less copy of the pixels from (x - radius,
// y - radius) to (x + radius, y + radius), inclusive, border pixels included.
// When that square leaves the image and its border (a negative radius counts
// as leaving it), the square of radius 120 around (x, y) is cut instead; when
// that one leaves it too, a line on standard error gives its bounds and
// limits and patch becomes null. The old value of patch is not freed; the
// caller owns the new patch.
void MakePatch(Array::Array2dVec3UInt8*& patch, const Array::Array2dVec3UInt8* image, int x,
               int y, int radius);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
