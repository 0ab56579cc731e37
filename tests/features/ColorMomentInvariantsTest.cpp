/*
 * Checks the 24 color moment invariants that ColorMoments::GetInvariants appends to a vector for a
 * real-valued RGB image, with or without a circular mask. The tests cover a constant image,
 * invariance when one channel is scaled, two values checked against moments summed here in long
 * double, NaN wherever an all-zero red channel takes part, and that the single-invariant functions
 * read the moments cached by the last GetInvariants call.
 */
#include "features/ColorMoments.h"

#include "RegionTestSupport.h"
#include "features/CreateCircleMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::CreateCircleMask;

const auto Image = RegionTest::RealImage;

// Values in 0.05 ... 0.95: no channel is 0 anywhere.
double Pseudorandom(int x, int y, int c)
{
    return 0.05 + 0.9 * RegionTest::PseudorandomValue(x, y, c);
}

std::vector<double> Invariants(Array2dVec3Real64* image, Array2dScalarReal64* mask = nullptr)
{
    ColorMoments moments;
    std::vector<double> out = {-1.0}; // appended to, not replaced
    // The mask flag follows whether a mask was given; the last two arguments stay fixed
    // throughout.
    moments.GetInvariants(out, image, mask != nullptr, mask, false, 10.0);
    // 24 invariants after the sentinel; the sentinel must survive, then is removed.
    EXPECT_EQ(out.size(), 25u);
    EXPECT_EQ(out[0], -1.0);
    out.erase(out.begin());
    return out;
}

TEST(ColorMomentInvariants, UniformColorGivesOnesThenZeros)
{
    auto image = Image(61, 61, [](int, int, int c) { return 0.2 + 0.3 * c; });
    std::unique_ptr<Array2dScalarReal64> mask(CreateCircleMask(61));
    for (Array2dScalarReal64* m : {static_cast<Array2dScalarReal64*>(nullptr), mask.get()}) {
        // A constant image gives 1 at positions 1 to 9 and 0 at 10 to 24, masked or not.
        const std::vector<double> values = Invariants(image.get(), m);
        for (int i = 0; i < 24; ++i)
            EXPECT_NEAR(values[i], i < 9 ? 1.0 : 0.0, 1e-9) << "position " << i + 1;
    }
}

TEST(ColorMomentInvariants, ScalingOneChannelChangesNothing)
{
    auto image = Image(23, 23, Pseudorandom);
    std::unique_ptr<Array2dScalarReal64> mask(CreateCircleMask(23));
    for (Array2dScalarReal64* m : {static_cast<Array2dScalarReal64*>(nullptr), mask.get()}) {
        const std::vector<double> reference = Invariants(image.get(), m);
        for (int channel = 0; channel < 3; ++channel) {
            auto scaled = Image(23, 23, [channel](int x, int y, int c) {
                // Only the chosen channel is multiplied by 0.37; the tolerance is relative, 1e-9
                // of the reference plus 1e-12.
                return Pseudorandom(x, y, c) * (c == channel ? 0.37 : 1.0);
            });
            const std::vector<double> values = Invariants(scaled.get(), m);
            for (int i = 0; i < 24; ++i)
                EXPECT_NEAR(values[i], reference[i], 1e-9 * std::fabs(reference[i]) + 1e-12)
                    << "channel " << channel << ", position " << i + 1;
        }
    }
    // They do depend on the colors' spatial layout.
    auto other = Image(23, 23, [](int x, int y, int c) { return Pseudorandom(y, x + 1, c); });
    const std::vector<double> a = Invariants(image.get());
    const std::vector<double> b = Invariants(other.get());
    EXPECT_GT(std::fabs(a[9] - b[9]), 1e-6);
}

TEST(ColorMomentInvariants, ValuesFromMomentsComputedInTheTest)
{
    // B02 of R and C11 of the pair RG from moments summed here.
    auto image = Image(9, 11, Pseudorandom);
    const std::vector<double> values = Invariants(image.get());
    // Moments are divided by the 9 × 11 = 99 pixels and use 1-based coordinates x + 1 and y + 1;
    // long double keeps the reference more precise than the doubles it is compared with.
    long double m[3][3][3] = {}; // [spatial: 00, 10, 01][power of R][power of G]
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 9; ++x) {
            const long double r = image->Value(x, y, 0), g = image->Value(x, y, 1);
            const long double spatial[3] = {1.0L, x + 1.0L, y + 1.0L};
            for (int s = 0; s < 3; ++s)
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        m[s][i][j] += spatial[s] * std::pow(r, i) * std::pow(g, j) / 99.0L;
        }
    // Position 1 is M00 of R squared over the square of M00 of R.
    EXPECT_NEAR(values[0], static_cast<double>(m[0][2][0] / (m[0][1][0] * m[0][1][0])), 1e-12);
    // det of rows (M10(u), M10(v), M10(0)), (M01 ...), (M00 ...) with u = R, v = G.
    const long double a = m[1][1][0], b = m[1][0][1], c = m[1][0][0];
    const long double d = m[2][1][0], e = m[2][0][1], f = m[2][0][0];
    const long double g = m[0][1][0], h = m[0][0][1], k = m[0][0][0];
    const long double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    // Position 10 divides the determinant by M00(R) × M00(G) × k, where k is the normalized pixel
    // count, 1.
    EXPECT_NEAR(values[9], static_cast<double>(det / (g * h * k)), 1e-10);
}

TEST(ColorMomentInvariants, ZeroChannelGivesNotANumberWhereItTakesPart)
{
    auto image =
        Image(15, 15, [](int x, int y, int c) { return c == 0 ? 0.0 : Pseudorandom(x, y, c); });
    const std::vector<double> values = Invariants(image.get());
    // Positions (1-based) of B02(R), C02, C02tilde, C11 of RG and RB, B12(R),
    // C12_1 and C12_2 of RG and RB, C12_3(RG) and C12_4(RB).
    const std::vector<int> withRed = {1, 4, 5, 7, 8, 10, 11, 13, 16, 17, 19, 20, 22, 24};
    for (int position = 1; position <= 24; ++position) {
        const bool expectNan =
            std::find(withRed.begin(), withRed.end(), position) != withRed.end();
        EXPECT_EQ(std::isnan(values[position - 1]), expectNan) << "position " << position;
    }
}

TEST(ColorMomentInvariants, UnknownPairReadsZerosAndGivesNotANumber)
{
    auto image = Image(7, 7, Pseudorandom);
    ColorMoments moments;
    std::vector<double> out;
    moments.GetInvariants(out, image.get(), false, nullptr, false, 10.0);
    // BR, XY and Q are not among the pairs or channels computed and give NaN.
    EXPECT_TRUE(std::isnan(moments.C02("BR")));
    EXPECT_TRUE(std::isnan(moments.C11("XY")));
    EXPECT_TRUE(std::isnan(moments.B12('Q')));
    // The invariant functions read the cache GetInvariants left.
    EXPECT_EQ(moments.C11("RG"), out[9]);
    // Position 24 is C12_4 of RB.
    EXPECT_EQ(moments.C12_4("RB"), out[23]);
}

} // namespace
