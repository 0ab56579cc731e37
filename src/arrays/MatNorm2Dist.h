#pragma once

// Matrices of Euclidean distances between two sets of vectors, through the
// expansion |a - b|^2 = |a|^2 + |b|^2 - 2 a.b: one BLAS product plus two passes
// of squares, so the time goes to the BLAS. The absolute value before the
// square root keeps rounding below zero from giving NaN.

#include "arrays/MatCreate.h"
#include "arrays/MatMul.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Matrix {

// A new n x m matrix, owned by the caller, of the distances between row i of A
// (n x d) and column j of Bt (d x m). Null when A.width differs from Bt.height
// (logged) or memory is exhausted.
template <class MatT>
MatT* MatNorm2DistInternal(const MatT* a, const MatT* bt)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Core.Matrix.MatNorm2Dist");
    if (a->Width() != bt->Height()) {
        LOG_ERROR(sLog, "MatNorm2DistInternal operands: dimensionality problem");
        return nullptr;
    }
    if (a->Height() > INT_MAX || bt->Width() > INT_MAX) {
        LOG_ERROR(sLog, "MatNorm2DistInternal operands: " << a->Height() << " x "
                                                          << bt->Width() << " too large");
        return nullptr;
    }
    Timer timer(1);
    const std::int64_t n = a->Height();
    const std::int64_t d = a->Width();
    const std::int64_t m = bt->Width();

    std::unique_ptr<MatT> aa(MatCreate<MatT>(static_cast<int>(n), 1));
    if (!aa->Data())
        return nullptr;
    for (std::int64_t i = 0; i < n; ++i) {
        const double* row = a->RowPtr(i);
        double sum = 0.0;
        for (std::int64_t k = 0; k < d; ++k)
            sum += row[k] * row[k];
        aa->Data()[i] = sum;
    }
    LOG_DEBUG(sLog, "aaT: " << timer.SplitTimeStr(1.0));

    // Each bb_j is summed over k in index order; walking Bt row by row keeps
    // that order while reading memory contiguously.
    std::unique_ptr<MatT> bb(MatCreate<MatT>(1, static_cast<int>(m)));
    if (!bb->Data())
        return nullptr;
    double* bbRow = bb->Data();
    for (std::int64_t j = 0; j < m; ++j)
        bbRow[j] = 0.0;
    for (std::int64_t k = 0; k < d; ++k) {
        const double* row = bt->RowPtr(k);
        for (std::int64_t j = 0; j < m; ++j)
            bbRow[j] += row[j] * row[j];
    }
    LOG_DEBUG(sLog, "bb: " << timer.SplitTimeStr(1.0));
    LOG_DEBUG(sLog, "aT " << a->Height() << " " << a->Width());
    LOG_DEBUG(sLog, "b  " << bt->Height() << " " << bt->Width());

    MatT* ab = MatMul(a, bt);
    if (!ab)
        return nullptr;
    LOG_DEBUG(sLog, "matmul: " << timer.SplitTimeStr(1.0));

    // Two distances at a time where SSE2 is there: its packed add, multiply,
    // sign mask and square root round exactly as the scalar operations do, and
    // the scalar square root, which may set errno, keeps the compiler from
    // vectorising the loop by itself.
    const double* aaColumn = aa->Data();
    for (std::int64_t i = 0; i < n; ++i) {
        double* row = ab->RowPtr(i);
        const double aai = aaColumn[i];
        std::int64_t j = 0;
#ifdef __SSE2__
        const __m128d aa2 = _mm_set1_pd(aai);
        const __m128d minusTwo = _mm_set1_pd(-2.0);
        const __m128d signBit = _mm_set1_pd(-0.0);
        for (; j + 2 <= m; j += 2) {
            const __m128d sum = _mm_add_pd(_mm_add_pd(aa2, _mm_loadu_pd(bbRow + j)),
                                           _mm_mul_pd(minusTwo, _mm_loadu_pd(row + j)));
            _mm_storeu_pd(row + j, _mm_sqrt_pd(_mm_andnot_pd(signBit, sum)));
        }
#endif
        for (; j < m; ++j)
            row[j] = std::sqrt(std::fabs((aai + bbRow[j]) + (-2.0 * row[j])));
    }
    LOG_DEBUG(sLog, "sqrt(abs(aa + bb - 2ab)): " << timer.SplitTimeStr(1.0));

    aa.reset();
    bb.reset();
    LOG_DEBUG(sLog, "delete: " << timer.SplitTimeStr(1.0));
    LOG_DEBUG(sLog, timer.SplitTime() << " (cpu-matnorm2dist-total)");
    return ab;
}

// A new n x m matrix, owned by the caller: element (i, j) is the distance
// between row i of A (n x d) and row j of B (m x d). Null when the widths
// differ (logged) or memory is exhausted.
template <class MatT>
MatT* MatNorm2DistTransposed(const MatT* a, const MatT* b)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Matrix.MatNorm2DistTransposed");
    if (a->Width() != b->Width()) {
        LOG_ERROR(sLog,
                  "MatNorm2DistTransposed operands: A and B should be of same dimensionality");
        return nullptr;
    }
    if (b->Height() > INT_MAX || b->Width() > INT_MAX) {
        LOG_ERROR(sLog, "MatNorm2DistTransposed operands: " << b->Height() << " x "
                                                            << b->Width() << " too large");
        return nullptr;
    }
    const std::int64_t m = b->Height();
    const std::int64_t d = b->Width();
    std::unique_ptr<MatT> bt(MatCreate<MatT>(static_cast<int>(d), static_cast<int>(m)));
    if (!bt->Data())
        return nullptr;
    // Transposed in square tiles, so that neither side is walked with a stride
    // of a whole row for more than a tile.
    const std::int64_t tile = 32;
    for (std::int64_t i0 = 0; i0 < m; i0 += tile) {
        const std::int64_t i1 = std::min(i0 + tile, m);
        for (std::int64_t k0 = 0; k0 < d; k0 += tile) {
            const std::int64_t k1 = std::min(k0 + tile, d);
            for (std::int64_t i = i0; i < i1; ++i) {
                const double* src = b->RowPtr(i);
                for (std::int64_t k = k0; k < k1; ++k)
                    bt->RowPtr(k)[i] = src[k];
            }
        }
    }
    return MatNorm2DistInternal(a, bt.get());
}

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
