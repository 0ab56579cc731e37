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

#include <cstdint>
#include <memory>

namespace Oskavi {
namespace Util {
// An optional measuring hook of the convolutions; nothing in the system
// passes one, and the filters ignore it.
class TimePlot;
} // namespace Util

namespace Core {
namespace Array {

namespace ConvInternal {

// The array to filter: src when its border covers (needX, needY), otherwise a
// copy of src's inner pixels with such a border, held by copy. Null when the
// copy cannot be allocated.
template <class SrcArrayT>
SrcArrayT* WorkingSource(SrcArrayT* src, std::int64_t needX, std::int64_t needY,
                         std::unique_ptr<SrcArrayT>& copy)
{
    if (src->BorderWidth() >= needX && src->BorderHeight() >= needY)
        return src;
    copy.reset(ArrayClone<SrcArrayT>(src, needX, needY));
    if (!copy->Data())
        return nullptr;
    SrcArrayT* target = copy.get();
    Set(target, src);
    return target;
}

// A new array of like's size and borders, or null when it cannot be
// allocated.
template <class ArrayT, class LikeT>
ArrayT* NewLike(const LikeT* like)
{
    std::unique_ptr<ArrayT> a(
        new ArrayT(like->Width(), like->Height(), like->BorderWidth(), like->BorderHeight()));
    return a->Data() ? a.release() : nullptr;
}

} // namespace ConvInternal

// One correlation pass along x (dimension 1) or y (any other dimension).
template <class DstArrayT, class SrcArrayT, class KerArrayT>
void ConvKernel1d(DstArrayT*& dst, SrcArrayT* src, int dimension, KerArrayT* kernel)
{
    const std::int64_t h = kernel->Width() / 2;
    const std::int64_t needX = dimension == 1 ? h : 0;
    const std::int64_t needY = dimension == 1 ? 0 : h;
    std::unique_ptr<SrcArrayT> copy;
    SrcArrayT* work = ConvInternal::WorkingSource(src, needX, needY, copy);
    if (!work)
        return;
    if (!dst || static_cast<void*>(dst) == static_cast<void*>(work)) {
        dst = ConvInternal::NewLike<DstArrayT>(work);
        if (!dst)
            return;
    }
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
    std::unique_ptr<SrcArrayT> copy;
    SrcArrayT* work = ConvInternal::WorkingSource(src, hx, hy, copy);
    if (!work)
        return;
    if (!dst || static_cast<void*>(dst) == static_cast<void*>(work)) {
        dst = ConvInternal::NewLike<DstArrayT>(work);
        if (!dst)
            return;
    }
    std::unique_ptr<DstArrayT> temporary(ConvInternal::NewLike<DstArrayT>(work));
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
