#pragma once

// Vector quantization: for every row of a matrix of vectors, the nearest row of
// a codebook by Euclidean distance. The result has two columns and one row per
// vector: the codeword's row index (as a double) and the distance to it; among
// equally near codewords the first wins.

#include "arrays/Array2dTem.h"

#include <cstdint>

namespace Oskavi {
namespace Core {
namespace Matrix {

// Rows of vectors handled at once against a codebook of K rows: at most 10000,
// and at most 20,000,000 distances per block, but never fewer than one row.
std::int64_t VectorQuantizeBlockRows(std::int64_t codebookRows);

// The nearest codewords of all rows of A (n x d) against the codebook (K x d)
// from one n x K distance matrix. A new n x 2 matrix owned by the caller, or
// null for an empty codebook, different widths or exhausted memory (logged).
Array::Array2dTem<double, 1, double>*
VectorQuantizeX(const Array::Array2dTem<double, 1, double>* a,
                const Array::Array2dTem<double, 1, double>* codebook);

// The same result as VectorQuantizeX, computed in blocks of rows of A so that
// the temporary distance matrix stays bounded whatever n is.
Array::Array2dTem<double, 1, double>*
VectorQuantize(const Array::Array2dTem<double, 1, double>* a,
               const Array::Array2dTem<double, 1, double>* codebook);

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
