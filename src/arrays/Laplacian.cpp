#include "arrays/Laplacian.h"

#include "arrays/GaussDerivative.h"
#include "arrays/RecGauss.h"

#include <algorithm>

namespace Oskavi {
namespace Core {
namespace Array {

void Laplacian(Array2dScalarReal64*& dst, Array2dScalarReal64* src, double sigma, int power,
               bool recursive, double d)
{
    Array2dScalarReal64* lxx = nullptr;
    Array2dScalarReal64* lyy = nullptr;
    if (recursive) {
        // The filter order, cut to a range an int holds before truncation;
        // MakeGaussIIR1d takes every order above 5 as 5.
        const int N = static_cast<int>(std::max(-1.0, std::min(d, 6.0)));
        RecGauss(lxx, src, sigma, sigma, 2, 0, N);
        RecGauss(lyy, src, sigma, sigma, 0, 2, N);
    } else {
        GaussDerivative(lxx, src, sigma, 2, 0, d);
        GaussDerivative(lyy, src, sigma, 0, 2, d);
    }
    std::unique_ptr<Array2dScalarReal64> lxxOwner(lxx), lyyOwner(lyy);
    if (!lxx || !lyy)
        return;
    // Without a given result, Lxx itself becomes it: it already has the size
    // and borders a clone of it would have.
    if (!dst)
        dst = lxxOwner.release();

    const double factor = LaplacianScaleFactor(sigma, power);
    // Sizes beyond the derivatives' are not read.
    const std::int64_t width = std::min(dst->Width(), lxx->Width());
    const std::int64_t height = std::min(dst->Height(), lxx->Height());
    for (std::int64_t y = 0; y < height; ++y) {
        double* out = dst->RowPtr(y);
        const double* xx = lxx->RowPtr(y);
        const double* yy = lyy->RowPtr(y);
        for (std::int64_t x = 0; x < width; ++x)
            out[x] = (xx[x] + yy[x]) * factor;
    }
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
