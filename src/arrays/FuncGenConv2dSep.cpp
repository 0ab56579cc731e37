#include "arrays/FuncGenConv2dSep.h"

namespace Oskavi {
namespace Core {
namespace Array {
namespace Pattern {

// Both passes sweep the whole row once per group of up to four taps: each
// pixel's sum still runs from 0.0 through the taps in order, while the inner
// loop is a contiguous multiply-add the compiler vectorises, with fewer loads
// and stores of dst than one sweep per tap.

// The sums keep their order and every product stays rounded on its own (no
// fused multiply-add), so the wider vector units give the same bits.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMIVEX_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define LUMIVEX_WIDE_VECTORS
#endif

namespace {

// dst[x] += k[0] in[0][x], then += k[1] in[1][x], ... for G taps; with First
// the sum starts from 0.0 instead of dst[x], which dst need not hold. Written
// out per tap with the coefficients and rows in locals, so that the loop runs
// across x in vector registers instead of across the taps.
template <int G, bool First>
[[gnu::always_inline]] inline void AddTaps(double* __restrict dst, const double* const* in,
                                           const double* k, std::int64_t count)
{
    const double* __restrict p0 = in[0];
    const double* __restrict p1 = G > 1 ? in[1] : in[0];
    const double* __restrict p2 = G > 2 ? in[2] : in[0];
    const double* __restrict p3 = G > 3 ? in[3] : in[0];
    const double k0 = k[0];
    const double k1 = G > 1 ? k[1] : 0.0;
    const double k2 = G > 2 ? k[2] : 0.0;
    const double k3 = G > 3 ? k[3] : 0.0;
#pragma GCC ivdep
    for (std::int64_t x = 0; x < count; ++x) {
        double s = First ? 0.0 : dst[x];
        s += k0 * p0[x];
        if constexpr (G > 1)
            s += k1 * p1[x];
        if constexpr (G > 2)
            s += k2 * p2[x];
        if constexpr (G > 3)
            s += k3 * p3[x];
        dst[x] = s;
    }
}

// The sum from 0.0 over all taps in tap order; rowOf(i) is the row tap i
// reads.
template <class RowOf>
[[gnu::always_inline]] inline void SumTaps(double* dst, RowOf rowOf, const double* kernel,
                                           std::int64_t taps, std::int64_t count)
{
    if (taps < 1) {
        for (std::int64_t x = 0; x < count; ++x)
            dst[x] = 0.0;
        return;
    }
    const double* in[4];
    for (std::int64_t i = 0; i < taps; i += 4) {
        const std::int64_t group = taps - i < 4 ? taps - i : 4;
        for (std::int64_t j = 0; j < group; ++j)
            in[j] = rowOf(i + j);
        const double* k = kernel + i;
        if (i == 0) {
            switch (group) {
            case 4: AddTaps<4, true>(dst, in, k, count); break;
            case 3: AddTaps<3, true>(dst, in, k, count); break;
            case 2: AddTaps<2, true>(dst, in, k, count); break;
            default: AddTaps<1, true>(dst, in, k, count); break;
            }
        } else {
            switch (group) {
            case 4: AddTaps<4, false>(dst, in, k, count); break;
            case 3: AddTaps<3, false>(dst, in, k, count); break;
            case 2: AddTaps<2, false>(dst, in, k, count); break;
            default: AddTaps<1, false>(dst, in, k, count); break;
            }
        }
    }
}

} // namespace

LUMIVEX_WIDE_VECTORS void CorrelateRowH(double* dst, const double* src, const double* kernel, std::int64_t taps,
                   std::int64_t count)
{
    // Tap i reads the row shifted by i - taps / 2.
    const double* start = src - taps / 2;
    SumTaps(
        dst, [start](std::int64_t i) { return start + i; }, kernel, taps, count);
}

LUMIVEX_WIDE_VECTORS void CorrelateRowV(double* dst, const double* const* rows, const double* kernel, std::int64_t taps,
                   std::int64_t count)
{
    SumTaps(
        dst, [rows](std::int64_t i) { return rows[i]; }, kernel, taps, count);
}

} // namespace Pattern
} // namespace Array
} // namespace Core
} // namespace Oskavi
