/*
 * Tests the Lanczos-3 antialiased scalers. A hand-written horizontal pass is checked bit for bit
 * against ScaleAntialiasedHorizontal, and the vertical pass against the horizontal one on a
 * transposed image. The combined ScaleAntialiased is checked against its two passes in the order
 * it picks. Further tests cover value ranges, enlargement, empty target sizes and the factors
 * ScaleDownAntialiased accepts. Each scaler fills a result pointer passed by reference, and the
 * test then owns that pointer through a unique_ptr.
 */
#include "arrays/ScaleAntialiased.h"

#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;

// Builds a w by h three-channel image whose value at (x, y, c) comes from the given function.
std::unique_ptr<Array2dVec3UInt8> Image(int w, int h, unsigned char (*value)(int, int, int))
{
    return FilterTest::ColorImage(w, h, 1, value);
}

// Shifting x by 3 * c gives each channel a displaced copy of the same texture, so a mix-up between
// channels shows in the results.
unsigned char Textured(int x, int y, int c)
{
    return static_cast<unsigned char>(FilterTest::Texture(x + 3 * c, y));
}

// The horizontal pass written out as the scaling procedure states it: output
// column by output column, the weights in their float and double steps, then
// every row.
std::vector<double> HorizontalReference(const Array2dVec3UInt8& src, int newWidth)
{
    const double pi = 3.141592653589793;
    // Lanczos kernel with a = 3. It is 1 at 0 and 0 outside [-3, 3), so exactly 3 is already
    // outside; elsewhere it is sinc(x) times sinc(x / 3).
    auto lanczos = [pi](double x) {
        if (x == 0)
            return 1.0;
        if (x < -3 || x >= 3)
            return 0.0;
        return std::sin(pi * x) / (pi * x) * (std::sin(pi * (x / 3)) / (pi * (x / 3)));
    };
    const int w = static_cast<int>(src.Width()), h = static_cast<int>(src.Height());
    // Source pixels per output pixel, kept in float; 37 to 12 gives about 3.083. When enlarging
    // (scale < 1) the kernel is not widened, and the window reaches only half a pixel each way.
    const float scale = static_cast<float>(w) / static_cast<float>(newWidth);
    const float filterScale = scale < 1 ? 1.0f : scale;
    const float support = scale < 1 ? 0.5f : 3.0f * scale;
    std::vector<double> out(static_cast<std::size_t>(newWidth) * h * 3);
    for (int i = 0; i < newWidth; ++i) {
        // Centre of output pixel i in source coordinates, computed in double and then rounded to
        // float. For 37 to 12 and i = 0 this is 0.5 * 3.083, about 1.54.
        const float center = static_cast<float>((i + 0.5) * scale);
        // The window [floor(centre - support), ceil(centre + support)) is clipped to 0 at the left
        // and to w at the right.
        float lo = std::floor(center - support);
        const int start = lo < 0 ? 0 : static_cast<int>(lo);
        const int end =
            static_cast<int>(std::min(static_cast<float>(w), std::ceil(center + support)));
        std::vector<float> weight;
        float sum = 0;
        for (int j = start; j < end; ++j) {
            // Distance in kernel units from source pixel centre j + 0.5 to the output centre. The
            // float and double mix is kept exactly so that each weight rounds as it does in the
            // implementation.
            const double x = (static_cast<double>(static_cast<float>(j) - center) + 0.5) *
                             static_cast<double>(1 / filterScale);
            // Each weight is computed in double, stored as float and summed in float. Changing any
            // of these types would break the bit-exact comparison.
            weight.push_back(static_cast<float>(lanczos(x) * static_cast<double>(1 / filterScale)));
            sum += weight.back();
        }
        // If every weight in the window vanishes, a zero sum leaves the normaliser at 1 instead of
        // dividing by zero.
        const float normaliser = sum == 0 ? 1.0f : 1 / sum;
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < 3; ++c) {
                // Accumulates in double over the window, then normalises and clamps to [0, 255].
                // Negative kernel lobes can push a value outside that range next to a hard edge.
                double acc = 0.0;
                for (int j = start; j < end; ++j)
                    acc += weight[j - start] * static_cast<double>(src.Value(j, y, c));
                const double value = acc * normaliser;
                // Row-major layout with three channels per pixel, matching the index used in the
                // comparison below.
                out[(static_cast<std::size_t>(y) * newWidth + i) * 3 + c] =
                    value > 0 ? std::min(value, 255.0) : 0.0;
            }
    }
    return out;
}

// Passing a null destination makes ScaleAntialiasedHorizontal create the result; the caller then
// owns it.
std::unique_ptr<Array2dVec3Real64> Horizontal(Array2dVec3UInt8* src, int newWidth)
{
    Array2dVec3Real64* dst = nullptr;
    ScaleAntialiasedHorizontal(dst, src, newWidth);
    return std::unique_ptr<Array2dVec3Real64>(dst);
}

// Compares row memory with memcmp, so values that == treats as equal but whose bits differ count
// as different. Each row covers Width * 3 doubles starting at RowPtr.
bool SameBits(const Array2dVec3Real64& a, const Array2dVec3Real64& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (std::int64_t y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.RowPtr(y), b.RowPtr(y), a.Width() * 3 * sizeof(double)) != 0)
            return false;
    return true;
}

// The widths cover the same size (37), shrinking (12, 5, 1), enlarging (40, 111) and a width that
// does not divide 37 (19).
TEST(ScaleAntialiased, PassFollowsTheFloatAndDoubleStepsToTheBit)
{
    auto src = Image(37, 5, Textured);
    for (int newWidth : {37, 12, 5, 1, 40, 111, 19}) {
        auto result = Horizontal(src.get(), newWidth);
        ASSERT_EQ(result->Width(), newWidth);
        ASSERT_EQ(result->Height(), 5);
        const std::vector<double> want = HorizontalReference(*src, newWidth);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < newWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(result->Value(x, y, c), want[(y * newWidth + x) * 3 + c])
                        << newWidth << " at " << x << "," << y << "," << c;
    }
}

// Scaling a w x h image vertically must give, bit for bit, the horizontal result on its h x w
// transpose; 29 and 6 are swapped for this.
TEST(ScaleAntialiased, VerticalPassIsTheHorizontalPassOnTheTransposedImage)
{
    auto src = Image(6, 29, Textured);
    // The lambda swaps x and y, building the transpose.
    auto transposed = Image(29, 6, [](int x, int y, int c) { return Textured(y, x, c); });
    for (int size : {29, 10, 3, 50}) {
        Array2dVec3Real64* vertical = nullptr;
        ScaleAntialiasedVertical(vertical, src.get(), size);
        std::unique_ptr<Array2dVec3Real64> owner(vertical);
        auto horizontal = Horizontal(transposed.get(), size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < 6; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(vertical->Value(x, y, c), horizontal->Value(y, x, c)) << size;
    }
}

// In each case the expected first pass is the one whose intermediate image has fewer pixels,
// horizontal on a tie. For example, 40x30 to 61x20 gives 1830 pixels horizontal-first and 800
// vertical-first, so vertical first; 100x50 to 200x100 ties at 10000 and goes horizontal.
TEST(ScaleAntialiased, RunsTheCheaperPassFirst)
{
    const struct
    {
        int w, h, newW, newH;
        bool horizontalFirst;
    } cases[] = {{100, 50, 50, 50, true},
                 {50, 100, 50, 50, false},
                 {100, 50, 200, 100, true},
                 {40, 30, 31, 45, true},
                 {40, 30, 61, 20, false}};
    for (const auto& c : cases) {
        auto src = Image(c.w, c.h, Textured);
        // A non-null destination of the wrong size goes in. The checks below expect it at newW x
        // newH afterwards, and only the pointer left in dst is owned then.
        Array2dVec3Real64* dst = new Array2dVec3Real64(3, 3, 0, 0); // replaced
        ScaleAntialiased(dst, src.get(), c.newW, c.newH);
        std::unique_ptr<Array2dVec3Real64> owner(dst);
        ASSERT_EQ(dst->Width(), c.newW);
        ASSERT_EQ(dst->Height(), c.newH);
        Array2dVec3Real64* first = nullptr;
        Array2dVec3Real64* second = nullptr;
        if (c.horizontalFirst) {
            ScaleAntialiasedHorizontal(first, src.get(), c.newW);
            ScaleAntialiasedVertical(second, first, c.newH);
        } else {
            ScaleAntialiasedVertical(first, src.get(), c.newH);
            ScaleAntialiasedHorizontal(second, first, c.newW);
        }
        std::unique_ptr<Array2dVec3Real64> firstOwner(first), secondOwner(second);
        // Identical bits show that the combined scaler runs exactly these two passes, in this
        // order.
        EXPECT_TRUE(SameBits(*dst, *second))
            << c.w << "x" << c.h << " to " << c.newW << "x" << c.newH;
    }
}

// A flat image must stay at 128 to within float rounding of the normalised weights. A checkerboard
// of 3-pixel squares, whose edges make the kernel overshoot, must stay within [0, 255].
TEST(ScaleAntialiased, UniformStaysUniformAndRingingIsClamped)
{
    auto flat = Image(30, 20, [](int, int, int) -> unsigned char { return 128; });
    auto edges = Image(
        30, 20, [](int x, int y, int) -> unsigned char { return (x / 3 + y / 3) % 2 ? 255 : 0; });
    // Sizes: unchanged, shrunk in both axes, enlarged in both, and narrower but taller.
    for (auto size : {std::make_pair(30, 20), std::make_pair(7, 5), std::make_pair(61, 33),
                      std::make_pair(13, 40)}) {
        Array2dVec3Real64* uniform = nullptr;
        ScaleAntialiased(uniform, flat.get(), size.first, size.second);
        std::unique_ptr<Array2dVec3Real64> owner(uniform);
        Array2dVec3Real64* ringing = nullptr;
        ScaleAntialiased(ringing, edges.get(), size.first, size.second);
        std::unique_ptr<Array2dVec3Real64> ringingOwner(ringing);
        for (int y = 0; y < size.second; ++y)
            for (int x = 0; x < size.first; ++x)
                for (int c = 0; c < 3; ++c) {
                    EXPECT_NEAR(uniform->Value(x, y, c), 128.0, 1e-4);
                    EXPECT_GE(ringing->Value(x, y, c), 0.0);
                    EXPECT_LE(ringing->Value(x, y, c), 255.0);
                }
    }
}

TEST(ScaleAntialiased, EnlargingInterpolatesBetweenNeighbours)
{
    // Row values are 7, 27, 47, and so on, at 20 per pixel.
    auto row = Image(10, 1, [](int x, int, int) { return static_cast<unsigned char>(20 * x + 7); });
    auto wide = Horizontal(row.get(), 20);
    // Output 0 (centre 0.25) sees pixel 0 alone; output 1 (centre 0.75)
    // pixels 0 and 1 in the ratio L(-0.25) : L(0.75).
    EXPECT_NEAR(wide->Value(0, 0), 7.0, 1e-5);
    // Lanczos3 is the scaler's own kernel; output 1 is the normalised blend of pixels 0 and 1.
    const double a = Lanczos3(-0.25), b = Lanczos3(0.75);
    EXPECT_NEAR(wide->Value(1, 0), (a * 7 + b * 27) / (a + b), 1e-4);
    // Kernel edge cases: 1 at the centre, 0 at the support edge 3, and 0 for NaN.
    EXPECT_NEAR(Lanczos3(0.0), 1.0, 0.0);
    EXPECT_EQ(Lanczos3(3.0), 0.0);
    EXPECT_EQ(Lanczos3(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

// Each axis below 1, negative values included, becomes 0 while the other axis keeps its size. A
// result is still created.
TEST(ScaleAntialiased, TargetSizeBelowOneGivesAnEmptyImage)
{
    auto src = Image(10, 8, Textured);
    const struct
    {
        int newW, newH, wantW, wantH;
    } cases[] = {{0, 5, 0, 5}, {5, 0, 5, 0}, {-3, 5, 0, 5}, {-1, -1, 0, 0}};
    for (const auto& c : cases) {
        Array2dVec3Real64* dst = nullptr;
        ScaleAntialiased(dst, src.get(), c.newW, c.newH);
        std::unique_ptr<Array2dVec3Real64> owner(dst);
        ASSERT_NE(dst, nullptr);
        EXPECT_EQ(dst->Width(), c.wantW);
        EXPECT_EQ(dst->Height(), c.wantH);
    }
    // A negative width on the horizontal pass alone also gives width 0 and keeps the height of 8.
    auto narrow = Horizontal(src.get(), -4);
    EXPECT_EQ(narrow->Width(), 0);
    EXPECT_EQ(narrow->Height(), 8);
}

// From 100x50, factors 50.0 and 0.5 both give 50 x 25. Factors 1.0, 0, -2, 200, 100 and NaN give
// no result at all.
TEST(ScaleDownAntialiased, FactorsAndTargetSizes)
{
    auto src = Image(100, 50, Textured);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double s : {1.0, 0.0, -2.0, 200.0, 100.0, nan}) {
        Array2dVec3UInt8* dst = nullptr;
        ScaleDownAntialiased(dst, src.get(), s);
        EXPECT_EQ(dst, nullptr) << s;
    }
    for (double s : {50.0, 0.5}) {
        Array2dVec3UInt8* dst = nullptr;
        ScaleDownAntialiased(dst, src.get(), s);
        std::unique_ptr<Array2dVec3UInt8> owner(dst);
        ASSERT_NE(dst, nullptr);
        EXPECT_EQ(dst->Width(), 50);
        EXPECT_EQ(dst->Height(), 25);
        Array2dVec3Real64* scaled = nullptr;
        ScaleAntialiased(scaled, src.get(), 50, 25);
        std::unique_ptr<Array2dVec3Real64> scaledOwner(scaled);
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 50; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(dst->Value(x, y, c), static_cast<int>(scaled->Value(x, y, c)));
    }
    // A given result of the new size is written; one of another size is
    // refused.
    Array2dVec3UInt8 given(50, 25, 0, 0);
    // A given result that already has the new size is written in place, and the pointer is not
    // replaced.
    Array2dVec3UInt8* dst = &given;
    ScaleDownAntialiased(dst, src.get(), 0.5);
    EXPECT_EQ(dst, &given);
    // A given result of the wrong size is left alone (the 9 survives), and an ERROR is logged on
    // the function's category.
    Array2dVec3UInt8 wrong(40, 25, 0, 0);
    wrong.Value(0, 0, 0) = 9;
    dst = &wrong;
    FilterTest::CategoryLog log("Oskavi.Core.Array.ScaleDownAntialiased");
    ScaleDownAntialiased(dst, src.get(), 0.5);
    EXPECT_EQ(wrong.Value(0, 0, 0), 9);
    EXPECT_NE(log.Text().find("ERROR ScaleDownAntialiased: the given result of 40 x 25"),
              std::string::npos);
}

// 100x3 at 0.2 gives 20 by 0.6 pixels. The height below one becomes 0, and a result is still
// created.
TEST(ScaleDownAntialiased, TargetBelowOnePixelGivesAnEmptyImage)
{
    auto thin = Image(100, 3, Textured);
    Array2dVec3UInt8* dst = nullptr;
    ScaleDownAntialiased(dst, thin.get(), 0.2);
    std::unique_ptr<Array2dVec3UInt8> owner(dst);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(dst->Width(), 20);
    EXPECT_EQ(dst->Height(), 0);
}

} // namespace
