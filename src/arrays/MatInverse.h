#pragma once

// MatInverse: the inverse of a square matrix by Crout's LU decomposition with
// implicit partial pivoting (each row weighted by the inverse of its largest
// magnitude), then one forward and back substitution per column of the
// identity. Its two refusals go to the standard error stream, not the log.

#include "arrays/MatCreate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Matrix {

// A new inverse owned by the caller, or null when A is not square or has a row
// of zeros. Any other singular matrix is not refused: a zero pivot becomes
// 1e-12 and a (huge) result is returned.
template <class MatT>
MatT* MatInverse(const MatT* a)
{
    if (a->Width() != a->Height()) {
        std::cerr << "MatInverse: matrix is not square!" << std::endl;
        return nullptr;
    }
    const std::int64_t n = a->Width();

    // The working copy that becomes L (below the diagonal, unit diagonal
    // implied) and U (on and above it) of the row-permuted matrix.
    std::vector<double> lu(static_cast<size_t>(n * n));
    for (std::int64_t i = 0; i < n; ++i) {
        const typename MatT::StorType* src = a->RowPtr(i);
        double* dst = lu.data() + i * n;
        for (std::int64_t j = 0; j < n; ++j)
            dst[j] = src[j];
    }

    std::vector<double> scale(static_cast<size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const double* row = lu.data() + i * n;
        double big = 0.0;
        for (std::int64_t j = 0; j < n; ++j) {
            const double magnitude = std::fabs(row[j]);
            if (magnitude > big)
                big = magnitude;
        }
        if (big == 0.0) {
            std::cerr << "MatInverse: singular matrix can't be inverted." << std::endl;
            return nullptr;
        }
        scale[i] = 1.0 / big;
    }

    std::vector<std::int64_t> pivot(static_cast<size_t>(n));
    for (std::int64_t j = 0; j < n; ++j) {
        for (std::int64_t i = 0; i < j; ++i) {
            double* row = lu.data() + i * n;
            double sum = row[j];
            for (std::int64_t k = 0; k < i; ++k)
                sum -= row[k] * lu[k * n + j];
            row[j] = sum;
        }
        // Among equal candidates the last row wins. Starting at j keeps the
        // pivot a valid row when every candidate is NaN.
        double big = 0.0;
        std::int64_t p = j;
        for (std::int64_t i = j; i < n; ++i) {
            double* row = lu.data() + i * n;
            double sum = row[j];
            for (std::int64_t k = 0; k < j; ++k)
                sum -= row[k] * lu[k * n + j];
            row[j] = sum;
            const double candidate = scale[i] * std::fabs(sum);
            if (candidate >= big) {
                big = candidate;
                p = i;
            }
        }
        if (p != j) {
            std::swap_ranges(lu.begin() + p * n, lu.begin() + (p + 1) * n, lu.begin() + j * n);
            scale[p] = scale[j];
        }
        pivot[j] = p;
        double& diagonal = lu[j * n + j];
        if (diagonal == 0.0)
            diagonal = 1e-12;
        if (j < n - 1) {
            for (std::int64_t i = j + 1; i < n; ++i)
                lu[i * n + j] /= diagonal;
        }
    }

    std::unique_ptr<MatT> inverse(MatCreate<MatT>(static_cast<int>(n), static_cast<int>(n)));
    if (!inverse->Data())
        return nullptr;
    std::vector<double> b(static_cast<size_t>(n));
    for (std::int64_t c = 0; c < n; ++c) {
        std::fill(b.begin(), b.end(), 0.0);
        b[c] = 1.0;
        // Forward substitution, undoing the row exchanges on the way; the sums
        // start at the first non-zero entry, below which b stays zero.
        std::int64_t first = -1;
        for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t p = pivot[i];
            double sum = b[p];
            b[p] = b[i];
            if (first >= 0) {
                const double* row = lu.data() + i * n;
                for (std::int64_t k = first; k < i; ++k)
                    sum -= row[k] * b[k];
            } else if (sum != 0.0) {
                first = i;
            }
            b[i] = sum;
        }
        for (std::int64_t i = n - 1; i >= 0; --i) {
            const double* row = lu.data() + i * n;
            double sum = b[i];
            for (std::int64_t k = i + 1; k < n; ++k)
                sum -= row[k] * b[k];
            b[i] = sum / row[i];
        }
        for (std::int64_t i = 0; i < n; ++i)
            inverse->RowPtr(i)[c] = b[i];
    }
    return inverse.release();
}

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
