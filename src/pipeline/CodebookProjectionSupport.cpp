#include "pipeline/CodebookProjectionSupport.h"

#include "arrays/MatMul.h"

#include <algorithm>
#include <climits>

namespace Oskavi {
namespace Core {
namespace Feature {

int TruncatePosition(double v)
{
    if (!(v > static_cast<double>(INT_MIN) - 1.0 && v < static_cast<double>(INT_MAX) + 1.0))
        return INT_MIN;
    return static_cast<int>(v);
}

void AcceptingCells(const std::vector<Geometry::InterestPointSelector*>& selectors,
                    std::size_t cellCount, int x, int y, int width, int height,
                    std::vector<int>& cells)
{
    cells.clear();
    const std::size_t n = std::min(cellCount, selectors.size());
    for (std::size_t c = 0; c < n; ++c) {
        if (selectors[c]->Accept(x, y, width, height))
            cells.push_back(static_cast<int>(c));
    }
}

Array::Array2dScalarReal64* ReducedDescriptors(Array::Array2dScalarReal64* descriptors,
                                               const Array::Array2dScalarReal64* reduction,
                                               std::unique_ptr<Array::Array2dScalarReal64>& product)
{
    if (!reduction)
        return descriptors;
    product.reset(Core::Matrix::MatMul(static_cast<const Array::Array2dScalarReal64*>(descriptors),
                                       reduction));
    return product.get();
}

std::unique_ptr<Array::Array2dScalarReal64> RowBlockView(Array::Array2dScalarReal64* matrix,
                                                          std::int64_t start, std::int64_t rows)
{
    // A border of the matrix becomes the view's border, so the view's rows
    // are found where the matrix has them.
    const std::int64_t borderWidth = matrix->BorderWidth();
    return std::make_unique<Array::Array2dScalarReal64>(
        matrix->Width(), rows, borderWidth, 0, matrix->PixelPtr(-borderWidth, start), true);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
