/*
 * Checks the Laplacian on gray and three-channel arrays. A constant image must give zero. The
 * result must equal the sum of the two second derivatives times sigma to the power chosen. The
 * color form must be the sum of the per-channel results, and refused parameters must leave no
 * result or leave the given one untouched. Each result comes back through a pointer argument, and
 * Lap wraps it for ownership.
 */
#include "arrays/Laplacian.h"

#include "arrays/GaussDerivative.h"
#include "arrays/RecGauss.h"

#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Oskavi::Core::Array;
using FilterTest::Plane;
using FilterTest::SameBits;
using FilterTest::Texture;

// Starts the destination at null so Laplacian makes the result itself, then takes ownership of
// whatever it left, which is null when the call is refused.
std::unique_ptr<Array2dScalarReal64> Lap(Array2dScalarReal64* src, double sigma, int power,
                                         bool recursive, double d)
{
    Array2dScalarReal64* dst = nullptr;
    Laplacian(dst, src, sigma, power, recursive, d);
    return std::unique_ptr<Array2dScalarReal64>(dst);
}

TEST(Laplacian, ConstantImageGivesZero)
{
    // The central differences of the recursive form cancel exactly; the
    // sampled second-derivative taps sum to zero only as far as sampling and
    // truncation allow (a constant of 140 gives about -3.7 at sigma 1.5).
    auto flat = Plane(12, 9, 0, [](int, int) { return 140.0; });
    auto recursive = Lap(flat.get(), 1.5, 2, true, 3.0);
    auto sampled = Lap(flat.get(), 1.5, 2, false, 3.0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            EXPECT_NEAR(recursive->Value(x, y), 0.0, 1e-9);
            // The bound of 4.2 (0.03 times 140) is wide enough for the -3.7 of the sampled form
            // noted above.
            EXPECT_NEAR(sampled->Value(x, y), 0.0, 0.03 * 140.0);
        }
}

// Uses exact equality, so Laplacian must form the same sum in the same order of operations as this
// reference. With sigma 1.7, power 0 scales by 1, power 1 by 1.7 and power 2 by 2.89.
TEST(Laplacian, IsTheScaledSumOfTheSecondDerivatives)
{
    auto src = Plane(16, 13, 0, Texture);
    const double sigma = 1.7;
    for (bool recursive : {false, true}) {
        Array2dScalarReal64* xx = nullptr;
        Array2dScalarReal64* yy = nullptr;
        if (recursive) {
            // RecGauss writes to stdout; the text is captured and thrown away so it does not
            // clutter the test output.
            testing::internal::CaptureStdout();
            RecGauss(xx, src.get(), sigma, sigma, 2, 0, 3);
            RecGauss(yy, src.get(), sigma, sigma, 0, 2, 3);
            testing::internal::GetCapturedStdout();
        } else {
            GaussDerivative(xx, src.get(), sigma, 2, 0, 3.0);
            GaussDerivative(yy, src.get(), sigma, 0, 2, 3.0);
        }
        std::unique_ptr<Array2dScalarReal64> xxOwner(xx), yyOwner(yy);
        for (int power : {0, 1, 2}) {
            // The recursive form is given 3.9 as its last argument but must match RecGauss called
            // with 3, to the bit.
            auto l = Lap(src.get(), sigma, power, recursive, recursive ? 3.9 : 3.0);
            const double factor = power == 0 ? 1.0 : power == 1 ? sigma : sigma * sigma;
            for (int y = 0; y < 13; ++y)
                for (int x = 0; x < 16; ++x)
                    EXPECT_EQ(l->Value(x, y), (xx->Value(x, y) + yy->Value(x, y)) * factor);
        }
    }
}

TEST(Laplacian, ColorFormSumsTheChannels)
{
    // The color operand has a border of one pixel and gray3 has none, so the color form must read
    // only inner pixels. Channel c holds the texture shifted by 5 c columns.
    Array2dVec3Real64 color(11, 8, 1, 1);
    Array2dVec3Real64 gray3(11, 8, 0, 0);
    auto gray = Plane(11, 8, 0, Texture);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 11; ++x)
            for (int c = 0; c < 3; ++c) {
                color.Value(x, y, c) = Texture(x + 5 * c, y);
                gray3.Value(x, y, c) = Texture(x, y);
            }
    for (bool recursive : {false, true}) {
        Array2dScalarReal64* sum = nullptr;
        Laplacian(sum, &color, 1.2, 2, recursive, 3.0);
        std::unique_ptr<Array2dScalarReal64> sumOwner(sum);
        // Each channel is rebuilt as a gray plane of its own, to serve as the per-channel
        // reference for the sum.
        std::unique_ptr<Array2dScalarReal64> channel[3];
        for (int c = 0; c < 3; ++c) {
            auto plane = Plane(11, 8, 0, [c](int x, int y) { return Texture(x + 5 * c, y); });
            channel[c] = Lap(plane.get(), 1.2, 2, recursive, 3.0);
        }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 11; ++x)
                EXPECT_EQ(sum->Value(x, y), channel[0]->Value(x, y) + channel[1]->Value(x, y) +
                                                channel[2]->Value(x, y));

        // Three equal channels give three times the gray Laplacian.
        Array2dScalarReal64* triple = nullptr;
        // Power 1 here, so the factor of sigma is checked through the color path as well.
        Laplacian(triple, &gray3, 1.2, 1, recursive, 3.0);
        std::unique_ptr<Array2dScalarReal64> tripleOwner(triple);
        auto single = Lap(gray.get(), 1.2, 1, recursive, 3.0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 11; ++x)
                EXPECT_EQ(triple->Value(x, y), 3.0 * single->Value(x, y));
    }
}

// Sigma 0 for the sampled form and a last argument of 0 for the recursive form are both refused,
// and neither leaves an array behind.
TEST(Laplacian, RefusedDerivativeLeavesNoResult)
{
    auto src = Plane(6, 6, 0, Texture);
    EXPECT_EQ(Lap(src.get(), 0.0, 1, false, 3.0), nullptr);
    EXPECT_EQ(Lap(src.get(), 1.0, 1, true, 0.0), nullptr);
}

TEST(Laplacian, RefusedColorFormLeavesTheResultAsItWas)
{
    Array2dVec3Real64 color(6, 6, 0, 0);
    Array2dScalarReal64* none = nullptr;
    Laplacian(none, &color, 0.0, 2, false, 3.0);
    EXPECT_EQ(none, nullptr);

    // A destination that is already allocated must be neither replaced nor written on refusal.
    // Both the marked 7.5 and the untouched 0 must stay as they were.
    Array2dScalarReal64 given(6, 6, 0, 0);
    given.Value(2, 3) = 7.5;
    Array2dScalarReal64* givenPtr = &given;
    Laplacian(givenPtr, &color, 0.0, 2, false, 3.0);
    EXPECT_EQ(given.Value(2, 3), 7.5);
    EXPECT_EQ(given.Value(0, 0), 0.0);
}

} // namespace
