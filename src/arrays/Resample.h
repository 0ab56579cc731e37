#pragma once

// Resample: an 8-bit RGB image brought to newWidth x newHeight pixels. Each
// channel is transformed by the scale matrix with bilinear sampling (result
// pixel (x, y) samples the source at (x / sx, y / sy), sx = newWidth / width,
// without a half-pixel shift, so the last column and row, which map onto the
// source's last pixel, fall outside the bilinear range and take the background
// 0), then smoothed by RecGauss with sigma 0.75 and filter order 3. The
// smoothed values are truncated toward zero and saturated to 0 ... 255: the
// smoothing undershoots next to the background column and row.
//
// A null dst receives a new image with the size and borders of the smoothed
// planes; a given dst is written over its inner pixels (at most the new size)
// without being resized. A target size below 1 gives an empty image; a source
// without pixels is refused with an ERROR.

#include "arrays/Array2dTem.h"

namespace Oskavi {
namespace Core {
namespace Array {

void Resample(Array2dVec3UInt8*& dst, Array2dVec3UInt8* src, int newWidth, int newHeight);

} // namespace Array
} // namespace Core
} // namespace Oskavi
