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
