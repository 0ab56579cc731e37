/*
 * Tests how InterestPointFeature::ComputeDescriptors routes a descriptor name to its engine. Each
 * Pipeline sets up the run options and builds the feature. A test then computes descriptors for
 * the points of MakePoints on a block image and compares the table with a direct call to the
 * expected engine: FIST/SIFT, region, SURF or dense SIFT. Other tests cover names that are
 * rejected, "none", VIFT names, dense SIFT grids and their peak memory read from the allocator's
 * DEBUG lines, and a null table.
 */
#include "pipeline/InterestPointFeature.h"

#include "PipelineTestSupport.h"
#include "features/CalculateFISTDescriptors.h"
#include "features/CalculateRegionDescriptors.h"
#include "features/CalculateSurfDescriptors.h"
#include "features/DenseSift.h"
#include "pipeline/AppendPointTable.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Oskavi::Core::Feature::InterestPointFeature;
using Oskavi::Core::Feature::PointDescriptorTable;
using Oskavi::Util::PropertySet;
using PipelineTest::Image;
using PipelineTest::MakePoints;

const char* kCategory = "Oskavi.Core.Feature.InterestPointFeature";

// The region descriptors read their bin count from the option table, as in
// a run, where the driver has registered the extraction options.
void RegisterExtractionOptions()
{
    // The function-local static runs AddCmdOptions only on the first call, however many tests call
    // this.
    static const bool sRegistered = (InterestPointFeature::AddCmdOptions(), true);
    (void)sRegistered;
}

// The pipeline of a run with the given descriptor and dense SIFT scales.
struct Pipeline
{
    // dsScales defaults to empty, which the dense SIFT test below expects to give a warning and no
    // points. haarSize is passed through as the "surf-haar-size" option.
    explicit Pipeline(const std::string& descriptor, const std::string& dsScales = "",
                      const std::string& haarSize = "3")
    {
        RegisterExtractionOptions();
        mProperties.Add("noRandomizeSeed", "1");
        mProperties.Add("descriptor", descriptor);
        mProperties.Add("ds_scales", dsScales);
        mProperties.Add("surf-haar-size", haarSize);
        mProperties.Add("surf-subregion-size", "2");
        mProperties.Add("surf-spaciality", "4");
        mFeature.reset(new InterestPointFeature(mProperties));
    }

    // The points of MakePoints after the descriptor of that name.
    std::unique_ptr<PointDescriptorTable> Compute(Image* image, const std::string& name)
    {
        // Ownership passes as a raw pointer because ComputeDescriptors may leave it null, as the
        // VIFT and null-table tests show, or make it point to another table, as with dense SIFT.
        // Whatever pointer it leaves is wrapped again.
        PointDescriptorTable* table = MakePoints().release();
        mFeature->ComputeDescriptors(table, image, name);
        return std::unique_ptr<PointDescriptorTable>(table);
    }

    PropertySet mProperties;
    std::unique_ptr<InterestPointFeature> mFeature;
};

TEST(ComputeDescriptors, SiftFamilyNamesGoToTheSiftEngineWithTheFullName)
{
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage(4);
    // Names in the SIFT and FIST family, each passed whole to CalculateFISTDescriptors.
    for (const char* name : {"sift", "csift", "opponentsift", "rgsift", "g2sift", "fist", "opponentfist",
                             "rgbsift", "transformedcolorsift"}) {
        Pipeline pipeline(name);
        std::unique_ptr<PointDescriptorTable> table = pipeline.Compute(image.get(), name);
        std::unique_ptr<PointDescriptorTable> expected = MakePoints();
        Oskavi::Core::Feature::CalculateFISTDescriptors(image.get(), expected.get(), name);
        ASSERT_GE(table->GetDescriptorLength(), 128) << name;
        PipelineTest::ExpectSameTable(table.get(), expected.get(), name);
    }
}

TEST(ComputeDescriptors, HueSiftIsSiftFollowedByTheScaledHueHistogram)
{
    RegisterExtractionOptions();
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage(4);
    std::unique_ptr<PointDescriptorTable> sift = MakePoints();
    Oskavi::Core::Feature::CalculateFISTDescriptors(image.get(), sift.get(), "sift");
    std::unique_ptr<PointDescriptorTable> hue = MakePoints();
    Oskavi::Core::Feature::CalculateRegionDescriptors(image.get(), hue.get(), "huehistogram");
    // The hue bin count comes from the region descriptor itself, which reads it from the
    // registered options.
    const int bins = hue->GetDescriptorLength();
    ASSERT_GT(bins, 0);

    for (const char* name : {"huesift", "huefist"}) {
        Pipeline pipeline(name);
        std::unique_ptr<PointDescriptorTable> table = pipeline.Compute(image.get(), name);
        ASSERT_EQ(table->GetSize(), sift->GetSize()) << name;
        ASSERT_EQ(table->GetDescriptorLength(), 128 + bins) << name;
        int nonZeroHue = 0;
        for (int i = 0; i < table->GetSize(); ++i) {
            const double* row = table->Descriptors().GetVectorData(i);
            for (int k = 0; k < 128; ++k)
                ASSERT_EQ(row[k], sift->Descriptors().GetVectorData(i)[k]) << name << " " << i;
            for (int b = 0; b < bins; ++b) {
                const double value = hue->Descriptors().GetVectorData(i)[b];
                // Each hue value is multiplied by 512 and truncated toward zero. For example,
                // 0.004 gives 2.048, stored as 2, while 0.001 gives 0.512, stored as 0.
                const double scaled = static_cast<double>(static_cast<int>(512.0 * value));
                ASSERT_EQ(row[128 + b], scaled) << name << " " << i << " bin " << b;
                nonZeroHue += scaled != 0.0;
            }
        }
        // At least one hue bin must survive the scaling, or the comparison would pass on all-zero
        // histograms.
        EXPECT_GT(nonZeroHue, 0) << name;
    }
}

TEST(ComputeDescriptors, RegionNamesGoToTheRegionDescriptors)
{
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage(4);
    for (const char* name : {"rgbhistogram", "opponenthistogram", "huehistogram", "nrghistogram",
                             "transformedcolorhistogram", "colormoments", "colormomentinvariants"}) {
        Pipeline pipeline(name);
        std::unique_ptr<PointDescriptorTable> table = pipeline.Compute(image.get(), name);
        std::unique_ptr<PointDescriptorTable> expected = MakePoints();
        Oskavi::Core::Feature::CalculateRegionDescriptors(image.get(), expected.get(), name);
        ASSERT_GT(table->GetDescriptorLength(), 0) << name;
        PipelineTest::ExpectSameTable(table.get(), expected.get(), name);
    }
}

TEST(ComputeDescriptors, MistypedNamesAreRejectedByTheRegionDescriptors)
{
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage(4);
    // Near the family names but none of them: "SIFT" does not end in
    // "sift", "vift42" has two characters after "vift", "surfx" does not end
    // in "surf".
    for (const char* name : {"xyz", "SIFT", "Sift", "vift42", "surfx", "difts", "histogram", "None"}) {
        Pipeline pipeline(name);
        PointDescriptorTable* table = MakePoints().release();
        // The rejection throws a const char*, and the table is left with its four points. The test
        // still owns the table, so it deletes it below.
        EXPECT_THROW(pipeline.mFeature->ComputeDescriptors(table, image.get(), name), const char*)
            << name;
        ASSERT_NE(table, nullptr) << name;
        EXPECT_EQ(table->GetSize(), 4) << name;
        delete table;
    }
}

TEST(ComputeDescriptors, NoneKeepsThePointsWithoutDescriptors)
{
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage();
    Pipeline pipeline("none");
    LumivexTest::LogCapture log;
    std::unique_ptr<PointDescriptorTable> table = pipeline.Compute(image.get(), "none");
    std::unique_ptr<PointDescriptorTable> expected = MakePoints();
    PipelineTest::ExpectSameTable(table.get(), expected.get(), "none");
    EXPECT_EQ(table->GetDescriptorLength(), 0);
    EXPECT_EQ(log.Count("ERROR"), 0u);
}

TEST(ComputeDescriptors, ViftNamesLeaveNoTable)
{
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage();
    struct Case
    {
        const char* name;
        const char* spacing;
    };
    // The spacing comes from the name: 4 after "_ds_", 8 when no "_ds_" is given, and 0 for the
    // non-numeric "x". Each name gives null and logs that VIFT is absent.
    const Case cases[] = {
        {"vift", "VIFT spacing 8"},
        {"vift2", "VIFT spacing 8"},
        {"opponentvift", "VIFT spacing 8"},
        {"vift3_ds_4", "VIFT spacing 4"},
        {"vift_ds_x", "VIFT spacing 0"},
    };
    for (const Case& c : cases) {
        Pipeline pipeline(c.name);
        LumivexTest::LogCapture log;
        std::unique_ptr<PointDescriptorTable> table = pipeline.Compute(image.get(), c.name);
        EXPECT_EQ(table, nullptr) << c.name;
        EXPECT_TRUE(log.Has("DEBUG", kCategory, c.spacing)) << c.name;
        EXPECT_TRUE(log.Has("ERROR", "Core.Feature.DoCalculateVIFTDescriptors", "VIFT not compiled in"))
            << c.name;
    }
}

TEST(ComputeDescriptors, SurfNamesGoToTheSurfEntryWithTheSurfSettings)
{
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage();
    struct Case
    {
        const char* name;
        const char* haarSize;
        int haar;
    };
    // The Haar size comes from the option string. The subregion size 2 and spaciality 4 match what
    // Pipeline sets.
    const Case cases[] = {{"surf", "3", 3}, {"rgbsurf", "3", 3}, {"opponentsurf", "3", 3}, {"surf", "5", 5}};
    for (const Case& c : cases) {
        Pipeline pipeline(c.name, "", c.haarSize);
        std::unique_ptr<PointDescriptorTable> table = pipeline.Compute(image.get(), c.name);
        std::unique_ptr<PointDescriptorTable> expected = MakePoints();
        Oskavi::Core::Feature::CalculateSurfDescriptors(image.get(), expected.get(), c.name, c.haar, 2, 4);
        ASSERT_GT(table->GetDescriptorLength(), 0) << c.name;
        PipelineTest::ExpectSameTable(table.get(), expected.get(), std::string(c.name) + " " + c.haarSize);
    }
}

TEST(ComputeDescriptors, DenseSiftReplacesThePointsByItsGrids)
{
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage();
    // Without scales the table is left empty.
    for (const char* name : {"dift", "opponentdift", "rgbdixt"}) {
        Pipeline pipeline(name);
        LumivexTest::LogCapture log;
        std::unique_ptr<PointDescriptorTable> table = pipeline.Compute(image.get(), name);
        ASSERT_NE(table, nullptr) << name;
        EXPECT_EQ(table->GetSize(), 0) << name;
        EXPECT_EQ(table->GetCounter(), -1) << name;
        EXPECT_TRUE(log.Has("WARN", kCategory, "--ds_scales not set!")) << name;
    }

    // Each item is one grid, in text order; an item the engine refuses adds
    // nothing and spoils nothing.
    struct Case
    {
        const char* name;
        const char* scales;
        std::vector<std::pair<int, int>> grids; // spacing, cell size
    };
    // The scales split on '+' into spacing-cellSize items. The bare "10" still makes a grid, with
    // cell size 0.
    const Case cases[] = {
        {"dift", "6-4+8-4", {{6, 4}, {8, 4}}},
        {"opponentdift", "10-4", {{10, 4}}},
        {"rgbdixt", "12-2+6-4", {{12, 2}, {6, 4}}},
        {"dift", "6-4+10+8-2", {{6, 4}, {10, 0}, {8, 2}}},
    };
    for (const Case& c : cases) {
        Pipeline pipeline(c.name, c.scales);
        LumivexTest::LogCapture log;
        std::unique_ptr<PointDescriptorTable> table = pipeline.Compute(image.get(), c.name);
        std::unique_ptr<PointDescriptorTable> expected(new PointDescriptorTable(
            Oskavi::Core::Feature::FeatureDefinition("expected")));
        int rows = 0;
        // The expected table is built by appending each grid in the order given, and each grid
        // must log its own spacing and cell size at DEBUG.
        for (const auto& [spacing, cellSize] : c.grids) {
            std::unique_ptr<PointDescriptorTable> grid(
                Oskavi::Core::Feature::DenseSift(image.get(), c.name, spacing, cellSize, 1.0, 4));
            rows += grid->GetSize();
            ASSERT_TRUE(Oskavi::Core::Feature::AppendPointTable(expected.get(), grid.get()));
            const std::string line = "spacing=" + std::to_string(spacing) +
                                     "; cellSize=" + std::to_string(cellSize) + "; sigma=1";
            EXPECT_TRUE(log.Has("DEBUG", kCategory, line)) << c.name << " " << line;
        }
        // At least one grid must contribute rows, so the comparison covers real descriptors.
        ASSERT_GT(rows, 0) << c.name;
        PipelineTest::ExpectSameTable(table.get(), expected.get(), std::string(c.name) + " " + c.scales);
    }
    // Its own text for an item without "-".
    Pipeline pipeline("dift", "10");
    LumivexTest::LogCapture log;
    pipeline.Compute(image.get(), "dift");
    // The parser's message for a missing '-' is logged at INFO.
    EXPECT_TRUE(log.Has("INFO", "Oskavi.Util.StringParser", "[GetInt] delim not found"));
}

// The largest number of array bytes in use among the allocator's messages,
// less the bytes in use before the first of them.
std::uint64_t PeakArrayBytes(const LumivexTest::LogCapture& log)
{
    // Reads allocator lines of the form "...usage from X to Y". The first X is the baseline, and
    // the largest Y is the peak. For example, "from 1000 to 5000" then "from 5000 to 3000" gives
    // 5000 - 1000 = 4000.
    const std::string from = "usage from ";
    std::uint64_t start = 0;
    std::uint64_t peak = 0;
    bool first = true;
    for (const std::string& line : log.Of("DEBUG")) {
        // rfind with start position 0 only matches at the start of the line, so it works as a
        // starts-with test.
        if (line.rfind("Oskavi.Core.Array.ArraySystem: ", 0) != 0)
            continue;
        const std::size_t at = line.find(from);
        if (at == std::string::npos)
            continue;
        std::uint64_t before = 0;
        std::uint64_t after = 0;
        std::istringstream numbers(line.substr(at + from.size()));
        std::string to;
        numbers >> before >> to >> after;
        if (first)
            start = before;
        first = false;
        peak = std::max(peak, after);
    }
    // A peak at or below the baseline, or no matching lines at all, gives 0.
    return peak > start ? peak - start : 0;
}

// The descriptors of a grid, the bulk of the memory, are held once: the
// grid's table becomes the result instead of being copied into the emptied
// one, which keeps its feature definition. With several grids the result is
// sized once for all of them.
TEST(ComputeDescriptors, DenseSiftHoldsItsDescriptorsOnce)
{
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage();
    Pipeline pipeline("dift", "4-4");
    LumivexTest::LogCapture log;
    std::unique_ptr<PointDescriptorTable> table = pipeline.Compute(image.get(), "dift");
    // 16 x 14 samples of the 64 x 56 image: 13 x 11 descriptors.
    ASSERT_EQ(table->GetSize(), 13 * 11);
    // 13 * 11 * 128 * 8 = 146432 bytes. The bound of half as much again is 219648, which a second
    // full copy of the descriptors would exceed.
    const std::uint64_t descriptorBytes = 13 * 11 * 128 * sizeof(double);
    EXPECT_LT(PeakArrayBytes(log), descriptorBytes * 3 / 2);
    // The result carries the name of the definition of the table that was passed in.
    EXPECT_EQ(table->GetDefinition().GetName(), MakePoints()->GetDefinition().GetName());

    Pipeline grids("dift", "4-4+6-4");
    std::unique_ptr<PointDescriptorTable> both = grids.Compute(image.get(), "dift");
    // 11 x 9 samples at spacing 6: 8 x 6 more descriptors.
    ASSERT_EQ(both->GetSize(), 13 * 11 + 8 * 6);
    // Both the table and its descriptors have no spare capacity: the result is sized once for 143
    // + 48 rows.
    EXPECT_EQ(both->GetCapacity(), both->GetSize());
    EXPECT_EQ(both->Descriptors().GetCapacity(), both->GetSize());
}

TEST(ComputeDescriptors, WithoutATableNothingIsComputed)
{
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage();
    Pipeline pipeline("sift");
    PointDescriptorTable* table = nullptr;
    LumivexTest::LogCapture log;
    // A null table computes nothing, stays null and logs one ERROR.
    pipeline.mFeature->ComputeDescriptors(table, image.get(), "sift");
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(log.Count("ERROR"), 1u);
}

} // namespace
