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

// s + k0 q0[x], then + k1 q1[x], ... for G taps, one addition at a time.
template <int G>
[[gnu::always_inline]] inline double AddInOrder(double s, std::int64_t x, double k0, double k1,
                                                double k2, double k3, double k4, double k5,
                                                double k6, double k7, const double* q0,
                                                const double* q1, const double* q2,
                                                const double* q3, const double* q4,
                                                const double* q5, const double* q6,
                                                const double* q7)
{
    s += k0 * q0[x];
    if constexpr (G > 1)
        s += k1 * q1[x];
    if constexpr (G > 2)
        s += k2 * q2[x];
    if constexpr (G > 3)
        s += k3 * q3[x];
    if constexpr (G > 4)
        s += k4 * q4[x];
    if constexpr (G > 5)
        s += k5 * q5[x];
    if constexpr (G > 6)
        s += k6 * q6[x];
    if constexpr (G > 7)
        s += k7 * q7[x];
    return s;
}

// dst[x] += k[0] in[0][x], then += k[1] in[1][x], ... for G taps; with First
// the sum starts from 0.0 instead of dst[x], which dst need not hold. With two
// rows, second[x] takes the same taps one input further on (in[1], in[2],
// ...): the y pass of the next output row, which shares all its inputs but one,
// so that each input value is loaded once for both. The coefficients and rows
// are held in locals, so that the loop runs across x in vector registers
// instead of across the taps.
template <int G, int Rows, bool First>
[[gnu::always_inline]] inline void AddTaps(double* __restrict dst, double* __restrict second,
                                           const double* const* in, const double* k,
                                           std::int64_t count)
{
    static_assert(Rows == 1 || Rows == 2, "one output row or two");
    constexpr int N = G + Rows - 1; // inputs read
    const double* __restrict p0 = in[0];
    const double* __restrict p1 = in[N > 1 ? 1 : 0];
    const double* __restrict p2 = in[N > 2 ? 2 : 0];
    const double* __restrict p3 = in[N > 3 ? 3 : 0];
    const double* __restrict p4 = in[N > 4 ? 4 : 0];
    const double* __restrict p5 = in[N > 5 ? 5 : 0];
    const double* __restrict p6 = in[N > 6 ? 6 : 0];
    const double* __restrict p7 = in[N > 7 ? 7 : 0];
    const double* __restrict p8 = in[N > 8 ? 8 : 0];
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
        dst[x] = AddInOrder<G>(First ? 0.0 : dst[x], x, k0, k1, k2, k3, k4, k5, k6, k7, p0, p1,
                               p2, p3, p4, p5, p6, p7);
        if constexpr (Rows == 2)
            second[x] = AddInOrder<G>(First ? 0.0 : second[x], x, k0, k1, k2, k3, k4, k5, k6, k7,
                                      p1, p2, p3, p4, p5, p6, p7, p8);
    }
}

// Adds taps [i, i + group) of the kernel; group is 1 to 8.
template <int Rows, bool First>
[[gnu::always_inline]] inline void AddTapGroup(double* dst, double* second,
                                               const double* const* in, const double* k,
                                               std::int64_t group, std::int64_t count)
{
    switch (group) {
    case 8: AddTaps<8, Rows, First>(dst, second, in, k, count); break;
    case 7: AddTaps<7, Rows, First>(dst, second, in, k, count); break;
    case 6: AddTaps<6, Rows, First>(dst, second, in, k, count); break;
    case 5: AddTaps<5, Rows, First>(dst, second, in, k, count); break;
    case 4: AddTaps<4, Rows, First>(dst, second, in, k, count); break;
    case 3: AddTaps<3, Rows, First>(dst, second, in, k, count); break;
    case 2: AddTaps<2, Rows, First>(dst, second, in, k, count); break;
    default: AddTaps<1, Rows, First>(dst, second, in, k, count); break;
    }
}

// The sum from 0.0 over all taps in tap order; rowOf(i) is the row tap i
// reads (for the second row, tap i reads rowOf(i + 1)).
template <int Rows, class RowOf>
[[gnu::always_inline]] inline void SumTaps(double* dst, double* second, RowOf rowOf,
                                           const double* kernel, std::int64_t taps,
                                           std::int64_t count)
{
    if (taps < 1) {
        for (std::int64_t x = 0; x < count; ++x)
            dst[x] = 0.0;
        if constexpr (Rows == 2)
            for (std::int64_t x = 0; x < count; ++x)
                second[x] = 0.0;
        return;
    }
    const double* in[8 + Rows - 1];
    for (std::int64_t i = 0; i < taps; i += 8) {
        const std::int64_t group = taps - i < 8 ? taps - i : 8;
        for (std::int64_t j = 0; j < group + Rows - 1; ++j)
            in[j] = rowOf(i + j);
        if (i == 0)
            AddTapGroup<Rows, true>(dst, second, in, kernel + i, group, count);
        else
            AddTapGroup<Rows, false>(dst, second, in, kernel + i, group, count);
    }
}

} // namespace

LUMIVEX_WIDE_VECTORS void CorrelateRowH(double* dst, const double* src, const double* kernel,
                                        std::int64_t taps, std::int64_t count)
{
    // Tap i reads the row shifted by i - taps / 2.
    const double* start = src - taps / 2;
    SumTaps<1>(
        dst, nullptr, [start](std::int64_t i) { return start + i; }, kernel, taps, count);
}

LUMIVEX_WIDE_VECTORS void CorrelateRowV(double* dst, const double* const* rows,
                                        const double* kernel, std::int64_t taps,
                                        std::int64_t count)
{
    SumTaps<1>(
        dst, nullptr, [rows](std::int64_t i) { return rows[i]; }, kernel, taps, count);
}

LUMIVEX_WIDE_VECTORS void CorrelateRowPairV(double* dst, double* next, const double* const* rows,
                                            const double* kernel, std::int64_t taps,
                                            std::int64_t count)
{
    SumTaps<2>(
        dst, next, [rows](std::int64_t i) { return rows[i]; }, kernel, taps, count);
}

} // namespace Pattern
} // namespace Array
} // namespace Core
} // namespace Oskavi
