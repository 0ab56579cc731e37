/*
 * Checks that region descriptors computed for each point of a table match the same descriptor
 * computed directly on a square patch cut around the point, with a radius of ten times its scale,
 * rounded. Each test builds a table with Table, reads rows back with Row, and builds the expected
 * patch with ExpectedPatch, which mirrors at the image edges. Other tests cover points with no
 * reachable patch, rejected names and bin counts, how the bin-count and pre-smoothing options are
 * read, and pre-smoothing against a truncated Gaussian blur built here by SmoothedImage.
 */
#include "features/CalculateRegionDescriptors.h"

#include "RegionTestSupport.h"
#include "features/ComputeRegionDescriptor.h"
#include "features/PointDescriptorTable.h"
#include "support/LogCapture.h"
#include "support/OptionSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::CalculateRegionDescriptors;
using Oskavi::Core::Feature::ComputeRegionDescriptor;
using Oskavi::Core::Feature::FeatureDefinition;
using Oskavi::Core::Feature::GetRegionDescriptorPreSmoothing;
using Oskavi::Core::Feature::PointDescriptorTable;
using RegionTest::RandomImage;

class CalculateRegionDescriptorsTest : public testing::Test
{
protected:
    // Sets the two options these tests read to 15 bins and no smoothing, so results do not depend
    // on which test ran before.
    void SetUp() override
    {
        LumivexTest::SetOption("descriptorBinCount", "15");
        LumivexTest::SetOption("descriptorPreSmoothing", "0");
    }
    // Puts the same values back, because several tests change descriptorBinCount or
    // descriptorPreSmoothing and the change would otherwise reach the next test.
    void TearDown() override
    {
        LumivexTest::SetOption("descriptorBinCount", "15");
        LumivexTest::SetOption("descriptorPreSmoothing", "0");
    }
};

struct Point
{
    double x, y, scale;
};

// Builds a table of the given points with the last two AddPoint values at 0; the caller owns the
// result.
std::unique_ptr<PointDescriptorTable> Table(const std::vector<Point>& points)
{
    std::unique_ptr<PointDescriptorTable> table(new PointDescriptorTable(FeatureDefinition("p")));
    for (const Point& p : points)
        table->AddPoint(p.x, p.y, p.scale, 0.0, 0.0);
    return table;
}

// Index i of a row of n pixels, mirrored at both ends with the edge pixel
// repeated (-1 reads 0, n reads n - 1); the images here are wide enough for a
// single reflection.
int Mirror(int i, int n)
{
    // A second reflection would be needed for i below -n or at 2n and beyond; for n of 140 the
    // farthest index used here, -120, maps to 119.
    return i < 0 ? -1 - i : i >= n ? 2 * n - 1 - i : i;
}

// The square patch of the given radius around (x, y), read from the image
// with mirrored edges.
std::unique_ptr<Array2dVec3UInt8> ExpectedPatch(const Array2dVec3UInt8* image, int x, int y,
                                                int radius)
{
    // Radius 0 gives a one-pixel patch; radius 12 gives 25 by 25.
    const int side = 2 * radius + 1;
    std::unique_ptr<Array2dVec3UInt8> patch(new Array2dVec3UInt8(side, side, 0, 0));
    for (int row = 0; row < side; ++row)
        for (int col = 0; col < side; ++col)
            for (int c = 0; c < 3; ++c)
                patch->Value(col, row, c) =
                    image->Value(Mirror(x - radius + col, static_cast<int>(image->Width())),
                                 Mirror(y - radius + row, static_cast<int>(image->Height())), c);
    return patch;
}

// Copies as many values as the table's current descriptor length, so a row compared after a length
// change is read whole.
std::vector<double> Row(PointDescriptorTable* table, int i)
{
    const double* data = table->Descriptors().GetVectorData(i);
    return std::vector<double>(data, data + table->GetDescriptorLength());
}

TEST_F(CalculateRegionDescriptorsTest, PatchGeometryFromPositionAndScale)
{
    auto image = RandomImage(140, 130, 9);
    struct Case
    {
        Point point;
        int x, y, radius;
    };
    // Expected centre and radius per point: the radius is ten times the scale rounded half up
    // (0.04 gives 0.4 and radius 0, 0.05 gives 1, 1.2 gives 12.5 and so 12), and positions round
    // the same way (10.5 to 11, 10.49 to 10, -0.5 to 0). Scale 15 keeps radius 150 at x 40 but
    // expects 120 at x 10, where 10 - 150 would put the left edge at -140.
    const Case cases[] = {
        {{20, 30, 0.04}, 20, 30, 0},     {{20, 30, 0.05}, 20, 30, 1},
        {{20, 30, 1.2}, 20, 30, 12},     {{10.5, 40.2, 0.3}, 11, 40, 3},
        {{10.49, 40.7, 0.3}, 10, 41, 3}, {{-0.5, -0.5, 0.3}, 0, 0, 3},
        {{0, 0, 12}, 0, 0, 120},         {{40, 50, 15}, 40, 50, 150},
        {{10, 50, 15}, 10, 50, 120},     {{139, 129, 2}, 139, 129, 20},
    };
    std::vector<Point> points;
    for (const Case& c : cases)
        points.push_back(c.point);
    auto table = Table(points);
    // The three descriptor kinds and the row length each must give with 15 bins.
    const struct
    {
        const char* name;
        int length;
    } descriptors[] = {{"rgbhistogram", 45}, {"huehistogram", 37}, {"colormoments", 30}};
    for (const auto& descriptor : descriptors) {
        const char* name = descriptor.name;
        // A fresh capture for each kind, so a warning is counted against the kind that raised it.
        LumivexTest::LogCapture log;
        // The same table is reused for every kind; the length check shows each call sets its own
        // descriptor length.
        CalculateRegionDescriptors(image.get(), table.get(), name);
        EXPECT_EQ(log.Count("WARN"), 0u);
        EXPECT_EQ(table->GetDescriptorLength(), descriptor.length);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Case& c = cases[i];
            auto patch = ExpectedPatch(image.get(), c.x, c.y, c.radius);
            std::vector<double> expected;
            // The reference is computed on the mirrored patch with the expected centre and the
            // same 15 bins; rows must match it exactly, with no tolerance.
            ComputeRegionDescriptor(expected, patch.get(), name, true, c.x, c.y, 15);
            EXPECT_EQ(Row(table.get(), static_cast<int>(i)), expected) << name << " row " << i;
        }
    }
}

TEST_F(CalculateRegionDescriptorsTest, UnreachablePointsGetZeroRowsAndOneWarning)
{
    auto image = RandomImage(50, 40, 21);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Twelve points: six get no patch (rows 0, 2, 3, 4, 5, 6: a NaN or infinite coordinate or
    // scale, a negative radius, or a square too far outside), and six do, of which rows 7, 9, 10
    // and 11 all end up with the radius-120 square around (10, 10).
    auto table = Table({{nan, 5, 1},
                        {20, 20, 1.5},
                        {10, 10, nan},
                        {10, 10, -0.1}, // radius -1
                        {-200, 10, 1},  // not even the radius-120 square fits
                        {1e300, 10, 1},
                        {10, inf, 1},
                        {10, 10, 1e12}, // radius beyond an int: the radius-120 square
                        {30, 25, 0.8},
                        {10, 10, 2e8},  // radius 2e9: the radius-120 square
                        {10, 10, 12},   // radius 120 itself
                        {10, 10, 1e308}}); // 10 * scale overflows to inf
    ASSERT_TRUE(table->SetDescriptorLength(45));
    // Every row is filled with 7.0 first, so a zero row shows the call overwrote it rather than
    // leaving it alone.
    for (int i = 0; i < table->GetSize(); ++i)
        std::fill_n(table->Descriptors().GetVectorData(i), 45, 7.0);
    LumivexTest::LogCapture log;
    // The refusal detail goes to standard error, not to the captured log; for x -200 the fallback
    // square's left edge is -200 - 120 = -320, below the limit of -120.
    testing::internal::CaptureStderr();
    CalculateRegionDescriptors(image.get(), table.get(), "opponenthistogram");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("left=-320; limit=-120"), std::string::npos) << err;
    EXPECT_TRUE(log.Has("WARN", "Core.Feature.CalculateRegionDescriptors",
                        "CalculateRegionDescriptors: 6 of 12 points have no patch (position or "
                        "scale out of reach of the image); their descriptors are all zero"));
    // Only the one summary warning: the six unreachable points do not each warn.
    EXPECT_EQ(log.Count("WARN"), 1u);
    const std::vector<double> zeros(45, 0.0);
    for (int i : {0, 2, 3, 4, 5, 6})
        EXPECT_EQ(Row(table.get(), i), zeros) << "row " << i;
    for (int i : {1, 7, 8, 9, 10, 11}) {
        const std::vector<double> row = Row(table.get(), i);
        // A row with a patch sums to 3.0; the untouched fill would sum to 45 × 7 = 315.
        EXPECT_NEAR(std::accumulate(row.begin(), row.end(), 0.0), 3.0, 1e-12) << "row " << i;
    }
    // The huge, beyond-int and infinite radii all give exactly the radius-120 row.
    for (int i : {7, 9, 11})
        EXPECT_EQ(Row(table.get(), i), Row(table.get(), 10)) << "row " << i;
}

TEST_F(CalculateRegionDescriptorsTest, RefusalsLeaveTheTableAsItWas)
{
    auto image = RandomImage(30, 30, 2);
    // An empty table with an unknown name keeps its descriptor length of 5.
    auto empty = Table({});
    ASSERT_TRUE(empty->SetDescriptorLength(5));
    CalculateRegionDescriptors(image.get(), empty.get(), "no such descriptor");
    EXPECT_EQ(empty->GetDescriptorLength(), 5);

    auto table = Table({{5, 5, 1}, {10, 10, 1}});
    ASSERT_TRUE(table->SetDescriptorLength(3));
    std::fill_n(table->Descriptors().GetVectorData(0), 3, 7.0);
    // An invalid name is reported on standard error and then thrown as a C string, which is caught
    // here so the row can be checked afterwards.
    testing::internal::CaptureStderr();
    std::string thrown;
    try {
        CalculateRegionDescriptors(image.get(), table.get(), "rgbhistogramx");
    } catch (const char* text) {
        thrown = text;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[ERROR] Invalid descriptor name: rgbhistogramx\n");
    EXPECT_EQ(thrown, "Invalid descriptor name");
    // Row 0 still holds the 7.0 fill, so nothing was written before the throw.
    EXPECT_EQ(Row(table.get(), 0), std::vector<double>(3, 7.0));

    // A negative bin count makes a histogram refuse with one ERROR and leave the table as it was.
    RegionTest::SetAnyOption("descriptorBinCount", "-1");
    LumivexTest::LogCapture log;
    CalculateRegionDescriptors(image.get(), table.get(), "nrghistogram");
    EXPECT_EQ(log.Count("ERROR"), 1u);
    EXPECT_EQ(Row(table.get(), 0), std::vector<double>(3, 7.0));
    // The moments have no bins.
    CalculateRegionDescriptors(image.get(), table.get(), "colormomentinvariants");
    // colormomentinvariants still runs with the bin count at -1 and gives its fixed length of 24.
    EXPECT_EQ(table->GetDescriptorLength(), 24);
}

TEST_F(CalculateRegionDescriptorsTest, BinCountComesFromTheOption)
{
    auto image = RandomImage(30, 30, 4);
    auto table = Table({{5, 5, 1}, {10, 10, 1}});
    LumivexTest::SetOption("descriptorBinCount", "16");
    CalculateRegionDescriptors(image.get(), table.get(), "huehistogram");
    // huehistogram takes the 16 bins as its length, while nrghistogram gives twice 16.
    EXPECT_EQ(table->GetDescriptorLength(), 16);
    CalculateRegionDescriptors(image.get(), table.get(), "nrghistogram");
    EXPECT_EQ(table->GetDescriptorLength(), 32);
}

TEST_F(CalculateRegionDescriptorsTest, PreSmoothingSwitch)
{
    struct Case
    {
        const char* value;
        int expected;
    };
    // The getter returns the number read: 1, 0 and -2 as written, while the words true and yes
    // read as 0.
    const Case cases[] = {{"1", 1}, {"0", 0}, {"true", 0}, {"yes", 0}, {"-2", -2}};
    for (const Case& c : cases) {
        RegionTest::SetAnyOption("descriptorPreSmoothing", c.value);
        EXPECT_EQ(GetRegionDescriptorPreSmoothing(), c.expected) << c.value;
    }
}

// The switch read whole: a number by its whole part, which is what the
// text says, never by its leading digits ("5e-1" is a half, "0.9e1" is 9).
TEST_F(CalculateRegionDescriptorsTest, PreSmoothingReadWhole)
{
    struct Case
    {
        const char* text;
        int on; // 1 on, 0 off, -1 refused
    };
    // The whole part decides: 1.5 and -1 switch on, 0.5 and -0.5 do not, 5e-1 is 0.5 and off,
    // 0.9e1 is 9 and on. Blanks around a number, empty or blank text and the lower-case words are
    // read; other letters, hex, capitals, a blank before a word, the out-of-range 1e400 and two
    // numbers are refused.
    const Case cases[] = {
        {"1", 1},     {"0", 0},       {"2", 1},      {"1.5", 1},    {"-1", 1},
        {"-0.5", 0},  {"0.5", 0},     {"5e-1", 0},   {"1e-3", 0},   {"0.9e1", 1},
        {"1e300", 1}, {" 1", 1},      {"1\t", 1},    {"", 0},       {" ", 0},
        {"yes", 0},   {"true", 0},    {"no", 0},     {"false", 0},  {"3x", -1},
        {"abc", -1},  {"nan", -1},    {"inf", -1},   {"0x1", -1},   {"on", -1},
        {"Yes", -1},  {"TRUE", -1},   {" yes", -1},  {"1e400", -1}, {"1 0", -1},
    };
    for (const Case& c : cases) {
        // Starts true, so a refused case, which must leave it untouched, shows as on; that is why
        // the -1 cases expect true.
        bool on = true;
        const bool read = Oskavi::Core::Feature::ReadRegionDescriptorPreSmoothing(c.text, on);
        EXPECT_EQ(read, c.on >= 0) << '"' << c.text << '"';
        // Left as it was when refused.
        EXPECT_EQ(on, c.on != 0) << '"' << c.text << '"';
    }
}

// The image smoothed channel by channel with the 7-tap Gaussian of sigma 1
// over mirrored edges, x pass then y pass, each sum from the first tap, then
// truncated to bytes.
std::unique_ptr<Array2dVec3UInt8> SmoothedImage(const Array2dVec3UInt8* image)
{
    // Taps are exp(-i * i / 2) for i from -3 to 3, scaled to sum 1: the raw sum is 1 + 2 × (0.6065
    // + 0.1353 + 0.0111), about 2.506, so the centre tap is about 0.399.
    double taps[7];
    double sum = 1.0;
    taps[3] = 1.0;
    for (int i = 1; i <= 3; ++i) {
        const double v = std::exp(i * (-0.5 * i) / 1.0);
        taps[3 + i] = taps[3 - i] = v;
        sum += v + v;
    }
    for (double& t : taps)
        t /= sum;
    const int w = static_cast<int>(image->Width()), h = static_cast<int>(image->Height());
    std::unique_ptr<Array2dVec3UInt8> out(new Array2dVec3UInt8(w, h, 0, 0));
    // The x pass is kept in doubles for one channel at a time, so only the final y sum is cut to a
    // byte.
    std::vector<double> pass(static_cast<std::size_t>(w) * h);
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double s = 0.0;
                for (int k = 0; k < 7; ++k)
                    s += taps[k] * image->Value(Mirror(x - 3 + k, w), y, c);
                pass[y * w + x] = s;
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double s = 0.0;
                for (int k = 0; k < 7; ++k)
                    s += taps[k] * pass[Mirror(y - 3 + k, h) * w + x];
                // Truncation, not rounding: a sum of 127.9 stores 127.
                out->Value(x, y, c) = static_cast<unsigned char>(static_cast<int>(s));
            }
    }
    return out;
}

TEST_F(CalculateRegionDescriptorsTest, PreSmoothingTruncatesAndMirrorsTheSmoothedImage)
{
    auto image = RandomImage(130, 125, 31);
    auto smoothed = SmoothedImage(image.get());
    // One point well inside, one whose radius 25 reaches past the left and top edges, and one
    // whose radius 6 passes the right and bottom edges of the 130 by 125 image, so the mirrored
    // borders of the smoothed image are compared too.
    const std::vector<Point> points = {{60, 60, 1.0}, {2, 3, 2.5}, {129, 120, 0.6}};
    auto table = Table(points);
    LumivexTest::SetOption("descriptorBinCount", "256");
    // Smoothing is on only for this one call; TearDown restores 15 bins.
    LumivexTest::SetOption("descriptorPreSmoothing", "1");
    CalculateRegionDescriptors(image.get(), table.get(), "rgbhistogram");
    LumivexTest::SetOption("descriptorPreSmoothing", "0");
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Truncation gives the same centre as rounding here, since every point has whole
        // coordinates.
        const int x = static_cast<int>(points[i].x), y = static_cast<int>(points[i].y);
        const int radius = static_cast<int>(std::floor(10 * points[i].scale + 0.5));
        auto patch = ExpectedPatch(smoothed.get(), x, y, radius);
        std::vector<double> expected;
        ComputeRegionDescriptor(expected, patch.get(), "rgbhistogram", true, x, y, 256);
        EXPECT_EQ(Row(table.get(), static_cast<int>(i)), expected) << "row " << i;
        auto unsmoothed = ExpectedPatch(image.get(), x, y, radius);
        std::vector<double> plain;
        ComputeRegionDescriptor(plain, unsmoothed.get(), "rgbhistogram", true, x, y, 256);
        // The row must also differ from the unsmoothed patch's descriptor, so the check cannot
        // pass with smoothing skipped.
        EXPECT_NE(Row(table.get(), static_cast<int>(i)), plain) << "row " << i;
    }
}

} // namespace
