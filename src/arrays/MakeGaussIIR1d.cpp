#include "arrays/MakeGaussIIR1d.h"

#include "foundation/Log.h"

#include <cmath>
#include <iostream>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

const int kMaxFilterOrder = 5;

// The poles per filter order and derivative order: each pair a + bi, a - bi is
// written once as (a, b); a real pole comes last. Unscaled, each set gives a
// standard deviation close to 2.
struct PoleRow
{
    int mOrder;
    double mValues[6]; // (a, b) per pair, then the real pole
};

const PoleRow kPoles[3][kMaxFilterOrder] = {
    // derivative order 0, and every order other than 1 and 2
    {{1, {2.0}},
     {2, {1.6958, 0.59955}},
     {3, {1.4165, 1.00829, 1.86131}},
     {4, {1.13231, 1.28122, 1.78532, 0.46766}},
     {5, {0.85991, 1.45235, 1.60953, 0.83009, 1.8704}}},
    // derivative order 1
    {{1, {2.0}},
     {2, {1.6958, 0.59955}},
     {3, {1.32094, 0.97057, 1.77635}},
     {4, {1.04198, 1.25046, 1.69337, 0.45006}},
     {5, {0.70237, 1.38717, 1.4328, 0.77903, 1.70346}}},
    // derivative order 2
    {{1, {2.0}},
     {2, {1.6958, 0.59955}},
     {3, {1.21969, 0.91724, 1.69485}},
     {4, {0.94576, 1.21364, 1.59892, 0.42668}},
     {5, {0.70381, 1.38271, 1.42239, 0.77978, 1.69319}}},
};

// The search ends when the standard deviation is within this of sigma.
const double kSearchTolerance = 1e-6;
// Rounds of the fixed-point search; where it converges it takes well under 100.
const int kMaxSearchRounds = 1000;

complex Add(complex a, complex b)
{
    return complex{a.mRe + b.mRe, a.mIm + b.mIm};
}

complex Mul(complex a, complex b)
{
    return complex{a.mRe * b.mRe - a.mIm * b.mIm, a.mRe * b.mIm + a.mIm * b.mRe};
}

// The poles p[1] ... p[N] of the table row for (N, d); p[0] is unused.
void TablePoles(int N, int d, complex* p)
{
    const int row = d == 1 || d == 2 ? d : 0;
    const double* v = kPoles[row][N - 1].mValues;
    int k = 1;
    for (; k + 1 <= N; k += 2, v += 2) {
        p[k] = complex{v[0], v[1]};
        p[k + 1] = complex{v[0], -v[1]};
    }
    if (k == N)
        p[k] = complex{v[0], 0.0};
}

// The pole p scaled by q: modulus to the power 1/q, angle divided by q.
complex ScalePole(complex p, double q)
{
    const double r = std::exp(std::log(std::sqrt(p.mRe * p.mRe + p.mIm * p.mIm)) / q);
    const double theta = std::atan(p.mIm / p.mRe);
    return complex{r * std::cos(theta / q), r * std::sin(theta / q)};
}

// The variance of the impulse response of the forward and backward pass with
// the poles scaled by q.
double Variance(const complex* p, int N, double q)
{
    double v = 0.0;
    int k = 1;
    for (; k + 1 <= N; k += 2) {
        const complex s = ScalePole(p[k], q);
        const double a = s.mRe;
        const double b = s.mIm;
        const double den = 1 - 2 * a + a * a + b * b;
        v += 4 * (a + (a - 2) * (a * a + b * b)) / (den * den);
    }
    if (k == N) {
        const double e = ScalePole(p[N], q).mRe;
        v += 2 * e / ((e - 1) * (e - 1));
    }
    return v;
}

// Where the scales that give a genuine smoothing kernel begin. Below about
// 0.25 to 0.45 (by filter order) the scaled pole angles grow so large that the
// variance turns negative and then oscillates through spurious lobes; above the
// last point where it is not positive it rises monotonically with q. Found by
// walking down from q = 1, where every table row has a variance near 4, and
// refining the crossing by bisection; 0 when the variance stays positive.
double UpperBranchStart(const complex* p, int N)
{
    const double step = 63.0 / 64.0;
    double q = 1.0;
    for (int round = 0; round < 512; ++round) {
        const double next = q * step;
        if (!(Variance(p, N, next) > 0.0)) {
            double lo = next;
            double hi = q;
            for (int refine = 0; refine < 64; ++refine) {
                const double mid = 0.5 * (lo + hi);
                if (Variance(p, N, mid) > 0.0)
                    hi = mid;
                else
                    lo = mid;
            }
            return lo;
        }
        q = next;
    }
    return 0.0;
}

// The scale above start at which the standard deviation is sigma, by
// bisection on the monotonic branch; always ends.
double BisectUpperBranch(const complex* p, int N, double sigma, double start)
{
    const double target = sigma * sigma;
    double lo = start;
    double hi = 1.0 > start ? 1.0 : 2.0 * start;
    for (int round = 0; round < 2100 && !(Variance(p, N, hi) >= target); ++round)
        hi *= 2.0;
    for (int round = 0; round < 200; ++round) {
        const double mid = 0.5 * (lo + hi);
        const double s = std::sqrt(Variance(p, N, mid));
        if (!(std::fabs(sigma - s) > kSearchTolerance))
            return mid;
        if (s >= sigma)
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

// The scale of the poles. First the fixed-point search q <- q + (sigma -
// sqrt(V(q))) / 2 from q = sigma / 2, whose results the stored kernels of the
// usual scales are made with. At small sigma (for example 0.75 with filter
// order 5) it starts where V is negative, or wanders into a spurious lobe, or
// cycles; only a result on the monotonic branch is kept, otherwise that branch
// is searched by bisection.
double SearchScale(const complex* p, int N, double sigma)
{
    double q = sigma / 2;
    bool converged = false;
    for (int round = 0; round < kMaxSearchRounds; ++round) {
        const double s = std::sqrt(Variance(p, N, q));
        if (!(std::fabs(sigma - s) > kSearchTolerance)) {
            converged = !std::isnan(s);
            break;
        }
        q = q + (sigma - s) / 2;
    }
    if (converged && q >= 1.0)
        return q;
    const double start = UpperBranchStart(p, N);
    if (converged && q > start)
        return q;
    return BisectUpperBranch(p, N, sigma, start);
}

bool CheckArguments(double sigma, int N)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.MakeGaussIIR1d");
    if (!(sigma > 0.0) || !std::isfinite(sigma) || N < 1) {
        LOG_ERROR(sLog, "MakeGaussIIR1d: sigma " << sigma << " and filter order " << N
                                                 << "; sigma must be positive and finite and "
                                                    "the filter order at least 1");
        return false;
    }
    return true;
}

} // namespace

void FilterCoef(int i, int N, complex* p, int m, int j, complex z, complex* a)
{
    if (m == i && j == N) {
        z = complex{1.0, 0.0};
        a[N - i] = complex{0.0, 0.0};
    }
    if (m == 1) {
        for (int k = 1; k <= j; ++k)
            a[N - i] = Add(a[N - i], Mul(z, p[k]));
        return;
    }
    if (m == 0) {
        if (i == 0)
            a[N] = complex{1.0, 0.0};
        return;
    }
    if (m > j)
        return;
    for (int k = m; k <= j; ++k)
        FilterCoef(i, N, p, m - 1, k - 1, Mul(z, p[k]), a);
}

double GaussIIR1dScale(double sigma, int d, int N)
{
    if (!(sigma > 0.0) || !std::isfinite(sigma) || N < 1)
        return 0.0;
    if (d > 2)
        d = 2;
    if (N > kMaxFilterOrder)
        N = kMaxFilterOrder;
    complex p[kMaxFilterOrder + 1];
    TablePoles(N, d, p);
    return SearchScale(p, N, sigma);
}

Array2dScalarReal64* MakeGaussIIR1d(double sigma, int d, int N)
{
    if (d > 2) {
        std::cout << "MakeGaussIIR1d : derivative order too large" << std::endl;
        d = 2;
    }
    if (!CheckArguments(sigma, N))
        return nullptr;
    if (N > kMaxFilterOrder)
        N = kMaxFilterOrder;

    complex p[kMaxFilterOrder + 1];
    TablePoles(N, d, p);
    const double q = SearchScale(p, N, sigma);
    for (int k = 1; k <= N; ++k)
        p[k] = ScalePole(p[k], q);

    // The coefficients of the product of (x + p_k): a[N - i] is the i-th
    // elementary symmetric sum of the poles.
    complex a[kMaxFilterOrder + 1];
    a[N] = complex{1.0, 0.0};
    a[N - 1] = p[1];
    for (int k = 2; k <= N; ++k)
        a[N - 1] = Add(a[N - 1], p[k]);
    for (int i = 2; i <= N; ++i) {
        a[N - i] = complex{0.0, 0.0};
        for (int j = i; j <= N; ++j)
            FilterCoef(i, N, p, i - 1, j - 1, p[j], a);
    }

    // Normalised so that a[0] becomes 1, with alternating signs; a[0] last,
    // since every factor divides by it.
    for (int k = N; k >= 0; --k) {
        const double factor = (k % 2 == 1 ? -1.0 : 1.0) / a[0].mRe;
        a[k] = complex{factor * a[k].mRe, factor * a[k].mIm};
    }

    std::unique_ptr<Array2dScalarReal64> kernel(new Array2dScalarReal64(2 * N + 1, 1, 0, 0));
    if (!kernel->Data())
        return nullptr;
    double* taps = kernel->RowPtr(0);
    for (int k = 0; k <= N; ++k)
        taps[N + k] = -a[k].mRe;
    double gain = taps[N];
    for (int k = N + 1; k <= 2 * N; ++k)
        gain += taps[k];
    taps[N] = std::fabs(gain);
    for (int k = 1; k <= N; ++k)
        taps[N - k] = taps[N + k];
    return kernel.release();
}

void YvVfilterCoef(double sigma, double* b)
{
    const double q = sigma < 3.556 ? 0.5784 * sigma - 0.2568 + 0.0561 * (sigma * sigma)
                                   : 2.5091 + 0.9804 * (sigma - 3.556);
    const double q2 = q * q;
    const double b0 = (q + 1.1668) * (q2 + 2.21566 * q + 3.2037296485000004);
    b[0] = b[6] = q2 * q / b0;
    b[1] = b[5] = -(3 * q + 3.38246) * q2 / b0;
    b[2] = b[4] = q * (3 * q2 + 6.76492 * q + 5.788961736500001) / b0;
    b[3] = 3.7381117538698008 / b0;
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
