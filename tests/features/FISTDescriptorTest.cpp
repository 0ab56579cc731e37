#include "features/FISTDescriptor.h"

#include "arrays/RecGauss.h"
#include "support/LogCapture.h"
#include "support/TimerText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::FeatureDefinition;
using Oskavi::Core::Feature::PointDescriptorTable;
typedef Oskavi::Core::Feature::FISTDescriptor<4, 8> Fist;
typedef std::unique_ptr<Array2dScalarReal64> PlanePtr;

const double kPi = 3.14159265358979323846;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A gray image with a fixed pseudo-random texture (values 0..255) and a
// border, so that nothing depends on what a border holds.
PlanePtr Texture(int width, int height)
{
    PlanePtr plane(new Array2dScalarReal64(width, height, 3, 3));
    unsigned state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            const double noise = (state >> 16) % 64;
            plane->Value(x, y) = 100 + 80 * std::sin(x * 0.31 + y * 0.17) + noise;
        }
    return plane;
}

// Gradient magnitude and orientation (-atan2(Ly, Lx), y pointing down) of a
// channel at sigma.
struct Gradients
{
    Gradients(Array2dScalarReal64* channel, double sigma)
    {
        Array2dScalarReal64* gx = nullptr;
        Array2dScalarReal64* gy = nullptr;
        RecGauss(gx, channel, sigma, sigma, 1, 0, 3);
        RecGauss(gy, channel, sigma, sigma, 0, 1, 3);
        magnitude.reset(gx);
        orientation.reset(gy);
        for (int y = 0; y < gx->Height(); ++y)
            for (int x = 0; x < gx->Width(); ++x) {
                const double lx = gx->Value(x, y);
                const double ly = gy->Value(x, y);
                gx->Value(x, y) = std::sqrt(lx * lx + ly * ly);
                gy->Value(x, y) = -std::atan2(ly, lx);
            }
    }
    PlanePtr magnitude;
    PlanePtr orientation;
};

struct Point
{
    double x, y, scale, orientation;
};

std::unique_ptr<PointDescriptorTable> Table(const std::vector<Point>& points)
{
    std::unique_ptr<PointDescriptorTable> table(
        new PointDescriptorTable(FeatureDefinition("harrislaplace")));
    for (const Point& p : points)
        table->AddPoint(p.x, p.y, p.scale, p.orientation, 0);
    return table;
}

std::vector<double> Row(const Array2dScalarReal64& matrix, int row)
{
    return std::vector<double>(matrix.RowPtr(row), matrix.RowPtr(row) + 128);
}

// The descriptor of one point computed alone: InternalSample on gradients at
// sigma, then Finish.
std::vector<double> Alone(const Fist& fist, Array2dScalarReal64* channel, double sigma,
                          const Point& p)
{
    Gradients g(channel, sigma);
    std::vector<double> d(128, 0.0);
    fist.InternalSample(d.data(), g.magnitude.get(), g.orientation.get(), p.scale, p.y, p.x,
                        p.orientation);
    fist.Finish(d.data());
    return d;
}

TEST(FISTDescriptor, ScaleBands)
{
    struct Case
    {
        double scale;
        int band;
    };
    const Case cases[] = {{-3.0, 0},     {0.0, 0},      {0.5, 0},        {1.00794, 0},
                          {1.2699, 0},   {1.26992, 1},  {1.6, 2},        {2.0, 2},
                          {40.6375, 16}, {51.19, 16},   {51.2, -1},      {60.0, -1},
                          {kNaN, -1},    {kInf, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(Fist::BandOf(c.scale), c.band) << c.scale;
    EXPECT_EQ(Fist::ScaleLadder(17), 51.2);
    EXPECT_EQ(Fist::ScaleLadder(18), -1.0);
    EXPECT_EQ(Fist::sClip, static_cast<double>(0.2f));
}

TEST(FISTDescriptor, EveryRowMatchesItsPointComputedAloneAtItsBandScale)
{
    PlanePtr channel = Texture(61, 47);
    // Whole and fractional positions, rotations, shared windows, the border,
    // several bands, a band of unrotated points only and a window that
    // reaches beyond the image on all sides.
    const std::vector<Point> points = {
        {30, 20, 2.0, 0},        {10, 10, 2.0, 0},      {30.25, 20.75, 2.0, 0.7},
        {0, 0, 2.0, 0},          {60, 46, 1.26992, -2}, {12.5, 40.1, 0.5, 3.1},
        {30, 23, 3.3, 1e3},      {30, 23, 14.0, 0},     {10, 10, 2.0, 0},
        {5.9, 44.2, 1.5, -0.001}, {20.3, 11.6, 5.5, 0},  {40, 30, 5.5, 0},
        {58.5, 2.5, 5.5, 0}};
    auto table = Table(points);
    Fist fist;
    PlanePtr result(fist.DoCalculateFISTDescriptors(channel.get(), table.get()));
    ASSERT_EQ(result->Width(), 128);
    ASSERT_EQ(result->Height(), static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        const double sigma = Fist::ScaleLadder(Fist::BandOf(points[i].scale));
        EXPECT_EQ(Row(*result, i), Alone(fist, channel.get(), sigma, points[i])) << i;
    }
    // Scale 1.26992 is band 1's, not band 0's.
    EXPECT_NE(Row(*result, 4), Alone(fist, channel.get(), Fist::ScaleLadder(0), points[4]));
    // Identical points give identical rows.
    EXPECT_EQ(Row(*result, 1), Row(*result, 8));
}

TEST(FISTDescriptor, ValuesAreWholeNumbersUpTo512WithUnitNorm)
{
    PlanePtr channel = Texture(80, 70);
    std::vector<Point> points;
    for (int k = 0; k < 24; ++k)
        points.push_back({5.0 + 2.7 * k, 3.0 + 2.6 * k, 0.8 + 0.4 * k, 0.3 * k});
    auto table = Table(points);
    for (int norm : {-1, 2, 0, 1, 3}) {
        Fist fist;
        fist.mNorm = norm;
        PlanePtr result(fist.DoCalculateFISTDescriptors(channel.get(), table.get()));
        for (int i = 0; i < result->Height(); ++i) {
            double squares = 0;
            for (double v : Row(*result, i)) {
                EXPECT_EQ(v, std::trunc(v));
                EXPECT_GE(v, 0.0);
                EXPECT_LE(v, 512.0);
                squares += v * v;
            }
            if (norm == -1 || norm == 2) {
                // Unit length times 512, less what the truncation takes.
                EXPECT_LE(std::sqrt(squares), 512.0) << i;
                EXPECT_GT(std::sqrt(squares), 500.0) << i;
            }
        }
    }
}

TEST(FISTDescriptor, WithoutNormTheRowIsTheClippedRawHistogram)
{
    PlanePtr channel = Texture(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            channel->Value(x, y) *= 0.002; // small gradients, most below the clip
    const Point p{20, 20, 2.0, 0.4};
    auto table = Table({p});
    Fist fist;
    fist.mNorm = 0;
    PlanePtr result(fist.DoCalculateFISTDescriptors(channel.get(), table.get()));
    Gradients g(channel.get(), Fist::ScaleLadder(2));
    std::vector<double> raw(128, 0.0);
    fist.InternalSample(raw.data(), g.magnitude.get(), g.orientation.get(), p.scale, p.y, p.x,
                        p.orientation);
    int below = 0;
    for (int k = 0; k < 128; ++k) {
        EXPECT_EQ(result->Value(k, 0), std::trunc(std::min(raw[k], Fist::sClip) * 512.0));
        below += raw[k] < Fist::sClip && raw[k] > 0.01;
    }
    EXPECT_GT(below, 10);
}

// An Lp norm does not depend on the scale of the values: a row whose p-th
// powers add up beyond the range of a double is normalised as the same row
// brought into range by a power of two (which changes no ratio), up to the
// last unit that truncation takes.
TEST(FISTDescriptor, LpNormOfValuesWhosePowersOverflowMatchesTheRowInRange)
{
    struct Case
    {
        const char* name;
        int norm;
        std::vector<double> values; // 128 values in range
        int exponent;               // the row that overflows: values * 2^exponent
    };
    std::vector<double> spike(128, 0.0);
    spike[37] = 1.0;
    std::vector<double> ramp(128);
    for (int k = 0; k < 128; ++k)
        ramp[k] = 1.0 + (k * 37) % 101; // 1 to 101, no two neighbours alike
    std::vector<double> halves(128, 0.0);
    for (int k = 0; k < 128; k += 3)
        halves[k] = k % 2 ? 12.0 : 1.5; // some clipped, some not
    const std::vector<double> flat(128, 3.0);
    const Case cases[] = {
        {"one value, p 99", 99, spike, 20},    {"ramp, p 99", 99, ramp, 20},
        {"ramp, p 91", 91, ramp, 20},          {"ramp, p 90", 90, ramp, 20},
        {"halves, p 99", 99, halves, 40},      {"halves, p 3", 3, halves, 1020},
        {"flat, p 50", 50, flat, 30},          {"flat, p 1", 1, flat, 1016},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fist fist;
        fist.mNorm = c.norm;
        std::vector<double> inRange = c.values;
        std::vector<double> huge(128);
        double powers = 0.0;
        for (int k = 0; k < 128; ++k) {
            huge[k] = std::ldexp(c.values[k], c.exponent);
            powers += std::pow(huge[k], c.norm);
        }
        ASSERT_TRUE(std::isinf(powers));
        fist.Finish(inRange.data());
        fist.Finish(huge.data());
        double total = 0.0;
        for (int k = 0; k < 128; ++k) {
            EXPECT_NEAR(huge[k], inRange[k], 1.0) << k;
            EXPECT_EQ(huge[k] == 0.0, c.values[k] == 0.0) << k;
            total += inRange[k];
        }
        EXPECT_GT(total, 0.0);
    }
    // The single value is the whole norm, so it becomes 1 and is clipped to
    // 0.2; the 99th power of 0.2 is far below 0.0001, so the clipped row is
    // not normalised again: 0.2 * 512 = 102.4, truncated.
    Fist fist;
    fist.mNorm = 99;
    std::vector<double> one(128, 0.0);
    one[37] = 1e10;
    fist.Finish(one.data());
    EXPECT_EQ(one[37], 102.0);
    EXPECT_EQ(std::count(one.begin(), one.end(), 0.0), 127);
}

// The same through the engine: gradients scale with the image, so a texture
// 16 times as bright gives a row whose 99th powers overflow, and the same
// descriptor as the texture itself.
TEST(FISTDescriptor, BrightTextureWithALargeNormKeepsItsRows)
{
    PlanePtr channel = Texture(80, 70);
    PlanePtr bright = Texture(80, 70);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 80; ++x)
            bright->Value(x, y) *= 16.0;
    std::vector<Point> points;
    for (int k = 0; k < 12; ++k)
        points.push_back({8.0 + 5.5 * k, 6.0 + 4.9 * k, 1.2 + 0.9 * k, 0.4 * k});
    auto table = Table(points);
    for (int norm : {90, 91, 99}) {
        SCOPED_TRACE(norm);
        Fist fist;
        fist.mNorm = norm;
        PlanePtr expected(fist.DoCalculateFISTDescriptors(channel.get(), table.get()));
        PlanePtr result(fist.DoCalculateFISTDescriptors(bright.get(), table.get()));
        for (int i = 0; i < result->Height(); ++i) {
            const std::vector<double> row = Row(*result, i);
            const std::vector<double> reference = Row(*expected, i);
            double total = 0.0;
            for (int k = 0; k < 128; ++k) {
                EXPECT_NEAR(row[k], reference[k], 1.0) << "point " << i << " value " << k;
                total += row[k];
            }
            EXPECT_GT(total, 0.0) << "point " << i;
        }
    }
}

// One gradient pixel, one cell width (3 * scale = 6 pixels) off the centre in
// each direction, spreads over the four cells around its rotated position
// with the window weight exp(-(rpos^2 + cpos^2) / 8).
TEST(FISTDescriptor, SampleLandsInTheCellsOfItsRotatedPosition)
{
    struct Case
    {
        int dx, dy;         // pixel offset from the point (y down)
        double phi, theta;  // point orientation, gradient orientation
        int rows[2], columns[2];
        double distance2;   // rpos^2 + cpos^2 in cells
    };
    const Case cases[] = {
        {-6, 6, 0.0, 0.0, {2, 3}, {0, 1}, 2.0},
        {0, 6, kPi / 2, kPi / 2, {1, 2}, {0, 1}, 1.0},
        {6, 0, kPi / 2, kPi / 2, {2, 3}, {1, 2}, 1.0},
    };
    for (const Case& c : cases) {
        PlanePtr magnitude(new Array2dScalarReal64(41, 41, 0, 0));
        PlanePtr orientation(new Array2dScalarReal64(41, 41, 0, 0));
        magnitude->Value(20 + c.dx, 20 + c.dy) = 1.0;
        orientation->Value(20 + c.dx, 20 + c.dy) = c.theta;
        Fist fist;
        std::vector<double> d(128, 0.0);
        fist.InternalSample(d.data(), magnitude.get(), orientation.get(), 2.0, 20, 20, c.phi);
        std::vector<double> expected(128, 0.0);
        for (int r : c.rows)
            for (int col : c.columns)
                expected[(r * 4 + col) * 8] = 0.25 * std::exp(-c.distance2 / 8);
        for (int k = 0; k < 128; ++k)
            EXPECT_NEAR(d[k], expected[k], 1e-12) << "offset " << c.dx << "," << c.dy << " value " << k;
    }
}

TEST(FISTDescriptor, RelativeAngleOfExactlyTwoPiGoesToBinZero)
{
    // Uniform gradient field: magnitude 1, orientation 0 everywhere; the
    // point's orientation is minus the bins' full circle.
    PlanePtr magnitude(new Array2dScalarReal64(41, 41, 0, 0));
    PlanePtr orientation(new Array2dScalarReal64(41, 41, 0, 0));
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) {
            magnitude->Value(x, y) = 1.0;
            orientation->Value(x, y) = 0.0;
        }
    const double angle = -6.283185308;
    ASSERT_EQ(0.0 - angle, 6.283185308);
    Fist fist;
    std::vector<double> d(128, 0.0);
    fist.InternalSample(d.data(), magnitude.get(), orientation.get(), 2.0, 20, 20, angle);
    double total = 0;
    for (int k = 0; k < 128; ++k) {
        total += d[k];
        if (k % 8 != 0) {
            EXPECT_EQ(d[k], 0.0) << k;
        }
    }
    EXPECT_GT(total, 0.0);
}

TEST(FISTDescriptor, EmptyTableGivesEmptyMatrixWithoutComputingGradients)
{
    PlanePtr channel = Texture(30, 30);
    auto empty = Table({});
    auto outOfRange = Table({{5, 5, 51.2, 0}, {5, 5, 80, 0}});
    for (PointDescriptorTable* table : {empty.get(), outOfRange.get()}) {
        const auto before = ArraySystem::Instance().AllocationCount();
        Fist fist;
        PlanePtr result(fist.DoCalculateFISTDescriptors(channel.get(), table));
        // The output matrix is the only array made.
        EXPECT_EQ(ArraySystem::Instance().AllocationCount() - before, 1);
        EXPECT_EQ(result->Width(), 128);
        EXPECT_EQ(result->Height(), table->GetSize());
    }
}

TEST(FISTDescriptor, PointsOutOfRangeGetZeroRowsAndOneWarningPerReason)
{
    PlanePtr channel = Texture(30, 30);
    auto table = Table({{15, 15, 2.0, 0},
                        {15, 15, 51.2, 0},
                        {kNaN, 15, 2.0, 0},
                        {15, kInf, 2.0, 0},
                        {15, 15, -kInf, 0},
                        {15, 15, 2.0, kNaN},
                        {15, 15, 2.0, 1e300},
                        {-1e300, 15, 2.0, 0},
                        {15, 1e18, 40.0, 0}});
    LumivexTest::LogCapture log;
    Fist fist;
    PlanePtr result(fist.DoCalculateFISTDescriptors(channel.get(), table.get()));
    ASSERT_EQ(result->Height(), 9);
    auto nonZero = [&](int row) {
        for (double v : Row(*result, row))
            if (v != 0.0)
                return true;
        return false;
    };
    EXPECT_TRUE(nonZero(0));
    // A huge but finite orientation is a valid, if odd, angle.
    EXPECT_TRUE(nonZero(6));
    for (int row : {1, 2, 3, 4, 5, 7, 8})
        EXPECT_FALSE(nonZero(row)) << row;
    // The two far positions are numbers: their windows miss the image.
    EXPECT_EQ(log.Of("WARN"),
              (std::vector<std::string>{
                  "Core.Feature.DoCalculateFISTDescriptors: Out of range: 5 of 9 points (scale "
                  "not below 51.2, or a position, scale or orientation that is not a finite "
                  "number) get a zero descriptor",
                  "Core.Feature.DoCalculateFISTDescriptors: Outside the image: 2 of 9 points lie "
                  "so far outside the 30x30 region described (the image less any border cut "
                  "off) that their window reaches none of its pixels; they get a zero "
                  "descriptor"}));
}

// A sample counts when it lies within the cell grid and half a cell beyond
// it: 2.5 cells of 3 * scale pixels from the point, along the point's axes,
// and inside the window of radius R. With scale 2 that is less than 15
// pixels, with R = 17. A point whose samples all miss the image keeps a zero
// row and is counted in a WARN; a point whose window reaches the image but
// finds no gradient there has a zero row too, for another reason, and is not.
TEST(FISTDescriptor, PointsWhoseWindowMissesTheImageAreCountedInAWarning)
{
    const double quarter = kPi / 4;
    const struct
    {
        const char* name;
        Point point;
        bool reaches;
    } cases[] = {
        {"inside", {45, 15, 2.0, 0}, true},
        // Row 0 lies 14.5 pixels below: 14.5 / 6 cells.
        {"14.5 above", {45, -14.5, 2.0, 0}, true},
        // Row 0 lies 15.5 pixels below, inside the window but beyond 2.5 cells.
        {"15.5 above", {45, -15.5, 2.0, 0}, false},
        {"beyond the window", {45, -40, 2.0, 0}, false},
        // Column 59 lies 14.9 pixels to the left of 73.9, 15 of 74.
        {"14.9 right", {73.9, 15, 2.0, 0}, true},
        {"15 right", {74.0, 15, 2.0, 0}, false},
        // Pixel (59, 0) is 12 and 11 pixels off, 2 cells along each axis...
        {"corner, square", {71, -12, 2.0, 0}, true},
        // ... but 2.7 cells along one axis of a point turned by 45 degrees,
        // and no other pixel of the image is nearer.
        {"corner, turned", {71, -12, 2.0, quarter}, false},
        // Pixel (45, 29) is 1.8 cells off along both turned axes.
        {"below, turned", {45, 44, 2.0, quarter}, true},
        // Scale 12: cells of 36 pixels, 2.5 cells are 90 pixels and R = 102.
        {"80 right, scale 12", {139, 15, 12.0, 0}, true},
        {"80 right, scale 3", {139, 15, 3.0, 0}, false},
        // The left half is flat: the window finds no gradient, a zero row.
        {"flat half", {8, 15, 1.0, 0}, true},
    };
    // Flat on the left 30 columns, textured on the right 30.
    PlanePtr channel = Texture(60, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            channel->Value(x, y) = 100.0;
    std::vector<Point> points;
    int missing = 0;
    for (const auto& c : cases) {
        points.push_back(c.point);
        missing += c.reaches ? 0 : 1;
    }
    auto table = Table(points);
    LumivexTest::LogCapture log;
    Fist fist;
    PlanePtr result(fist.DoCalculateFISTDescriptors(channel.get(), table.get()));
    ASSERT_EQ(result->Height(), static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::vector<double> row = Row(*result, static_cast<int>(i));
        const bool zero = std::count(row.begin(), row.end(), 0.0) == 128;
        const bool flat = std::string(cases[i].name) == "flat half";
        EXPECT_EQ(zero, !cases[i].reaches || flat);
        // Computed alone, the point gives the same row: the count changes
        // no value.
        const double sigma = Fist::ScaleLadder(Fist::BandOf(cases[i].point.scale));
        EXPECT_EQ(row, Alone(fist, channel.get(), sigma, cases[i].point));
    }
    EXPECT_EQ(log.Of("WARN"),
              std::vector<std::string>{
                  "Core.Feature.DoCalculateFISTDescriptors: Outside the image: " +
                  std::to_string(missing) + " of " + std::to_string(points.size()) +
                  " points lie so far outside the 60x30 region described (the image less any "
                  "border cut off) that their window reaches none of its pixels; they get a zero "
                  "descriptor"});
}

// An independent check of the orientation bins: a soft straight edge whose
// brightness grows towards the angle alpha (counter-clockwise from the x
// axis, with y pointing up as usual) has its gradients there, so with the
// point's orientation phi the summed orientation histogram peaks in bin
// (alpha - phi) / 45 degrees.
TEST(FISTDescriptor, StraightEdgePeaksInTheBinPerpendicularToIt)
{
    const int size = 64;
    for (int edge = 0; edge < 8; ++edge) {
        const double alpha = edge * kPi / 4;
        PlanePtr channel(new Array2dScalarReal64(size, size, 0, 0));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double along = (x - 32) * std::cos(alpha) - (y - 32) * std::sin(alpha);
                channel->Value(x, y) = 128 + 100 * std::tanh(along / 2);
            }
        for (int turn = 0; turn < 8; turn += 3) {
            const double phi = turn * kPi / 4;
            auto table = Table({{32, 32, 2.0, phi}});
            Fist fist;
            PlanePtr result(fist.DoCalculateFISTDescriptors(channel.get(), table.get()));
            double sums[8] = {0};
            for (int k = 0; k < 128; ++k)
                sums[k % 8] += result->Value(k, 0);
            int peak = 0;
            for (int o = 1; o < 8; ++o)
                if (sums[o] > sums[peak])
                    peak = o;
            EXPECT_EQ(peak, (edge - turn + 8) % 8) << "edge " << edge << " turn " << turn;
            for (int o = 0; o < 8; ++o) {
                if (o != peak) {
                    EXPECT_LT(sums[o], 0.5 * sums[peak]) << "edge " << edge << " bin " << o;
                }
            }
        }
    }
}

TEST(FISTDescriptor, EatingEntryLogsTheTimeAndFreesTheChannel)
{
    auto table = Table({{10, 10, 2.0, 0}});
    Fist fist;
    PlanePtr kept = Texture(25, 25);
    PlanePtr expected(fist.DoCalculateFISTDescriptors(kept.get(), table.get()));
    const auto bytesBefore = ArraySystem::Instance().BytesInUse();
    Array2dScalarReal64* eaten = Texture(25, 25).release();
    LumivexTest::LogCapture log;
    PlanePtr result(fist.DoCalculateFISTDescriptorsAndEat(eaten, table.get()));
    EXPECT_EQ(Row(*result, 0), Row(*expected, 0));
    EXPECT_EQ(ArraySystem::Instance().BytesInUse(),
              bytesBefore + sizeof(double) * result->StorageCount());
    // "FIST channel in " and the time as "%dh%dm%.2fs".
    const std::string prefix =
        "Core.Feature.DoCalculateFISTDescriptorsAndEat: FIST channel in ";
    bool timed = false;
    for (const std::string& line : log.Of("DEBUG"))
        if (line.compare(0, prefix.size(), prefix) == 0)
            timed = LumivexTest::IsTimerText(line.substr(prefix.size()));
    EXPECT_TRUE(timed);
}

} // namespace
