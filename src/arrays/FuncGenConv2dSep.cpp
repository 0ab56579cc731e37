#include "arrays/FuncGenConv2dSep.h"

namespace Oskavi {
namespace Core {
namespace Array {
namespace Pattern {

// Both passes sweep the whole row once per group of up to four taps: each
// pixel's sum still runs from 0.0 through the taps in order, while the inner
// loop is a contiguous multiply-add the compiler vectorises, with fewer loads
// and stores of dst than one sweep per tap.

namespace {

// dst[x] += k[0] in[0][x], then += k[1] in[1][x], ... for G taps.
template <int G>
void AddTaps(double* dst, const double* const* in, const double* k, std::int64_t count)
{
    const double* p[G];
    for (int j = 0; j < G; ++j)
        p[j] = in[j];
#pragma GCC ivdep
    for (std::int64_t x = 0; x < count; ++x) {
        double s = dst[x];
        for (int j = 0; j < G; ++j)
            s += k[j] * p[j][x];
        dst[x] = s;
    }
}

// The sum from 0.0 over all taps in tap order; rowOf(i) is the row tap i
// reads.
template <class RowOf>
void SumTaps(double* dst, RowOf rowOf, const double* kernel, std::int64_t taps, std::int64_t count)
{
    for (std::int64_t x = 0; x < count; ++x)
        dst[x] = 0.0;
    const double* in[4];
    for (std::int64_t i = 0; i < taps; i += 4) {
        const std::int64_t group = taps - i < 4 ? taps - i : 4;
        for (std::int64_t j = 0; j < group; ++j)
            in[j] = rowOf(i + j);
        switch (group) {
        case 4: AddTaps<4>(dst, in, kernel + i, count); break;
        case 3: AddTaps<3>(dst, in, kernel + i, count); break;
        case 2: AddTaps<2>(dst, in, kernel + i, count); break;
        default: AddTaps<1>(dst, in, kernel + i, count); break;
        }
    }
}

} // namespace

void CorrelateRowH(double* dst, const double* src, const double* kernel, std::int64_t taps,
                   std::int64_t count)
{
    // Tap i reads the row shifted by i - taps / 2.
    const double* start = src - taps / 2;
    SumTaps(
        dst, [start](std::int64_t i) { return start + i; }, kernel, taps, count);
}

void CorrelateRowV(double* dst, const double* const* rows, const double* kernel, std::int64_t taps,
                   std::int64_t count)
{
    SumTaps(
        dst, [rows](std::int64_t i) { return rows[i]; }, kernel, taps, count);
}

} // namespace Pattern
} // namespace Array
} // namespace Core
} // namespace Oskavi
