/*
 * Builds a new square array holding a 0/1 disc around pixel side / 2, comparing each pixel's
 * squared integer distance from it with the squared half side.
 */
#include "features/CreateCircleMask.h"

#include <cstdint>

namespace Oskavi {
namespace Core {
namespace Feature {

Array::Array2dScalarReal64* CreateCircleMask(int side)
{
    const int n = side > 0 ? side : 0;
    Array::Array2dScalarReal64* mask = new Array::Array2dScalarReal64(n, n, 0, 0);
    // An array without storage, as for a side of 0, is returned unfilled.
    if (!mask->Data())
        return mask;
    const std::int64_t c = n / 2;
    const double halfSide = 0.5 * n;
    const double radius2 = halfSide * halfSide;
    for (int y = 0; y < n; ++y) {
        double* row = mask->RowPtr(y);
        const std::int64_t dy2 = (c - y) * (c - y);
        for (int x = 0; x < n; ++x) {
            const std::int64_t d2 = (c - x) * (c - x) + dy2;
            row[x] = static_cast<double>(d2) <= radius2 ? 1.0 : 0.0;
        }
    }
    return mask;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
