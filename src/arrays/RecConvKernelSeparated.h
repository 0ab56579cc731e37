#pragma once

// RecConvKernelSeparated: recursive filtering with the kernels of
// MakeGaussIIR1d, forward and backward along x, then forward and backward
// along y. The work is done in place in dst: a copy of src with a border of
// 2N pixels (N the kernel's filter order), propagated from the edge pixels, so
// that the recursions start and end on a constant continuation of the image.
//
// Result: when src's border is narrower than the kernels need, dst (deleted
// first unless it is null or src) becomes a new bordered copy; otherwise src is
// copied into dst (created when null), or filtered itself when dst points to
// it. A given dst must have src's size and borders of at least 2N.

#include "arrays/Array2dTem.h"
#include "arrays/ArrayCreate.h"
#include "arrays/Border.h"
#include "arrays/PixelArithmetic.h"
#include "foundation/Log.h"

#include <log4cpp/Category.hh>

#include <cstdint>
#include <memory>

namespace Oskavi {
namespace Util {
class TimePlot;
} // namespace Util

namespace Core {
namespace Array {

namespace RecConvInternal {

log4cpp::Category& Category();

// The x pass over every inner row of a, in place: forward from column 0 into
// the right border, the border beyond extended with the last value, backward
// to column 0. taps holds 2N + 1 values; a's border width is at least 2N.
void FilterRowsX(Array2dScalarReal64* a, const double* taps, int N);

// The y pass over every column of a, in place, with the same recursions along
// the rows; a's border height is at least 2N.
void FilterColumnsY(Array2dScalarReal64* a, const double* taps, int N);

} // namespace RecConvInternal

template <class DstArrayT, class SrcArrayT, class KerArrayT>
void RecConvKernelSeparated(DstArrayT*& dst, SrcArrayT* src, KerArrayT* kx, KerArrayT* ky,
                            Util::TimePlot* timePlot)
{
    static_assert(std::is_same<DstArrayT, Array2dScalarReal64>::value &&
                      std::is_same<SrcArrayT, Array2dScalarReal64>::value,
                  "recursive filtering works on double gray planes");
    (void)timePlot;
    const int nx = static_cast<int>(kx->Width() / 2);
    const int ny = static_cast<int>(ky->Width() / 2);
    const std::int64_t bx = 2 * static_cast<std::int64_t>(nx);
    const std::int64_t by = 2 * static_cast<std::int64_t>(ny);

    if (src->BorderWidth() < bx || src->BorderHeight() < by) {
        std::unique_ptr<SrcArrayT> copy;
        if (!Pattern::BorderedSource(src, bx, by, copy))
            return;
        if (dst && static_cast<void*>(dst) != static_cast<void*>(src))
            delete dst;
        dst = copy.release();
    } else if (static_cast<void*>(dst) != static_cast<void*>(src)) {
        if (!dst) {
            std::unique_ptr<DstArrayT> fresh(ArrayClone<DstArrayT>(src, 0, 0));
            if (!fresh->Data())
                return;
            dst = fresh.release();
        } else if (dst->Width() != src->Width() || dst->Height() != src->Height() ||
                   dst->BorderWidth() < bx || dst->BorderHeight() < by) {
            LOG_ERROR(RecConvInternal::Category(),
                      "RecConvKernelSeparated: result of "
                          << dst->Width() << " x " << dst->Height() << " with border "
                          << dst->BorderWidth() << ", " << dst->BorderHeight() << " cannot hold "
                          << src->Width() << " x " << src->Height() << " with border " << bx << ", "
                          << by);
            return;
        }
        DstArrayT* target = dst;
        Set(target, src);
    }
    if (dst->Width() < 1 || dst->Height() < 1)
        return;

    Pattern::PatSetBorder<DstArrayT, double>(dst, static_cast<int>(bx), 0, Pattern::BorderPropagate,
                                             0.0, 1.0, 1.0, 1.0, 1.0);
    RecConvInternal::FilterRowsX(dst, kx->RowPtr(0), nx);
    Pattern::PatSetBorder<DstArrayT, double>(dst, 0, static_cast<int>(by), Pattern::BorderPropagate,
                                             0.0, 1.0, 1.0, 1.0, 1.0);
    RecConvInternal::FilterColumnsY(dst, ky->RowPtr(0), ny);
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
