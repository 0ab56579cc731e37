#pragma once

// Border fills: before a neighbourhood operation reads beyond the image edge,
// the border pixels next to the inner area are written, by mirroring
// (FuncBorderMirror2d), by a constant or by propagating the edge pixels
// (PatSetBorder, FuncBorderPropagateNormalized2d).
//
// Each fill gets its own widths: bw columns left and right, bh rows above and
// below; only those next to the inner area are written. A width larger than
// the array's border is cut to the border, so a fill never writes outside the
// array's block. Where a source's border may be too narrow, BorderedSource
// gives the array to fill instead: the source itself or a bordered copy.

#include "arrays/Array2dTem.h"
#include "arrays/ArrayCreate.h"
#include "arrays/PixelArithmetic.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Array {
namespace Pattern {

// The fill rule of PatSetBorder, handled by value: every other value leaves
// the border alone (hence the int underlying type, which holds them all).
enum BorderType : int
{
    BorderConstant = 0,
    BorderPropagate = 3
};

namespace BorderInternal {

// A fill width cut to the array's border and to at least 0.
inline std::int64_t FillWidth(std::int64_t requested, std::int64_t border)
{
    return std::max<std::int64_t>(0, std::min(requested, border));
}

} // namespace BorderInternal

// The array a fill of (bw, bh) can be written into: src when its border covers
// them, otherwise a copy of src's inner pixels with at least such a border,
// held by copy. Null when the copy cannot be allocated.
template <class ArrayT>
ArrayT* BorderedSource(ArrayT* src, std::int64_t bw, std::int64_t bh, std::unique_ptr<ArrayT>& copy)
{
    if (src->BorderWidth() >= bw && src->BorderHeight() >= bh)
        return src;
    copy.reset(ArrayClone<ArrayT>(src, bw, bh));
    if (!copy->Data())
        return nullptr;
    ArrayT* target = copy.get();
    Set(target, src);
    return target;
}

// Mirrors the inner area into the border, the edge pixel included: pixel -1
// repeats pixel 0, pixel -2 pixel 1, pixel W pixel W - 1. Rows are mirrored
// first (inner columns only), then the columns of every row, those just filled
// included, so each corner block is the point mirror of the inner corner. The
// copies run in a fixed order: when a fill width exceeds the inner size they
// run on into border pixels that still hold earlier contents.
template <class ArrayT>
void FuncBorderMirror2d(ArrayT* a, std::int64_t bw, std::int64_t bh)
{
    typedef typename ArrayT::StorType StorType;
    constexpr int N = ArrayT::N;
    bw = BorderInternal::FillWidth(bw, a->BorderWidth());
    bh = BorderInternal::FillWidth(bh, a->BorderHeight());
    const std::int64_t w = a->Width();
    const std::int64_t h = a->Height();
    if (bh > 0 && w > 0) {
        const std::size_t rowBytes = static_cast<std::size_t>(w) * N * sizeof(StorType);
        for (std::int64_t k = 0; k < bh; ++k)
            std::memmove(a->RowPtr(-1 - k), a->RowPtr(k), rowBytes);
        for (std::int64_t k = 0; k < bh; ++k)
            std::memmove(a->RowPtr(h + k), a->RowPtr(h - 1 - k), rowBytes);
    }
    if (bw > 0 && h + 2 * bh >= 1) {
        for (std::int64_t y = -bh; y < h + bh; ++y) {
            StorType* row = a->RowPtr(y);
            for (std::int64_t k = 0; k < bw; ++k)
                for (int c = 0; c < N; ++c)
                    row[(-1 - k) * N + c] = row[k * N + c];
            for (std::int64_t k = 0; k < bw; ++k)
                for (int c = 0; c < N; ++c)
                    row[(w + k) * N + c] = row[(w - 1 - k) * N + c];
        }
    }
}

namespace BorderInternal {

// The propagate rule: the side columns of every inner row take fLeft times its
// first pixel and fRight times its last; then every row above takes fTop times
// row 0 and every row below fBottom times row H - 1, over the side columns too.
template <class ArrayT>
void Propagate(ArrayT* a, std::int64_t bw, std::int64_t bh, double fLeft, double fRight,
               double fTop, double fBottom)
{
    typedef typename ArrayT::StorType StorType;
    bw = FillWidth(bw, a->BorderWidth());
    bh = FillWidth(bh, a->BorderHeight());
    const std::int64_t w = a->Width();
    const std::int64_t h = a->Height();
    if (w < 1 || h < 1)
        return;
    if (bw >= 1) {
        for (std::int64_t y = 0; y < h; ++y) {
            StorType* row = a->RowPtr(y);
            const StorType left = static_cast<StorType>(fLeft * row[0]);
            const StorType right = static_cast<StorType>(fRight * row[w - 1]);
            std::fill(row - bw, row, left);
            std::fill(row + w, row + w + bw, right);
        }
    }
    if (bh >= 1) {
        const std::int64_t count = w + 2 * bw;
        const StorType* first = a->RowPtr(0) - bw;
        const StorType* last = a->RowPtr(h - 1) - bw;
        for (std::int64_t k = 1; k <= bh; ++k) {
            StorType* above = a->RowPtr(-k) - bw;
            for (std::int64_t i = 0; i < count; ++i)
                above[i] = static_cast<StorType>(fTop * first[i]);
        }
        for (std::int64_t k = 0; k < bh; ++k) {
            StorType* below = a->RowPtr(h + k) - bw;
            for (std::int64_t i = 0; i < count; ++i)
                below[i] = static_cast<StorType>(fBottom * last[i]);
        }
    }
}

} // namespace BorderInternal

// Fills the border of a gray array by the rule of type: BorderConstant writes
// value into the side columns of every inner row and then into the rows above
// and below (side columns included); BorderPropagate repeats the edge pixels
// (see BorderInternal::Propagate), the left, right, upper and lower borders
// scaled by f1, f2, f3 and f4. The system always propagates with all factors
// 1, which repeats the nearest edge pixel exactly.
template <class ArrayT, class ValueT>
void PatSetBorder(ArrayT* a, int bw, int bh, BorderType type, ValueT value, double f1, double f2,
                  double f3, double f4)
{
    static_assert(ArrayT::N == 1, "the border rules work on gray arrays");
    typedef typename ArrayT::StorType StorType;
    if (type == BorderPropagate) {
        BorderInternal::Propagate(a, bw, bh, f1, f2, f3, f4);
        return;
    }
    if (type != BorderConstant)
        return;
    const std::int64_t w = a->Width();
    const std::int64_t h = a->Height();
    const std::int64_t fillW = BorderInternal::FillWidth(bw, a->BorderWidth());
    const std::int64_t fillH = BorderInternal::FillWidth(bh, a->BorderHeight());
    const StorType fill = static_cast<StorType>(value);
    if (fillW >= 1 && h >= 1)
        for (std::int64_t y = 0; y < h; ++y) {
            StorType* row = a->RowPtr(y);
            std::fill(row - fillW, row, fill);
            std::fill(row + w, row + w + fillW, fill);
        }
    if (fillH >= 1 && w + 2 * fillW >= 1)
        for (std::int64_t k = 1; k <= fillH; ++k) {
            std::fill(a->RowPtr(-k) - fillW, a->RowPtr(-k) + w + fillW, fill);
            std::fill(a->RowPtr(h - 1 + k) - fillW, a->RowPtr(h - 1 + k) + w + fillW, fill);
        }
}

// The propagate rule of PatSetBorder with integer factors.
template <class ArrayT, class FactorT>
void FuncBorderPropagateNormalized2d(ArrayT* a, std::int64_t bw, std::int64_t bh, FactorT f1,
                                     FactorT f2, FactorT f3, FactorT f4)
{
    static_assert(ArrayT::N == 1, "the border rules work on gray arrays");
    BorderInternal::Propagate(a, bw, bh, static_cast<double>(f1), static_cast<double>(f2),
                              static_cast<double>(f3), static_cast<double>(f4));
}

} // namespace Pattern
} // namespace Array
} // namespace Core
} // namespace Oskavi
