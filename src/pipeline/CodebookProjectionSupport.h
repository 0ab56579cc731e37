#pragma once

// Pieces shared by the codebook projection routines of InterestPointFeature:
// point positions as ints, the cells a point falls in, the reduced
// descriptors and views over blocks of rows.

#include "arrays/Array2dTem.h"
#include "arrays/InterestPointSelector.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

// A point coordinate truncated toward zero. Positions come from files, so a
// value no int can hold (or NaN) gives INT_MIN, which no cell accepts, instead
// of undefined behaviour.
int TruncatePosition(double v);

// The indices, in cell order, of the first cellCount selectors that accept the
// point (x, y) of an image area of width x height.
void AcceptingCells(const std::vector<Geometry::InterestPointSelector*>& selectors,
                    std::size_t cellCount, int x, int y, int width, int height,
                    std::vector<int>& cells);

// The descriptors the projection measures: the matrix itself without a
// reduction matrix, else the product descriptors x reduction, new and held by
// `product`. Null when the product cannot be made (MatMul has said why).
Array::Array2dScalarReal64* ReducedDescriptors(Array::Array2dScalarReal64* descriptors,
                                               const Array::Array2dScalarReal64* reduction,
                                               std::unique_ptr<Array::Array2dScalarReal64>& product);

// A wrapper over rows start .. start + rows - 1 of the matrix, without copying.
std::unique_ptr<Array::Array2dScalarReal64> RowBlockView(Array::Array2dScalarReal64* matrix,
                                                          std::int64_t start, std::int64_t rows);

// cell[j] += values[j] for j below n, in index order.
inline void AddInto(double* cell, const double* values, std::int64_t n)
{
    for (std::int64_t j = 0; j < n; ++j)
        cell[j] += values[j];
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
