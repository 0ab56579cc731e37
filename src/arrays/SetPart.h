#pragma once

// SetPart: copies a block of w x h pixels from (sx, sy) of src to (dx, dy) of
// dst. A null dst is first created with src's size and borders. No coordinate
// is tested: the caller keeps both ranges inside the bordered areas.

#include "arrays/Array2dTem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Oskavi {
namespace Core {
namespace Array {

template <class DstArrayT, class SrcArrayT>
void SetPart(DstArrayT*& dst, const SrcArrayT* src, int sx, int sy, int w, int h, int dx,
             int dy)
{
    static_assert(sizeof(typename DstArrayT::StorType) == sizeof(typename SrcArrayT::StorType) &&
                      DstArrayT::N == SrcArrayT::N,
                  "SetPart copies pixels of one layout");
    if (!dst)
        dst = new DstArrayT(src->Width(), src->Height(), std::max<std::int64_t>(src->BorderWidth(), 0),
                            std::max<std::int64_t>(src->BorderHeight(), 0));
    if (h < 1 || w < 1)
        return;
    const std::size_t rowBytes =
        static_cast<std::size_t>(w) * DstArrayT::N * sizeof(typename DstArrayT::StorType);
    for (int j = 0; j < h; ++j)
        std::memmove(dst->PixelPtr(dx, dy + j), src->PixelPtr(sx, sy + j), rowBytes);
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
