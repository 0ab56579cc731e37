/*
 * Checks MakeGaussDerivativeKernel and GaussDerivative against closed forms. Kernel taps are
 * compared with ClosedFormKernel, responses on ramps and flat images with known values, and full
 * filtering with a direct two-dimensional sum over the mirrored image. Zero, negative or NaN
 * sigma, negative truncation and empty sources must leave the result null and log an error to the
 * module's category.
 */
#include "arrays/GaussDerivative.h"

#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using FilterTest::DirectSeparable2d;
using FilterTest::MaxDifference;
using FilterTest::Plane;
using FilterTest::Texture;

// The sampled Gaussian derivative from its closed form: the Gaussian taps
// normalised over 2h + 1 taps times the Hermite factor of the order, negated
// for odd orders (the kernel is applied as a correlation).
std::vector<double> ClosedFormKernel(double sigma, int order, int h)
{
    // Gaussian samples at -h to h. Their sum normalises the taps, so the order 0 taps add up to 1.
    std::vector<double> g(2 * h + 1);
    double sum = 0.0;
    for (int i = -h; i <= h; ++i)
        sum += g[i + h] = std::exp(-i * i / (2 * sigma * sigma));
    const double c = 1 / (sigma * sigma);
    for (int i = -h; i <= h; ++i) {
        const double u = i * c;
        // The factors by which the Gaussian's derivatives of order 0 to 3 differ from the Gaussian
        // itself, with u = i / sigma² and c = 1 / sigma². For example, the first derivative is -u
        // times the Gaussian.
        const double hermite[] = {1.0, -u, u * u - c, 3 * c * u - u * u * u};
        g[i + h] = g[i + h] / sum * hermite[order] * (order % 2 ? -1 : 1);
    }
    return g;
}

// Each expected width is 2h + 1, with h = int(3 sigma + 0.5), reduced to the largest odd count not
// above the limit. So sigma 2 gives h = 6 and 13 taps, sigma 0.1 gives h = 0 and one tap, limit 4
// gives 3 taps, and limit 31 gives 31.
TEST(GaussDerivative, KernelsFollowTheClosedFormAndTheImageSize)
{
    struct Case
    {
        double sigma;
        int order;
        std::int64_t limit;
        int wantTaps;
    } cases[] = {
        {1.0, 0, 100, 7},  {2.0, 0, 100, 13}, {1.0, 0, 4, 3}, {1.0, 0, 8, 7},   {1.0, 1, 100, 7},
        {1.5, 2, 100, 11}, {0.8, 3, 100, 5},  {1.0, 2, 5, 5}, {0.1, 1, 100, 1}, {50.0, 0, 31, 31},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Array2dScalarReal64> k(
            MakeGaussDerivativeKernel(c.sigma, c.order, 3.0, c.limit));
        ASSERT_NE(k, nullptr);
        ASSERT_EQ(k->Width(), c.wantTaps) << "sigma " << c.sigma << " limit " << c.limit;
        EXPECT_EQ(k->Height(), 1);
        // The reference normalises over the same cut tap count, so a limited kernel is expected to
        // be renormalised over the taps it keeps.
        const std::vector<double> want = ClosedFormKernel(c.sigma, c.order, c.wantTaps / 2);
        for (int i = 0; i < c.wantTaps; ++i)
            EXPECT_NEAR(k->Value(i, 0), want[i], 1e-14)
                << "sigma " << c.sigma << " order " << c.order;
    }
}

TEST(GaussDerivative, RampGivesTheSecondMomentOfTheTaps)
{
    auto ramp = Plane(20, 9, 0, [](int x, int) { return x; });
    Array2dScalarReal64* dx = nullptr;
    Array2dScalarReal64* dy = nullptr;
    // The arguments are the x order and the y order. For x order 1 on a ramp of slope 1, the
    // response is the sum of i² times the normalised taps, divided by sigma². For sigma 1 and 7
    // taps this is about 0.9959, slightly below 1 because the taps are sampled and cut at 3 sigma.
    GaussDerivative(dx, ramp.get(), 1.0, 1, 0, 3.0);
    GaussDerivative(dy, ramp.get(), 1.0, 0, 1, 3.0);
    std::unique_ptr<Array2dScalarReal64> ownX(dx), ownY(dy);
    for (int y = 0; y < 9; ++y) {
        // Columns 3 to 16 keep all 7 taps off the mirrored edges of the 20-wide ramp.
        for (int x = 3; x < 17; ++x)
            EXPECT_NEAR(dx->Value(x, y), 0.99591, 5e-6) << x << "," << y;
        for (int x = 0; x < 20; ++x)
            EXPECT_NEAR(dy->Value(x, y), 0.0, 1e-12);
    }
    // Growing downward is positive for oy = 1 as well.
    auto down = Plane(9, 20, 0, [](int, int y) { return y; });
    Array2dScalarReal64* d = nullptr;
    GaussDerivative(d, down.get(), 1.0, 0, 1, 3.0);
    std::unique_ptr<Array2dScalarReal64> own(d);
    // Row 10 of a 20-high downward ramp is far from both edges, so it gives the same positive
    // value.
    EXPECT_NEAR(d->Value(4, 10), 0.99591, 5e-6);
}

TEST(GaussDerivative, MatchesDirectTwoDimensionalSum)
{
    auto src = Plane(23, 17, 0, Texture);
    const struct
    {
        double sigma;
        int ox, oy;
    } cases[] = {{1.5, 1, 2}, {1.0, 0, 0}, {2.0, 2, 0}, {0.7, 1, 1}, {4.0, 0, 3}};
    for (const auto& c : cases) {
        Array2dScalarReal64* dst = nullptr;
        GaussDerivative(dst, src.get(), c.sigma, c.ox, c.oy, 3.0);
        std::unique_ptr<Array2dScalarReal64> owner(dst);
        // The caps 11 = (23 - 1) / 2 and 8 = (17 - 1) / 2 match how the kernels are cut for a
        // width of 23 and a height of 17.
        const int hx = std::min<int>(static_cast<int>(c.sigma * 3 + 0.5), 11);
        const int hy = std::min<int>(static_cast<int>(c.sigma * 3 + 0.5), 8);
        const std::vector<double> want = DirectSeparable2d(
            *src, ClosedFormKernel(c.sigma, c.ox, hx), ClosedFormKernel(c.sigma, c.oy, hy));
        EXPECT_LT(MaxDifference(*dst, want), 1e-10) << c.sigma << " " << c.ox << " " << c.oy;
    }
}

TEST(GaussDerivative, ConstantImageKeepsItsValue)
{
    // The order 0 taps sum to 1 and the border is mirrored, so every pixel, edges included, keeps
    // the constant.
    auto flat = Plane(7, 5, 0, [](int, int) { return 93.25; });
    Array2dScalarReal64* dst = nullptr;
    GaussDerivative(dst, flat.get(), 2.0, 0, 0, 3.0);
    std::unique_ptr<Array2dScalarReal64> owner(dst);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_NEAR(dst->Value(x, y), 93.25, 1e-12);
}

TEST(GaussDerivative, RefusesNonPositiveSigmaAndEmptyImages)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto image = Plane(5, 5, 0, Texture);
    Array2dScalarReal64 empty(0, 4, 0, 0);
    struct Case
    {
        double sigma, truncation;
        Array2dScalarReal64* src;
    } cases[] = {{0.0, 3.0, image.get()},
                 {-1.0, 3.0, image.get()},
                 {nan, 3.0, image.get()},
                 {1.0, -3.0, image.get()},
                 {1.0, 3.0, &empty}};
    // The log is created inside the loop, so each case's text holds only its own messages.
    for (const Case& c : cases) {
        FilterTest::CategoryLog log("Oskavi.Core.Array.GaussDerivative");
        Array2dScalarReal64* dst = nullptr;
        GaussDerivative(dst, c.src, c.sigma, 1, 0, c.truncation);
        EXPECT_EQ(dst, nullptr);
        EXPECT_NE(log.Text().find("ERROR GaussDerivative: sigma"), std::string::npos) << log.Text();
    }
}

} // namespace
