/*
 * Checks ComputeRegionDescriptor for each descriptor name: output length per name and bin count,
 * appending to the output, reading the descriptorBinCount option on each call that gives no bin
 * count, per-channel normalisation, disc masking, the opponent histogram's outlier report and raw
 * dump, and errors for bad names, non-square discs, bad bin counts and a null patch. Compute wraps
 * one call with a fresh vector, ChannelSums splits a histogram into per-channel totals, and
 * MomentImage rebuilds the 61 x 61 real image the colour moments work on. Tests that may write
 * outlier.raw run in a temporary working directory.
 */
#include "features/ComputeRegionDescriptor.h"

#include "RegionTestSupport.h"
#include "arrays/ReadRaw.h"
#include "arrays/Resample.h"
#include "features/ColorMoments.h"
#include "features/CreateCircleMask.h"
#include "foundation/IOBufferFile.h"
#include "support/LogCapture.h"
#include "support/OptionSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::ComputeRegionDescriptor;
using Oskavi::Core::Feature::CreateCircleMask;
using Oskavi::Core::Feature::GetRegionDescriptorBinCount;
using Oskavi::Core::Feature::RegionDescriptorLength;
using RegionTest::MakeImage;
using RegionTest::RandomImage;
using RegionTest::Rgb8;
using RegionTest::UniformImage;

// Same order as the seven lengths in each row of the length table below.
const char* const kNames[] = {"rgbhistogram",     "opponenthistogram",
                              "nrghistogram",     "transformedcolorhistogram",
                              "huehistogram",     "colormoments",
                              "colormomentinvariants"};

// x and y are the patch position; the opponent histogram prints them in its outlier warning.
std::vector<double> Compute(Array2dVec3UInt8* patch, const std::string& name, bool circular,
                            int binCount, int x = 0, int y = 0)
{
    std::vector<double> out;
    ComputeRegionDescriptor(out, patch, name, circular, x, y, binCount);
    return out;
}

// The sums of consecutive runs of `bins` values.
std::vector<double> ChannelSums(const std::vector<double>& values, int bins)
{
    std::vector<double> sums;
    // A trailing run shorter than bins is dropped, so a short vector yields fewer sums.
    for (std::size_t i = 0; i + bins <= values.size(); i += bins)
        sums.push_back(std::accumulate(values.begin() + i, values.begin() + i + bins, 0.0));
    return sums;
}

// Patches whose opponent values all lie in their ranges: bytes 64 ... 191.
std::unique_ptr<Array2dVec3UInt8> MidRangeImage(int side, std::uint32_t seed)
{
    std::unique_ptr<Array2dVec3UInt8> image = RandomImage(side, side, seed);
    // Each byte v becomes 64 + v / 2 with integer division: 0 goes to 64, 255 to 191.
    for (std::int64_t i = 0; i < image->StorageCount(); ++i)
        image->Data()[i] = static_cast<unsigned char>(64 + image->Data()[i] / 2);
    return image;
}

TEST(ComputeRegionDescriptor, LengthPerNameAndBinCount)
{
    LumivexTest::TempDir dir; // the opponent histogram with no bins writes outlier.raw
    LumivexTest::ScopedWorkingDir inDir(dir.Path());
    auto patch = RandomImage(9, 9, 3);
    struct Case
    {
        int binCount;
        int lengths[7];
    };
    // Three-channel histograms give 3 x bins and nrg 2 x bins; hue gives 37 when asked for 15 and
    // otherwise the bin count; the moments (30) and invariants (24) ignore it, and 0 bins leaves
    // every histogram empty.
    const Case cases[] = {{15, {45, 45, 30, 45, 37, 30, 24}},
                          {16, {48, 48, 32, 48, 16, 30, 24}},
                          {37, {111, 111, 74, 111, 37, 30, 24}},
                          {0, {0, 0, 0, 0, 0, 30, 24}}};
    for (const Case& c : cases)
        for (int n = 0; n < 7; ++n) {
            // Stdout is captured and discarded because some of these calls print a histogram
            // report.
            testing::internal::CaptureStdout();
            const std::vector<double> values = Compute(patch.get(), kNames[n], true, c.binCount);
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(values.size(), static_cast<std::size_t>(c.lengths[n]))
                << kNames[n] << " with " << c.binCount << " bins";
            EXPECT_EQ(RegionDescriptorLength(kNames[n], c.binCount), c.lengths[n]);
        }
    // A name outside the list has length -1.
    EXPECT_EQ(RegionDescriptorLength("sift", 15), -1);
}

TEST(ComputeRegionDescriptor, AppendsWithoutClearing)
{
    auto patch = RandomImage(5, 5, 4);
    // With 4 bins nrg appends 2 x 4 = 8 values after the 42 already there.
    std::vector<double> out = {42.0};
    ComputeRegionDescriptor(out, patch.get(), "nrghistogram", true, 0, 0, 4);
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(out[0], 42.0);
}

TEST(ComputeRegionDescriptor, ReadsTheBinCountOptionOnEveryCall)
{
    auto patch = RandomImage(5, 5, 5);
    std::vector<double> out;
    LumivexTest::SetOption("descriptorBinCount", "16");
    // No bin count argument: the option is read, 16 giving 16 hue bins.
    ComputeRegionDescriptor(out, patch.get(), "huehistogram", true, 0, 0);
    EXPECT_EQ(out.size(), 16u);
    LumivexTest::SetOption("descriptorBinCount", "15");
    // Reread on this call: 15 gives 37 hue bins, appended after the first 16.
    ComputeRegionDescriptor(out, patch.get(), "huehistogram", true, 0, 0);
    EXPECT_EQ(out.size(), 16u + 37u);
    LumivexTest::SetOption("descriptorBinCount", "many");
    // A value that is not a number reads as 0 bins.
    EXPECT_EQ(GetRegionDescriptorBinCount(), 0);

    // A negative count is refused: each histogram appends nothing and logs one error, so two
    // errors in all.
    RegionTest::SetAnyOption("descriptorBinCount", "-3");
    LumivexTest::LogCapture log;
    out.clear();
    ComputeRegionDescriptor(out, patch.get(), "rgbhistogram", true, 0, 0);
    ComputeRegionDescriptor(out, patch.get(), "huehistogram", true, 0, 0);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(log.Has("ERROR", "Core.Feature.ComputeRegionDescriptor",
                        "descriptorBinCount -3 refused for rgbhistogram: a region histogram has "
                        "0 to 1048576 bins"));
    EXPECT_EQ(log.Count("ERROR"), 2u);
    // The moments have no bins and do not mind.
    ComputeRegionDescriptor(out, patch.get(), "colormoments", true, 0, 0);
    EXPECT_EQ(out.size(), 30u);
    // 2^20 + 1 lies past the allowed 1048576, so nothing is appended.
    EXPECT_EQ(Compute(patch.get(), "nrghistogram", false, (1 << 20) + 1).size(), 0u);
    // Restores the option value the other tests assume.
    LumivexTest::SetOption("descriptorBinCount", "15");
}

TEST(ComputeRegionDescriptor, HistogramsOfInRangePatchesSumToOnePerChannel)
{
    struct Case
    {
        const char* name;
        int bins;
        int channels;
    };
    const Case cases[] = {{"rgbhistogram", 15, 3},
                          {"opponenthistogram", 15, 3},
                          {"nrghistogram", 15, 2},
                          {"huehistogram", 37, 1},
                          {"rgbhistogram", 7, 3},
                          {"opponenthistogram", 32, 3}};
    // Each side also serves as the seed; side 1 checks a single-pixel patch, circular or not.
    for (int side : {1, 8, 25}) {
        auto patch = MidRangeImage(side, side);
        for (const Case& c : cases)
            for (bool circular : {false, true}) {
                // The hue case asks for 15 bins and gets 37.
                const std::vector<double> values =
                    Compute(patch.get(), c.name, circular, c.bins == 37 ? 15 : c.bins);
                const std::vector<double> sums = ChannelSums(values, c.bins);
                ASSERT_EQ(sums.size(), static_cast<std::size_t>(c.channels)) << c.name;
                for (double sum : sums)
                    EXPECT_NEAR(sum, 1.0, 1e-12) << c.name << " side " << side;
            }
    }
    // Two values per channel standardise to -1 and +1, within [-2, 2).
    auto checker = MakeImage(6, 6, [](int x, int y) {
        const int v = (x + y) % 2;
        return Rgb8{v ? 200 : 10, v ? 30 : 90, v ? 7 : 250};
    });
    // Not circular, so all 36 pixels count: 18 of each colour.
    const std::vector<double> transformed =
        Compute(checker.get(), "transformedcolorhistogram", false, 4);
    // -1 lands in bin 1 and +1 in bin 3, half of the pixels each.
    const std::vector<double> expected = {0, 0.5, 0, 0.5};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(transformed[4 * c + i], expected[i]) << c << " " << i;
}

TEST(ComputeRegionDescriptor, RgbBinsCountThePixelsOfTheDisc)
{
    for (int side : {1, 3, 5, 9, 24}) {
        // Seeds differ per side; bins 256 puts each byte value in its own bin.
        auto patch = RandomImage(side, side, 11 + side);
        std::unique_ptr<Array2dScalarReal64> mask(CreateCircleMask(side));
        for (int bins : {15, 256}) {
            for (bool circular : {false, true}) {
                const std::vector<double> values = Compute(patch.get(), "rgbhistogram", circular,
                                                           bins);
                std::vector<double> expected(3 * bins, 0.0);
                double count = 0;
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) {
                        if (circular && mask->Value(x, y) == 0.0)
                            continue;
                        ++count;
                        for (int c = 0; c < 3; ++c)
                            expected[c * bins + patch->Value(x, y, c) * bins / 256] += 1;
                    }
                if (circular && (side == 3 || side == 5)) {
                    // The disc keeps all 9 pixels of a 3 x 3 patch and 21 of a 5 x 5, its four
                    // corners dropped.
                    EXPECT_EQ(count, side == 3 ? 9 : 21);
                }
                for (int i = 0; i < 3 * bins; ++i)
                    ASSERT_NEAR(values[i], expected[i] / count, 1e-15)
                        << side << " " << bins << " " << circular << " " << i;
            }
        }
    }
}

TEST(ComputeRegionDescriptor, YellowPatchHasOnlyOpponentOutliersInO2)
{
    LumivexTest::TempDir dir;
    LumivexTest::ScopedWorkingDir inDir(dir.Path());
    auto patch = UniformImage(3, 3, {255, 255, 0});
    testing::internal::CaptureStdout();
    // Two bins over [-70, 70]; every pixel's O2 falls outside, so the report shows zero weight,
    // 100% outliers and the warning with the position 7 9.
    const std::vector<double> values = Compute(patch.get(), "opponenthistogram", true, 2, 7, 9);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "hist range [-70,70] with 2 bins. Values: \n"
                   "h[0] [-70-0] = 0\n"
                   "h[1] [0-70] = 0\n"
                   "Total weight: 0, outlier %: 100\n"
                   "\n"
                   "[WARNING] Opponent color histogram 100% outliers: 7 9\n");
    // Channel 0 fills its upper bin, O2 stays empty and channel 2 fills its lower bin.
    const std::vector<double> expected = {0, 1, 0, 0, 1, 0};
    EXPECT_EQ(values, expected);

    // The dump holds the O2 plane of the patch, all of it inside the disc,
    // and nothing after it: it reads back as a whole file.
    ASSERT_TRUE(LumivexTest::PathExists(dir.File("outlier.raw")));
    Oskavi::Util::IOBufferFile buffer(dir.File("outlier.raw"), true, false, false);
    Array2dScalarReal64* plane = nullptr;
    ReadRawFile(plane, &buffer);
    std::unique_ptr<Array2dScalarReal64> owner(plane);
    ASSERT_NE(plane, nullptr);
    ASSERT_EQ(plane->Width(), 3);
    ASSERT_EQ(plane->Height(), 3);
    // O2 of the yellow pixel from the opponent coefficients, scaled by 255, then compared exactly
    // with each dumped value.
    const double o2 = 255.0 * ((0.000726333 * 255 + 0.000718106 * 255) + -0.00121377 * 0);
    EXPECT_NEAR(o2, 93.92, 0.01);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(plane->Value(x, y), o2);
}

TEST(ComputeRegionDescriptor, OutlierDumpShowsTheShiftOutsideTheDisc)
{
    LumivexTest::TempDir dir;
    LumivexTest::ScopedWorkingDir inDir(dir.Path());
    auto patch = UniformImage(5, 5, {255, 255, 0});
    testing::internal::CaptureStdout();
    // With 15 bins a 5 x 5 patch has corners outside the disc.
    Compute(patch.get(), "opponenthistogram", true, 15);
    testing::internal::GetCapturedStdout();
    Oskavi::Util::IOBufferFile buffer(dir.File("outlier.raw"), true, false, false);
    Array2dScalarReal64* plane = nullptr;
    ReadRawFile(plane, &buffer);
    std::unique_ptr<Array2dScalarReal64> owner(plane);
    ASSERT_NE(plane, nullptr);
    // The corner outside the disc is dumped shifted by -1000; the pixel (2,0) inside it keeps O2.
    EXPECT_NEAR(plane->Value(0, 0), 93.92 - 1000.0, 0.01);
    EXPECT_NEAR(plane->Value(2, 0), 93.92, 0.01);
}

TEST(ComputeRegionDescriptor, EdgeCasesOfTheHistograms)
{
    // Stdout is captured across all cases and must be empty at the end: none of them prints a
    // report.
    testing::internal::CaptureStdout();
    // Black: r = g = 1/3 in every pixel, a single bin per channel.
    auto black = UniformImage(5, 5, {0, 0, 0});
    const std::vector<double> nrg = Compute(black.get(), "nrghistogram", true, 15);
    // The index of the bin that holds 1/3 when each bin is 1/15 wide.
    const int third = static_cast<int>((1.0 / 3.0) / (1.0 / 15));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(nrg[15 * c + i], i == third ? 1.0 : 0.0);

    // R = 255 everywhere: all of R's weight in the last bin.
    auto red = MakeImage(4, 4, [](int x, int y) { return Rgb8{255, 16 * x, 16 * y}; });
    const std::vector<double> rgb = Compute(red.get(), "rgbhistogram", true, 15);
    EXPECT_EQ(rgb[14], 1.0);

    // A uniform channel has no spread: all-zero transformed bins, no report.
    auto uniform = MakeImage(5, 5, [](int x, int y) { return Rgb8{40, 10 * x, 9 * y}; });
    const std::vector<double> transformed =
        Compute(uniform.get(), "transformedcolorhistogram", true, 15);
    const std::vector<double> sums = ChannelSums(transformed, 15);
    ASSERT_EQ(sums.size(), 3u);
    // R is constant at 40, so its channel has no spread and all its bins stay 0.
    EXPECT_EQ(sums[0], 0.0);
    EXPECT_NEAR(sums[1], 1.0, 1e-12);
    EXPECT_NEAR(sums[2], 1.0, 1e-12);

    // One pixel in circular mode: one full bin per channel, except the
    // transformed color histogram (spread 0).
    auto pixel = UniformImage(1, 1, {120, 200, 10});
    for (const char* name : {"rgbhistogram", "nrghistogram", "huehistogram"}) {
        const std::vector<double> values = Compute(pixel.get(), name, true, 15);
        // Hue asked for 15 bins gives 37.
        const int bins = std::string(name) == "huehistogram" ? 37 : 15;
        for (double sum : ChannelSums(values, bins))
            EXPECT_EQ(sum, 1.0) << name;
        for (double v : values)
            EXPECT_TRUE(v == 0.0 || v == 1.0) << name;
    }
    for (double v : Compute(pixel.get(), "transformedcolorhistogram", true, 15))
        EXPECT_EQ(v, 0.0);

    // Gray pixels have hue pi: bin 18 of 37.
    auto gray = UniformImage(3, 3, {90, 90, 90});
    const std::vector<double> hue = Compute(gray.get(), "huehistogram", true, 15);
    for (int i = 0; i < 37; ++i)
        EXPECT_EQ(hue[i], i == 18 ? 1.0 : 0.0);

    // Pure blue: O2 = -78.9, below -70 but by less than one bin width of
    // 140 / 15, so in bin 0.
    auto blue = UniformImage(1, 1, {0, 0, 255});
    const std::vector<double> opponent = Compute(blue.get(), "opponenthistogram", false, 15);
    // Index 15 is the first bin of channel 1, O2.
    EXPECT_EQ(opponent[15], 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ComputeRegionDescriptor, RejectsUnknownNamesAndNonSquareDiscs)
{
    auto square = RandomImage(3, 3, 1);
    auto wide = RandomImage(4, 3, 1);
    struct Case
    {
        Array2dVec3UInt8* patch;
        const char* name;
        bool circular;
        const char* thrown;
    };
    const Case cases[] = {
        {square.get(), "siftx", true, "Invalid descriptor name"},
        {square.get(), "", false, "Invalid descriptor name"},
        {wide.get(), "rgbhistogram", true, "Using circularMask on a non-square source!"},
        {wide.get(), "nohistogram", true, "Using circularMask on a non-square source!"},
    };
    for (const Case& c : cases) {
        // The output starts with one value; a failing call must leave it at that size.
        std::vector<double> out = {1.0};
        testing::internal::CaptureStderr();
        std::string thrown = "nothing";
        try {
            ComputeRegionDescriptor(out, c.patch, c.name, c.circular, 0, 0, 15);
        } catch (const char* text) {
            thrown = text;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(thrown, c.thrown);
        // "nohistogram" on the wide patch reports the non-square disc, not the name, so the shape
        // check comes first for a circular non-square patch.
        const std::string expectedErr = std::string(c.thrown) == "Invalid descriptor name"
                                            ? std::string("[ERROR] Invalid descriptor name: ") +
                                                  c.name + "\n"
                                            : "[ERROR] Using circularMask on a non-square "
                                              "source!\n";
        EXPECT_EQ(err, expectedErr);
        EXPECT_EQ(out.size(), 1u);
    }
    // Without the disc a patch need not be square.
    EXPECT_EQ(Compute(wide.get(), "rgbhistogram", false, 15).size(), 45u);

    LumivexTest::LogCapture log;
    // A null patch neither throws nor appends; it logs exactly one error.
    EXPECT_TRUE(Compute(nullptr, "rgbhistogram", true, 15).empty());
    EXPECT_EQ(log.Count("ERROR"), 1u);
}

// The moments of the patch as the descriptor prepares it: resampled to
// 61 x 61 and scaled by 1 / 255, over the disc of that size.
std::unique_ptr<Array2dVec3Real64> MomentImage(Array2dVec3UInt8* patch)
{
    Array2dVec3UInt8* resampled = nullptr;
    // Resampled to 61 x 61; 0.00392156862745098 below is the 1 / 255 scaling the comment above
    // names.
    Resample(resampled, patch, 61, 61);
    std::unique_ptr<Array2dVec3UInt8> owner(resampled);
    std::unique_ptr<Array2dVec3Real64> image(new Array2dVec3Real64(61, 61, 0, 0));
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 61; ++x)
            for (int c = 0; c < 3; ++c)
                image->Value(x, y, c) = resampled->Value(x, y, c) * 0.00392156862745098;
    return image;
}

TEST(ComputeRegionDescriptor, MomentsOfTheResampledPatch)
{
    auto patch = RandomImage(25, 25, 77);
    const std::unique_ptr<Array2dVec3Real64> image = MomentImage(patch.get());
    std::unique_ptr<Array2dScalarReal64> disc(CreateCircleMask(61));
    for (bool circular : {false, true}) {
        // With or without the disc the moments have 30 entries, so circular only changes the
        // weights.
        const std::vector<double> values = Compute(patch.get(), "colormoments", circular, 15);
        ASSERT_EQ(values.size(), 30u);
        // Index 0 is the zeroth moment, 1; index 10 is the mean y and index 20 the mean x, both 31
        // by symmetry about the centre.
        EXPECT_EQ(values[0], 1.0);
        EXPECT_NEAR(values[10], 31.0, 1e-12);
        EXPECT_NEAR(values[20], 31.0, 1e-12);
        // Mean R, G, B and the mean x R^2, summed here.
        long double sums[4] = {}, count = 0;
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 61; ++x) {
                const double m = circular ? disc->Value(x, y) : 1.0;
                count += m;
                for (int c = 0; c < 3; ++c)
                    sums[c] += m * image->Value(x, y, c);
                sums[3] += m * (x + 1.0L) * image->Value(x, y, 0) * image->Value(x, y, 0);
            }
        EXPECT_NEAR(values[3], static_cast<double>(sums[0] / count), 1e-13);
        EXPECT_NEAR(values[2], static_cast<double>(sums[1] / count), 1e-13);
        EXPECT_NEAR(values[1], static_cast<double>(sums[2] / count), 1e-13);
        // Index 29 is spatial pair (1,0) with colour triple (2,0,0): x times R^2.
        EXPECT_NEAR(values[29], static_cast<double>(sums[3] / count), 1e-11);

        Oskavi::Core::Array::ColorMoments moments;
        std::vector<double> expected;
        // Invariants from the same prepared image, with smoothing off and sigma 10, must equal the
        // descriptor's output exactly.
        moments.GetInvariants(expected, image.get(), circular, disc.get(), false, 10.0);
        EXPECT_EQ(Compute(patch.get(), "colormomentinvariants", circular, 15), expected);
    }
}

} // namespace
