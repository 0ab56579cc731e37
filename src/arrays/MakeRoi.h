#pragma once

// MakeRoi: a border-less copy of one rectangle of an array. The rectangle may
// reach into the array's border; one that leaves the bordered area is refused
// with a line on standard error and a null result.

#include "arrays/Array2dTem.h"
#include "arrays/Rectangle.h"

#include <cstdint>
#include <cstring>
#include <iostream>

namespace Oskavi {
namespace Core {
namespace Array {

// The same for a rectangle given by its inclusive bounds in 64 bits, so that
// bounds computed from far-off positions are judged, not wrapped.
template <class ArrayT>
ArrayT* MakeRoiFromBounds(const ArrayT* src, std::int64_t left, std::int64_t top,
                          std::int64_t right, std::int64_t bottom)
{
    typedef typename ArrayT::StorType StorType;
    const std::int64_t leftLimit = -src->BorderWidth();
    const std::int64_t topLimit = -src->BorderHeight();
    const std::int64_t rightLimit = src->Width() + src->BorderWidth();
    const std::int64_t bottomLimit = src->Height() + src->BorderHeight();
    // A rectangle turned inside out would give a negative size: refused like
    // one outside the area.
    if (left < leftLimit || top < topLimit || right >= rightLimit || bottom >= bottomLimit ||
        right + 1 < left || bottom + 1 < top) {
        std::cerr << "[ERROR] Segfault highly likely due to too small border in MakeRoi "
                     "(therefore aborted): "
                  << "left=" << left << "; limit=" << leftLimit << "; top=" << top
                  << "; limit=" << topLimit << "; right=" << right << "; limit=" << rightLimit
                  << "; bottom=" << bottom << "; limit=" << bottomLimit << std::endl;
        return nullptr;
    }
    const std::int64_t width = right + 1 - left;
    const std::int64_t height = bottom + 1 - top;
    ArrayT* dst = new ArrayT(width, height, 0, 0);
    if (!dst->Data())
        return dst;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * ArrayT::N * sizeof(StorType);
    for (std::int64_t r = 0; r < height; ++r)
        std::memcpy(dst->RowPtr(r), src->PixelPtr(left, top + r), rowBytes);
    return dst;
}

template <class ArrayT>
ArrayT* MakeRoi(const ArrayT* src, const Geometry::Rectangle& rect)
{
    return MakeRoiFromBounds(src, rect.mLeft, rect.mTop, rect.mRight, rect.mBottom);
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
