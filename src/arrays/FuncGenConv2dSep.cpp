#include "arrays/FuncGenConv2dSep.h"

namespace Oskavi {
namespace Core {
namespace Array {
namespace Pattern {

// Both passes sweep the whole row once per group of up to eight taps: each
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
    const double* __restrict p1 = in[G > 1 ? 1 : 0];
    const double* __restrict p2 = in[G > 2 ? 2 : 0];
    const double* __restrict p3 = in[G > 3 ? 3 : 0];
    const double* __restrict p4 = in[G > 4 ? 4 : 0];
    const double* __restrict p5 = in[G > 5 ? 5 : 0];
    const double* __restrict p6 = in[G > 6 ? 6 : 0];
    const double* __restrict p7 = in[G > 7 ? 7 : 0];
    const double k0 = k[0];
    const double k1 = k[G > 1 ? 1 : 0];
    const double k2 = k[G > 2 ? 2 : 0];
    const double k3 = k[G > 3 ? 3 : 0];
    const double k4 = k[G > 4 ? 4 : 0];
    const double k5 = k[G > 5 ? 5 : 0];
    const double k6 = k[G > 6 ? 6 : 0];
    const double k7 = k[G > 7 ? 7 : 0];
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
        if constexpr (G > 4)
            s += k4 * p4[x];
        if constexpr (G > 5)
            s += k5 * p5[x];
        if constexpr (G > 6)
            s += k6 * p6[x];
        if constexpr (G > 7)
            s += k7 * p7[x];
        dst[x] = s;
    }
}

// Adds taps [i, i + group) of the kernel to dst; group is 1 to 8.
template <bool First>
[[gnu::always_inline]] inline void AddTapGroup(double* dst, const double* const* in,
                                               const double* k, std::int64_t group,
                                               std::int64_t count)
{
    switch (group) {
    case 8: AddTaps<8, First>(dst, in, k, count); break;
    case 7: AddTaps<7, First>(dst, in, k, count); break;
    case 6: AddTaps<6, First>(dst, in, k, count); break;
    case 5: AddTaps<5, First>(dst, in, k, count); break;
    case 4: AddTaps<4, First>(dst, in, k, count); break;
    case 3: AddTaps<3, First>(dst, in, k, count); break;
    case 2: AddTaps<2, First>(dst, in, k, count); break;
    default: AddTaps<1, First>(dst, in, k, count); break;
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
    const double* in[8];
    for (std::int64_t i = 0; i < taps; i += 8) {
        const std::int64_t group = taps - i < 8 ? taps - i : 8;
        for (std::int64_t j = 0; j < group; ++j)
            in[j] = rowOf(i + j);
        if (i == 0)
            AddTapGroup<true>(dst, in, kernel + i, group, count);
        else
            AddTapGroup<false>(dst, in, kernel + i, group, count);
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
