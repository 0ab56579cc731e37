#pragma once

// Matrices are border-less double arrays: width = number of columns, height =
// number of rows, element (r, c) at Data()[r * Width() + c]. A set of vectors
// (descriptors, codewords, points) is a matrix with one vector per row.

#include "arrays/Array2dTem.h"

namespace Oskavi {
namespace Core {
namespace Matrix {

// A new rows x columns matrix without border, owned by the caller. With null
// data the block comes from the allocator; given data is used in place and,
// unless isWrapper, freed with the matrix.
template <class MatT>
MatT* MatCreate(int rows, int columns, typename MatT::StorType* data = nullptr,
                bool isWrapper = false)
{
    return new MatT(columns, rows, 0, 0, data, isWrapper);
}

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
