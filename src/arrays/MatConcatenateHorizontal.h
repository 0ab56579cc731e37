#pragma once

// MatConcatenateHorizontal: matrices of equal height side by side, in list
// order; joins the per-channel descriptor blocks into one vector per point.

#include "arrays/MatCreate.h"
#include "foundation/Log.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Matrix {

// A new matrix owned by the caller whose row r is row r of every operand, left
// to right; the operands' borders are skipped. Null for an empty list and for
// operands of different heights (logged), since no sound result exists then.
template <class MatT>
MatT* MatConcatenateHorizontal(std::vector<MatT*> list)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Matrix.MatConcatenateHorizontal");
    if (list.empty()) {
        LOG_ERROR(sLog, "MatConcatenateHorizontal: no operands.");
        return nullptr;
    }
    const std::int64_t height = list.front()->Height();
    std::int64_t width = 0;
    for (const MatT* m : list) {
        if (m->Height() != height) {
            LOG_ERROR(sLog, "nonconformant MatConcatenateHorizontal operands.");
            return nullptr;
        }
        width += m->Width();
    }
    if (width > INT_MAX || height > INT_MAX) {
        LOG_ERROR(sLog, "MatConcatenateHorizontal: result of " << height << " x " << width
                                                               << " too large.");
        return nullptr;
    }
    std::unique_ptr<MatT> result(
        MatCreate<MatT>(static_cast<int>(height), static_cast<int>(width)));
    if (!result->Data())
        return nullptr;
    std::int64_t column = 0;
    for (const MatT* m : list) {
        const std::int64_t w = m->Width();
        for (std::int64_t y = 0; y < height; ++y)
            std::memcpy(result->RowPtr(y) + column, m->RowPtr(y),
                        w * sizeof(typename MatT::StorType));
        column += w;
    }
    return result.release();
}

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
