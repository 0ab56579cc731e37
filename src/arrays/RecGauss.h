#pragma once

// RecGauss: recursive Gaussian smoothing of filter order N with the kernels of
// MakeGaussIIR1d, followed, for derivative orders 1 and 2, by the central
// differences (f(x + 1) - f(x - 1)) / 2 and f(x - 1) - 2 f(x) + f(x + 1) of the
// smoothed image over its mirrored border. The derivative orders also choose
// the pole rows of the smoothing for filter orders 3 to 5. The sign convention
// is that of GaussDerivative: positive where the image grows to the right (x)
// or downward (y).

#include "arrays/Array2dTem.h"
#include "arrays/ArrayCreate.h"
#include "arrays/ConvKernel.h"
#include "arrays/MakeGaussIIR1d.h"
#include "arrays/RecConvKernelSeparated.h"
#include "foundation/Log.h"

#include <log4cpp/Category.hh>

#include <iostream>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Array {

namespace RecGaussInternal {

inline log4cpp::Category& Category()
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.RecGauss");
    return sLog;
}

// The 3-tap central difference of order 1 or 2.
inline Array2dScalarReal64* MakeDifferenceKernel(int order)
{
    static const double kFirst[3] = {-0.5, 0.0, 0.5};
    static const double kSecond[3] = {1.0, -2.0, 1.0};
    return MakeFromData<Array2dScalarReal64>(order == 1 ? kFirst : kSecond, 3, 1, 0, 0);
}

} // namespace RecGaussInternal

// Derivative orders other than 0, 1 and 2 have no difference kernel and are
// refused with an ERROR, as are the kernels MakeGaussIIR1d refuses (sigma not
// positive, filter order below 1); dst is then left as it is.
template <class DstArrayT, class SrcArrayT>
void RecGauss(DstArrayT*& dst, SrcArrayT* src, double sigmaX, double sigmaY, int ox, int oy, int N)
{
    if (ox < 0 || ox > 2 || oy < 0 || oy > 2) {
        LOG_ERROR(RecGaussInternal::Category(),
                  "RecGauss: derivative orders " << ox << ", " << oy << "; each must be 0, 1 or 2");
        return;
    }
    std::unique_ptr<Array2dScalarReal64> kx(MakeGaussIIR1d(sigmaX, ox, N));
    std::unique_ptr<Array2dScalarReal64> ky(MakeGaussIIR1d(sigmaY, oy, N));
    if (!kx || !ky)
        return;
    if (ox == 0 && oy == 0) {
        RecConvKernelSeparated(dst, src, kx.get(), ky.get(), nullptr);
        return;
    }
    std::unique_ptr<Array2dScalarReal64> dx(ox > 0 ? RecGaussInternal::MakeDifferenceKernel(ox)
                                                   : nullptr);
    std::unique_ptr<Array2dScalarReal64> dy(oy > 0 ? RecGaussInternal::MakeDifferenceKernel(oy)
                                                   : nullptr);
    if (dx && dy)
        std::cout << "doing it" << std::endl;
    if (!dst) {
        // The differences are taken in place in the smoothed image, which then
        // is the result: the same values as from a separate smoothed
        // temporary, with the result's size and borders, at one image's
        // memory instead of two.
        RecConvKernelSeparated(dst, src, kx.get(), ky.get(), nullptr);
        if (!dst)
            return;
        if (dst->Width() < 1 || dst->Height() < 1)
            return;
        if (dx && dy)
            ConvInternal::CorrelateSeparated(dst, dst, false, dx->RowPtr(0), 3, dy->RowPtr(0), 3);
        else if (dy)
            ConvInternal::CorrelateSeparated(dst, dst, false, nullptr, 0, dy->RowPtr(0), 3);
        else
            ConvInternal::CorrelateRowsX(dst, dst, false, dx->RowPtr(0), 3);
        return;
    }
    DstArrayT* smoothed = nullptr;
    RecConvKernelSeparated(smoothed, src, kx.get(), ky.get(), nullptr);
    std::unique_ptr<DstArrayT> smoothedOwner(smoothed);
    if (!smoothed)
        return;
    if (dx && dy)
        ConvKernelSeparated(dst, smoothed, dx.get(), dy.get(), 6, nullptr);
    else if (dy)
        ConvKernel1d(dst, smoothed, 2, dy.get());
    else
        ConvKernel1d(dst, smoothed, 1, dx.get());
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
