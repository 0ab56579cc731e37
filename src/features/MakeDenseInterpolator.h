#pragma once

// MakeDenseInterpolator: the pooling matrix of dense SIFT along one image
// axis. Grid sample j pools the pixels of its window with a tent: a full tent
// of 2 c pixels (weights (k + 0.5) / c^2 rising and falling) inside the image,
// a half tent of 1.5 c pixels (c / 2 flat pixels, then a ramp of c) where the
// window starts before the first pixel, the half tent reversed where the full
// tent would reach the last pixel, and nothing where even that does not fit.
// Every window sums to 1. With m = (size - c) / spacing + 1 samples and window
// starts c / 2 - spacing + j spacing, the matrix is size rows by m columns
// (column j = sample j), or its transpose (m rows by size columns), so that
// vertical x plane x horizontal pools a whole plane in two products.
//
// Null results: a spacing or cell size below 1 (ERROR, nothing divides by
// zero), an axis shorter than two cells (ERROR "Image too small"), an odd cell
// size (INFO "not implemented": the half windows need c / 2 whole pixels), or
// a matrix that cannot be allocated.

namespace Oskavi {
namespace Core {
namespace Feature {

// Instantiated for Array2dScalarReal64.
template <class MatT>
MatT* MakeDenseInterpolator(int size, int spacing, int cellSize, bool transpose);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
