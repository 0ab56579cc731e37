#pragma once

// MatMulByLoop: the matrix product made by the program itself, for when the
// BLAS cannot be asked for it (see BlasWorkingBuffer).

namespace Oskavi {
namespace Core {
namespace Matrix {

// c = a b for the row-major m x k matrix a and k x n matrix b, with leading
// dimensions lda, ldb and ldc (each at least the row's length): every
// element of c is written, as the BLAS writes it with beta 0. Each element is
// summed in the order of k from 0, one product added at a time (multiplied
// and then added, not contracted), so it may differ from the BLAS's, whose
// kernels block and contract the sum, in its last bits.
void MatMulByLoop(int m, int n, int k, const double* a, int lda, const double* b, int ldb,
                  double* c, int ldc);

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
