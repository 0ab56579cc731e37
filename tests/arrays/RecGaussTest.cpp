/*
 * Tests RecGauss by rebuilding its result from parts. Smoothed runs RecConvKernelSeparated with
 * MakeGaussIIR1d kernels designed for each axis's order, and central-difference taps are then
 * applied over the mirrored smoothed image. RunRecGauss calls RecGauss with equal sigmas, captures
 * what it prints and returns the owned result. Further tests cover writing into a given result, a
 * ramp, an impulse response, and refused orders and sigma.
 */
#include "arrays/RecGauss.h"

#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using FilterTest::Mirror;
using FilterTest::Plane;
using FilterTest::Texture;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

std::unique_ptr<Array2dScalarReal64> Smoothed(Array2dScalarReal64* src, double sigma, int ox,
                                              int oy, int N)
{
    // Each axis's derivative order is passed to MakeGaussIIR1d as its second argument.
    std::unique_ptr<Array2dScalarReal64> kx(MakeGaussIIR1d(sigma, ox, N));
    std::unique_ptr<Array2dScalarReal64> ky(MakeGaussIIR1d(sigma, oy, N));
    Array2dScalarReal64* out = nullptr;
    RecConvKernelSeparated(out, src, kx.get(), ky.get(), nullptr);
    return std::unique_ptr<Array2dScalarReal64>(out);
}

std::unique_ptr<Array2dScalarReal64> RunRecGauss(Array2dScalarReal64* src, double sigma, int ox,
                                                 int oy, int N, std::string* printed = nullptr)
{
    Array2dScalarReal64* dst = nullptr;
    // Capturing stdout lets the tests compare what RecGauss prints, which depends on the orders.
    CaptureStdout();
    RecGauss(dst, src, sigma, sigma, ox, oy, N);
    const std::string out = GetCapturedStdout();
    if (printed)
        *printed = out;
    return std::unique_ptr<Array2dScalarReal64>(dst);
}

TEST(RecGauss, DerivativesAreCentralDifferencesOfTheSmoothedImage)
{
    auto src = Plane(15, 12, 0, Texture);
    const struct
    {
        int ox, oy;
        const char* printed;
    } cases[] = {{1, 0, ""}, {0, 1, ""},           {2, 0, ""},
                 {0, 2, ""}, {1, 1, "doing it\n"}, {2, 1, "doing it\n"}};
    for (const auto& c : cases) {
        std::string printed;
        auto result = RunRecGauss(src.get(), 1.4, c.ox, c.oy, 3, &printed);
        EXPECT_EQ(printed, c.printed);
        auto s = Smoothed(src.get(), 1.4, c.ox, c.oy, 3);
        // The differences written out over the mirrored smoothed image, x
        // first, each sum from 0.0 in tap order.
        const double taps[3][3] = {{0, 1, 0}, {-0.5, 0.0, 0.5}, {1.0, -2.0, 1.0}};
        const int w = 15, h = 12;
        std::vector<double> tmp(w * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sum = 0.0;
                for (int k = 0; k < 3; ++k)
                    sum += taps[c.ox][k] * s->Value(Mirror(x - 1 + k, w), y);
                // Order 0 takes the smoothed value as it stands instead of the summed taps.
                tmp[y * w + x] = c.ox ? sum : s->Value(x, y);
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sum = 0.0;
                for (int k = 0; k < 3; ++k)
                    sum += taps[c.oy][k] * tmp[Mirror(y - 1 + k, h) * w + x];
                // Exact equality: RecGauss must sum in this order, x before y.
                EXPECT_EQ(result->Value(x, y), c.oy ? sum : tmp[y * w + x])
                    << c.ox << c.oy << " at " << x << "," << y;
            }
    }
}

TEST(RecGauss, GivenResultGetsTheSameValues)
{
    auto src = Plane(14, 10, 0, Texture);
    // (Pure smoothing replaces a given result when the source needs a bordered
    // copy, so only derivatives are written into it.)
    for (int ox : {0, 1, 2})
        for (int oy : {0, 1, 2}) {
            if (ox == 0 && oy == 0)
                continue;
            auto fresh = RunRecGauss(src.get(), 1.1, ox, oy, 4);
            // A border of 3 suffices for the derivative results written into it.
            Array2dScalarReal64 given(14, 10, 3, 3);
            Array2dScalarReal64* dst = &given;
            CaptureStdout();
            RecGauss(dst, src.get(), 1.1, 1.1, ox, oy, 4);
            GetCapturedStdout();
            ASSERT_EQ(dst, &given);
            EXPECT_TRUE(FilterTest::SameBits(given, *fresh)) << ox << oy;
            // A fresh result has a border of 2N = 8 for N 4.
            EXPECT_EQ(fresh->BorderWidth(), 8);
        }
}

TEST(RecGauss, SmoothingOnlyPrintsNothingAndRampGivesSlopeOne)
{
    // The ramp rises by 2 per pixel across 60 columns.
    auto ramp = Plane(60, 8, 0, [](int x, int) { return 2.0 * x; });
    std::string printed;
    auto smooth = RunRecGauss(ramp.get(), 2.0, 0, 0, 3, &printed);
    EXPECT_EQ(printed, "");
    auto dx = RunRecGauss(ramp.get(), 2.0, 1, 0, 3);
    // Columns 22..37 lie far enough from both ends that the edge replication has no effect within
    // 1e-3.
    for (int y = 0; y < 8; ++y)
        for (int x = 22; x < 38; ++x) {
            EXPECT_NEAR(dx->Value(x, y), 2.0, 1e-3) << x;
            EXPECT_NEAR(smooth->Value(x, y), 2.0 * x, 1e-3) << x;
        }
}

TEST(RecGauss, SmallScaleOfOrderFiveSmoothsAnImpulseLikeAGaussian)
{
    auto impulse = Plane(21, 21, 0, [](int x, int y) { return x == 10 && y == 10 ? 1.0 : 0.0; });
    auto out = RunRecGauss(impulse.get(), 0.75, 0, 0, 5);
    double sum = 0.0, gauss = 0.0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            sum += out->Value(x, y);
            // 2 * 0.5625 is 2 * 0.75², the Gaussian's denominator for sigma 0.75.
            gauss += std::exp(-((x - 10) * (x - 10) + (y - 10) * (y - 10)) / (2 * 0.5625));
        }
    EXPECT_NEAR(sum, 1.0, 1e-5); // the tails reach the propagated border
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x) {
            const double g =
                std::exp(-((x - 10) * (x - 10) + (y - 10) * (y - 10)) / (2 * 0.5625)) / gauss;
            EXPECT_NEAR(out->Value(x, y), g, 0.006) << x << "," << y;
        }
}

TEST(RecGauss, RefusesDerivativeOrdersWithoutDifferenceKernel)
{
    auto src = Plane(5, 5, 0, Texture);
    // Orders 3 and -1 have no difference taps, so the result is null and an error is logged.
    for (int order : {3, -1}) {
        FilterTest::CategoryLog log("Oskavi.Core.Array.RecGauss");
        auto out = RunRecGauss(src.get(), 1.0, order, 0, 3);
        EXPECT_EQ(out, nullptr);
        EXPECT_NE(log.Text().find("ERROR RecGauss: derivative orders"), std::string::npos);
    }
    // A negative sigma is refused as well.
    auto refused = RunRecGauss(src.get(), -1.0, 0, 0, 3);
    EXPECT_EQ(refused, nullptr);
}

} // namespace
