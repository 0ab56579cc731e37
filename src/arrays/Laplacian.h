#pragma once

// Laplacian: the scale-normalised Laplacian sigma^power (Lxx + Lyy) of a gray
// plane, from the sampled Gaussian derivatives (GaussDerivative, d the
// truncation) or the recursive ones (RecGauss, d the filter order, truncated),
// and its color form, the sum of the Laplacians of the three channels. The
// result is a new array when dst is null, owned by the caller.

#include "arrays/Array2dTem.h"
#include "arrays/ArrayCreate.h"
#include "arrays/PixelArithmetic.h"

#include <memory>

namespace Oskavi {
namespace Core {
namespace Array {

// sigma^power, the factor that makes the Laplacian scale-normalised, as
// repeated products from 1.0.
inline double LaplacianScaleFactor(double sigma, int power)
{
    double factor = 1.0;
    for (int i = 0; i < power; ++i)
        factor *= sigma;
    return factor;
}

// A failed derivative (refused sigma, exhausted memory) leaves dst as it is.
void Laplacian(Array2dScalarReal64*& dst, Array2dScalarReal64* src, double sigma, int power,
               bool recursive, double d);

// The sum over the three channels of the color image, channel 1 first. dst is
// written only when all three channel Laplacians could be made, so a failure
// (refused sigma, exhausted memory) never leaves a partial sum behind.
template <class SrcArrayT>
void Laplacian(Array2dScalarReal64*& dst, SrcArrayT* src, double sigma, int power, bool recursive,
               double d)
{
    static_assert(SrcArrayT::N == 3, "the color Laplacian sums three channels");
    std::unique_ptr<Array2dScalarReal64> sum;
    for (int k = 1; k <= 3; ++k) {
        Array2dScalarReal64* plane = nullptr;
        ProjectRange(plane, src, k);
        std::unique_ptr<Array2dScalarReal64> planeOwner(plane);
        if (!plane->Data())
            return;
        Array2dScalarReal64* channel = nullptr;
        Laplacian(channel, plane, sigma, power, recursive, d);
        std::unique_ptr<Array2dScalarReal64> channelOwner(channel);
        if (!channel)
            return;
        if (k == 1) {
            sum = std::move(channelOwner);
        } else {
            Array2dScalarReal64* sumPtr = sum.get();
            Add(sumPtr, sumPtr, channel);
        }
    }
    if (!dst)
        dst = sum.release();
    else
        Set(dst, sum.get());
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
