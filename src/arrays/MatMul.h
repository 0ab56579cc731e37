#pragma once

// MatMul: the matrix product A x B as one BLAS call (row-major, no
// transposition, alpha 1, beta 0), so that its speed is the BLAS's; or, where
// the BLAS could be left waiting for its working buffer, by the program's
// own loop (see BlasWorkingBuffer).

#include "arrays/BlasWorkingBuffer.h"
#include "arrays/MatCreate.h"
#include "foundation/Log.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Matrix {

// A new A.height x B.width product owned by the caller, or null when A.width
// differs from B.height (logged) or the result cannot be had. Operands are
// addressed through their row pointers, so a border is skipped, not
// multiplied.
template <class MatT>
MatT* MatMul(const MatT* a, const MatT* b)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Core.Matrix.MatMul");
    if (a->Width() != b->Height()) {
        LOG_ERROR(sLog, "nonconformant MatMul operands: " << a->Height() << "," << a->Width()
                                                          << " x " << b->Height() << ","
                                                          << b->Width());
        return nullptr;
    }
    // The BLAS counts in int: a larger operand cannot be handed to it.
    if (a->Height() > INT_MAX || a->RowStride() > INT_MAX || b->RowStride() > INT_MAX) {
        LOG_ERROR(sLog, "MatMul operands too large: " << a->Height() << "," << a->Width()
                                                      << " x " << b->Height() << ","
                                                      << b->Width());
        return nullptr;
    }
    std::unique_ptr<MatT> p(MatCreate<MatT>(static_cast<int>(a->Height()),
                                            static_cast<int>(b->Width())));
    if (!p->Data())
        return nullptr;
    const int m = static_cast<int>(a->Height());
    const int n = static_cast<int>(b->Width());
    const int k = static_cast<int>(b->Height());
    // A leading dimension of 0 (an empty operand) is illegal to the BLAS even
    // when nothing is read; 1 is legal and reads nothing either.
    const int lda = std::max(1, static_cast<int>(a->RowStride()));
    const int ldb = std::max(1, static_cast<int>(b->RowStride()));
    const int ldc = std::max(1, n);
    BlasWorkingBuffer::Instance().Multiply(m, n, k, a->RowPtr(0), lda, b->RowPtr(0), ldb,
                                           p->Data(), ldc);
    return p.release();
}

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
