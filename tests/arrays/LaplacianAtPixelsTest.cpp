#include "arrays/LaplacianAtPixels.h"

#include "arrays/Laplacian.h"
#include "arrays/PixelArithmetic.h"

#include "FilterTestHelpers.h"
#include "support/LogCapture.h"
#include "support/MemoryRoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using namespace Oskavi::Core::Array;
using FilterTest::Plane;
using FilterTest::Texture;
typedef LaplacianAtPixels::Pixel Pixel;

// Ladder scale j of the Harris-Laplace detector, 0.75 2^(j / 4): j = 20 gives
// 241 taps with truncation 5.
double Ladder(int j)
{
    return 0.75 * std::pow(1.189207115002721, j);
}

// Every pixel within `band` of an edge, and every pixel of the rows and
// columns through the centre: the mirrored rows and columns on every side,
// runs of consecutive rows and lone pixels.
std::vector<Pixel> EdgesAndCentreLines(int w, int h, int band)
{
    std::vector<Pixel> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < band || y < band || x >= w - band || y >= h - band || x == w / 2 ||
                y == h / 2)
                pixels.push_back(Pixel{x, y});
    return pixels;
}

// A fixed scatter of pixels in random order, each twice.
std::vector<Pixel> Scattered(int w, int h, int count)
{
    std::mt19937 random(17);
    std::vector<Pixel> pixels;
    for (int i = 0; i < count; ++i)
        pixels.push_back(Pixel{static_cast<std::int32_t>(random() % w),
                               static_cast<std::int32_t>(random() % h)});
    const std::vector<Pixel> once = pixels;
    pixels.insert(pixels.begin() + count / 2, once.rbegin(), once.rend());
    return pixels;
}

// How many of the pixels differ in any bit from the whole-plane Laplacian.
int CountDifferences(const Array2dScalarReal64& whole, const std::vector<Pixel>& pixels,
                     const std::vector<double>& values)
{
    int differences = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const double want = whole.Value(pixels[i].mX, pixels[i].mY);
        differences += std::memcmp(&want, &values[i], sizeof want) != 0;
    }
    return differences;
}

// The values at the pixels are the whole-plane Laplacian's to the bit: near
// every edge, on planes smaller than the kernels (cut to the plane's width or
// height), at the largest scales and with several chosen pixels sharing a
// column.
TEST(LaplacianAtPixels, EqualsTheWholePlaneLaplacianBitForBit)
{
    struct Case
    {
        int width;
        int height;
        double sigma;
        int power;
        double truncation;
    };
    const Case cases[] = {
        {40, 30, Ladder(0), 2, 5.0},    // 9 taps
        {40, 30, Ladder(8), 2, 5.0},    // 31 taps
        {9, 9, Ladder(12), 2, 5.0},     // cut to 9 taps both ways
        {13, 60, Ladder(10), 2, 5.0},   // 13 taps along x, 43 along y
        {300, 20, Ladder(20), 2, 5.0},  // 241 taps along x, 19 along y
        {20, 300, Ladder(20), 2, 5.0},  // 19 along x, 241 along y
        {250, 245, Ladder(20), 2, 5.0}, // 241 both ways
        {250, 245, Ladder(19), 1, 3.0}, // another power and truncation
        {64, 48, 2.2, 0, 5.0},
    };
    for (const Case& c : cases) {
        auto plane = Plane(c.width, c.height, 0, Texture);
        Array2dScalarReal64* whole = nullptr;
        Laplacian(whole, plane.get(), c.sigma, c.power, false, c.truncation);
        std::unique_ptr<Array2dScalarReal64> wholeOwner(whole);
        ASSERT_TRUE(whole);
        LaplacianAtPixels atPixels(plane.get(), 0);
        ASSERT_TRUE(atPixels.Valid());
        for (const std::vector<Pixel>& pixels :
             {EdgesAndCentreLines(c.width, c.height, 3), Scattered(c.width, c.height, 40)}) {
            std::vector<double> values(pixels.size(), -1.0);
            ASSERT_TRUE(
                atPixels.Evaluate(pixels, c.sigma, c.power, c.truncation, values.data()));
            EXPECT_EQ(CountDifferences(*whole, pixels, values), 0)
                << c.width << " x " << c.height << " at sigma " << c.sigma << ", "
                << pixels.size() << " pixels";
        }
    }
}

TEST(LaplacianAtPixels, ReadsTheChosenChannel)
{
    Array2dVec3Real64 color(37, 29, 2, 2);
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 37; ++x)
            for (int c = 0; c < 3; ++c)
                color.Value(x, y, c) = Texture(x + 11 * c, y + 3 * c);
    const std::vector<Pixel> pixels = EdgesAndCentreLines(37, 29, 2);
    for (int c = 0; c < 3; ++c) {
        Array2dScalarReal64* plane = nullptr;
        ProjectRange(plane, &color, c + 1);
        std::unique_ptr<Array2dScalarReal64> planeOwner(plane);
        Array2dScalarReal64* whole = nullptr;
        Laplacian(whole, plane, Ladder(9), 2, false, 5.0);
        std::unique_ptr<Array2dScalarReal64> wholeOwner(whole);
        LaplacianAtPixels atPixels(&color, c);
        std::vector<double> values(pixels.size());
        ASSERT_TRUE(atPixels.Evaluate(pixels, Ladder(9), 2, 5.0, values.data()));
        EXPECT_EQ(CountDifferences(*whole, pixels, values), 0) << "channel " << c;
    }
}

TEST(LaplacianAtPixels, RefusesKernelsTheFilterRefuses)
{
    auto plane = Plane(12, 10, 0, Texture);
    LaplacianAtPixels atPixels(plane.get(), 0);
    const std::vector<Pixel> pixels = {{3, 4}};
    const double refused[][2] = {{0.0, 5.0}, {-1.0, 5.0}, {1.0, -0.5}, {NAN, 5.0}, {1.0, NAN}};
    for (const auto& r : refused) {
        LumivexTest::LogCapture log;
        double value = 0.0;
        EXPECT_FALSE(atPixels.Evaluate(pixels, r[0], 2, r[1], &value));
        EXPECT_EQ(log.Count("ERROR"), 1u) << r[0] << " " << r[1];
    }
    // No pixels: nothing to compute.
    EXPECT_TRUE(atPixels.Evaluate({}, 1.0, 2, 5.0, nullptr));
}

TEST(LaplacianAtPixels, WorkingStoresTheGuardRefusesFailTheCall)
{
    // A tall plane: the four stores along its 4000 rows take about 32 KB
    // each, the kernels a few hundred bytes; 16 KB are left for them all.
    auto plane = Plane(12, 4000, 0, Texture);
    LaplacianAtPixels atPixels(plane.get(), 0);
    const std::vector<Pixel> pixels = {{3, 4}, {5, 3999}};
    std::vector<double> values(pixels.size());
    ArraySystem& system = ArraySystem::Instance();
    const std::int32_t refusals = system.RefusalCount();
    {
        LumivexTest::MemoryRoom room(16 << 10);
        LumivexTest::LogCapture log;
        EXPECT_FALSE(atPixels.Evaluate(pixels, 1.0, 2, 5.0, values.data()));
        EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Array.LaplacianAtPixels",
                            "LaplacianAtPixels: no memory to filter 2 pixels of a 12 x 4000 plane"))
            << ::testing::PrintToString(log.Of("ERROR"));
    }
    EXPECT_EQ(system.RefusalCount(), refusals + 1) << "counted as memory that ran out";
    // With the room back, the same call computes.
    EXPECT_TRUE(atPixels.Evaluate(pixels, 1.0, 2, 5.0, values.data()));
}

} // namespace
