#pragma once

// CreateCircleMask: the 0/1 disc that restricts a region descriptor to the
// pixels inscribed in its square patch.

#include "arrays/Array2dTem.h"

namespace Oskavi {
namespace Core {
namespace Feature {

// A new border-less side x side array, owned by the caller, holding 1.0 where
// (c - column)^2 + (c - row)^2 <= (0.5 side)^2 with c = side / 2 (integer
// division), and 0.0 elsewhere. For an odd side the centre is the middle pixel;
// for an even side it lies half a pixel right of and below the middle, so the
// disc touches row 0 and column 0 only at index side / 2. A side of 0 or less
// gives an empty array.
Array::Array2dScalarReal64* CreateCircleMask(int side);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
