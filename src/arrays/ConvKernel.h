#pragma once

// Separable correlation with border handling: one pass along x or y
// (ConvKernel1d) or an x pass followed by a y pass (ConvKernelSeparated). The
// source is mirrored into a border wide enough for the kernels; when its own
// border is too narrow, a bordered copy is filtered instead, otherwise the
// source's own border is overwritten by the mirror.
//
// The result follows the usual convention: a null dst, or one that points to
// the array being filtered, receives a new array of that array's size and
// borders, owned by the caller; a given dst must have the source's size and
// only its inner pixels are written.

#include "arrays/Array2dTem.h"
#include "arrays/ArrayCreate.h"
#include "arrays/Border.h"
#include "arrays/Bpo.h"
#include "arrays/FuncGenConv2dSep.h"
#include "arrays/PixelArithmetic.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace Oskavi {
namespace Util {
// An optional measuring hook of the convolutions; nothing in the system
// passes one, and the filters ignore it.
class TimePlot;
} // namespace Util

namespace Core {
namespace Array {

namespace ConvInternal {

// Index i of a line of n pixels seen through a mirrored border that repeats
// the edge pixel (-1 -> 0, n -> n - 1); i lies at most n pixels outside.
inline std::int64_t MirrorIndex(std::int64_t i, std::int64_t n)
{
    return i < 0 ? -1 - i : i >= n ? 2 * n - 1 - i : i;
}

// The rows of the double passes, without working copies. Each reads src's
// rows as they are and mirrors them on the fly, into a row buffer (x) or
// through a table of mirrored row pointers (y), which gives the values a
// mirrored border would hold as long as the kernel's half width does not exceed
// the image: hx <= width, hy <= height. srcMirrored says that src's own border
// already holds the mirror along x.

// The x pass of every row into dst, which may be src itself.
void CorrelateRowsX(Array2dScalarReal64* dst, const Array2dScalarReal64* src, bool srcMirrored,
                    const double* kernel, std::int64_t taps);
// The y pass of every row into dst, which must not be src.
void CorrelateRowsY(Array2dScalarReal64* dst, const Array2dScalarReal64* src, const double* kernel,
                    std::int64_t taps);
// The x pass then the y pass, keeping only the x-pass rows the y pass still
// needs (a ring of ky's width plus one rows: the y pass makes two output rows
// at a time); dst may be src itself. Without kx (null) the rows are taken as
// they are: the y pass alone, in place when dst is src.
void CorrelateSeparated(Array2dScalarReal64* dst, const Array2dScalarReal64* src, bool srcMirrored,
                        const double* kx, std::int64_t tapsX, const double* ky, std::int64_t tapsY);

template <class DstArrayT, class SrcArrayT, class KerArrayT>
constexpr bool IsPlainDouble()
{
    return std::is_same<DstArrayT, Array2dScalarReal64>::value &&
           std::is_same<SrcArrayT, Array2dScalarReal64>::value &&
           std::is_same<KerArrayT, Array2dScalarReal64>::value;
}

// A new array of the given size and borders, or null when it cannot be
// allocated.
template <class ArrayT>
ArrayT* NewArray(std::int64_t width, std::int64_t height, std::int64_t borderWidth,
                 std::int64_t borderHeight)
{
    std::unique_ptr<ArrayT> a(new ArrayT(width, height, borderWidth, borderHeight));
    return a->Data() ? a.release() : nullptr;
}

// Makes dst a new array of the working source's size and borders when it is
// null or is the working source: src itself when src's border covers (needX,
// needY), else a bordered copy of src, which the fast paths never make but
// whose borders the result still gets. False when it cannot be allocated.
template <class DstArrayT, class SrcArrayT>
bool PrepareResult(DstArrayT*& dst, SrcArrayT* src, std::int64_t needX, std::int64_t needY)
{
    const bool srcIsWorking = src->BorderWidth() >= needX && src->BorderHeight() >= needY;
    if (dst && !(srcIsWorking && static_cast<void*>(dst) == static_cast<void*>(src)))
        return true;
    dst = srcIsWorking ? NewArray<DstArrayT>(src->Width(), src->Height(), src->BorderWidth(),
                                             src->BorderHeight())
                       : NewArray<DstArrayT>(src->Width(), src->Height(),
                                             std::max(needX, src->BorderWidth()),
                                             std::max(needY, src->BorderHeight()));
    return dst != nullptr;
}

// The general form of a pass: the working source (src, or a bordered copy of
// it held by copy) and dst, made new when null or the working source. Null
// when an array cannot be allocated.
template <class DstArrayT, class SrcArrayT>
SrcArrayT* PrepareWorkingPass(DstArrayT*& dst, SrcArrayT* src, std::int64_t needX,
                              std::int64_t needY, std::unique_ptr<SrcArrayT>& copy)
{
    SrcArrayT* work = Pattern::BorderedSource(src, needX, needY, copy);
    if (!work)
        return nullptr;
    if (!dst || static_cast<void*>(dst) == static_cast<void*>(work)) {
        dst = NewArray<DstArrayT>(work->Width(), work->Height(), work->BorderWidth(),
                                  work->BorderHeight());
        if (!dst)
            return nullptr;
    }
    return work;
}

} // namespace ConvInternal

// One correlation pass along x (dimension 1) or y (any other dimension).
template <class DstArrayT, class SrcArrayT, class KerArrayT>
void ConvKernel1d(DstArrayT*& dst, SrcArrayT* src, int dimension, KerArrayT* kernel)
{
    const std::int64_t taps = kernel->Width();
    const std::int64_t h = taps / 2;
    const std::int64_t needX = dimension == 1 ? h : 0;
    const std::int64_t needY = dimension == 1 ? 0 : h;
    if constexpr (ConvInternal::IsPlainDouble<DstArrayT, SrcArrayT, KerArrayT>()) {
        const bool srcIsWorking = src->BorderWidth() >= needX && src->BorderHeight() >= needY;
        const bool inPlace = static_cast<void*>(dst) == static_cast<void*>(src);
        if (needX <= src->Width() && needY <= src->Height() &&
            !(dimension != 1 && inPlace && !srcIsWorking)) {
            if (!ConvInternal::PrepareResult(dst, src, needX, needY))
                return;
            // The source's own border is mirrored when it is wide enough, as
            // the pass on the source itself would leave it.
            if (srcIsWorking)
                Pattern::FuncBorderMirror2d(src, needX, needY);
            if (dimension == 1)
                ConvInternal::CorrelateRowsX(dst, src, srcIsWorking, kernel->RowPtr(0), taps);
            else
                ConvInternal::CorrelateRowsY(dst, src, kernel->RowPtr(0), taps);
            return;
        }
    }
    std::unique_ptr<SrcArrayT> copy;
    SrcArrayT* work = ConvInternal::PrepareWorkingPass(dst, src, needX, needY, copy);
    if (!work)
        return;
    Pattern::FuncBorderMirror2d(work, needX, needY);
    Trait::BpoMul<DstArrayT, SrcArrayT, KerArrayT> mul;
    Trait::BpoAddAssign<DstArrayT, DstArrayT> add;
    if (dimension == 1)
        Pattern::FuncGenConv2dSepDispatch_H(dst, work, kernel, mul, add, 0);
    else
        Pattern::FuncGenConv2dSepDispatch_V(dst, work, kernel, mul, add, 0);
}

// The x pass with kx, then the y pass with ky over its result. Pass orders 0,
// 1 and 2 give the same result; 6, which every caller passes, and any other
// order run as 0. The time plot is ignored.
template <class DstArrayT, class SrcArrayT, class KerArrayT>
void ConvKernelSeparated(DstArrayT*& dst, SrcArrayT* src, KerArrayT* kx, KerArrayT* ky, int order,
                         Util::TimePlot* timePlot)
{
    (void)timePlot;
    if (!Pattern::ConvInternal::IsKnownPassOrder(order))
        order = 0;
    const std::int64_t hx = kx->Width() / 2;
    const std::int64_t hy = ky->Width() / 2;
    if constexpr (ConvInternal::IsPlainDouble<DstArrayT, SrcArrayT, KerArrayT>()) {
        // Both passes row by row without a working copy or a full temporary:
        // the same sums of the same values.
        if (hx <= src->Width() && hy <= src->Height()) {
            const bool srcIsWorking = src->BorderWidth() >= hx && src->BorderHeight() >= hy;
            if (!ConvInternal::PrepareResult(dst, src, hx, hy))
                return;
            if (srcIsWorking)
                Pattern::FuncBorderMirror2d(src, hx, 0);
            ConvInternal::CorrelateSeparated(dst, src, srcIsWorking, kx->RowPtr(0), kx->Width(),
                                             ky->RowPtr(0), ky->Width());
            return;
        }
    }
    std::unique_ptr<SrcArrayT> copy;
    SrcArrayT* work = ConvInternal::PrepareWorkingPass(dst, src, hx, hy, copy);
    if (!work)
        return;
    std::unique_ptr<DstArrayT> temporary(ConvInternal::NewArray<DstArrayT>(
        work->Width(), work->Height(), work->BorderWidth(), work->BorderHeight()));
    if (!temporary)
        return;
    Pattern::FuncBorderMirror2d(work, hx, 0);
    Trait::BpoMul<DstArrayT, SrcArrayT, KerArrayT> mulX;
    Trait::BpoAddAssign<DstArrayT, DstArrayT> add;
    Pattern::FuncGenConv2dSepDispatch_H(temporary.get(), work, kx, mulX, add, order);
    Pattern::FuncBorderMirror2d(temporary.get(), 0, hy);
    Trait::BpoMul<DstArrayT, DstArrayT, KerArrayT> mulY;
    Pattern::FuncGenConv2dSepDispatch_V(dst, temporary.get(), ky, mulY, add, order);
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
