#include "arrays/MatMulLoop.h"

#include <algorithm>
#include <cstddef>

namespace Oskavi {
namespace Core {
namespace Matrix {

namespace {

// Rows of c made together: each row of b read once serves all of them, so b
// (a whole codebook) is read from memory once per group instead of once per
// row. Every element keeps its own sum in the order of k.
const int kRowsTogether = 4;

} // namespace

void MatMulByLoop(int m, int n, int k, const double* a, int lda, const double* b, int ldb,
                  double* c, int ldc)
{
    // Row i, column j, element p of a row: the order i-p-j runs the inner
    // loop along rows of b and c, which the compiler vectorises.
    int i = 0;
    for (; i + kRowsTogether <= m; i += kRowsTogether) {
        double* __restrict c0 = c + static_cast<std::ptrdiff_t>(i) * ldc;
        double* __restrict c1 = c0 + ldc;
        double* __restrict c2 = c1 + ldc;
        double* __restrict c3 = c2 + ldc;
        std::fill(c0, c0 + n, 0.0);
        std::fill(c1, c1 + n, 0.0);
        std::fill(c2, c2 + n, 0.0);
        std::fill(c3, c3 + n, 0.0);
        const double* const a0 = a + static_cast<std::ptrdiff_t>(i) * lda;
        const double* const a1 = a0 + lda;
        const double* const a2 = a1 + lda;
        const double* const a3 = a2 + lda;
        for (int p = 0; p < k; ++p) {
            const double* __restrict bRow = b + static_cast<std::ptrdiff_t>(p) * ldb;
            const double f0 = a0[p];
            const double f1 = a1[p];
            const double f2 = a2[p];
            const double f3 = a3[p];
            for (int j = 0; j < n; ++j) {
                const double bj = bRow[j];
                c0[j] += f0 * bj;
                c1[j] += f1 * bj;
                c2[j] += f2 * bj;
                c3[j] += f3 * bj;
            }
        }
    }
    for (; i < m; ++i) {
        double* __restrict cRow = c + static_cast<std::ptrdiff_t>(i) * ldc;
        std::fill(cRow, cRow + n, 0.0);
        const double* const aRow = a + static_cast<std::ptrdiff_t>(i) * lda;
        for (int p = 0; p < k; ++p) {
            const double* __restrict bRow = b + static_cast<std::ptrdiff_t>(p) * ldb;
            const double factor = aRow[p];
            for (int j = 0; j < n; ++j)
                cRow[j] += factor * bRow[j];
        }
    }
}

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
