#pragma once

// DetectorGray: the gray plane the Harris-Laplace and Laplacian detectors work
// on, 0.298936021293775 R + 0.587043074451121 G + 0.114020904255103 B from the
// three bytes of every pixel (in storage order), summed in that order.
//
// The Harris-Laplace detector scales the sum by 1/255 (0.00392156862745098,
// multiplied after the sum) so that its thresholds apply to gray values in
// 0..1; the Laplacian detector keeps the 0..255 range.

#include "arrays/Array2dTem.h"

namespace Oskavi {
namespace Core {
namespace Feature {

enum class DetectorGrayRange
{
    Bytes,    // 0 .. 255
    UnitRange // 0 .. 1
};

// A new gray array of the image's size and borders, owned by the caller, or
// null when it cannot be allocated (the allocator has logged why).
Array::Array2dScalarReal64* MakeDetectorGray(const Array::Array2dVec3UInt8* image,
                                             DetectorGrayRange range);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
