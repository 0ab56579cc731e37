#pragma once

// Creating arrays: a new array of given sizes (ArrayCreate), an array of
// another's size and at least its borders (ArrayClone), and a copy of plain
// row-major data with borders around it (MakeFromData). Each returns a new
// array that the caller owns.

#include "arrays/Array2dTem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Oskavi {
namespace Core {
namespace Array {

// Whether an array of the given inner size (no border) can be held now: sizes
// that the pixel loops count in 32 bits, a storage count that fits in 64 bits,
// and a block no larger than the memory still available. Readers test sizes
// that come from files with it before they create an array, so that a small
// file declaring a huge image is refused instead of exhausting the machine.
template <class ArrayT>
bool ArrayFitsInMemory(std::int64_t width, std::int64_t height)
{
    if (width > INT32_MAX || height > INT32_MAX)
        return false;
    const std::int64_t count = ArrayStorageCount(width, height, 0, 0, ArrayT::N);
    std::uint64_t bytes = 0;
    return count >= 0 &&
           !__builtin_mul_overflow(static_cast<std::uint64_t>(count),
                                   sizeof(typename ArrayT::StorType), &bytes) &&
           bytes <= ArraySystem::AvailableMemoryBytes();
}

template <class ArrayT>
ArrayT* ArrayCreate(std::int64_t width, std::int64_t height, std::int64_t borderWidth,
                    std::int64_t borderHeight, typename ArrayT::StorType* data = nullptr,
                    bool isWrapper = false)
{
    return new ArrayT(width, height, borderWidth, borderHeight, data, isWrapper);
}

// A new DstArrayT of src's width and height with borders of at least the
// requested size and at least src's; its pixels are not copied.
template <class DstArrayT, class SrcArrayT>
DstArrayT* ArrayClone(const SrcArrayT* src, std::int64_t borderWidth = 0,
                      std::int64_t borderHeight = 0)
{
    return new DstArrayT(src->Width(), src->Height(), std::max(borderWidth, src->BorderWidth()),
                         std::max(borderHeight, src->BorderHeight()));
}

// A new array with the given borders whose inner pixels are a copy of width x
// height values of data (rows consecutive, no gaps). Borders stay zero.
template <class ArrayT>
ArrayT* MakeFromData(const typename ArrayT::StorType* data, int width, int height,
                     int borderWidth, int borderHeight)
{
    typedef typename ArrayT::StorType StorType;
    ArrayT* dst = new ArrayT(width, height, borderWidth, borderHeight);
    if (!dst->Data())
        return dst;
    const std::int64_t rowValues = static_cast<std::int64_t>(width) * ArrayT::N;
    for (int y = 0; y < height; ++y)
        std::memcpy(dst->RowPtr(y), data + y * rowValues, rowValues * sizeof(StorType));
    return dst;
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
