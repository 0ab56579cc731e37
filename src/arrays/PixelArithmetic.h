#pragma once

// Pixel arithmetic: one operation applied to every inner pixel of one or two
// arrays. Every member except PixSum writes a destination passed as Dst*&: a
// null destination is first created with ArrayClone of the first source (its
// size and borders), and the caller owns it. The loop runs over the inner
// pixels of the destination, rows top to bottom, each left to right; sources
// are read at the same (x, y) of their own inner areas and must be at least as
// large; borders are never written. Each pixel is read before it is written,
// so a destination may be one of the sources.
//
// A constant has the source's arithmetic type: double for gray arrays,
// Vec3Int32 for 8-bit RGB, Vec3Real64 for double RGB (one factor per channel).

#include "arrays/Array2dTem.h"
#include "arrays/ArrayCreate.h"

#include <cmath>
#include <cstring>

namespace Oskavi {
namespace Core {
namespace Array {

namespace PixelArithmeticInternal {

// Channel c of a per-pixel constant.
inline double ChannelOf(double value, int) { return value; }
inline std::int32_t ChannelOf(const Element::Vec3Int32& value, int c) { return value[c]; }
inline double ChannelOf(const Element::Vec3Real64& value, int c) { return value[c]; }

// Calls op(out, in) for every inner pixel of dst with pointers to the pixel's
// first values in dst and a. Loop counts are 32-bit, as everywhere in pixel
// code.
template <class DstArrayT, class SrcArrayT, class PixelOp>
void ForEachPixel(DstArrayT* dst, const SrcArrayT* a, PixelOp op)
{
    // An array whose block could not be allocated is neither read nor written.
    if (!dst->Data() || !a->Data())
        return;
    const int width = static_cast<int>(dst->Width());
    const int height = static_cast<int>(dst->Height());
    for (int y = 0; y < height; ++y) {
        typename DstArrayT::StorType* out = dst->RowPtr(y);
        const typename SrcArrayT::StorType* in = a->RowPtr(y);
        for (int x = 0; x < width; ++x)
            op(out + x * DstArrayT::N, in + x * SrcArrayT::N);
    }
}

// The same over two sources.
template <class DstArrayT, class SrcArrayT, class PixelOp>
void ForEachPixel2(DstArrayT* dst, const SrcArrayT* a, const SrcArrayT* b, PixelOp op)
{
    if (!dst->Data() || !a->Data() || !b->Data())
        return;
    const int width = static_cast<int>(dst->Width());
    const int height = static_cast<int>(dst->Height());
    for (int y = 0; y < height; ++y) {
        typename DstArrayT::StorType* out = dst->RowPtr(y);
        const typename SrcArrayT::StorType* inA = a->RowPtr(y);
        const typename SrcArrayT::StorType* inB = b->RowPtr(y);
        for (int x = 0; x < width; ++x)
            op(out + x * DstArrayT::N, inA + x * SrcArrayT::N, inB + x * SrcArrayT::N);
    }
}

template <class DstArrayT, class SrcArrayT>
void CloneWhenNull(DstArrayT*& dst, const SrcArrayT* a)
{
    if (!dst)
        dst = ArrayClone<DstArrayT>(a);
}

} // namespace PixelArithmeticInternal

// value * a per channel; from 8-bit RGB the product is taken in 32-bit
// integers and then converted (200 * 2 gives 400.0: no clipping).
template <class DstArrayT, class SrcArrayT>
void MulVal(DstArrayT*& dst, SrcArrayT* a, typename SrcArrayT::ArithType value)
{
    using namespace PixelArithmeticInternal;
    static_assert(DstArrayT::N == SrcArrayT::N, "MulVal keeps the channels");
    typedef typename DstArrayT::StorType DstStor;
    CloneWhenNull(dst, a);
    typedef decltype(ChannelOf(value, 0)) Factor;
    Factor factors[SrcArrayT::N];
    for (int c = 0; c < SrcArrayT::N; ++c)
        factors[c] = ChannelOf(value, c);
    ForEachPixel(dst, a, [&factors](DstStor* out, const typename SrcArrayT::StorType* in) {
        for (int c = 0; c < SrcArrayT::N; ++c)
            out[c] = static_cast<DstStor>(factors[c] * in[c]);
    });
}

// a / value, a true division per pixel (never a product with 1 / value).
template <class DstArrayT, class SrcArrayT>
void DivVal(DstArrayT*& dst, SrcArrayT* a, typename SrcArrayT::ArithType value)
{
    using namespace PixelArithmeticInternal;
    CloneWhenNull(dst, a);
    ForEachPixel(dst, a, [value](double* out, const double* in) { *out = *in / value; });
}

// value + a.
template <class DstArrayT, class SrcArrayT>
void AddVal(DstArrayT*& dst, SrcArrayT* a, typename SrcArrayT::ArithType value)
{
    using namespace PixelArithmeticInternal;
    CloneWhenNull(dst, a);
    ForEachPixel(dst, a, [value](double* out, const double* in) { *out = value + *in; });
}

// a * b.
template <class DstArrayT, class SrcArrayT>
void Mul(DstArrayT*& dst, SrcArrayT* a, SrcArrayT* b)
{
    using namespace PixelArithmeticInternal;
    CloneWhenNull(dst, a);
    ForEachPixel2(dst, a, b,
                  [](double* out, const double* x, const double* y) { *out = *x * *y; });
}

// a + b.
template <class DstArrayT, class SrcArrayT>
void Add(DstArrayT*& dst, SrcArrayT* a, SrcArrayT* b)
{
    using namespace PixelArithmeticInternal;
    CloneWhenNull(dst, a);
    ForEachPixel2(dst, a, b,
                  [](double* out, const double* x, const double* y) { *out = *x + *y; });
}

// a - b.
template <class DstArrayT, class SrcArrayT>
void Sub(DstArrayT*& dst, SrcArrayT* a, SrcArrayT* b)
{
    using namespace PixelArithmeticInternal;
    CloneWhenNull(dst, a);
    ForEachPixel2(dst, a, b,
                  [](double* out, const double* x, const double* y) { *out = *x - *y; });
}

// atan2(a, b) in radians; a result that is not a number is stored as 0.
template <class DstArrayT, class SrcArrayT>
void Atan2(DstArrayT*& dst, SrcArrayT* a, SrcArrayT* b)
{
    using namespace PixelArithmeticInternal;
    CloneWhenNull(dst, a);
    ForEachPixel2(dst, a, b, [](double* out, const double* x, const double* y) {
        const double angle = std::atan2(*x, *y);
        *out = std::isnan(angle) ? 0.0 : angle;
    });
}

// sqrt(a); a negative value gives not-a-number, stored as it is.
template <class DstArrayT, class SrcArrayT>
void Sqrt(DstArrayT*& dst, SrcArrayT* a)
{
    using namespace PixelArithmeticInternal;
    CloneWhenNull(dst, a);
    ForEachPixel(dst, a, [](double* out, const double* in) { *out = std::sqrt(*in); });
}

// pow(a, exponent) per channel.
template <class DstArrayT, class SrcArrayT>
void Pow(DstArrayT*& dst, SrcArrayT* a, double exponent)
{
    using namespace PixelArithmeticInternal;
    static_assert(DstArrayT::N == SrcArrayT::N, "Pow keeps the channels");
    CloneWhenNull(dst, a);
    ForEachPixel(dst, a, [exponent](double* out, const double* in) {
        for (int c = 0; c < SrcArrayT::N; ++c)
            out[c] = std::pow(in[c], exponent);
    });
}

// One channel of a color array as doubles: dimension 1, 2, 3 pick the first,
// second and third channel (red, green, blue), 4 the first again; 0 and
// negative dimensions pick the first.
template <class DstArrayT, class SrcArrayT>
void ProjectRange(DstArrayT*& dst, SrcArrayT* a, int dimension)
{
    using namespace PixelArithmeticInternal;
    const int channel = dimension >= 1 ? (dimension - 1) % SrcArrayT::N : 0;
    CloneWhenNull(dst, a);
    ForEachPixel(dst, a, [channel](double* out, const typename SrcArrayT::StorType* in) {
        *out = static_cast<double>(in[channel]);
    });
}

// Copies a's inner pixels into dst, row by row over a's size: a larger dst
// keeps its other pixels.
template <class DstArrayT, class SrcArrayT>
void Set(DstArrayT*& dst, SrcArrayT* a)
{
    using namespace PixelArithmeticInternal;
    static_assert(DstArrayT::N == SrcArrayT::N &&
                      sizeof(typename DstArrayT::StorType) == sizeof(typename SrcArrayT::StorType),
                  "Set copies pixels of one layout");
    CloneWhenNull(dst, a);
    if (static_cast<const void*>(dst) == static_cast<const void*>(a))
        return;
    const int width = static_cast<int>(a->Width());
    const int height = static_cast<int>(a->Height());
    if (width < 1)
        return;
    const std::size_t rowBytes =
        static_cast<std::size_t>(width) * SrcArrayT::N * sizeof(typename SrcArrayT::StorType);
    for (int y = 0; y < height; ++y)
        std::memmove(dst->RowPtr(y), a->RowPtr(y), rowBytes);
}

// The sum of a's inner pixels in one double, rows top to bottom, each left to
// right; 0.0 for an empty array.
template <class SrcArrayT>
typename SrcArrayT::ArithType PixSum(SrcArrayT* a)
{
    const int width = static_cast<int>(a->Width());
    const int height = static_cast<int>(a->Height());
    typename SrcArrayT::ArithType sum = 0.0;
    for (int y = 0; y < height; ++y) {
        const typename SrcArrayT::StorType* in = a->RowPtr(y);
        for (int x = 0; x < width; ++x)
            sum += in[x];
    }
    return sum;
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
