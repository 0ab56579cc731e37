/*
 * Builds the tent-weighted pooling windows of dense SIFT along one axis and turns them into a
 * dense matrix. MakeDenseWindows does all the validation and the weighting. DenseSampleCount
 * repeats its checks without logging. MakeDenseInterpolator copies each window's taps into a
 * zeroed matrix, in whichever orientation is asked for.
 */
#include "features/MakeDenseInterpolator.h"

#include "arrays/Array2dTem.h"
#include "arrays/MatCreate.h"
#include "foundation/Log.h"

#include <cstring>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

log4cpp::Category& Category()
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Feature.MakeDenseInterpolator");
    return sLog;
}

// Divides every value by the sum of all of them, summed in index order.
void NormaliseToUnitSum(std::vector<double>& values)
{
    // Only called on positive weights (c >= 1), so the sum is never zero.
    double sum = 0.0;
    for (double v : values)
        sum += v;
    for (double& v : values)
        v /= sum;
}

} // namespace

std::int64_t DenseSampleCount(std::int64_t size, int spacing, int cellSize)
{
    if (spacing < 1 || cellSize < 1 || size < 2 * static_cast<std::int64_t>(cellSize) ||
        cellSize % 2 != 0)
        return 0;
    // Example: size 16, spacing 4 and cell size 4 give (16 - 4) / 4 + 1 = 4 samples.
    return (size - cellSize) / spacing + 1;
}

bool MakeDenseWindows(DenseWindows& windows, int size, int spacing, int cellSize)
{
    log4cpp::Category& log = Category();
    windows.taps.clear();
    windows.windows.clear();
    if (spacing < 1 || cellSize < 1) {
        LOG_ERROR(log, "MakeDenseInterpolator: spacing " << spacing << " and cell size "
                                                         << cellSize
                                                         << "; both must be at least 1");
        return false;
    }
    const std::int64_t s = size;
    const std::int64_t c = cellSize;
    if (s < 2 * c) {
        LOG_ERROR(log, "Image too small");
        return false;
    }
    const std::int64_t m = (s - c) / spacing + 1;
    LOG_DEBUG(log, "imageWidth=" << size << " b=" << m << " spacing=" << spacing
                                 << " cellSize=" << cellSize);
    // Tested after m is computed and logged, so an odd cell size still shows its debug line before
    // the refusal.
    if (c % 2 != 0) {
        LOG_INFO(log, "not implemented");
        return false;
    }

    // Full tent of 2c taps and half tent of c/2 + c taps, each summing to 1.
    std::vector<double> full(2 * c);
    // For c = 4, the weights are 0.5, 1.5, 2.5, 3.5, 3.5, 2.5, 1.5, 0.5. They sum to 16 = c^2, so
    // each becomes (k + 0.5) / 16.
    for (std::int64_t k = 0; k < c; ++k)
        full[k] = full[2 * c - 1 - k] = k + 0.5;
    NormaliseToUnitSum(full);
    const std::int64_t flat = c / 2;
    const std::int64_t halfLength = flat + c;
    std::vector<double> half(halfLength);
    for (std::int64_t k = 0; k < flat; ++k)
        half[k] = 1.0;
    // For c = 4, the half tent is 1, 1, 0.875, 0.625, 0.375, 0.125, with sum 4, so after
    // normalising each weight is divided by 4.
    for (std::int64_t k = 0; k < c; ++k)
        half[halfLength - 1 - k] = (k + 0.5) / c;
    NormaliseToUnitSum(half);

    // taps: the full tent, the half tent, the half tent reversed.
    const std::int64_t fullTap = 0;
    const std::int64_t halfTap = 2 * c;
    const std::int64_t reversedTap = halfTap + halfLength;
    windows.taps = full;
    windows.taps.insert(windows.taps.end(), half.begin(), half.end());
    windows.taps.insert(windows.taps.end(), half.rbegin(), half.rend());
    windows.windows.resize(m);
    for (std::int64_t j = 0; j < m; ++j) {
        // For size 16, spacing 4 and c = 4: starts are -2, 2, 6 and 10. These give the half tent
        // at 0, full tents at 2 and 6, and the reversed half tent over pixels 10..15.
        const std::int64_t start = flat - spacing + j * spacing;
        DenseWindows::Window& window = windows.windows[j];
        if (start < 0) {
            window = {0, halfTap, halfLength};
        } else if (start + 2 * c < s) {
            window = {start, fullTap, 2 * c};
        } else if (start + halfLength <= s) {
            window = {start, reversedTap, halfLength};
        } else {
            // Past the last window that fits: the first pixel keeps the
            // order of the samples.
            window = {start, fullTap, 0};
        }
    }
    return true;
}

template <class MatT>
MatT* MakeDenseInterpolator(int size, int spacing, int cellSize, bool transpose)
{
    DenseWindows windows;
    if (!MakeDenseWindows(windows, size, spacing, cellSize))
        return nullptr;
    const std::int64_t s = size;
    const std::int64_t m = static_cast<std::int64_t>(windows.windows.size());

    // Built directly in the requested orientation: element (pixel, sample) of
    // the plain matrix is element (sample, pixel) of the transpose.
    std::unique_ptr<MatT> matrix(transpose ? Core::Matrix::MatCreate<MatT>(static_cast<int>(m), size)
                                           : Core::Matrix::MatCreate<MatT>(size, static_cast<int>(m)));
    // A failed allocation leaves a matrix object without data; the unique_ptr frees it on return.
    if (!matrix->Data())
        return nullptr;
    std::memset(matrix->Data(), 0, static_cast<std::size_t>(s * m) * sizeof(double));
    double* data = matrix->Data();
    // Sample j at pixel p is stored at p * pixelStep + j * sampleStep. In the plain 16 x 4 case,
    // pixel 2 of sample 1 is at index 9.
    const std::int64_t pixelStep = transpose ? 1 : m;
    const std::int64_t sampleStep = transpose ? s : 1;
    for (std::int64_t j = 0; j < m; ++j) {
        const DenseWindows::Window& window = windows.windows[j];
        double* column = data + j * sampleStep;
        // Windows of length 0 write nothing, leaving their column of zeros.
        for (std::int64_t k = 0; k < window.length; ++k)
            column[(window.first + k) * pixelStep] = windows.taps[window.tap + k];
    }
    return matrix.release();
}

template Array::Array2dScalarReal64* MakeDenseInterpolator<Array::Array2dScalarReal64>(int, int,
                                                                                       int, bool);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
