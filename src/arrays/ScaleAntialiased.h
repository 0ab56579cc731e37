#pragma once

// Antialiased scaling of RGB images with a separable Lanczos-3 filter
// (L(x) = sinc(x) sinc(x / 3) on -3 <= x < 3). One pass changes the width
// (ScaleAntialiasedHorizontal) or the height (ScaleAntialiasedVertical) of an
// 8-bit or double RGB image into a new double RGB image; ScaleAntialiased runs
// both, the cheaper order first; ScaleDownAntialiased shrinks an 8-bit image by
// a factor or to a size of its longer side and returns 8-bit values.
//
// The weights follow fixed single- and double-precision steps, so results are
// reproducible to the bit: per output sample, centre = (i + 0.5) * scale
// rounded to float; the window [floor(centre - support), ceil(centre +
// support)) cut to the image; each weight L(x) / s with x = (((float) j -
// centre) + 0.5) / s, rounded to float (s the filter scale: the scale when
// shrinking, 1 when enlarging, with support 3 s or 0.5); the float sum of the weights normalises
// the sample, which is accumulated in double and clamped to 0 ... 255. Source
// pixels outside the image are never read.
//
// The passes always replace the array held in dst. A pass that cannot obtain
// its weights logs "allocation failed" and leaves dst null.

#include "arrays/Array2dTem.h"

#include <cstdint>

namespace Oskavi {
namespace Core {
namespace Array {

// Instances for Array2dVec3UInt8 and Array2dVec3Real64 sources.
template <class SrcArrayT>
void ScaleAntialiasedHorizontal(Array2dVec3Real64*& dst, SrcArrayT* src, std::int64_t newWidth);
template <class SrcArrayT>
void ScaleAntialiasedVertical(Array2dVec3Real64*& dst, SrcArrayT* src, std::int64_t newHeight);

// A target size below 1 gives an empty result of max(0, new width) x max(0,
// new height) pixels. The horizontal pass runs first when its intermediate
// image is not larger: new height * width >= new width * height.
void ScaleAntialiased(Array2dVec3Real64*& dst, Array2dVec3UInt8* src, std::int64_t newWidth,
                      std::int64_t newHeight);

// s in (0, 1) shrinks by that factor; s > 1 is the target size of the longer
// side and is ignored when it would not shrink; s = 1, s <= 0 or not a number
// change nothing. The new size is width * scale by height * scale, truncated;
// when either is below 1 the result is an empty image of that size. A null dst
// receives a new image, a given dst must have the new size (else an ERROR and
// no change).
void ScaleDownAntialiased(Array2dVec3UInt8*& dst, Array2dVec3UInt8* src, double s);

// The Lanczos-3 weight.
double Lanczos3(double x);

} // namespace Array
} // namespace Core
} // namespace Oskavi
