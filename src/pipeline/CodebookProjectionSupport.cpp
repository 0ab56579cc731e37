#include "pipeline/CodebookProjectionSupport.h"

#include "arrays/MatMul.h"

#include <algorithm>
#include <climits>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

// Distances at or above it are never chosen.
const double kNoDistance = 9999999.0;

std::int64_t TakeNearest(double* row, std::int64_t k)
{
    double best = kNoDistance;
    std::int64_t chosen = 0;
    double largest = 0.0;
    for (std::int64_t j = 0; j < k; ++j) {
        const double d = row[j];
        if (d < best) {
            best = d;
            chosen = j;
        }
        if (d > largest)
            largest = d;
    }
    row[chosen] = largest + 1.0;
    return chosen;
}

} // namespace

void FourNearest(double* row, std::int64_t k, std::int64_t (&chosen)[4])
{
    // One pass for the largest distance and the four smallest in (distance,
    // codeword) order: an overwritten distance exceeds every distance of the
    // row, so the passes take exactly these four, one after the other, as long
    // as each is below kNoDistance and the largest distance plus 1 is larger.
    double best[4] = {kNoDistance, kNoDistance, kNoDistance, kNoDistance};
    std::int64_t index[4] = {-1, -1, -1, -1};
    double largest = 0.0;
    for (std::int64_t j = 0; j < k; ++j) {
        const double d = row[j];
        if (d > largest)
            largest = d;
        if (d < best[3]) {
            int pos = 3;
            while (pos > 0 && d < best[pos - 1]) {
                best[pos] = best[pos - 1];
                index[pos] = index[pos - 1];
                --pos;
            }
            best[pos] = d;
            index[pos] = j;
        }
    }
    if (index[3] >= 0 && largest + 1.0 > largest) {
        for (int p = 0; p < 4; ++p)
            chosen[p] = index[p];
        return;
    }
    for (int p = 0; p < 4; ++p)
        chosen[p] = TakeNearest(row, k);
}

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
