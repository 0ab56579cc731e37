#include "arrays/GaussDerivative.h"

#include <cmath>
#include <cstdint>

namespace Oskavi {
namespace Core {
namespace Array {

namespace GaussDerivativeInternal {

log4cpp::Category& Category()
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.GaussDerivative");
    return sLog;
}

} // namespace GaussDerivativeInternal

Array2dScalarReal64* MakeGaussDerivativeKernel(double sigma, int order, double truncation,
                                               std::int64_t limit)
{
    if (limit % 2 == 0)
        --limit;
    if (!(sigma > 0.0) || !(truncation >= 0.0) || limit < 1)
        return nullptr;
    const double nominal = sigma * truncation + 0.5;
    // A nominal size beyond the limit is cut to it before it is converted, so
    // no sigma overflows the tap count.
    std::int64_t taps = limit;
    if (nominal < static_cast<double>(limit))
        taps = std::min<std::int64_t>(2 * static_cast<std::int64_t>(nominal) + 1, limit);
    const std::int64_t h = taps / 2;

    std::unique_ptr<Array2dScalarReal64> kernel(new Array2dScalarReal64(taps, 1, 0, 0));
    if (!kernel->Data())
        return nullptr;
    double* t = kernel->RowPtr(0) + h;

    // The Gaussian taps, summed from the centre outward in pairs, then
    // normalised so the kernel sums to 1 over its own, possibly shortened,
    // extent.
    const double sigma2 = sigma * sigma;
    t[0] = std::exp(-0.0 / sigma2);
    double sum = t[0];
    for (std::int64_t i = 1; i <= h; ++i) {
        const double di = static_cast<double>(i);
        const double value = std::exp(di * (-0.5 * di) / sigma2);
        t[i] = value;
        t[-i] = value;
        sum += value + value;
    }
    for (std::int64_t i = -h; i <= h; ++i)
        t[i] /= sum;

    // Derivatives by the Hermite recursion on the normalised taps:
    // G1 = -u G0, G(n+1) = -n c G(n-1) - u G(n), with c = 1 / sigma^2 and
    // u = i c. An odd order is stored negated, since the kernel is applied as a
    // correlation.
    if (order >= 1) {
        const double c = 1.0 / (sigma * sigma);
        for (std::int64_t i = -h; i <= h; ++i) {
            const double u = static_cast<double>(i) * c;
            double previous = t[i];
            double current = -u * previous;
            for (int n = 1; n < order; ++n) {
                const double next = -static_cast<double>(n) * c * previous - u * current;
                previous = current;
                current = next;
            }
            t[i] = order % 2 == 1 ? -current : current;
        }
    }
    return kernel.release();
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
