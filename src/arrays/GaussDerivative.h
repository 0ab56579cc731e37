#pragma once

// GaussDerivative: the image filtered with sampled Gaussian derivative kernels,
// order ox along x and oy along y, by ConvKernelSeparated. Each kernel has
// 2 n + 1 taps, n = sigma * truncation + 0.5 truncated, but never more than
// the largest odd number not above the image's width (x kernel) or height (y
// kernel); the Gaussian taps are normalised to sum 1 over the kernel's own
// extent. Odd-order kernels are stored with their sign reversed, so that the
// correlation gives a positive response where the image grows to the right (x)
// or downward (y).

#include "arrays/Array2dTem.h"
#include "arrays/ConvKernel.h"
#include "foundation/Log.h"

#include <log4cpp/Category.hh>

#include <memory>

namespace Oskavi {
namespace Core {
namespace Array {

// A new kernel of the sampled Gaussian derivative of the given order, at most
// limit taps wide (limit is made odd by taking 1 off an even value), or null
// for sigma <= 0, a negative truncation or a limit below 1; the caller owns
// it.
Array2dScalarReal64* MakeGaussDerivativeKernel(double sigma, int order, double truncation,
                                               std::int64_t limit);

namespace GaussDerivativeInternal {
log4cpp::Category& Category();
} // namespace GaussDerivativeInternal

// Refuses sigma <= 0, a negative truncation (or either not a number) and an
// image with no pixel with an ERROR, leaving dst untouched.
template <class DstArrayT, class SrcArrayT>
void GaussDerivative(DstArrayT*& dst, SrcArrayT* src, double sigma, int ox, int oy,
                     double truncation)
{
    if (!(sigma > 0.0) || !(truncation >= 0.0) || src->Width() < 1 || src->Height() < 1) {
        LOG_ERROR(GaussDerivativeInternal::Category(),
                  "GaussDerivative: sigma " << sigma << " and truncation " << truncation << " on a "
                                            << src->Width() << " x " << src->Height()
                                            << " image; sigma must be positive, the truncation "
                                               "not negative and the image at least one pixel "
                                               "wide and high");
        return;
    }
    std::unique_ptr<Array2dScalarReal64> kx(
        MakeGaussDerivativeKernel(sigma, ox, truncation, src->Width()));
    std::unique_ptr<Array2dScalarReal64> ky(
        MakeGaussDerivativeKernel(sigma, oy, truncation, src->Height()));
    if (!kx || !ky)
        return;
    ConvKernelSeparated(dst, src, kx.get(), ky.get(), 6, nullptr);
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
