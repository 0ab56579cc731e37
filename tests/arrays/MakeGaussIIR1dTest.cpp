/*
 * Checks the design of recursive Gaussian filters. MakeGaussIIR1d returns one row of 2N+1 taps:
 * the gain sits in the middle and the feedback weights lie symmetrically on both sides.
 * ImpulseResponse runs those taps forward and then backward over an impulse, and Measure compares
 * the response with a sampled Gaussian. GaussIIR1dScale is checked against a plain fixed-point
 * search written out here. YvVfilterCoef is checked against its order-three closed form.
 */
#include "arrays/MakeGaussIIR1d.h"

#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Copies row 0 of the kernel, which holds all the taps.
std::vector<double> Taps(const Array2dScalarReal64& k)
{
    return std::vector<double>(k.RowPtr(0), k.RowPtr(0) + k.Width());
}

// Returns an empty vector when the design is refused, so comparisons still work.
std::vector<double> Design(double sigma, int d, int N)
{
    std::unique_ptr<Array2dScalarReal64> k(MakeGaussIIR1d(sigma, d, N));
    return k ? Taps(*k) : std::vector<double>();
}

// The response to a unit impulse in the middle of len zeros of the recursions
// y(n) = B x(n) + sum c_k y(n -/+ k), forward then backward, written out on a
// plain zero-padded signal.
std::vector<double> ImpulseResponse(const std::vector<double>& t, int len)
{
    // For 2N+1 taps, n is the order N.
    const int n = static_cast<int>(t.size()) / 2;
    // Pads n zeros on each side so that r[x - k] and r[x + k] stay in range. For len 601 and n 3
    // the buffer holds 607 values, with the impulse at index 303.
    std::vector<double> r(len + 2 * n, 0.0);
    r[n + len / 2] = 1.0;
    // Forward pass, done in place: t[n] is the gain, and t[n - k] weighs the output k steps
    // before.
    for (int x = n; x < len + n; ++x) {
        double v = t[n] * r[x];
        for (int k = 1; k <= n; ++k)
            v += t[n - k] * r[x - k];
        r[x] = v;
    }
    // Backward pass over the forward result: t[n + k] weighs the output k steps after.
    for (int x = len + n - 1; x >= n; --x) {
        double v = t[n] * r[x];
        for (int k = 1; k <= n; ++k)
            v += t[n + k] * r[x + k];
        r[x] = v;
    }
    // Drops the padding, so the impulse position becomes len / 2, the centre that Measure uses.
    return std::vector<double>(r.begin() + n, r.begin() + n + len);
}

struct Moments
{
    double mSum;
    // Holds the second moment about the centre divided by the sum, which is sigma squared for an
    // ideal response.
    double mVariance;
    double mMaxFromGauss; // largest distance from the sampled, normalised Gaussian
};

// The centre c is size / 2, which is where ImpulseResponse put the impulse. The reference Gaussian
// is normalised by the sum of its samples over the same span.
Moments Measure(const std::vector<double>& response, double sigma)
{
    const int c = static_cast<int>(response.size()) / 2;
    double sum = 0.0, second = 0.0, gauss = 0.0;
    for (int i = 0; i < static_cast<int>(response.size()); ++i) {
        sum += response[i];
        second += response[i] * (i - c) * (i - c);
        gauss += std::exp(-(i - c) * (i - c) / (2 * sigma * sigma));
    }
    double worst = 0.0;
    for (int i = 0; i < static_cast<int>(response.size()); ++i)
        worst =
            std::max(worst, std::fabs(response[i] -
                                      std::exp(-(i - c) * (i - c) / (2 * sigma * sigma)) / gauss));
    return Moments{sum, second / sum, worst};
}

// Tolerance is 5e-7 against six-decimal values. In each row the middle tap plus one side sums to
// 1; for example, 0.732051 + 0.267949 = 1 at sigma 1.
TEST(MakeGaussIIR1d, KnownKernels)
{
    struct Case
    {
        double sigma;
        int d, N;
        std::vector<double> want;
    } cases[] = {
        {2.0, 0, 1, {0.5, 0.5, 0.5}},
        {1.0, 0, 1, {0.267949, 0.732051, 0.267949}},
        {2.0, 0, 3, {0.176471, -0.829469, 1.469227, 0.183770, 1.469227, -0.829469, 0.176471}},
    };
    for (const Case& c : cases) {
        const std::vector<double> taps = Design(c.sigma, c.d, c.N);
        ASSERT_EQ(taps.size(), c.want.size());
        for (std::size_t i = 0; i < taps.size(); ++i)
            EXPECT_NEAR(taps[i], c.want[i], 5e-7)
                << "sigma " << c.sigma << " N " << c.N << " tap " << i;
    }
    // Here 1.0 equals sigma / 2, the starting scale, which the message says is kept without any
    // search round.
    EXPECT_EQ(GaussIIR1dScale(2.0, 0, 1), 1.0) << "no search round at sigma 2, order 1";
}

// A gain plus feedback that sums to 1 means constants pass with gain 1. The impulse response must
// then sum to 1 and have standard deviation sigma within 2e-6, for orders 1 to 5, derivative
// orders 0 to 2 and six scales.
TEST(MakeGaussIIR1d, GainAndFeedbackSumToOneAndResponseHasVarianceSigmaSquared)
{
    for (int N = 1; N <= 5; ++N)
        for (int d = 0; d <= 2; ++d)
            for (double sigma : {0.75, 1.0, 1.6, 2.0, 3.3, 6.0}) {
                const std::vector<double> taps = Design(sigma, d, N);
                ASSERT_EQ(taps.size(), static_cast<std::size_t>(2 * N + 1));
                double side = 0.0;
                for (int k = N; k <= 2 * N; ++k)
                    side += taps[k];
                EXPECT_NEAR(side, 1.0, 1e-12) << sigma << " " << d << " " << N;
                for (int k = 1; k <= N; ++k)
                    EXPECT_EQ(taps[N - k], taps[N + k]);
                const Moments m = Measure(ImpulseResponse(taps, 601), sigma);
                EXPECT_NEAR(m.mSum, 1.0, 1e-9);
                EXPECT_NEAR(std::sqrt(m.mVariance), sigma, 2e-6) << sigma << " " << d << " " << N;
            }
}

TEST(MakeGaussIIR1d, SmallScalesOfHigherOrdersSmoothLikeTheSampledGaussian)
{
    // At these scales the plain scale search starts where the variance formula
    // is negative; the kernel must still smooth with variance sigma^2 and come
    // close to the sampled Gaussian (order 5 closer than order 3).
    for (double sigma : {0.75, 0.7557, 0.6, 0.5}) {
        for (int d = 0; d <= 2; ++d) {
            const std::vector<double> taps = Design(sigma, d, 5);
            const Moments m = Measure(ImpulseResponse(taps, 201), sigma);
            EXPECT_NEAR(std::sqrt(m.mVariance), sigma, 2e-6) << sigma << " " << d;
            // Below sigma 0.75 the allowed distance from the sampled Gaussian grows from 0.008 to
            // 0.06.
            EXPECT_LT(m.mMaxFromGauss, sigma >= 0.75 ? 0.008 : 0.06) << sigma << " " << d;
        }
    }
    const Moments m3 = Measure(ImpulseResponse(Design(0.75, 0, 3), 201), 0.75);
    const Moments m5 = Measure(ImpulseResponse(Design(0.75, 0, 5), 201), 0.75);
    EXPECT_LT(m5.mMaxFromGauss, m3.mMaxFromGauss);
}

// The plain fixed-point search: q from sigma / 2, q += (sigma - sqrt(V(q))) / 2
// until sqrt(V(q)) is within 1e-6 of sigma, here for the order-3 row of
// derivative order 0, with the variance written from the pole formula.
double PlainSearch(double sigma)
{
    // One complex pole pair, given by its two parts, and one real pole, as used by the variance
    // formula below.
    const double pair[2] = {1.4165, 1.00829};
    const double real = 1.86131;
    auto variance = [&](double q) {
        // Scaling the poles by q takes the magnitude to the power 1/q and divides the angle by q.
        const double r = std::exp(std::log(std::sqrt(pair[0] * pair[0] + pair[1] * pair[1])) / q);
        const double theta = std::atan(pair[1] / pair[0]);
        const double a = r * std::cos(theta / q), b = r * std::sin(theta / q);
        const double den = 1 - 2 * a + a * a + b * b;
        const double e = std::exp(std::log(std::sqrt(real * real)) / q) * std::cos(0.0 / q);
        return 4 * (a + (a - 2) * (a * a + b * b)) / (den * den) + 2 * e / ((e - 1) * (e - 1));
    };
    // Each round moves q by half the gap between sigma and the current standard deviation. The
    // search stops within 1e-6 or after 1000 rounds.
    double q = sigma / 2;
    for (int round = 0; round < 1000 && std::fabs(sigma - std::sqrt(variance(q))) > 1e-6; ++round)
        q = q + (sigma - std::sqrt(variance(q))) / 2;
    return q;
}

// Exact equality, so the library search must take the same steps as PlainSearch, bit for bit, at
// these scales.
TEST(MakeGaussIIR1d, KeepsThePlainSearchWhereItConverges)
{
    for (double sigma : {0.75, 0.7557, 1.0, 1.2, 2.0, 2.88, 5.0, 12.0})
        EXPECT_EQ(GaussIIR1dScale(sigma, 0, 3), PlainSearch(sigma)) << sigma;
}

// Sweeps sigma geometrically from 0.05 to below 40 for every order and derivative order. No scale
// may give a zero, negative, infinite or NaN pole scale.
TEST(MakeGaussIIR1d, EveryScaleEndsWithAPositiveFinitePoleScale)
{
    for (int N = 1; N <= 5; ++N)
        for (int d = 0; d <= 2; ++d)
            for (double sigma = 0.05; sigma < 40.0; sigma *= 1.07) {
                const double q = GaussIIR1dScale(sigma, d, N);
                EXPECT_TRUE(q > 0.0 && std::isfinite(q)) << sigma << " " << d << " " << N;
            }
}

TEST(MakeGaussIIR1d, DerivativeOrderSelectsPolesFromOrderThree)
{
    // Below order 3 the derivative order does not change the design. From order 3, derivative
    // orders 0, 1 and 2 each give different taps.
    for (int N : {1, 2})
        EXPECT_EQ(Design(1.7, 1, N), Design(1.7, 0, N));
    EXPECT_NE(Design(2.0, 0, 3), Design(2.0, 1, 3));
    EXPECT_NE(Design(2.0, 1, 3), Design(2.0, 2, 3));
    EXPECT_NE(Design(2.0, 0, 3), Design(2.0, 2, 3));

    CaptureStdout();
    // Derivative order 3 prints the message and then designs exactly as derivative order 2 does.
    const std::vector<double> tooLarge = Design(1.3, 3, 4);
    EXPECT_EQ(GetCapturedStdout(), "MakeGaussIIR1d : derivative order too large\n");
    EXPECT_EQ(tooLarge, Design(1.3, 2, 4));

    CaptureStdout();
    // Order 7 is taken silently as order 5, giving 11 taps.
    const std::vector<double> order7 = Design(1.3, 0, 7);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(order7.size(), 11u);
    EXPECT_EQ(order7, Design(1.3, 0, 5));
}

// Zero, negative, NaN and infinite sigma, and orders 0 and -2, all return null and log an error.
// The error text begins with "sigma" even in the order cases.
TEST(MakeGaussIIR1d, RefusesSigmaThatIsNotPositiveAndOrdersBelowOne)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double sigma;
        int N;
    } cases[] = {{0.0, 3}, {-1.0, 3}, {nan, 3}, {inf, 3}, {1.0, 0}, {1.0, -2}};
    for (const auto& c : cases) {
        // The capture is made again for each case, so each case must log its own error.
        FilterTest::CategoryLog log("Oskavi.Core.Array.MakeGaussIIR1d");
        EXPECT_EQ(MakeGaussIIR1d(c.sigma, 0, c.N), nullptr);
        EXPECT_NE(log.Text().find("ERROR MakeGaussIIR1d: sigma"), std::string::npos);
    }
}

TEST(YvVfilterCoef, OrderThreeKernelThatPassesConstants)
{
    for (double sigma : {1.0, 2.0, 3.556, 5.0, 10.0}) {
        double b[7];
        // Fills seven taps. The middle tap plus one side must sum to 1, the taps must be
        // symmetric, and the response need only come within 20 % of sigma.
        YvVfilterCoef(sigma, b);
        EXPECT_NEAR(b[0] + b[1] + b[2] + b[3], 1.0, 1e-14) << sigma;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(b[k], b[6 - k]);
        // An approximation: the response is within 20 % of sigma.
        const Moments m = Measure(ImpulseResponse(std::vector<double>(b, b + 7), 801), sigma);
        EXPECT_NEAR(std::sqrt(m.mVariance) / sigma, 1.0, 0.2) << sigma;
    }
    double b[7];
    YvVfilterCoef(2.0, b); // q = 1.0244
    const double q = 0.5784 * 2 - 0.2568 + 0.0561 * 4;
    // b0 is the normaliser: the outer tap must be q cubed over b0, and the middle tap a fixed
    // constant over b0.
    const double b0 = (q + 1.1668) * (q * q + 2.21566 * q + 3.2037296485000004);
    EXPECT_DOUBLE_EQ(b[3], 3.7381117538698008 / b0);
    EXPECT_DOUBLE_EQ(b[0], q * q * q / b0);
}

} // namespace
