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
// vertical x plane x horizontal pools a whole plane in two matrix products.
//
// MakeDenseWindows gives the same windows without the zeros around them: per
// sample its first pixel and its weights. Every window lies inside the axis,
// and the first pixels do not decrease from one sample to the next.
// MakeDenseInterpolator builds its matrices from these windows. Dense SIFT
// pools with the windows as the rows of its planes come (DenseSiftRowPooling)
// and makes neither the matrices nor the products; the matrices remain the
// named form of the pooling and give the tests the whole-plane products,
// summed in another order, as a reference for the pooling row by row.
//
// Null results (false for the windows): a spacing or cell size below 1
// (ERROR, nothing divides by zero), an axis shorter than two cells (ERROR
// "Image too small"), an odd cell size (INFO "not implemented": the half
// windows need c / 2 whole pixels), or a matrix that cannot be allocated.

#include <cstdint>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

// The windows of the samples of one axis. Sample j pools pixels
// windows[j].first to windows[j].first + windows[j].length - 1 with the
// weights taps[windows[j].tap ...]; a length of 0 pools nothing.
struct DenseWindows
{
    struct Window
    {
        std::int64_t first;
        std::int64_t tap;
        std::int64_t length;
    };
    std::vector<double> taps;
    std::vector<Window> windows;
};

// Fills windows (replacing what it held) for an axis of size pixels; false
// after the message for what cannot be built.
bool MakeDenseWindows(DenseWindows& windows, int size, int spacing, int cellSize);

// The number of samples along an axis of size pixels, m above, or 0 for what
// the windows refuse; nothing is logged.
std::int64_t DenseSampleCount(std::int64_t size, int spacing, int cellSize);

// Instantiated for Array2dScalarReal64.
template <class MatT>
MatT* MakeDenseInterpolator(int size, int spacing, int cellSize, bool transpose);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
