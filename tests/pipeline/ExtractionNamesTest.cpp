/*
 * Checks the extraction name tables: IsDetectorName accepts exactly the detector names for which
 * InterestPointFeature::ApplyDetector returns a table, DetectorNamesText lists them in that order,
 * and DescriptorFamilyOf maps each descriptor name to a family. Matching is exact and
 * case-sensitive, so "HarrisLaplace" and "dense " are refused, and names matching no other family,
 * even empty ones, fall into Region.
 */
#include "pipeline/ExtractionNames.h"

#include "PipelineTestSupport.h"
#include "pipeline/InterestPointFeature.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Oskavi::Core::Feature::DescriptorFamily;
using Oskavi::Core::Feature::DescriptorFamilyOf;
using Oskavi::Core::Feature::IsDetectorName;

// The names taken are those the dispatch runs a detector for, and no other.
TEST(ExtractionNames, DetectorNamesAreThoseTheDispatchRuns)
{
    struct Case
    {
        const char* name;
        // Whether the name is accepted and a table is expected back.
        bool known;
    };
    const Case cases[] = {
        {"harrislaplace", true},  {"harrislaplace2", true}, {"colorharrislaplace", true},
        {"laplacian", true},      {"densesampling", true},  {"dense", true},
        {"denseall", true},       {"none", true},           {"", false},
        {"foo", false},           {"HarrisLaplace", false}, {"dense ", false},
        {"harrislaplace3", false},
    };
    // ApplyDetector runs on this test-support block image, with a dense spacing of 6 pixels.
    std::unique_ptr<PipelineTest::Image> image = PipelineTest::MakeBlockImage();
    Oskavi::Util::PropertySet properties;
    properties.Add("ds_spacing", "6");
    Oskavi::Core::Feature::InterestPointFeature feature(properties);
    for (const Case& c : cases) {
        EXPECT_EQ(IsDetectorName(c.name), c.known) << c.name;
        LumivexTest::LogCapture log;
        std::unique_ptr<Oskavi::Core::Feature::PointDescriptorTable> table(
            feature.ApplyDetector(image.get(), c.name));
        // A null table marks a name the dispatch refuses; the unique_ptr frees any table returned.
        EXPECT_EQ(table != nullptr, c.known) << c.name;
    }
    EXPECT_EQ(Oskavi::Core::Feature::DetectorNamesText(),
              "harrislaplace, harrislaplace2, colorharrislaplace, laplacian, densesampling, "
              "dense, denseall and none");
}

TEST(ExtractionNames, DescriptorFamilies)
{
    struct Case
    {
        const char* name;
        DescriptorFamily family;
    };
    // These names hold a second family's marker and show which one wins: vift_ds_sift is Fist but
    // vift_ds_4 is Vift, and huefist is HueSift rather than Fist.
    const Case cases[] = {
        {"huesift", DescriptorFamily::HueSift},   {"huefist", DescriptorFamily::HueSift},
        {"sift", DescriptorFamily::Fist},         {"opponentfist", DescriptorFamily::Fist},
        {"densesift", DescriptorFamily::Fist},    {"vift_ds_sift", DescriptorFamily::Fist},
        {"vift", DescriptorFamily::Vift},         {"rgbvift3", DescriptorFamily::Vift},
        {"vift_ds_4", DescriptorFamily::Vift},    {"surf", DescriptorFamily::Surf},
        {"dsurf", DescriptorFamily::Surf},        {"dift", DescriptorFamily::DenseSift},
        {"rgbdixt", DescriptorFamily::DenseSift}, {"none", DescriptorFamily::None},
        {"None", DescriptorFamily::Region},       {"rgbhistogram", DescriptorFamily::Region},
        {"", DescriptorFamily::Region},           {"surf_x", DescriptorFamily::Region},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(DescriptorFamilyOf(c.name)), static_cast<int>(c.family))
            << c.name;
}

} // namespace
