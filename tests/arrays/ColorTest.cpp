/*
 * Checks the free color-model conversions on Vec3Real64 and Color::Convert, which maps a value
 * tagged with a ColorModel into another model. Expected values are fixed results of the formulas,
 * compared channel by channel within a tolerance. Round trips are compared with the starting
 * color. Edge cases cover near-gray hues that must not become NaN, the linear branch of Lab,
 * conversion to the same model, the two CMY scales and model values outside the enum.
 */
#include "arrays/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace Oskavi::Core::Array::Element;

// A tolerance of 0 demands exact equality. Each failing channel reports its index and the whole
// vector.
void ExpectNear(const Vec3Real64& got, const Vec3Real64& want, double tolerance)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], want[c], tolerance) << "channel " << c << " of " << got;
}

TEST(Color, RGBWhiteInXYZAndBack)
{
    // Full RGB white gives a Y just under 100, so this path scales 255 to about 100.
    const Vec3Real64 xyz = ColRGB2XYZ(Vec3Real64(255, 255, 255));
    ExpectNear(xyz, Vec3Real64(95.045385, 99.99978, 108.87531), 1e-11);
    // Back within the rounding of the six-digit coefficients.
    ExpectNear(ColXYZ2RGB(xyz), Vec3Real64(255, 255, 255), 0.01);
}

TEST(Color, HSIOfTheSystemsExamples)
{
    // This is 2π rounded to ten decimals. Pure red gets this value as its hue rather than 0, and
    // it is fed back in as an input below.
    const double fullTurn = 6.2831853072;
    struct Case
    {
        Vec3Real64 rgb, hsi;
    } cases[] = {
        {{10, 10, 10}, {0, 0, 10}},
        {{0, 0, 0}, {0, 1, 0}},
        {{255, 0, 0}, {fullTurn, 1, 85}},
        {{0, 255, 0}, {2 * M_PI / 3, 1, 85}},
    };
    // Gray has hue 0 and saturation 0, while black has saturation 1. Intensity is the channel
    // mean: (255 + 0 + 0) / 3 = 85 for red.
    for (const Case& c : cases)
        ExpectNear(ColRGB2HSI(c.rgb), c.hsi, 1e-9);
    ExpectNear(ColHSI2RGB(Vec3Real64(fullTurn, 1, 85)), Vec3Real64(255, 0, 0), 1e-6);
    // At hue 0 a saturation of 0.7 has no effect: all three channels come back exactly as the
    // intensity 42.
    ExpectNear(ColHSI2RGB(Vec3Real64(0, 0.7, 42)), Vec3Real64(42, 42, 42), 0);
}

TEST(Color, NearlyGrayPixelsGetAHueNeverNaN)
{
    // Rounding puts the acos argument of these just outside [-1, 1]; the
    // last one's squares underflow to 0.
    struct Case
    {
        Vec3Real64 rgb;
        double hue;
    } cases[] = {
        {{87.74045120292756, 16.986064014343636, 16.986064014343643}, 6.2831853072},
        {{106.31095244773984, 107.04165186676923, 107.04165186676916}, M_PI},
        {{1e-200, 0, 0}, 6.2831853072},
    };
    // The first two hues must land on a full turn and on π within 1e-12, and 1e-200 in red alone
    // must still give the red hue.
    for (const Case& c : cases) {
        const Vec3Real64 hsi = ColRGB2HSI(c.rgb);
        EXPECT_FALSE(std::isnan(hsi[0])) << c.rgb;
        EXPECT_NEAR(hsi[0], c.hue, 1e-12) << c.rgb;
    }
}

TEST(Color, LabCornerCases)
{
    // L = 100 with a = b = 0 gives the reference white (95.0, 100.0, 108.9). L = 5 falls on the
    // linear branch, where Y = L / 903.3 * 100.
    ExpectNear(ColLab2XYZ(Vec3Real64(100, 0, 0)), Vec3Real64(95.0, 100.0, 108.9), 1e-12);
    EXPECT_DOUBLE_EQ(ColLab2XYZ(Vec3Real64(5, 0, 0))[1], 5 / 903.3 * 100);
}

TEST(Color, ConvertBetweenEqualModelsCopiesBitForBit)
{
    for (int m = RGB; m <= HSI; ++m) {
        // memcmp is used because NaN never compares equal and -0.0 equals 0.0. Only a byte compare
        // shows that the value went through unchanged.
        const Color color(Vec3Real64(-0.0, NAN, 1e-300), static_cast<ColorModel>(m));
        const Color copy = color.Convert(static_cast<ColorModel>(m));
        EXPECT_EQ(copy.mModel, m);
        EXPECT_EQ(std::memcmp(&copy.mValue, &color.mValue, sizeof(Vec3Real64)), 0);
    }
}

TEST(Color, TwoScalesOfCMY)
{
    const Color red(Vec3Real64(255, 0, 0), RGB);
    // Convert takes CMY as 1 minus each RGB channel, so red becomes 1 - 255 = -254 and 1, 1. The
    // XYZ path uses 255 minus each channel and gives (0, 255, 255).
    const Color cmy = red.Convert(CMY);
    EXPECT_EQ(cmy.mModel, CMY);
    ExpectNear(cmy.mValue, Vec3Real64(-254, 1, 1), 0);
    ExpectNear(ColXYZ2CMY(ColRGB2XYZ(red.mValue)), Vec3Real64(0, 255, 255), 0.01);
}

TEST(Color, InvalidModelGivesBlackRGB)
{
    const Color c(Vec3Real64(1, 2, 3), Lab);
    // Both 7 and -1 lie outside the enum. As a target they give black in RGB; as a source,
    // converting to XYZ still answers with model RGB.
    for (int bad : {7, -1}) {
        const Color r = c.Convert(static_cast<ColorModel>(bad));
        EXPECT_EQ(r.mModel, RGB);
        ExpectNear(r.mValue, Vec3Real64(0, 0, 0), 0);
        const Color from(Vec3Real64(1, 2, 3), static_cast<ColorModel>(bad));
        EXPECT_EQ(from.Convert(XYZ).mModel, RGB);
    }
}

// Chains pinned by an independent computation of the formulas.
TEST(Color, ConversionChains)
{
    const Vec3Real64 orange(200, 120, 40);
    const Vec3Real64 lo(0.41198480000000004, 0.18288852, -0.03049120000000002);
    struct Case
    {
        Color from;
        ColorModel to;
        Vec3Real64 want;
    } cases[] = {
        {{orange, RGB}, Lab, {76.96081615544404, 8.33035451922215, 42.86904764559929}},
        {{orange, RGB}, Luv, {76.96081615544404, 35.98757419231018, 52.081446601416765}},
        {{orange, RGB}, LinearOpponent, lo},
        {{orange, CMY}, HSI, {3.6651914292085057, -0.6722689075630253, -119.0}},
        {{lo, LinearOpponent}, Lab, {76.96077548762501, 8.33036073337995, 42.868575450577076}},
        {{{50, 20, -30}, Lab}, HSI, {4.4054904085194435, 0.39604420187021816, 65.19435616902985}},
    };
    // Read as CMY, orange yields an intensity of (-199 - 119 - 39) / 3 = -119, the mean of 1 -
    // 200, 1 - 120 and 1 - 40. Going from LinearOpponent back to Lab lands within 5e-4 of orange's
    // own Lab, not on it.
    for (const Case& c : cases) {
        const Color got = c.from.Convert(c.to);
        EXPECT_EQ(got.mModel, c.to);
        // Each channel may differ by 1e-12 times its magnitude, or by 1e-12 absolute when the
        // magnitude is below 1.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got.mValue[k], c.want[k], 1e-12 * std::max(1.0, std::fabs(c.want[k])))
                << c.from.mModel << " to " << c.to << " channel " << k;
    }
}

// Every model reached from RGB comes back to the same color.
TEST(Color, RoundTripsThroughEveryModel)
{
    const Color orange(Vec3Real64(200, 120, 40), RGB);
    // Every model from CMY to HSI in the enum is visited, and only RGB is left out.
    for (int m = CMY; m <= HSI; ++m) {
        const Color there = orange.Convert(static_cast<ColorModel>(m));
        const Color back = there.Convert(RGB);
        EXPECT_EQ(back.mModel, RGB);
        // The opponent matrices are rounded to six digits.
        ExpectNear(back.mValue, orange.mValue, m == LinearOpponent ? 0.2 : 0.01);
    }
}

} // namespace
