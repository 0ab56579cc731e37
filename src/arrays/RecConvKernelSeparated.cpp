#include "arrays/RecConvKernelSeparated.h"

#include <cstring>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Array {

namespace RecConvInternal {

log4cpp::Category& Category()
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.RecConvKernelSeparated");
    return sLog;
}

} // namespace RecConvInternal

namespace {

// Every loop below is a template on the filter order, so that the tap loops
// unroll for the orders the designs make (0 to 5); Fixed = -1 takes the order
// n given at run time. N is the order either way.

// One row, forward along x: r(x) = t0 r(x - N) + ... + t(N-1) r(x - 1) + tN r(x)
// for x = 0 ... end - 1, each result replacing its input before the next.
template <int Fixed>
void ForwardAlongRow(double* r, const double* t, int n, std::int64_t end)
{
    const int N = Fixed >= 0 ? Fixed : n;
    for (std::int64_t x = 0; x < end; ++x) {
        double s = t[0] * r[x - N];
        for (int k = 1; k <= N; ++k)
            s += t[k] * r[x - N + k];
        r[x] = s;
    }
}

// One row, backward along x: r(x) = tN r(x) + t(N+1) r(x + 1) + ... +
// t(2N) r(x + N) for x = last ... 0.
template <int Fixed>
void BackwardAlongRow(double* r, const double* t, int n, std::int64_t last)
{
    const int N = Fixed >= 0 ? Fixed : n;
    for (std::int64_t x = last; x >= 0; --x) {
        double s = t[N] * r[x];
        for (int k = 1; k <= N; ++k)
            s += t[N + k] * r[x + k];
        r[x] = s;
    }
}

// Rows filtered together along x: their pixels are interleaved in a block so
// that one step of the recursion runs over all of them at once, as
// independent lanes the compiler vectorises, instead of waiting on the
// latency of one row's chain of sums.
constexpr int kRowBlock = 16;

// The x pass of kRowBlock rows from y0 through block, (w + 4N) * kRowBlock
// doubles: the same operations on every pixel as on a single row.
template <int Fixed>
void FilterRowBlockX(Array2dScalarReal64* a, std::int64_t y0, const double* t, int n, double* block)
{
    const int N = Fixed >= 0 ? Fixed : n;
    constexpr int R = kRowBlock;
    const std::int64_t w = a->Width();
    const std::int64_t span = w + 4 * static_cast<std::int64_t>(N);
    double* rows[R];
    for (int r = 0; r < R; ++r)
        rows[r] = a->RowPtr(y0 + r);
    for (std::int64_t i = 0; i < span; ++i)
        for (int r = 0; r < R; ++r)
            block[i * R + r] = rows[r][i - 2 * N];
    double* b = block + 2 * N * R;
    for (std::int64_t x = 0; x < w + N; ++x) {
        double* out = b + x * R;
        const double* in = b + (x - N) * R;
#pragma GCC ivdep
        for (int r = 0; r < R; ++r) {
            double s = t[0] * in[r];
            for (int k = 1; k <= N; ++k)
                s += t[k] * in[k * R + r];
            out[r] = s;
        }
    }
    for (std::int64_t x = w + N; x < w + 2 * N; ++x)
        for (int r = 0; r < R; ++r)
            b[x * R + r] = b[(w + N - 1) * R + r];
    for (std::int64_t x = w + N - 1; x >= 0; --x) {
        double* out = b + x * R;
#pragma GCC ivdep
        for (int r = 0; r < R; ++r) {
            double s = t[N] * out[r];
            for (int k = 1; k <= N; ++k)
                s += t[N + k] * out[k * R + r];
            out[r] = s;
        }
    }
    for (std::int64_t x = 0; x < w + 2 * N; ++x)
        for (int r = 0; r < R; ++r)
            rows[r][x] = b[x * R + r];
}

template <int Fixed>
void FilterRowsXOfOrder(Array2dScalarReal64* a, const double* t, int n)
{
    const int N = Fixed >= 0 ? Fixed : n;
    const std::int64_t w = a->Width();
    const std::int64_t h = a->Height();
    std::int64_t y = 0;
    if (h >= kRowBlock) {
        std::vector<double> block(static_cast<std::size_t>((w + 4 * N) * kRowBlock));
        for (; y + kRowBlock <= h; y += kRowBlock)
            FilterRowBlockX<Fixed>(a, y, t, N, block.data());
    }
    for (; y < h; ++y) {
        double* r = a->RowPtr(y);
        // The forward pass runs N pixels into the right border, whose input
        // there repeats the last pixel; the N pixels beyond repeat its last
        // result, so the backward pass starts on a constant continuation.
        ForwardAlongRow<Fixed>(r, t, N, w + N);
        for (std::int64_t x = w + N; x < w + 2 * N; ++x)
            r[x] = r[w + N - 1];
        BackwardAlongRow<Fixed>(r, t, N, w + N - 1);
    }
}

// One step of the forward pass along y over a whole row: out[x] = t0 p0[x] +
// ... + t(N-1) p(N-1)[x] + tN out[x], with p the N rows above out. Each pixel
// gets the same sum as in a column-by-column recursion.
template <int Fixed>
void ForwardStepY(double* out, const double* const* p, const double* t, int n, std::int64_t w)
{
    const int N = Fixed >= 0 ? Fixed : n;
    if (N == 0) {
        for (std::int64_t x = 0; x < w; ++x)
            out[x] = t[0] * out[x];
        return;
    }
#pragma GCC ivdep
    for (std::int64_t x = 0; x < w; ++x) {
        double s = t[0] * p[0][x];
        for (int k = 1; k < N; ++k)
            s += t[k] * p[k][x];
        s += t[N] * out[x];
        out[x] = s;
    }
}

// One step of the backward pass along y: out[x] = tN out[x] + t(N+1) p0[x] +
// ... + t(2N) p(N-1)[x], with p the N rows below out.
template <int Fixed>
void BackwardStepY(double* out, const double* const* p, const double* t, int n, std::int64_t w)
{
    const int N = Fixed >= 0 ? Fixed : n;
#pragma GCC ivdep
    for (std::int64_t x = 0; x < w; ++x) {
        double s = t[N] * out[x];
        for (int k = 1; k <= N; ++k)
            s += t[N + k] * p[k - 1][x];
        out[x] = s;
    }
}

template <int Fixed>
void FilterColumnsYOfOrder(Array2dScalarReal64* a, const double* t, int n)
{
    const int N = Fixed >= 0 ? Fixed : n;
    const std::int64_t w = a->Width();
    const std::int64_t h = a->Height();
    // The recursion of every column runs row by row over the whole image
    // width, so all accesses are contiguous. The forward pass runs N rows into
    // the bottom border; its last result continues below, held in one scratch
    // row so that the border rows further down keep their contents.
    std::vector<double> continuation(static_cast<std::size_t>(w));
    std::vector<const double*> p(static_cast<std::size_t>(N > 0 ? N : 1));
    for (std::int64_t row = 0; row < h + N; ++row) {
        for (int k = 0; k < N; ++k)
            p[k] = a->RowPtr(row - N + k);
        ForwardStepY<Fixed>(a->RowPtr(row), p.data(), t, N, w);
    }
    std::memcpy(continuation.data(), a->RowPtr(h + N - 1),
                static_cast<std::size_t>(w) * sizeof(double));
    for (std::int64_t row = h + N - 1; row >= 0; --row) {
        for (int k = 1; k <= N; ++k)
            p[k - 1] = row + k <= h + N - 1 ? a->RowPtr(row + k) : continuation.data();
        BackwardStepY<Fixed>(a->RowPtr(row), p.data(), t, N, w);
    }
}

template <int Order>
struct OrderTag
{
    static constexpr int value = Order;
};

// Calls action with the tag of filter order N, or of -1 (order taken at run
// time) beyond the orders the designs make.
template <class Action>
void WithOrder(int N, Action action)
{
    switch (N) {
    case 0: action(OrderTag<0>()); break;
    case 1: action(OrderTag<1>()); break;
    case 2: action(OrderTag<2>()); break;
    case 3: action(OrderTag<3>()); break;
    case 4: action(OrderTag<4>()); break;
    case 5: action(OrderTag<5>()); break;
    default: action(OrderTag<-1>()); break;
    }
}

} // namespace

namespace RecConvInternal {

void FilterRowsX(Array2dScalarReal64* a, const double* taps, int N)
{
    WithOrder(N, [&](auto tag) { FilterRowsXOfOrder<decltype(tag)::value>(a, taps, N); });
}

void FilterColumnsY(Array2dScalarReal64* a, const double* taps, int N)
{
    WithOrder(N, [&](auto tag) { FilterColumnsYOfOrder<decltype(tag)::value>(a, taps, N); });
}

} // namespace RecConvInternal

} // namespace Array
} // namespace Core
} // namespace Oskavi
