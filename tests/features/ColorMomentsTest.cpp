/*
 * Checks the moment cache of ColorMoments: the fixed order FillMomentCache lays entries out in,
 * values against two independent references, and the effect of masks, coordinate offsets and
 * Gaussian smoothing. DirectMoment sums each moment's definition pixel by pixel in long double,
 * while PlaneMoments repeats the whole-plane arithmetic factor by factor so the results can be
 * compared bit for bit. The SB and DB lookups are then checked against cache entries, including
 * the zero they read for moments outside the filled order, degree or channel names. Each
 * FillMomentCache call replaces the entries of the previous one rather than appending to them.
 */
#include "features/ColorMoments.h"

#include "RegionTestSupport.h"
#include "arrays/PixelArithmetic.h"
#include "arrays/RecGauss.h"
#include "features/CreateCircleMask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::CreateCircleMask;

// Image(w, h, f) builds a real image whose value at (x, y, channel) comes from f; Pseudorandom is
// one such f.
const auto Image = RegionTest::RealImage;
const auto Pseudorandom = RegionTest::PseudorandomValue;

// The moment computed straight from its definition, in long double.
double DirectMoment(const Array2dVec3Real64* image, const Array2dScalarReal64* mask, int p,
                    int q, int a, int b, int c, int offsetX = 0, int offsetY = 0)
{
    // Accumulating in long double gives the reference more precision than the doubles under test;
    // count is the sum of mask weights, so no mask gives width * height.
    long double sum = 0, count = 0;
    for (int y = 0; y < image->Height(); ++y)
        for (int x = 0; x < image->Width(); ++x) {
            const long double m = mask ? mask->Value(x, y) : 1.0L;
            // Coordinates are 1-based plus the offset: with offsetX 10 the pixel x = 0 enters as
            // 11.
            sum += std::pow(static_cast<long double>(offsetX + x + 1), p) *
                   std::pow(static_cast<long double>(offsetY + y + 1), q) *
                   std::pow(static_cast<long double>(image->Value(x, y, 0)), a) *
                   std::pow(static_cast<long double>(image->Value(x, y, 1)), b) *
                   std::pow(static_cast<long double>(image->Value(x, y, 2)), c) * m;
            count += m;
        }
    return static_cast<double>(sum / count);
}

// Order 1 gives three (p, q) pairs and degree 2 gives ten (a, b, c) triples, so 30 entries; pairs
// run (0,0), (0,1), (1,0) and triples by total degree, then R power, then G power.
TEST(ColorMoments, CacheOrderForOrder1Degree2)
{
    const auto image = Image(5, 4, Pseudorandom);
    ColorMoments moments;
    // Arguments, as all of these tests use them: image, spatial order, colour degree, whether to
    // apply the mask, the mask, whether to smooth, and the smoothing sigma.
    moments.FillMomentCache(image.get(), 1, 2, false, nullptr, false, 10.0);
    const auto& cache = moments.GetMomentCache();
    ASSERT_EQ(cache.size(), 30u);
    const int powers[10][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 2},
                               {0, 1, 1}, {0, 2, 0}, {1, 0, 1}, {1, 1, 0}, {2, 0, 0}};
    const int spatial[3][2] = {{0, 0}, {0, 1}, {1, 0}};
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 10; ++k) {
            // Spatial pair is the outer index and colour triple the inner, hence s * 10 + k.
            const ColorMoments::ColorMoment& m = cache[s * 10 + k];
            EXPECT_EQ(m.xOrder, spatial[s][0]);
            EXPECT_EQ(m.yOrder, spatial[s][1]);
            EXPECT_EQ(m.rDegree, powers[k][0]);
            EXPECT_EQ(m.gDegree, powers[k][1]);
            EXPECT_EQ(m.bDegree, powers[k][2]);
        }

    // Order 0 leaves only the (0,0) pair, so a refill shrinks the cache to 10 entries.
    moments.FillMomentCache(image.get(), 0, 2, false, nullptr, false, 10.0);
    EXPECT_EQ(moments.GetMomentCache().size(), 10u);
}

TEST(ColorMoments, ValuesMatchTheDefinition)
{
    const auto image = Image(9, 7, Pseudorandom);
    std::unique_ptr<Array2dScalarReal64> disc(CreateCircleMask(7));
    std::unique_ptr<Array2dScalarReal64> square(CreateCircleMask(9));
    const auto squareImage = Image(9, 9, Pseudorandom);
    struct Case
    {
        const Array2dVec3Real64* image;
        Array2dScalarReal64* mask;
        int order, degree, offsetX, offsetY;
    };
    const Case cases[] = {
        {image.get(), nullptr, 2, 3, 0, 0},
        {image.get(), nullptr, 1, 2, 10, -20},
        {squareImage.get(), square.get(), 1, 2, 0, 0},
    };
    for (const Case& c : cases) {
        ColorMoments moments;
        moments.SetOffsets(c.offsetX, c.offsetY);
        // FillMomentCache takes a non-const image, hence the cast; the mask flag is on exactly
        // when a mask is given.
        moments.FillMomentCache(const_cast<Array2dVec3Real64*>(c.image), c.order, c.degree,
                                c.mask != nullptr, c.mask, false, 10.0);
        // (p, q) pairs of each spatial order times (a, b, c) triples of each degree.
        std::size_t spatialCount = 0, colorCount = 0;
        // Example for order 2, degree 3: spatial 1 + 2 + 3 = 6, colour 1 + 3 + 6 + 10 = 20, so 120
        // entries.
        for (int o = 0; o <= c.order; ++o)
            spatialCount += o + 1;
        for (int d = 0; d <= c.degree; ++d)
            colorCount += (d + 1) * (d + 2) / 2;
        EXPECT_EQ(moments.GetMomentCache().size(), spatialCount * colorCount);
        for (const ColorMoments::ColorMoment& m : moments.GetMomentCache()) {
            const double expected = DirectMoment(c.image, c.mask, m.xOrder, m.yOrder, m.rDegree,
                                                 m.gDegree, m.bDegree, c.offsetX, c.offsetY);
            // The relative bound scales with the moment's size and the tiny absolute term keeps
            // moments near zero comparable; the streamed digits identify the failing moment.
            EXPECT_NEAR(m.value, expected, 1e-12 * std::fabs(expected) + 1e-15)
                << m.xOrder << m.yOrder << m.rDegree << m.gDegree << m.bDegree;
        }
    }
}

// The moments as whole-plane operations: coordinate and channel planes, their
// powers as products of planes, each moment's product plane built factor by
// factor (R^a copied, then G^b, B^c, x^p, y^q, mask) and summed with PixSum.
// The cache must hold exactly these values, to the last bit.
std::vector<double> PlaneMoments(Array2dVec3Real64* image, int order, int degree,
                                 Array2dScalarReal64* mask, bool smooth, double sigma,
                                 int offsetX, int offsetY)
{
    typedef std::unique_ptr<Array2dScalarReal64> Plane;
    const int w = static_cast<int>(image->Width()), h = static_cast<int>(image->Height());
    // Makes a w x h plane filled with one value; used for the planes of ones at power 0.
    auto constant = [w, h](double v) {
        Plane p(new Array2dScalarReal64(w, h, 0, 0));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p->Value(x, y) = v;
        return p;
    };
    // Mul is handed a null output pointer and the resulting pointer is then owned by the returned
    // Plane.
    auto product = [](const Plane& a, const Plane& b) {
        Array2dScalarReal64* out = nullptr;
        Mul(out, a.get(), b.get());
        return Plane(out);
    };
    // xs[k] and ys[k] hold the k-th power of the coordinate planes, channels[c][k] the k-th power
    // of channel c; index 0 is all ones.
    std::vector<Plane> xs, ys, channels[3];
    xs.push_back(constant(1.0));
    ys.push_back(constant(1.0));
    if (order >= 1) {
        xs.push_back(constant(0.0));
        ys.push_back(constant(0.0));
        // Same 1-based, offset coordinates as DirectMoment.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                xs[1]->Value(x, y) = offsetX + x + 1;
                ys[1]->Value(x, y) = offsetY + y + 1;
            }
    }
    // Each power is the previous power times the first, e.g. xs[3] = (x * x) * x; this grouping is
    // part of what the bit-exact comparison pins down.
    for (int k = 2; k <= order; ++k) {
        xs.push_back(product(xs[k - 1], xs[1]));
        ys.push_back(product(ys[k - 1], ys[1]));
    }
    for (int c = 0; c < 3; ++c) {
        channels[c].push_back(constant(1.0));
        Array2dScalarReal64* plane = nullptr;
        // The channel index is passed as c + 1, so R is requested as 1, as in the smoothing test
        // below.
        ProjectRange(plane, image, c + 1);
        // Smoothing replaces the channel plane before any power is formed, so powers are of
        // smoothed values.
        if (smooth) {
            Array2dScalarReal64* smoothed = nullptr;
            RecGauss(smoothed, plane, sigma, sigma, 0, 0, 1);
            delete plane;
            plane = smoothed;
        }
        channels[c].push_back(Plane(plane));
        for (int k = 2; k <= degree; ++k)
            channels[c].push_back(product(channels[c][k - 1], channels[c][1]));
    }
    // The normaliser is the total mask weight when a mask is given, otherwise the pixel count.
    const double n = mask ? PixSum(mask) : static_cast<double>(w) * h;
    std::vector<double> values;
    // Loops follow the cache order: order o, then x power p and y power q with p + q == o, then
    // degree d, then R, G and B powers summing to d; pairs off order o skip the degree loop
    // entirely.
    for (int o = 0; o <= order; ++o)
        for (int p = 0; p <= o; ++p)
            for (int q = 0; q <= o; ++q)
                for (int d = 0; d <= degree && p + q == o; ++d)
                    for (int a = 0; a <= d; ++a)
                        for (int b = 0; b <= d; ++b)
                            for (int c = 0; c <= d; ++c) {
                                if (a + b + c != d)
                                    continue;
                                // Factors are multiplied in a fixed order (R^a copied, then G^b,
                                // B^c, x^p, y^q, mask) because reordering floating-point products
                                // can change the last bits and break the exact comparison.
                                Array2dScalarReal64* t = nullptr;
                                Set(t, channels[0][a].get());
                                if (b > 0)
                                    Mul(t, t, channels[1][b].get());
                                if (c > 0)
                                    Mul(t, t, channels[2][c].get());
                                if (p > 0)
                                    Mul(t, t, xs[p].get());
                                if (q > 0)
                                    Mul(t, t, ys[q].get());
                                if (mask)
                                    Mul(t, t, mask);
                                values.push_back(PixSum(t) / n);
                                delete t;
                            }
    return values;
}

TEST(ColorMoments, ValuesEqualThePlaneByPlaneComputation)
{
    const auto image = Image(61, 61, Pseudorandom);
    const auto small = Image(13, 9, Pseudorandom);
    std::unique_ptr<Array2dScalarReal64> disc(CreateCircleMask(61));
    struct Case
    {
        Array2dVec3Real64* image;
        Array2dScalarReal64* mask;
        int order, degree;
        bool smooth;
        int offsetX, offsetY;
    };
    const Case cases[] = {
        {image.get(), disc.get(), 1, 2, false, 0, 0},
        {image.get(), nullptr, 1, 2, false, 0, 0},
        {image.get(), disc.get(), 2, 3, true, 5, -7},
        {small.get(), nullptr, 3, 4, false, 100, 3},
        {small.get(), nullptr, 0, 1, true, 0, 0},
    };
    for (const Case& c : cases) {
        ColorMoments moments;
        moments.SetOffsets(c.offsetX, c.offsetY);
        // Both sides use sigma 2.0, which matters only for the smoothed cases.
        moments.FillMomentCache(c.image, c.order, c.degree, c.mask != nullptr, c.mask, c.smooth,
                                2.0);
        const std::vector<double> expected = PlaneMoments(c.image, c.order, c.degree, c.mask,
                                                          c.smooth, 2.0, c.offsetX, c.offsetY);
        ASSERT_EQ(moments.GetMomentCache().size(), expected.size());
        // Exact equality: the cache must reproduce the plane computation bit for bit, not just
        // approximately.
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(moments.GetMomentCache()[k].value, expected[k])
                << "order " << c.order << " degree " << c.degree << " entry " << k;
    }
}

TEST(ColorMoments, UniformImageGivesPowersOfItsValue)
{
    const double v = 0.6;
    const int width = 8, height = 5;
    // Every channel of every pixel holds v, so every colour factor is a power of v.
    const auto image = Image(width, height, [v](int, int, int) { return v; });
    ColorMoments moments;
    moments.FillMomentCache(image.get(), 1, 2, false, nullptr, false, 10.0);
    for (const ColorMoments::ColorMoment& m : moments.GetMomentCache()) {
        const double color = std::pow(v, m.rDegree + m.gDegree + m.bDegree);
        // At order 1 at most one of xOrder and yOrder is 1; the mean of x over 1 ... 8 is 4.5 and
        // of y over 1 ... 5 is 3.
        const double spatial = m.xOrder ? (width + 1) / 2.0 : m.yOrder ? (height + 1) / 2.0 : 1.0;
        EXPECT_NEAR(m.value, color * spatial, 1e-13);
    }
    // SB reads (xOrder, yOrder, channel, degree); with colour degree 0 these are the plain
    // coordinate means 3.0 and 4.5, exact in binary.
    EXPECT_EQ(moments.SB(0, 1, 'R', 0), 3.0);
    EXPECT_EQ(moments.SB(1, 0, 'G', 0), 4.5);
}

TEST(ColorMoments, DiscMaskCountsOnlyItsPixels)
{
    // Outside the disc of the 61 x 61 mask the image holds values that would
    // dominate every moment if they were counted.
    std::unique_ptr<Array2dScalarReal64> mask(CreateCircleMask(61));
    // Inside the disc the channels hold 0.25, 0.5 and 0.75 for R, G and B.
    const auto image = Image(61, 61, [&mask](int x, int y, int c) {
        return mask->Value(x, y) == 1.0 ? 0.25 * (c + 1) : 1e6;
    });
    ColorMoments moments;
    moments.FillMomentCache(image.get(), 1, 2, true, mask.get(), false, 10.0);
    // Degree 0 with no spatial order is the normalised weight itself, 1; R^2 inside is 0.25^2 =
    // 0.0625 and G times B is 0.5 * 0.75.
    EXPECT_EQ(moments.SB(0, 0, 'R', 0), 1.0);
    EXPECT_NEAR(moments.SB(0, 0, 'R', 2), 0.0625, 1e-15);
    EXPECT_NEAR(moments.DB(0, 0, "GB", 1, 1), 0.5 * 0.75, 1e-15);
    // The disc is symmetric about the centre pixel, whose 1-based coordinate is (61 + 1) / 2 = 31,
    // so both coordinate means are 31.
    EXPECT_NEAR(moments.SB(1, 0, 'B', 0), 31.0, 1e-12);
    EXPECT_NEAR(moments.SB(0, 1, 'B', 0), 31.0, 1e-12);

    // With the mask flag off the mask is passed but ignored: the 1e6 values outside the disc push
    // the mean R far above 1000.
    moments.FillMomentCache(image.get(), 1, 2, false, mask.get(), false, 10.0);
    EXPECT_EQ(moments.SB(0, 0, 'R', 0), 1.0);
    EXPECT_GT(moments.SB(0, 0, 'R', 1), 1000.0);
}

TEST(ColorMoments, LookupsReadZeroForWhatWasNotComputed)
{
    const auto image = Image(6, 6, Pseudorandom);
    ColorMoments moments;
    // Before any fill every lookup reads 0.
    EXPECT_EQ(moments.SB(0, 0, 'R', 0), 0.0);
    moments.FillMomentCache(image.get(), 1, 2, false, nullptr, false, 10.0);
    // Spatial order 2 exceeds the filled order 1, 'X' is no channel and degree 3 exceeds the
    // filled degree 2; all read 0.
    EXPECT_EQ(moments.SB(2, 0, 'R', 1), 0.0);
    EXPECT_EQ(moments.SB(0, 0, 'X', 1), 0.0);
    EXPECT_EQ(moments.SB(0, 0, 'R', 3), 0.0);
    // "BR" reads 0 while "RB" below finds its moment, so the channel pair is looked up only in the
    // order shown.
    EXPECT_EQ(moments.DB(0, 0, "BR", 1, 1), 0.0);
    // A DB with one degree 0 equals the SB of the other channel.
    EXPECT_EQ(moments.DB(0, 0, "RG", 1, 0), moments.SB(0, 0, 'R', 1));
    EXPECT_EQ(moments.DB(1, 0, "RB", 0, 2), moments.SB(1, 0, 'B', 2));
    // Entry 15 is spatial pair 1, (0,1), times 10 plus triple 5, (0,1,1): G times B at y order 1.
    EXPECT_EQ(moments.DB(0, 1, "GB", 1, 1), moments.GetMomentCache()[15].value);
    // Entries 2 to 4 are the mean B, G and R.
    EXPECT_EQ(moments.GetMomentCache()[1].value, moments.SB(0, 0, 'B', 1));
    EXPECT_EQ(moments.GetMomentCache()[3].value, moments.SB(0, 0, 'R', 1));
}

TEST(ColorMoments, SmoothingComesBeforeThePowers)
{
    const auto image = Image(12, 10, Pseudorandom);
    ColorMoments moments;
    // Order 0 with degree 2 and sigma 1.5, smoothed.
    moments.FillMomentCache(image.get(), 0, 2, false, nullptr, true, 1.5);

    Array2dScalarReal64* red = nullptr;
    ProjectRange(red, image.get(), 1);
    std::unique_ptr<Array2dScalarReal64> redOwner(red);
    Array2dScalarReal64* smoothed = nullptr;
    RecGauss(smoothed, red, 1.5, 1.5, 0, 0, 1);
    std::unique_ptr<Array2dScalarReal64> smoothedOwner(smoothed);
    double sum = 0, sumSquares = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            sum += smoothed->Value(x, y);
            sumSquares += smoothed->Value(x, y) * smoothed->Value(x, y);
        }
    // 120 is the 12 x 10 pixel count; the second moment is the mean of the squared smoothed
    // values, not of smoothed squares.
    EXPECT_NEAR(moments.SB(0, 0, 'R', 1), sum / 120, 1e-14);
    EXPECT_NEAR(moments.SB(0, 0, 'R', 2), sumSquares / 120, 1e-14);
    moments.FillMomentCache(image.get(), 0, 2, false, nullptr, false, 1.5);
    // Without smoothing the same moment moves by more than 1e-3, so the test can tell the two
    // paths apart.
    EXPECT_GT(std::fabs(moments.SB(0, 0, 'R', 2) - sumSquares / 120), 1e-3);
}

} // namespace
