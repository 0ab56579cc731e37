#include "arrays/FuncGenConv2dSep.h"

namespace Oskavi {
namespace Core {
namespace Array {
namespace Pattern {

// Both loops add one tap at a time over the whole row: each pixel's sum still
// runs from 0.0 through the taps in order, while the inner loop is a
// contiguous multiply-add the compiler vectorises.

void CorrelateRowH(double* dst, const double* src, const double* kernel, std::int64_t taps,
                   std::int64_t count)
{
    const double* start = src - taps / 2;
    for (std::int64_t x = 0; x < count; ++x)
        dst[x] = 0.0;
    for (std::int64_t i = 0; i < taps; ++i) {
        const double k = kernel[i];
        const double* in = start + i;
        for (std::int64_t x = 0; x < count; ++x)
            dst[x] += k * in[x];
    }
}

void CorrelateRowV(double* dst, const double* const* rows, const double* kernel, std::int64_t taps,
                   std::int64_t count)
{
    for (std::int64_t x = 0; x < count; ++x)
        dst[x] = 0.0;
    for (std::int64_t i = 0; i < taps; ++i) {
        const double k = kernel[i];
        const double* in = rows[i];
        for (std::int64_t x = 0; x < count; ++x)
            dst[x] += k * in[x];
    }
}

} // namespace Pattern
} // namespace Array
} // namespace Core
} // namespace Oskavi
