/*
 * Tests InterestPointFeature::ApplyDetector, which maps a detector name to a detector call
 * configured from a PropertySet. The first test runs each name against a direct call to that
 * detector with the settings written out, and expects identical tables. The second checks that the
 * block image gives different tables for different detectors and settings, so the first test's
 * matches carry meaning. The rest cover the name "none", which gives an empty table; names not
 * recognised, which give null and an error; and dense sampling without a spacing.
 */
#include "pipeline/InterestPointFeature.h"

#include "PipelineTestSupport.h"
#include "features/DenseDetector.h"
#include "features/HarrisLaplaceDetector.h"
#include "features/LaplacianDetector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Oskavi::Core::Feature::DenseAllDetector;
using Oskavi::Core::Feature::DenseDetector;
using Oskavi::Core::Feature::DenseSamplingDetector;
using Oskavi::Core::Feature::HarrisLaplaceDetector;
using Oskavi::Core::Feature::InterestPointFeature;
using Oskavi::Core::Feature::LaplacianDetector;
using Oskavi::Core::Feature::PointDescriptorTable;
using Oskavi::Util::PropertySet;
using PipelineTest::Image;

// Category under which the feature logs its errors.
const char* kCategory = "Oskavi.Core.Feature.InterestPointFeature";

PropertySet MakeProperties(const std::vector<std::pair<std::string, std::string>>& settings)
{
    PropertySet properties;
    // Set before the case settings, so every feature in these tests gets it.
    properties.Add("noRandomizeSeed", "1");
    for (const auto& [name, value] : settings)
        properties.Add(name, value);
    return properties;
}

// Detector fields the expected calls use: extent 5, radius 3 and no integer scale match. Only the
// recursive filter flag varies, and it follows recGauss.
HarrisLaplaceDetector DispatchSettings(bool recursive)
{
    HarrisLaplaceDetector detector;
    detector.mFilterExtent = 5.0;
    detector.mMaxRadius = 3.0;
    detector.mRecursiveGauss = recursive;
    detector.mIntegerScaleMatch = false;
    return detector;
}

TEST(ApplyDetector, NamesCallTheirDetectorWithTheSettings)
{
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage(4);
    const Image* img = image.get();
    // Each expectation builds its table with the detector directly, capturing the image by
    // reference.
    typedef std::function<PointDescriptorTable*()> Direct;
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> settings;
        Direct direct; // the detector call the name stands for
    };
    // ds_spacing sits among the defaults, and the Harris-Laplace and Laplacian cases make no use
    // of it.
    const std::vector<std::pair<std::string, std::string>> defaults = {
        {"harrisThreshold", "1e-9"}, {"harrisK", "0.06"}, {"laplaceThreshold", "0.03"}, {"ds_spacing", "6"}};
    // "harrislaplace2" expects the same call as "harrislaplace". recGauss "yes" and "1" both turn
    // recursion on. densesampling expects scale 1.2 with none set. ds_scales "1+2.5" is split on
    // '+' into 1.0 and 2.5.
    const Case cases[] = {
        {"harrislaplace", defaults,
         [&] { return DispatchSettings(false).HLDetector(img, 1e-9, 0.06, 0.03); }},
        {"harrislaplace2", defaults,
         [&] { return DispatchSettings(false).HLDetector(img, 1e-9, 0.06, 0.03); }},
        {"harrislaplace", {{"harrisThreshold", "1e-6"}, {"harrisK", "0.04"}, {"laplaceThreshold", "0.1"}},
         [&] { return DispatchSettings(false).HLDetector(img, 1e-6, 0.04, 0.1); }},
        // Empty and missing thresholds are 0.
        {"harrislaplace", {{"harrisThreshold", ""}, {"harrisK", "0.06"}},
         [&] { return DispatchSettings(false).HLDetector(img, 0.0, 0.06, 0.0); }},
        {"harrislaplace", {{"recGauss", "yes"}, {"harrisThreshold", "1e-9"}, {"harrisK", "0.06"}, {"laplaceThreshold", "0.03"}},
         [&] { return DispatchSettings(true).HLDetector(img, 1e-9, 0.06, 0.03); }},
        {"colorharrislaplace", defaults,
         [&] { return DispatchSettings(false).CHLDetector(img, 1e-9, 0.06, 0.03); }},
        {"colorharrislaplace", {{"recGauss", "1"}, {"harrisThreshold", "1e-7"}, {"harrisK", "0.06"}, {"laplaceThreshold", "0.03"}},
         [&] { return DispatchSettings(true).CHLDetector(img, 1e-7, 0.06, 0.03); }},
        // The Laplacian detector always filters recursively, at extent 3.
        {"laplacian", defaults, [&] { return LaplacianDetector(img, true, 3.0); }},
        {"densesampling", {{"detector", "densesampling"}, {"ds_spacing", "6"}},
         [&] { return DenseSamplingDetector(img, 6, {1.2}); }},
        {"dense", {{"detector", "dense"}, {"ds_spacing", "10"}, {"ds_scales", "1+2.5"}},
         [&] { return DenseDetector(img, 10, {1.0, 2.5}); }},
        {"denseall", {{"detector", "denseall"}, {"ds_spacing", "6"}, {"ds_scales", "3"}},
         [&] { return DenseAllDetector(img, {3.0}); }},
        // Scales come from the construction; the spacing is read per call.
        {"dense", {{"detector", "harrislaplace"}, {"ds_spacing", "8"}},
         [&] { return DenseDetector(img, 8, {}); }},
    };
    for (const Case& c : cases) {
        // A new feature per case, since part of the settings is taken when the feature is built.
        PropertySet properties = MakeProperties(c.settings);
        InterestPointFeature feature(properties);
        std::unique_ptr<PointDescriptorTable> table(feature.ApplyDetector(image.get(), c.name));
        // The raw table from the direct call is owned by this pointer.
        std::unique_ptr<PointDescriptorTable> expected(c.direct());
        ASSERT_NE(table, nullptr) << c.name;
        // The definition keeps the name asked for, so "harrislaplace2" is reported as itself even
        // though its call matches "harrislaplace".
        EXPECT_EQ(table->GetDefinition().AsString(), c.name);
        PipelineTest::ExpectSameTable(table.get(), expected.get(), c.name);
    }
}

TEST(ApplyDetector, TheBlockImageTellsTheDetectorsApart)
{
    // Guards the test above against comparing tables that any detector or
    // setting would give alike.
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage(4);
    // Summary of the row count, then x, y, scale and cornerness of each row, with fixed
    // formatting; descriptors are left out.
    auto detect = [&](const char* name, const char* harrisThreshold, const char* recGauss) {
        PropertySet properties = MakeProperties({{"harrisThreshold", harrisThreshold}, {"harrisK", "0.06"},
                                                 {"laplaceThreshold", "0.03"}, {"recGauss", recGauss}});
        InterestPointFeature feature(properties);
        std::unique_ptr<PointDescriptorTable> table(feature.ApplyDetector(image.get(), name));
        std::string summary = std::to_string(table->GetSize());
        for (int i = 0; i < table->GetSize(); ++i)
            summary += " " + std::to_string(table->X()[i]) + "," + std::to_string(table->Y()[i]) + "," +
                       std::to_string(table->Scale()[i]) + "," + std::to_string(table->Cornerness()[i]);
        return summary;
    };
    const std::string harris = detect("harrislaplace", "1e-9", "0");
    // rfind at 0 finds "0" only when the summary starts with it, which the row count does only
    // when it is 0.
    EXPECT_NE(harris.rfind("0", 0), 0u) << "no Harris-Laplace points";
    // Each comparison changes one thing from the baseline: the detector, the threshold or the
    // recursive filter.
    EXPECT_NE(harris, detect("colorharrislaplace", "1e-9", "0"));
    EXPECT_NE(harris, detect("laplacian", "1e-9", "0"));
    EXPECT_NE(harris, detect("harrislaplace", "1e-6", "0"));
    EXPECT_NE(harris, detect("harrislaplace", "1e-9", "1"));
}

TEST(ApplyDetector, NoneGivesAnEmptyTable)
{
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage();
    // The unreadable threshold does not matter here, since no detector runs and nothing is logged.
    PropertySet properties = MakeProperties({{"harrisThreshold", "x"}});
    InterestPointFeature feature(properties);
    LumivexTest::LogCapture log;
    std::unique_ptr<PointDescriptorTable> table(feature.ApplyDetector(image.get(), "none"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetSize(), 0);
    EXPECT_EQ(table->GetDescriptorLength(), 0);
    EXPECT_EQ(table->GetDefinition().AsString(), "none");
    EXPECT_EQ(log.Count("ERROR"), 0u);
}

TEST(ApplyDetector, UnknownNamesAreErrors)
{
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage();
    PropertySet properties = MakeProperties({});
    InterestPointFeature feature(properties);
    // Names must match exactly: a different case, a trailing blank, an added suffix and the empty
    // name are all refused.
    for (const char* name : {"HarrisLaplace", "harris", "", "dense ", "None", "harrislaplace_ht_1"}) {
        LumivexTest::LogCapture log;
        EXPECT_EQ(feature.ApplyDetector(image.get(), name), nullptr) << name;
        // The error message ends with the name it refused.
        EXPECT_TRUE(log.Has("ERROR", kCategory, std::string("[ERROR] Unknown detector mode: ") + name))
            << name;
    }
}

TEST(ApplyDetector, DenseWithoutSpacingIsRefusedByTheDetector)
{
    // A missing ds_spacing reaches the detector as 0, which it refuses.
    std::unique_ptr<Image> image = PipelineTest::MakeBlockImage();
    PropertySet properties = MakeProperties({{"detector", "dense"}});
    InterestPointFeature feature(properties);
    LumivexTest::LogCapture log;
    std::unique_ptr<PointDescriptorTable> table(feature.ApplyDetector(image.get(), "dense"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetSize(), 0);
    EXPECT_EQ(table->GetDefinition().AsString(), "dense");
    // The detector logs exactly one error and returns an empty table named "dense" rather than
    // null.
    EXPECT_EQ(log.Count("ERROR"), 1u);
}

} // namespace
