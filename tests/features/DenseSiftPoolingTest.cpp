/*
 * Checks the SIFT pooling steps. DenseSiftQuantizeOrientation spreads each pixel's magnitude over
 * eight 45-degree orientation planes, split linearly between the two nearest bins.
 * ExtractDescriptor gathers a square block of cells, with the eight orientations of each cell side
 * by side, then normalises, clips at sClip and normalises again. MakeSpatial stores one such
 * descriptor per block position in a table.
 */
#include "features/DenseSiftPooling.h"

#include "features/DenseTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::DenseSiftQuantizeOrientation;
using Oskavi::Core::Feature::ExtractDescriptor;
using Oskavi::Core::Feature::MakeSpatial;
using Oskavi::Core::Feature::PointDescriptorTable;
using DenseTest::Planes;

// The clip threshold as a single-precision value widened to double, so expected values match the
// clipped ones exactly.
const double sClip = 0.20000000298023224;
const double sPi = 3.141592653589793;

// Eight w x h planes, plane o at (x, y) = value(o, x, y).
void Fill(Planes& planes, int w, int h, const std::function<double(int, int, int)>& value)
{
    // release hands each new plane to planes.p. The lambda's reference to o is used only during
    // that Plane call.
    for (int o = 0; o < 8; ++o)
        planes.p[o] = DenseTest::Plane(w, h, 0, [&](int x, int y) { return value(o, x, y); })
                          .release();
}

TEST(DenseSiftQuantizeOrientation, SplitsTheMagnitudeBetweenTheTwoNearestBins)
{
    // Bins are 45 degrees wide, bin 0 starting at angle 0; pi is taken in single
    // precision, hence the tolerance.
    struct Case
    {
        double angle;
        int bin;
        // Worked case 7pi/16: 7pi/16 over a bin width of pi/4 is 1.75, so bin 1 keeps 0.25 and bin
        // 2 gets 0.75. Negative angles wrap: -pi/8 becomes 7.5, split evenly between bins 7 and 0.
        double share; // of the magnitude in bin; the rest goes to bin + 1
    } cases[] = {
        {0.0, 0, 1.0},         {sPi / 8, 0, 0.5},      {sPi / 4, 1, 1.0},
        {sPi / 2, 2, 1.0},     {3 * sPi / 8, 1, 0.5},  {-sPi / 2, 6, 1.0},
        {-sPi / 8, 7, 0.5},    {-sPi / 4, 7, 1.0},     {sPi, 4, 1.0},
        {-3 * sPi / 4, 5, 1.0}, {7 * sPi / 16, 1, 0.25},
    };
    const int n = sizeof(cases) / sizeof(cases[0]);
    // One case per pixel along a single row.
    std::unique_ptr<Array2dScalarReal64> angle =
        DenseTest::Plane(n, 1, 1, [&](int x, int) { return cases[x].angle; });
    // Each pixel has a distinct magnitude, so a value placed at the wrong pixel is caught.
    std::unique_ptr<Array2dScalarReal64> magnitude =
        DenseTest::Plane(n, 1, 0, [](int x, int) { return 2.0 + x; });
    Planes planes;
    DenseSiftQuantizeOrientation<8>(planes.p, angle.get(), magnitude.get());
    for (int x = 0; x < n; ++x) {
        SCOPED_TRACE(cases[x].angle);
        const double g = 2.0 + x;
        std::vector<double> expected(8, 0.0);
        expected[cases[x].bin] += cases[x].share * g;
        // The rest goes to the next bin modulo 8, so bin 7 wraps onto bin 0.
        expected[(cases[x].bin + 1) % 8] += (1.0 - cases[x].share) * g;
        double sum = 0.0;
        for (int o = 0; o < 8; ++o) {
            ASSERT_EQ(planes.p[o]->Width(), n);
            EXPECT_EQ(planes.p[o]->BorderWidth(), 0);
            EXPECT_NEAR(planes.p[o]->Value(x, 0), expected[o], 1e-6 * g) << "bin " << o;
            sum += planes.p[o]->Value(x, 0);
        }
        // The split conserves the magnitude across the eight planes.
        EXPECT_NEAR(sum, g, 1e-12);
    }
}

TEST(DenseSiftQuantizeOrientation, AnglesThatAreNotFiniteGiveNothing)
{
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    std::unique_ptr<Array2dScalarReal64> angle =
        DenseTest::Plane(3, 1, 0, [&](int x, int) { return values[x]; });
    std::unique_ptr<Array2dScalarReal64> magnitude =
        DenseTest::Plane(3, 1, 0, [](int, int) { return 5.0; });
    Planes planes;
    DenseSiftQuantizeOrientation<8>(planes.p, angle.get(), magnitude.get());
    for (int o = 0; o < 8; ++o)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(planes.p[o]->Value(x, 0), 0.0);
}

TEST(ExtractDescriptor, GathersCellsWithTheirOrientationsSideBySide)
{
    // Nearly equal values: after normalisation each is about 1/sqrt(128), far
    // below the clip, so the output is the gathered block over its length.
    auto value = [](int o, int x, int y) { return 1000.0 + o + 10.0 * x + 100.0 * y; };
    Planes sampled;
    Fill(sampled, 7, 6, value);
    std::vector<double> out(128);
    // The block is 4 x 4 samples from origin (2, 1) in a 7 x 6 plane set. Output index (cy*4 +
    // cx)*8 + o puts the cells in row order, each with its orientations together.
    ExtractDescriptor<8>(out.data(), sampled.p, 2, 1, 4);
    double sumSquares = 0.0;
    for (int cy = 0; cy < 4; ++cy)
        for (int cx = 0; cx < 4; ++cx)
            for (int o = 0; o < 8; ++o)
                sumSquares += value(o, 2 + cx, 1 + cy) * value(o, 2 + cx, 1 + cy);
    const double length = std::sqrt(sumSquares);
    for (int cy = 0; cy < 4; ++cy)
        for (int cx = 0; cx < 4; ++cx)
            for (int o = 0; o < 8; ++o)
                EXPECT_NEAR(out[(cy * 4 + cx) * 8 + o], value(o, 2 + cx, 1 + cy) / length, 1e-15);
}

TEST(ExtractDescriptor, ClipsBetweenTwoNormalisations)
{
    // One value of 10 among 127 ones: first normalised to 10/sqrt(227), which
    // is clipped to the clip value; the renormalised result follows in closed
    // form.
    Planes sampled;
    Fill(sampled, 4, 4, [](int o, int x, int y) { return o == 3 && x == 1 && y == 2 ? 10.0 : 1.0; });
    std::vector<double> out(128);
    ExtractDescriptor<8>(out.data(), sampled.p, 0, 0, 4);
    // The sum of squares is 127 * 1 + 10 * 10 = 227.
    const double small = 1.0 / std::sqrt(227.0);
    const double length = std::sqrt(sClip * sClip + 127 * small * small);
    for (int i = 0; i < 128; ++i)
        EXPECT_NEAR(out[i], (i == (2 * 4 + 1) * 8 + 3 ? sClip : small) / length, 1e-12) << i;

    // An all-zero block stays zero.
    Planes zero;
    Fill(zero, 4, 4, [](int, int, int) { return 0.0; });
    // The all-zero block must not be divided by its zero length.
    ExtractDescriptor<8>(out.data(), zero.p, 0, 0, 4);
    for (double v : out)
        EXPECT_EQ(v, 0.0);
}

TEST(ExtractDescriptor, RandomBlocksAreClippedUnitVectors)
{
    // Whatever the block, the result is the first normalisation clipped and
    // scaled to unit length: no value was above the clip before the second
    // normalisation.
    std::mt19937 random(7);
    std::exponential_distribution<double> energy(1.0);
    Planes sampled;
    std::vector<double> values(8 * 5 * 5);
    for (double& v : values)
        v = energy(random) * energy(random) * 10.0;
    Fill(sampled, 5, 5, [&](int o, int x, int y) { return values[(y * 5 + x) * 8 + o]; });
    // Origins 0 and 1 on each axis are the only places a 4 x 4 block fits in a 5 x 5 plane.
    for (int y0 = 0; y0 < 2; ++y0)
        for (int x0 = 0; x0 < 2; ++x0) {
            std::vector<double> out(128);
            ExtractDescriptor<8>(out.data(), sampled.p, x0, y0, 4);
            std::vector<double> clipped(128);
            double sum = 0.0;
            for (int cy = 0; cy < 4; ++cy)
                for (int cx = 0; cx < 4; ++cx)
                    for (int o = 0; o < 8; ++o) {
                        const double v = values[((y0 + cy) * 5 + x0 + cx) * 8 + o];
                        clipped[(cy * 4 + cx) * 8 + o] = v;
                        sum += v * v;
                    }
            double clippedSum = 0.0;
            for (double& v : clipped) {
                // Clipping is applied after the first normalisation, value by value.
                v = std::min(v / std::sqrt(sum), sClip);
                clippedSum += v * v;
            }
            double outSum = 0.0;
            for (int i = 0; i < 128; ++i) {
                EXPECT_NEAR(out[i], clipped[i] / std::sqrt(clippedSum), 1e-12);
                outSum += out[i] * out[i];
            }
            EXPECT_NEAR(outSum, 1.0, 1e-12);
        }
}

TEST(MakeSpatial, OneRowPerBlockOfSamplesInRowOrder)
{
    // 25 x 25 samples (a 100 x 100 image with spacing 4 and cell 4): 22 x 22
    // blocks of 4 x 4, the first centred at 7.5.
    Planes sampled;
    Fill(sampled, 25, 25, [](int o, int x, int y) { return 1.0 + o + x + 2.0 * y; });
    // 25 - 4 + 1 = 22 block origins per axis, giving 484 rows.
    std::unique_ptr<PointDescriptorTable> table(MakeSpatial<8>(sampled.p, 4, 4, 4));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->GetSize(), 484);
    EXPECT_EQ(table->GetDescriptorLength(), 128);
    // Capacity is at least the size, as the rows were stored in the table's descriptor storage.
    EXPECT_GE(table->Descriptors().GetCapacity(), 484);
    for (int row : {0, 1, 21, 22, 483}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table->X()[row], 4 * (row % 22) + 7.5);
        EXPECT_EQ(table->Y()[row], 4 * (row / 22) + 7.5);
        EXPECT_EQ(table->Scale()[row], 0.0);
        EXPECT_EQ(table->Orientation()[row], 0.0);
        EXPECT_EQ(table->Cornerness()[row], 0.0);
        std::vector<double> expected(128);
        // Each row equals ExtractDescriptor at block origin (row % 22, row / 22), bit for bit.
        ExtractDescriptor<8>(expected.data(), sampled.p, row % 22, row / 22, 4);
        const double* stored = table->Descriptors().GetVectorData(row);
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ(stored[i], expected[i]);
    }

    // Fewer samples than cells along an axis: no rows.
    Planes narrow;
    Fill(narrow, 3, 10, [](int, int, int) { return 1.0; });
    // Three samples across cannot hold a 4-cell block, yet a table is still returned.
    std::unique_ptr<PointDescriptorTable> none(MakeSpatial<8>(narrow.p, 4, 4, 4));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetSize(), 0);
}

} // namespace
