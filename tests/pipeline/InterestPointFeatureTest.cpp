/*
 * Checks how InterestPointFeature is set up from a PropertySet. Covered are the 29 extraction
 * options it registers on the CmdOptions singleton and the constructor's reading of flags, limits,
 * the random seed and the SURF and dense settings. Also covered are the feature definition text
 * built from detector, descriptor and their parameters, ownership of the codebook and reduction
 * matrices, and ConfigurePyramid turning pointSelector text into one InterestPointSelector per
 * cell. Most cases build the set with DefaultProperties, so every option is present as the driver
 * would supply it, and override only what the case needs.
 */
#include "pipeline/InterestPointFeature.h"

#include "arrays/MatCreate.h"
#include "foundation/CmdOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

using Oskavi::Core::Feature::InterestPointFeature;
using Oskavi::Util::PropertySet;

// Name and value pairs applied in order; a later Add of the same name replaces the earlier value,
// which the pointSelector cases rely on.
typedef std::vector<std::pair<std::string, std::string>> Settings;

// The extraction options in registration order with their defaults.
const std::pair<const char*, const char*> sExtractionDefaults[] = {
    {"borderWidth", "0"},          {"recGauss", "0"},
    {"loadRegions", ""},           {"saveRegions", ""},
    {"descriptor", ""},            {"output", ""},
    {"outputFormat", ""},          {"descriptorBinCount", "15"},
    {"descriptorPreSmoothing", "0"}, {"descriptorOpponentWeight", ""},
    {"clusterInput", "0"},         {"keepLimited", "-1"},
    {"noRandomizeSeed", "0"},      {"codebook", ""},
    {"codebookMode", "hard"},      {"codebookSigma", ""},
    {"codebookName", ""},          {"pointSelector", ""},
    {"extraBoxes", ""},            {"detector", "harrislaplace"},
    {"harrisThreshold", "1e-9"},   {"harrisK", "0.06"},
    {"laplaceThreshold", "0.03"},  {"ds_spacing", "6"},
    {"ds_scales", ""},             {"featurePrefix", ""},
    {"surf-haar-size", "3"},       {"surf-subregion-size", "2"},
    {"surf-spaciality", "4"},
};

// The property set a run without extraction options gets from the driver,
// with the given settings put over it.
PropertySet DefaultProperties(const Settings& settings = {})
{
    PropertySet properties;
    for (const auto& [name, value] : sExtractionDefaults)
        properties.Add(name, value);
    // Added after the defaults so that a setting replaces its default instead of sitting beside
    // it.
    for (const auto& [name, value] : settings)
        properties.Add(name, value);
    return properties;
}

TEST(InterestPointFeature, OptionsAreRegisteredInOrderWithTheirDefaults)
{
    Oskavi::CmdOptions* options = Oskavi::CmdOptions::GetInstance();
    // The singleton may already hold options registered elsewhere, so the new ones are found by
    // offset from this count.
    const int before = options->GetNrOptions();
    InterestPointFeature::AddCmdOptions();
    ASSERT_EQ(options->GetNrOptions() - before, 29);
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(options->GetOptionNames()[before + i], sExtractionDefaults[i].first);
        EXPECT_EQ(options->GetValue(before + i), sExtractionDefaults[i].second)
            << sExtractionDefaults[i].first;
    }

    // Flags take no value; naming one sets it to "1". The other options take
    // the next argument as their value.
    EXPECT_EQ(options->DoParseArgs({"test", "--recGauss", "--clusterInput", "img.jpg", "--ds_scales",
                                    "1.2+2.4", "--noRandomizeSeed", "--descriptorPreSmoothing",
                                    "--codebookName", "x"},
                                   0),
              "");
    // The empty string returned by DoParseArgs means parsing succeeded; --codebookName consumed
    // "x", so no stray argument is left besides img.jpg.
    EXPECT_EQ(options->GetString("recGauss", ""), "1");
    EXPECT_EQ(options->GetString("clusterInput", ""), "1");
    EXPECT_EQ(options->GetString("noRandomizeSeed", ""), "1");
    EXPECT_EQ(options->GetString("descriptorPreSmoothing", ""), "1");
    EXPECT_EQ(options->GetString("ds_scales", ""), "1.2+2.4");
    // img.jpg follows the --clusterInput flag and is not taken as its value, so it stays the first
    // plain argument.
    EXPECT_EQ(options->GetArgument(0), "img.jpg");
}

TEST(InterestPointFeature, DefaultConfiguration)
{
    // The fixed seed makes the random state comparable with a constant below.
    PropertySet properties = DefaultProperties({{"noRandomizeSeed", "1"}});
    InterestPointFeature feature(properties);
    // The feature keeps the address of the set it was given, so the set must outlive the feature.
    EXPECT_EQ(feature.GetProperties(), &properties);
    EXPECT_EQ(feature.GetBorderWidth(), 0);
    EXPECT_FALSE(feature.GetRecGauss());
    EXPECT_FALSE(feature.GetClusterInput());
    EXPECT_EQ(feature.GetClusterInputData(), nullptr);
    EXPECT_EQ(feature.GetKeepLimited(), -1);
    EXPECT_EQ(feature.GetOutputFormat(), "");
    EXPECT_EQ(feature.GetCodebook(), nullptr);
    EXPECT_EQ(feature.GetReduction(), nullptr);
    EXPECT_TRUE(feature.GetPointSelectors().empty());
    EXPECT_TRUE(feature.GetDenseScales().empty());
    // The definition is detector, a dash, then descriptor; the default descriptor is empty and no
    // parameter applies, so nothing follows the dash.
    EXPECT_EQ(feature.GetFeatureDefinition().AsString(), "harrislaplace-");
    // Seed 1: the fixed start of the subsampling generator.
    EXPECT_EQ(feature.GetRandom().GetState(), 0x5DEECE66CULL);

    Oskavi::Util::TimeStats& stats = feature.GetTimeStats();
    // Three timing groups in pipeline order, each empty and stopped until a stage is measured.
    ASSERT_EQ(stats.GetNrGroups(), 3);
    const char* const groups[] = {"detector", "descriptor", "projection"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stats.GetGroup(i)->mName, groups[i]);
        EXPECT_TRUE(stats.GetGroup(i)->mTimes.empty());
        EXPECT_EQ(stats.GetGroup(i)->mTotal, 0.0);
    }
    EXPECT_FALSE(stats.IsRunning());

    // Settings the constructor reads as they are.
    PropertySet other = DefaultProperties({{"borderWidth", "12"}, {"keepLimited", "100"},
                                           {"outputFormat", "binary"}, {"noRandomizeSeed", "1"}});
    InterestPointFeature configured(other);
    EXPECT_EQ(configured.GetBorderWidth(), 12);
    EXPECT_EQ(configured.GetKeepLimited(), 100);
    EXPECT_EQ(configured.GetOutputFormat(), "binary");

    // Missing settings read as "" and 0.
    PropertySet empty;
    InterestPointFeature bare(empty);
    // A missing keepLimited reads as 0, not the -1 that only the option registration supplies.
    EXPECT_EQ(bare.GetKeepLimited(), 0);
    // With detector and descriptor both missing only the dash is left.
    EXPECT_EQ(bare.GetFeatureDefinition().AsString(), "-");
}

TEST(InterestPointFeature, FeatureDefinition)
{
    struct Case
    {
        Settings settings;
        const char* definition;
    };
    // The cases show the parameter rules: _ht_ appears only for harrislaplace and harrislaplace2
    // and only when the threshold text differs from the default, surf and densesurf add _sc_ with
    // haar size, subregion size and spaciality (empty reads as 0), dense detectors add _ds_ with
    // spacing and scales, and descriptorOpponentWeight adds _ow_; several parameters follow in the
    // order sc, ht, ow.
    const Case cases[] = {
        {{{"descriptor", "sift"}}, "harrislaplace-sift"},
        {{{"detector", "harrislaplace2"}, {"descriptor", "sift"}, {"harrisThreshold", "1e-8"}},
         "harrislaplace2-sift_ht_1e-8"},
        {{{"descriptor", "sift"}, {"harrisThreshold", "1e-8"}}, "harrislaplace-sift_ht_1e-8"},
        // Compared as text: the same number written otherwise is recorded.
        {{{"descriptor", "sift"}, {"harrisThreshold", "1e-09"}}, "harrislaplace-sift_ht_1e-09"},
        {{{"detector", "colorharrislaplace"}, {"descriptor", "sift"}, {"harrisThreshold", "1e-8"}},
         "colorharrislaplace-sift"},
        {{{"detector", "HarrisLaplace"}, {"descriptor", "sift"}, {"harrisThreshold", "1e-8"}},
         "HarrisLaplace-sift"},
        {{{"detector", "dense"}, {"descriptor", "densesurf"}}, "dense-densesurf_sc_3-2-4_ds_6-1.2"},
        {{{"descriptor", "surf"}, {"surf-haar-size", "5"}, {"surf-spaciality", ""}},
         "harrislaplace-surf_sc_5-2-0"},
        {{{"descriptor", "surfx"}}, "harrislaplace-surfx"},
        {{{"detector", "dense"}, {"descriptor", "sift"}, {"ds_spacing", "10"}}, "dense-sift_ds_10-2"},
        {{{"detector", "densesampling"}, {"descriptor", "sift"}}, "densesampling-sift_ds_6-1.2"},
        {{{"detector", "densesampling"}, {"descriptor", "sift"}, {"ds_scales", "1.2+2.4"}},
         "densesampling-sift_ds_6-1.2-2.4"},
        {{{"detector", "denseall"}, {"descriptor", "sift"}, {"ds_spacing", "0"}},
         "denseall-sift_ds_0-0"},
        {{{"detector", "dense"}, {"descriptor", "sift"}, {"ds_scales", "abc"}}, "dense-sift_ds_6-0"},
        {{{"detector", "dense"}, {"descriptor", "sift"}, {"ds_spacing", "7"}}, "dense-sift_ds_7-1.4"},
        {{{"detector", "dense"}, {"descriptor", "sift"}, {"ds_scales", "0.333333333+2"}},
         "dense-sift_ds_6-0.333333-2"},
        {{{"detector", "none"}, {"descriptor", "opponentdift"}, {"ds_scales", "4-8+6-12"}},
         "none-opponentdift_ds_4-8-6-12"},
        {{{"detector", "none"}, {"descriptor", "rgbdixt"}, {"ds_scales", ""}}, "none-rgbdixt_ds_"},
        // Both "ds" conditions: the dense value replaces the dense-SIFT one in
        // its place (parameters are unique by name).
        {{{"detector", "densesampling"}, {"descriptor", "dift"}, {"ds_scales", "1.2+2.4"}},
         "densesampling-dift_ds_6-1.2-2.4"},
        {{{"descriptor", "csift"}, {"descriptorOpponentWeight", "0.5"}}, "harrislaplace-csift_ow_0.5"},
        {{{"detector", "harrislaplace2"}, {"descriptor", "surf"}, {"harrisThreshold", "2e-9"},
          {"descriptorOpponentWeight", "1"}},
         "harrislaplace2-surf_sc_3-2-4_ht_2e-9_ow_1"},
        // The prefix goes in front before the text is parsed.
        {{{"descriptor", "sift"}, {"featurePrefix", "set1_"}}, "set1"},
        {{{"descriptor", "sift"}, {"featurePrefix", "set1_run_"}}, "set1_run_harrislaplace-sift"},
        {{{"descriptor", "sift"}, {"featurePrefix", "v2-"}}, "v2-harrislaplace-sift"},
        {{{"descriptor", "sift_ow_3"}, {"descriptorOpponentWeight", "0.5"}},
         "harrislaplace-sift_ow_0.5"},
    };
    // Spacing 6 gives scale 1.2 and 10 gives 2, the spacing over 5, text that does not parse gives
    // 0, and under detector none the ds_scales text is kept with '+' turned into '-'; with prefix
    // "set1_" only "set1" survives, while "set1_run_" and "v2-" keep the whole text, and a weight
    // written into the descriptor as _ow_3 gives way to descriptorOpponentWeight.
    for (const Case& c : cases) {
        // Every case adds the fixed seed so construction does not read the clock.
        Settings settings = c.settings;
        settings.push_back({"noRandomizeSeed", "1"});
        PropertySet properties = DefaultProperties(settings);
        InterestPointFeature feature(properties);
        EXPECT_EQ(feature.GetFeatureDefinition().AsString(), c.definition) << c.definition;
    }
}

TEST(InterestPointFeature, SurfSettingsOnlyForSurfNames)
{
    PropertySet surf = DefaultProperties({{"descriptor", "densesurf"}, {"surf-haar-size", "9"}});
    InterestPointFeature withSurf(surf);
    // Only the exact names surf and densesurf read the surf settings; here the given 9 and the
    // defaults 2 and 4 come through.
    EXPECT_EQ(withSurf.GetSurfHaarSize(), 9);
    EXPECT_EQ(withSurf.GetSurfSubregionSize(), 2);
    EXPECT_EQ(withSurf.GetSurfSpaciality(), 4);

    PropertySet other = DefaultProperties({{"descriptor", "surfx"}, {"surf-haar-size", "9"}});
    InterestPointFeature withoutSurf(other);
    // surfx contains surf but is another descriptor, so all three stay 0 and its definition gets
    // no _sc_ part.
    EXPECT_EQ(withoutSurf.GetSurfHaarSize(), 0);
    EXPECT_EQ(withoutSurf.GetSurfSubregionSize(), 0);
    EXPECT_EQ(withoutSurf.GetSurfSpaciality(), 0);
}

TEST(InterestPointFeature, DenseScales)
{
    struct Case
    {
        const char* detector;
        const char* spacing;
        const char* scales;
        std::vector<double> expected;
    };
    // Without ds_scales a dense detector uses one scale of spacing over 5: 10 gives 2.0 and 6
    // gives 1.2, and an empty spacing reads 0; text that does not parse gives 0, and empty parts
    // around '+' are skipped, so "1.5+" and "+2" give one scale each.
    const Case cases[] = {
        {"dense", "10", "", {2.0}},
        {"dense", "6", "", {6 / 5.0}},
        {"dense", "0", "", {0.0}},
        {"densesampling", "6", "1.2+2.4", {1.2, 2.4}},
        {"denseall", "6", "abc", {0.0}},
        {"dense", "6", "1.5+", {1.5}},
        {"dense", "6", "+2", {2.0}},
        {"dense", "", "", {0.0}},
        // Other detectors use no scales.
        {"harrislaplace", "6", "1.2", {}},
    };
    for (const Case& c : cases) {
        PropertySet properties =
            DefaultProperties({{"detector", c.detector}, {"ds_spacing", c.spacing}, {"ds_scales", c.scales}});
        InterestPointFeature feature(properties);
        EXPECT_EQ(feature.GetDenseScales(), c.expected) << c.detector << " " << c.scales;
    }
}

TEST(InterestPointFeature, PipelineFlagRule)
{
    struct Case
    {
        const char* value; // null: the property is missing
        bool on;
    };
    // Only "", "0", "false", "no" or a missing property read as off; the match is exact and
    // case-sensitive, so "NO", "FALSE", "00" and " 0" turn the flag on, as does "off".
    const Case cases[] = {
        {"", false},    {"0", false}, {"false", false}, {"no", false}, {nullptr, false},
        {"1", true},    {"yes", true}, {"NO", true},     {"off", true}, {"FALSE", true},
        {"00", true},   {" 0", true}, {"2", true},
    };
    for (const Case& c : cases) {
        PropertySet properties;
        // Set in every case so construction uses the fixed seed and the two flags are the only
        // thing that varies.
        properties.Add("noRandomizeSeed", "1");
        if (c.value) {
            properties.Add("recGauss", c.value);
            properties.Add("clusterInput", c.value);
        }
        InterestPointFeature feature(properties);
        const std::string label = c.value ? c.value : "(missing)";
        EXPECT_EQ(feature.GetRecGauss(), c.on) << label;
        EXPECT_EQ(feature.GetClusterInput(), c.on) << label;
    }
}

// The seed is the clock's second at some moment of the construction: any
// second from the reading before it to the reading after it, however long the
// construction took.
TEST(InterestPointFeature, SeedFollowsTheClockUnlessKept)
{
    const unsigned long long multiplier = 0x5DEECE66DULL;
    // The state is the seed XOR the multiplier, kept to its low 48 bits; seed 1 gives 0x5DEECE66C,
    // the value the fixed-seed checks expect.
    const unsigned long long mask = (1ULL << 48) - 1;
    // These values read as off, so the seed comes from the clock.
    for (const char* value : {"", "0", "no", "false"}) {
        PropertySet properties = DefaultProperties({{"noRandomizeSeed", value}});
        const unsigned long long before = static_cast<unsigned long long>(std::time(nullptr));
        InterestPointFeature feature(properties);
        const unsigned long long after = static_cast<unsigned long long>(std::time(nullptr));
        const unsigned long long state = feature.GetRandom().GetState();
        bool seededInBetween = false;
        // min and max keep the loop correct even if the clock stepped back between the two
        // readings.
        for (unsigned long long second = std::min(before, after);
             second <= std::max(before, after); ++second)
            seededInBetween = seededInBetween || state == ((second ^ multiplier) & mask);
        EXPECT_TRUE(seededInBetween) << value << ": state " << state << ", clock " << before
                                     << " to " << after;
    }
    // These read as on under the flag rule, "off" included, so the seed is the fixed 1.
    for (const char* value : {"1", "yes", "off"}) {
        PropertySet properties = DefaultProperties({{"noRandomizeSeed", value}});
        InterestPointFeature feature(properties);
        EXPECT_EQ(feature.GetRandom().GetState(), 0x5DEECE66CULL) << value;
    }
}

TEST(InterestPointFeature, OwnsTheMatricesHandedToIt)
{
    PropertySet properties = DefaultProperties();
    InterestPointFeature feature(properties);
    // The sanitizer build reports the first matrix as leaked if it is not
    // deleted when replaced, and the others if the destructor keeps them.
    feature.SetCodebook(Oskavi::Core::Matrix::MatCreate<InterestPointFeature::Matrix>(4, 3));
    InterestPointFeature::Matrix* codebook = Oskavi::Core::Matrix::MatCreate<InterestPointFeature::Matrix>(4, 2);
    feature.SetCodebook(codebook);
    // Handing over the matrix already held must not delete it; the feature still returns it
    // afterwards and frees it once, in its destructor.
    feature.SetCodebook(codebook);
    EXPECT_EQ(feature.GetCodebook(), codebook);
    feature.SetReduction(Oskavi::Core::Matrix::MatCreate<InterestPointFeature::Matrix>(4, 4));
    // Null deletes the held reduction and leaves none.
    feature.SetReduction(nullptr);
    EXPECT_EQ(feature.GetReduction(), nullptr);
    // Left held at the end so that deletion by the destructor is exercised.
    feature.SetReduction(Oskavi::Core::Matrix::MatCreate<InterestPointFeature::Matrix>(2, 2));
}

TEST(InterestPointFeature, ConfigurePyramid)
{
    struct Case
    {
        const char* pointSelector;
        size_t selectors;
        const char* definition;
    };
    // Selector counts are the sum of the grid cells: 1x1-2x2 gives 1 + 4 = 5 and 1x1-2x2-4x4-1x3
    // gives 1 + 4 + 16 + 3 = 24; an empty selector still gives one whole-image selector but adds
    // no _ps_ part, each P term gives one selector with '#' written as 'x', empty terms between
    // '+' are skipped, and a B box gives one selector and keeps its '/'.
    const Case cases[] = {
        {"", 1, "harrislaplace-sift"},
        {"pyramid-1x1", 1, "harrislaplace-sift_ps_pyramid-1x1"},
        {"pyramid-1x1-2x2", 5, "harrislaplace-sift_ps_pyramid-1x1-2x2"},
        {"pyramid-1x1-2x2-3x1", 8, "harrislaplace-sift_ps_pyramid-1x1-2x2-3x1"},
        {"pyramid-1x1-1x3", 4, "harrislaplace-sift_ps_pyramid-1x1-1x3"},
        {"pyramid-1x1-2x2-1x3", 8, "harrislaplace-sift_ps_pyramid-1x1-2x2-1x3"},
        {"pyramid-1x1-2x2-4x4", 21, "harrislaplace-sift_ps_pyramid-1x1-2x2-4x4"},
        {"pyramid-1x1-2x2-4x4-1x3", 24, "harrislaplace-sift_ps_pyramid-1x1-2x2-4x4-1x3"},
        {"P1x1#0+P2x2#0", 2, "harrislaplace-sift_ps_P1x1x0P2x2x0"},
        {"P1x1#0+", 1, "harrislaplace-sift_ps_P1x1x0"},
        {"P1x1#0++P2x2#0", 2, "harrislaplace-sift_ps_P1x1x0P2x2x0"},
        {"B1#100/1#50", 1, "harrislaplace-sift_ps_B1x100/1x50"},
    };
    for (const Case& c : cases) {
        PropertySet properties =
            DefaultProperties({{"descriptor", "sift"}, {"pointSelector", c.pointSelector}});
        InterestPointFeature feature(properties);
        // An empty return means the text was accepted.
        EXPECT_EQ(feature.ConfigurePyramid(properties), "") << c.pointSelector;
        EXPECT_EQ(feature.GetPointSelectors().size(), c.selectors) << c.pointSelector;
        EXPECT_EQ(feature.GetFeatureDefinition().AsString(), c.definition) << c.pointSelector;
    }
}

TEST(InterestPointFeature, PyramidCellsInOrderWithTheBorder)
{
    PropertySet properties = DefaultProperties(
        {{"pointSelector", "pyramid-1x1-2x2-4x4-1x3"}, {"borderWidth", "3"}});
    InterestPointFeature feature(properties);
    feature.ConfigurePyramid(properties);
    const std::vector<Oskavi::Core::Geometry::InterestPointSelector*>& selectors =
        feature.GetPointSelectors();
    // 1 + 4 + 16 + 3 selectors, in the order the grids are named.
    ASSERT_EQ(selectors.size(), 24u);
    // Which cell a selector is shows in the points it accepts of a 12 x 12
    // area, which every grid of the pyramid divides evenly.
    auto accepts = [](Oskavi::Core::Geometry::InterestPointSelector* s, int x, int y) {
        return s->Accept(x, y, 12, 12);
    };
    EXPECT_TRUE(accepts(selectors[0], 0, 0) && accepts(selectors[0], 11, 11));
    for (int cell = 0; cell < 4; ++cell) {
        // 2x2 cells are 6 wide and counted row-major: cell 1 takes (6, 0) and refuses (0, 0).
        EXPECT_TRUE(accepts(selectors[1 + cell], 6 * (cell % 2), 6 * (cell / 2))) << cell;
        EXPECT_FALSE(accepts(selectors[1 + cell], 6 * ((cell + 1) % 2), 6 * (cell / 2))) << cell;
    }
    for (int cell = 0; cell < 16; ++cell) {
        // 4x4 cells are 3 wide: a cell's last pixel at offset 2 is inside and the first pixel of
        // the next column, offset 3, is outside.
        EXPECT_TRUE(accepts(selectors[5 + cell], 3 * (cell % 4) + 2, 3 * (cell / 4) + 2)) << cell;
        EXPECT_FALSE(accepts(selectors[5 + cell], 3 * (cell % 4) + 3, 3 * (cell / 4))) << cell;
    }
    for (int cell = 0; cell < 3; ++cell) {
        // 1x3 splits the height into three full-width strips 4 tall; the first row of the next
        // strip is refused.
        EXPECT_TRUE(accepts(selectors[21 + cell], 11, 4 * cell)) << cell;
        EXPECT_FALSE(accepts(selectors[21 + cell], 0, 4 * cell + 4)) << cell;
    }

    // A box is shifted by the border: 1..100 becomes -3..96.
    PropertySet boxProperties = DefaultProperties({{"pointSelector", "B1#100/1#50"}, {"borderWidth", "3"}});
    InterestPointFeature boxFeature(boxProperties);
    boxFeature.ConfigurePyramid(boxProperties);
    ASSERT_EQ(boxFeature.GetPointSelectors().size(), 1u);
    // Heights shift the same way, 1..50 to -3..46, so (-3, 46) is the last corner inside and x -4
    // or y 47 fall outside; the 10 x 10 area size does not bound the box.
    EXPECT_TRUE(boxFeature.GetPointSelectors()[0]->Accept(-3, 46, 10, 10));
    EXPECT_FALSE(boxFeature.GetPointSelectors()[0]->Accept(-4, 46, 10, 10));
    EXPECT_FALSE(boxFeature.GetPointSelectors()[0]->Accept(0, 47, 10, 10));
}

TEST(InterestPointFeature, ConfigurePyramidReplacesAndRefusesUnknownCells)
{
    PropertySet properties = DefaultProperties({{"descriptor", "sift"}, {"pointSelector", "pyramid-1x1-2x2"}});
    InterestPointFeature feature(properties);
    feature.ConfigurePyramid(properties);
    EXPECT_EQ(feature.GetPointSelectors().size(), 5u);
    // Same set with a new pointSelector: ConfigurePyramid drops the five earlier selectors instead
    // of adding to them.
    properties.Add("pointSelector", "P1x1#0");
    feature.ConfigurePyramid(properties);
    EXPECT_EQ(feature.GetPointSelectors().size(), 1u);
    EXPECT_EQ(feature.GetFeatureDefinition().AsString(), "harrislaplace-sift_ps_P1x1x0");

    // Each text is refused as a whole, even where part of it is valid on its own.
    for (const char* bad : {"pyramid-2x2", "Pyramid-1x1", "P1x1#0+X"}) {
        properties.Add("pointSelector", bad);
        const std::string refusal = feature.ConfigurePyramid(properties);
        // rfind at position 0 checks that the refusal begins with this text; what follows the
        // colon is not checked.
        EXPECT_EQ(refusal.rfind("Unknown pointSelector \"" + std::string(bad) + "\": ", 0), 0u)
            << refusal;
        // A refusal clears the selectors but keeps the last accepted feature definition.
        EXPECT_TRUE(feature.GetPointSelectors().empty()) << bad;
        EXPECT_EQ(feature.GetFeatureDefinition().AsString(), "harrislaplace-sift_ps_P1x1x0")
            << bad;
    }
}

} // namespace
