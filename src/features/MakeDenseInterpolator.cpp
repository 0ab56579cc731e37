#include "features/MakeDenseInterpolator.h"

#include "arrays/Array2dTem.h"
#include "arrays/MatCreate.h"
#include "foundation/Log.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

// Divides every value by the sum of all of them, summed in index order.
void NormaliseToUnitSum(std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values)
        sum += v;
    for (double& v : values)
        v /= sum;
}

} // namespace

template <class MatT>
MatT* MakeDenseInterpolator(int size, int spacing, int cellSize, bool transpose)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Feature.MakeDenseInterpolator");
    if (spacing < 1 || cellSize < 1) {
        LOG_ERROR(sLog, "MakeDenseInterpolator: spacing " << spacing << " and cell size "
                                                          << cellSize
                                                          << "; both must be at least 1");
        return nullptr;
    }
    const std::int64_t s = size;
    const std::int64_t c = cellSize;
    if (s < 2 * c) {
        LOG_ERROR(sLog, "Image too small");
        return nullptr;
    }
    const std::int64_t m = (s - c) / spacing + 1;
    LOG_DEBUG(sLog, "imageWidth=" << size << " b=" << m << " spacing=" << spacing
                                  << " cellSize=" << cellSize);
    if (c % 2 != 0) {
        LOG_INFO(sLog, "not implemented");
        return nullptr;
    }

    // Full tent of 2c taps and half tent of c/2 + c taps, each summing to 1.
    std::vector<double> full(2 * c);
    for (std::int64_t k = 0; k < c; ++k)
        full[k] = full[2 * c - 1 - k] = k + 0.5;
    NormaliseToUnitSum(full);
    const std::int64_t flat = c / 2;
    const std::int64_t halfLength = flat + c;
    std::vector<double> half(halfLength);
    for (std::int64_t k = 0; k < flat; ++k)
        half[k] = 1.0;
    for (std::int64_t k = 0; k < c; ++k)
        half[halfLength - 1 - k] = (k + 0.5) / c;
    NormaliseToUnitSum(half);

    // Built directly in the requested orientation: element (pixel, sample) of
    // the plain matrix is element (sample, pixel) of the transpose.
    std::unique_ptr<MatT> matrix(transpose ? Core::Matrix::MatCreate<MatT>(static_cast<int>(m), size)
                                           : Core::Matrix::MatCreate<MatT>(size, static_cast<int>(m)));
    if (!matrix->Data())
        return nullptr;
    std::memset(matrix->Data(), 0, static_cast<std::size_t>(s * m) * sizeof(double));
    double* data = matrix->Data();
    const std::int64_t pixelStep = transpose ? 1 : m;
    const std::int64_t sampleStep = transpose ? s : 1;
    for (std::int64_t j = 0; j < m; ++j) {
        const std::int64_t start = flat - spacing + j * spacing;
        double* column = data + j * sampleStep;
        if (start < 0) {
            for (std::int64_t k = 0; k < halfLength; ++k)
                column[k * pixelStep] = half[k];
        } else if (start + 2 * c < s) {
            for (std::int64_t k = 0; k < 2 * c; ++k)
                column[(start + k) * pixelStep] = full[k];
        } else if (start + halfLength <= s) {
            for (std::int64_t k = 0; k < halfLength; ++k)
                column[(start + k) * pixelStep] = half[halfLength - 1 - k];
        }
    }
    return matrix.release();
}

template Array::Array2dScalarReal64* MakeDenseInterpolator<Array::Array2dScalarReal64>(int, int,
                                                                                       int, bool);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
