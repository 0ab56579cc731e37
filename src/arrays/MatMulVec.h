#pragma once

// MatMulVec: the product of a 3 x 3 matrix and a vector of three values, each
// result value summed from 0.0 over the row in column order.

#include "arrays/Vec3Real64.h"

#include <iostream>

namespace Oskavi {
namespace Core {
namespace Matrix {

// Any matrix other than 3 x 3 writes "nonconformant MatMulVec operands." to
// standard error and gives (0, 0, 0).
template <class MatT>
Array::Element::Vec3Real64 MatMulVec(const MatT* m, const Array::Element::Vec3Real64& v)
{
    Array::Element::Vec3Real64 r(0.0, 0.0, 0.0);
    if (m->Width() != 3 || m->Height() != 3) {
        std::cerr << "nonconformant MatMulVec operands." << std::endl;
        return r;
    }
    for (int i = 0; i < 3; ++i) {
        const typename MatT::StorType* row = m->RowPtr(i);
        double sum = 0.0;
        for (int j = 0; j < 3; ++j)
            sum += row[j] * v[j];
        r[i] = sum;
    }
    return r;
}

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
