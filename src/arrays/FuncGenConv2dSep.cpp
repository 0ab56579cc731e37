#include "arrays/FuncGenConv2dSep.h"

namespace Oskavi {
namespace Core {
namespace Array {
namespace Pattern {

// Both loops add one tap at a time over the whole row: each pixel's sum still
// runs from 0.0 through the taps in order, while the inner loop is a
// contiguous multiply-add the compiler vectorises.

namespace {

// dst[x] += k[0] a[0][x] + ... added one tap after the other, for a group of
// up to four taps in one sweep over the row: fewer loads and stores of dst
// than one sweep per tap, the same order of additions for every pixel.
void AddTaps(double* dst, const double* const* in, const double* k, int group, std::int64_t count)
{
    switch (group) {
    case 4:
#pragma GCC ivdep
        for (std::int64_t x = 0; x < count; ++x) {
            double s = dst[x];
            s += k[0] * in[0][x];
            s += k[1] * in[1][x];
            s += k[2] * in[2][x];
            s += k[3] * in[3][x];
            dst[x] = s;
        }
        break;
    case 3:
#pragma GCC ivdep
        for (std::int64_t x = 0; x < count; ++x) {
            double s = dst[x];
            s += k[0] * in[0][x];
            s += k[1] * in[1][x];
            s += k[2] * in[2][x];
            dst[x] = s;
        }
        break;
    case 2:
#pragma GCC ivdep
        for (std::int64_t x = 0; x < count; ++x) {
            double s = dst[x];
            s += k[0] * in[0][x];
            s += k[1] * in[1][x];
            dst[x] = s;
        }
        break;
    default:
#pragma GCC ivdep
        for (std::int64_t x = 0; x < count; ++x)
            dst[x] += k[0] * in[0][x];
        break;
    }
}

// The sum from 0.0 over all taps, in tap order, a group of taps per sweep.
void SumTaps(double* dst, const double* const* in, const double* kernel, std::int64_t taps,
             std::int64_t count)
{
    for (std::int64_t x = 0; x < count; ++x)
        dst[x] = 0.0;
    for (std::int64_t i = 0; i < taps; i += 4) {
        const int group = static_cast<int>(taps - i < 4 ? taps - i : 4);
        AddTaps(dst, in + i, kernel + i, group, count);
    }
}

} // namespace

void CorrelateRowH(double* dst, const double* src, const double* kernel, std::int64_t taps,
                   std::int64_t count)
{
    const double* start = src - taps / 2;
    const double* in[4];
    for (std::int64_t x = 0; x < count; ++x)
        dst[x] = 0.0;
    for (std::int64_t i = 0; i < taps; i += 4) {
        const int group = static_cast<int>(taps - i < 4 ? taps - i : 4);
        for (int j = 0; j < group; ++j)
            in[j] = start + i + j;
        AddTaps(dst, in, kernel + i, group, count);
    }
}

void CorrelateRowV(double* dst, const double* const* rows, const double* kernel, std::int64_t taps,
                   std::int64_t count)
{
    SumTaps(dst, rows, kernel, taps, count);
}

} // namespace Pattern
} // namespace Array
} // namespace Core
} // namespace Oskavi
