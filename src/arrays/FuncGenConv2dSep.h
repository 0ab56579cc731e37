#pragma once

// One separable correlation pass: every inner pixel of dst becomes the sum,
// started at 0.0 and taken from tap 0 upward, of kernel(k) times the source
// pixel k - h to the left of it (FuncGenConv2dSepDispatch_H) or above it
// (FuncGenConv2dSepDispatch_V), h = kernel width / 2. The kernel is a 1-row
// array of odd width applied as it is, never flipped. The source must hold
// valid values h pixels beyond its inner area on the sides the pass reads, and
// dst must be a different array of at least the source's inner size.
//
// Pass orders 0, 1 and 2 give identical results: every order walks the rows of
// dst top to bottom and, within a row, adds the taps in groups of up to eight
// over the whole row, which keeps each pixel's sum in tap order while the row
// loops stay contiguous. Any other order writes nothing.

#include "arrays/Array2dTem.h"
#include "arrays/Bpo.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace Oskavi {
namespace Core {
namespace Array {
namespace Pattern {

// The compiled row loops of the double passes (plain product and sum).
// dst[x] = sum over k of kernel[k] * src[x - taps / 2 + k], x = 0 ... count - 1.
void CorrelateRowH(double* dst, const double* src, const double* kernel, std::int64_t taps,
                   std::int64_t count);
// dst[x] = sum over k of kernel[k] * rows[k][x], x = 0 ... count - 1.
void CorrelateRowV(double* dst, const double* const* rows, const double* kernel, std::int64_t taps,
                   std::int64_t count);
// Two consecutive output rows at once, each as CorrelateRowV gives it:
// dst from rows[0 ... taps - 1], next from rows[1 ... taps]. dst and next
// are distinct rows that no input row overlaps.
void CorrelateRowPairV(double* dst, double* next, const double* const* rows, const double* kernel,
                       std::int64_t taps, std::int64_t count);

namespace ConvInternal {

// Whether the pass runs with the plain double product and sum, for which the
// compiled row loops do the same arithmetic.
template <class DstArrayT, class SrcArrayT, class KerArrayT, class MulT, class AddT>
constexpr bool IsPlainDoublePass()
{
    return std::is_same<typename DstArrayT::StorType, double>::value &&
           std::is_same<typename SrcArrayT::StorType, double>::value &&
           std::is_same<typename KerArrayT::StorType, double>::value && DstArrayT::N == 1 &&
           SrcArrayT::N == 1 && KerArrayT::N == 1 &&
           std::is_same<typename std::remove_const<MulT>::type,
                        Trait::BpoMul<DstArrayT, SrcArrayT, KerArrayT>>::value &&
           std::is_same<typename std::remove_const<AddT>::type,
                        Trait::BpoAddAssign<DstArrayT, DstArrayT>>::value;
}

inline bool IsKnownPassOrder(int order)
{
    return order == 0 || order == 1 || order == 2;
}

// The pass along the axis on which neighbouring source values lie step values
// apart (1 along x, the row stride along y): tap i of pixel x in row y reads
// the source value i - h steps from pixel x in source row y.
template <class DstArrayT, class SrcArrayT, class KerArrayT, class MulT, class AddT>
void Pass(DstArrayT* dst, SrcArrayT* src, KerArrayT* kernel, MulT& mul, AddT& add, int order,
          std::int64_t step)
{
    if (!IsKnownPassOrder(order))
        return;
    const std::int64_t taps = kernel->Width();
    const std::int64_t h = taps / 2;
    const std::int64_t width = dst->Width();
    const std::int64_t height = dst->Height();
    const typename KerArrayT::StorType* k = kernel->RowPtr(0);
    if constexpr (IsPlainDoublePass<DstArrayT, SrcArrayT, KerArrayT, MulT, AddT>()) {
        // Kernel sizes are bounded by the image, so the table of where the
        // taps of one output row start is allocated once per pass.
        std::unique_ptr<const double*[]> rows(new const double*[taps > 0 ? taps : 1]);
        for (std::int64_t y = 0; y < height; ++y) {
            const double* in = src->RowPtr(y);
            for (std::int64_t i = 0; i < taps; ++i)
                rows[i] = in + (i - h) * step;
            CorrelateRowV(dst->RowPtr(y), rows.get(), k, taps, width);
        }
    } else {
        for (std::int64_t y = 0; y < height; ++y) {
            typename DstArrayT::StorType* out = dst->RowPtr(y);
            const typename SrcArrayT::StorType* in = src->RowPtr(y);
            for (std::int64_t x = 0; x < width; ++x) {
                typename DstArrayT::ArithType sum = 0.0;
                for (std::int64_t i = 0; i < taps; ++i) {
                    typename DstArrayT::ArithType product;
                    mul(product, in[x + (i - h) * step], k[i]);
                    add(sum, product);
                }
                out[x] = sum;
            }
        }
    }
}

} // namespace ConvInternal

template <class DstArrayT, class SrcArrayT, class KerArrayT, class MulT, class AddT>
void FuncGenConv2dSepDispatch_H(DstArrayT* dst, SrcArrayT* src, KerArrayT* kernel, MulT& mul,
                                AddT& add, int order)
{
    ConvInternal::Pass(dst, src, kernel, mul, add, order, 1);
}

template <class DstArrayT, class SrcArrayT, class KerArrayT, class MulT, class AddT>
void FuncGenConv2dSepDispatch_V(DstArrayT* dst, SrcArrayT* src, KerArrayT* kernel, MulT& mul,
                                AddT& add, int order)
{
    ConvInternal::Pass(dst, src, kernel, mul, add, order, src->RowStride());
}

} // namespace Pattern
} // namespace Array
} // namespace Core
} // namespace Oskavi
