/*
 * Tests Resample of three-channel uint8 images against a per-channel reference. The reference
 * samples bilinearly at x / sx, uses background 0 from the source's last column and row on,
 * smooths with RecGauss (sigma 0.75, N 3), and then truncates and clamps to 0..255. Further tests
 * check how values fall toward that background, how negative undershoot saturates, and how empty
 * targets and sources are handled.
 */
#include "arrays/Resample.h"

#include "arrays/GeometricOp.h"
#include "arrays/RecGauss.h"

#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace Oskavi::Core::Array;

std::unique_ptr<Array2dVec3UInt8> Image(int w, int h, unsigned char (*value)(int, int, int))
{
    return FilterTest::ColorImage(w, h, 0, value);
}

unsigned char Textured(int x, int y, int c)
{
    // Shifting y by 4 * c gives each channel different values.
    return static_cast<unsigned char>(FilterTest::Texture(x, y + 4 * c));
}

std::unique_ptr<Array2dVec3UInt8> RunResample(Array2dVec3UInt8* src, int w, int h)
{
    Array2dVec3UInt8* dst = nullptr;
    Resample(dst, src, w, h);
    return std::unique_ptr<Array2dVec3UInt8>(dst);
}

// One channel resampled step by step: bilinear samples at (x / sx, y / sy),
// background 0 from the source's last column and row on, then the recursive
// smoothing.
std::unique_ptr<Array2dScalarReal64> SmoothedChannel(const Array2dVec3UInt8& src, int c, int w,
                                                     int h)
{
    const int sw = static_cast<int>(src.Width()), sh = static_cast<int>(src.Height());
    // Scale factors are target size over source size. For example, 13 → 61 gives sx = 61 / 13 ≈
    // 4.69.
    const double sx = w / static_cast<double>(sw), sy = h / static_cast<double>(sh);
    auto sampled = FilterTest::Plane(w, h, 0, [&](int x, int y) {
        const double u = x / sx, v = y / sy;
        // Bilinear sampling needs column ix + 1, so any u at or past sw - 1 gives 0.
        if (u >= sw - 1 || v >= sh - 1)
            return 0.0;
        const int ix = static_cast<int>(u), iy = static_cast<int>(v);
        // For example, u 2.25 gives ix 2 and fx 0.25, which weights column 2 by 0.75 and column 3
        // by 0.25.
        const double fx = u - ix, fy = v - iy;
        return (1 - fx) * (1 - fy) * src.Value(ix, iy, c) +
               fx * (1 - fy) * src.Value(ix + 1, iy, c) + (1 - fx) * fy * src.Value(ix, iy + 1, c) +
               fx * fy * src.Value(ix + 1, iy + 1, c);
    });
    Array2dScalarReal64* smoothed = nullptr;
    RecGauss(smoothed, sampled.get(), 0.75, 0.75, 0, 0, 3);
    return std::unique_ptr<Array2dScalarReal64>(smoothed);
}

TEST(Resample, SamplesBilinearlyThenSmoothsEachChannel)
{
    auto src = Image(13, 11, Textured);
    for (auto size : {std::make_pair(13, 11), std::make_pair(61, 61), std::make_pair(7, 20)}) {
        auto dst = RunResample(src.get(), size.first, size.second);
        ASSERT_EQ(dst->Width(), size.first);
        ASSERT_EQ(dst->Height(), size.second);
        // The border is 2N = 6 for N 3.
        EXPECT_EQ(dst->BorderWidth(), 6);
        for (int c = 0; c < 3; ++c) {
            auto want = SmoothedChannel(*src, c, size.first, size.second);
            for (int y = 0; y < size.second; ++y)
                for (int x = 0; x < size.first; ++x) {
                    const double v = want->Value(x, y);
                    // Truncation of values within rounding of an integer may
                    // go either way between the two sampling formulas.
                    const double t = std::trunc(v);
                    // Values this close to an integer are skipped.
                    if (std::fabs(v - std::round(v)) < 1e-9)
                        continue;
                    // The expected byte is the truncated value clamped to 0..255.
                    EXPECT_EQ(dst->Value(x, y, c), t < 0     ? 0
                                                   : t > 255 ? 255
                                                             : t)
                        << size.first << " " << c << " at " << x << "," << y;
                }
        }
    }
}

TEST(Resample, LastColumnAndRowComeFromTheBackground)
{
    auto flat = Image(10, 10, [](int, int, int) -> unsigned char { return 200; });
    for (int size : {10, 20}) {
        auto dst = RunResample(flat.get(), size, size);
        // Far from the background the smoothing keeps 200; toward the last
        // column and row it falls away.
        EXPECT_NEAR(dst->Value(2, 2, 1), 200, 1);
        // At size 10, u = 9 for the last column reaches sw - 1, so that column is background and
        // the smoothing pulls it below 120.
        EXPECT_LT(dst->Value(size - 1, 2, 0), 120) << size;
        EXPECT_LT(dst->Value(2, size - 1, 2), 120) << size;
    }
    auto twice = RunResample(flat.get(), 20, 20);
    // At size 20, u = x / 2 reaches 9 from x 18 on, so column 17 is still bright and column 18 is
    // darker.
    EXPECT_GT(twice->Value(17, 5, 0), twice->Value(18, 5, 0));
}

TEST(Resample, UndershootNextToTheBackgroundSaturatesToZero)
{
    // A bright image: the smoothing of the step down to the background column
    // overshoots below 0 just beyond it, which must stay dark.
    auto bright = Image(20, 20, [](int, int, int) -> unsigned char { return 255; });
    // 20 → 61 puts the background step inside the image, and the reference channel dips below 0
    // past it.
    auto channel = SmoothedChannel(*bright, 0, 61, 61);
    auto dst = RunResample(bright.get(), 61, 61);
    bool undershoot = false;
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 61; ++x) {
            if (channel->Value(x, y) < 0) {
                undershoot = true;
                EXPECT_EQ(dst->Value(x, y, 0), 0) << x << "," << y;
            }
            EXPECT_LE(dst->Value(x, y, 0), 255);
        }
    EXPECT_TRUE(undershoot);
    auto wide = RunResample(bright.get(), 30, 30);
    // At size 30, u = 29 / 1.5 ≈ 19.3 ≥ 19, so the corner is background and below 128.
    EXPECT_LT(wide->Value(29, 29, 0), 128);
}

TEST(Resample, EmptyTargetsAndSources)
{
    auto src = Image(5, 5, Textured);
    // A zero-width target still gives an array, of size 0 x 7.
    auto none = RunResample(src.get(), 0, 7);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Width(), 0);
    EXPECT_EQ(none->Height(), 7);
    Array2dVec3UInt8 empty(0, 3, 0, 0);
    FilterTest::CategoryLog log("Oskavi.Core.Array.Resample");
    // A zero-width source is refused with a null result and an error naming its size.
    EXPECT_EQ(RunResample(&empty, 4, 4), nullptr);
    EXPECT_NE(log.Text().find("ERROR Resample: the source of 0 x 3"), std::string::npos);
}

} // namespace
