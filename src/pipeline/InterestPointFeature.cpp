/*
 * Sets up the per-image extraction object. It registers the extraction options, reads the run's
 * settings into members in the constructor, and builds the feature definition name from the
 * detector, the descriptor and the settings that change them. ConfigurePyramid replaces the point
 * selectors and adds their part of the name. SetCodebook and SetReduction hand over matrices that
 * the destructor frees. The property set is kept by pointer and read again while images are
 * described, so it must outlive the object.
 */
#include "pipeline/InterestPointFeature.h"

#include "features/DSurf.h"
#include "foundation/CmdOptions.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "pipeline/DSurfOptions.h"
#include "pipeline/DenseScales.h"
#include "pipeline/ExtractionNames.h"
#include "pipeline/PyramidCells.h"

#include <ctime>
#include <sstream>

namespace Oskavi {
namespace Core {
namespace Feature {

// One log category shared by every instance.
log4cpp::Category& InterestPointFeature::sLog =
    Oskavi::GetLogCategory("Oskavi.Core.Feature.InterestPointFeature");

namespace {

// One row per extraction option; an empty mDefault registers no default value.
struct ExtractionOption
{
    const char* mName;
    const char* mArgDesc; // empty: a flag
    const char* mDefault;
};

// In registration order, which is also the order of the usage text.
const ExtractionOption sExtractionOptions[] = {
    {"borderWidth", "size", "0"},
    {"recGauss", "", "0"},
    {"loadRegions", "filename", ""},
    {"saveRegions", "filename", ""},
    {"descriptor", "mode", ""},
    {"output", "filename", ""},
    {"outputFormat", "mode", ""},
    {"descriptorBinCount", "bins", "15"},
    {"descriptorPreSmoothing", "", "0"},
    {"descriptorOpponentWeight", "weight", ""},
    {"clusterInput", "", "0"},
    {"keepLimited", "count", "-1"},
    {"noRandomizeSeed", "", "0"},
    {"codebook", "filename", ""},
    {"codebookMode", "name", "hard"},
    {"codebookSigma", "sigma", ""},
    {"codebookName", "name", ""},
    {"pointSelector", "config", ""},
    {"extraBoxes", "filename", ""},
    {"detector", "mode", "harrislaplace"},
    {"harrisThreshold", "threshold", "1e-9"},
    {"harrisK", "k", "0.06"},
    {"laplaceThreshold", "threshold", "0.03"},
    {"ds_spacing", "pixels", "6"},
    {"ds_scales", "scale1+scale2+...", ""},
    {"featurePrefix", "prefix", ""},
};

} // namespace

// Registers on the program-wide option instance.
void InterestPointFeature::AddCmdOptions()
{
    AddCmdOptions(*CmdOptions::GetInstance());
}

void InterestPointFeature::AddCmdOptions(CmdOptions& options)
{
    for (const ExtractionOption& option : sExtractionOptions)
        options.AddOption(0, option.mName, option.mArgDesc, option.mDefault, nullptr, false);
    // The dense SURF options come after the table, so they are last in the usage text.
    AddDSurfOptions(options);
}

InterestPointFeature::InterestPointFeature(Util::PropertySet& properties)
    : mClusterInput(false), mClusterInputData(nullptr), mTimeStats(1, false), mBorderWidth(0),
      mRecGauss(false), mKeepLimited(0), mForest(nullptr), mCodebook(nullptr),
      mReduction(nullptr), mCodebookMatrices(nullptr), mResult(nullptr), mExtraBoxes(nullptr),
      mSurfHaarSize(0), mSurfSubregionSize(0), mSurfSpaciality(0), mQuantizer(nullptr),
      mProperties(&properties)
{
    mRecGauss = properties.GetBool("recGauss");
    mBorderWidth = properties.GetInt("borderWidth", 0);
    mOutputFormat = properties.GetString("outputFormat", "");
    mClusterInput = properties.GetBool("clusterInput");
    // 0 when the setting is absent; FindInterestPoints only thins the points for values of at
    // least 1.
    mKeepLimited = properties.GetInt("keepLimited", 0);
    // Without noRandomizeSeed the generator is seeded from the clock, so point thinning differs
    // between runs. With the flag it keeps the state it was constructed with.
    if (!properties.GetBool("noRandomizeSeed"))
        mRandom.SetSeed(static_cast<unsigned long long>(std::time(nullptr)));

    // The group order matches the MeasureFirst, MeasureNext and MeasureLast calls: detector,
    // descriptor, projection.
    mTimeStats.AddGroup("detector");
    mTimeStats.AddGroup("descriptor");
    mTimeStats.AddGroup("projection");

    const std::string detector = properties.GetString("detector", "");
    const std::string descriptor = properties.GetString("descriptor", "");
    // Example: no prefix, detector "dense" and descriptor "sift" give "dense-sift" before any
    // parameters are added.
    mFeatureDefinition =
        FeatureDefinition(properties.GetString("featurePrefix", "") + detector + "-" + descriptor);

    if (StringEndsWith(descriptor, "surf")) {
        // The values are appended as "sc", giving "3-2-4" with the defaults.
        GetDSurfOptions(properties, mSurfHaarSize, mSurfSubregionSize, mSurfSpaciality);
        mFeatureDefinition.AddParameter<std::string>(
            "sc", MakeString(mSurfHaarSize) + "-" + MakeString(mSurfSubregionSize) + "-" +
                      MakeString(mSurfSpaciality));
    }

    // The threshold is compared as text: "1e-09" is recorded although it
    // equals the default, so the name says what was typed.
    const std::string harrisThreshold = properties.GetString("harrisThreshold", "");
    if ((detector == "harrislaplace" || detector == "harrislaplace2") && harrisThreshold != "1e-9")
        mFeatureDefinition.AddParameter<std::string>("ht", harrisThreshold);

    if (StringEndsWith(descriptor, "dift") || StringEndsWith(descriptor, "dixt")) {
        // The scales are kept with "-" in place of "+": "4+8" becomes "4-8".
        mFeatureDefinition.AddParameter<std::string>(
            "ds", StringReplaceAll(properties.GetString("ds_scales", ""), "+", "-", false, 0));
    }

    if (IsDenseDetectorName(detector)) {
        // Example: ds_spacing 6 and empty ds_scales give the scales {1.2} and the parameter
        // "6-1.2".
        const int spacing = properties.GetInt("ds_spacing", 0);
        mDenseScales = DenseDetectorScales(properties.GetString("ds_scales", ""), spacing);
        std::ostringstream value;
        value << spacing;
        for (double scale : mDenseScales)
            value << "-" << scale;
        mFeatureDefinition.AddParameter<std::string>("ds", value.str());
    }

    const std::string opponentWeight = properties.GetString("descriptorOpponentWeight", "");
    // The parameter is added only when a weight was given.
    if (!opponentWeight.empty())
        mFeatureDefinition.AddParameter<std::string>("ow", opponentWeight);
}

InterestPointFeature::~InterestPointFeature()
{
    // SetCodebookMatrices(nullptr) frees the codebook matrices through their setter.
    delete mCodebook;
    delete mReduction;
    delete mForest;
    SetCodebookMatrices(nullptr);
    for (Geometry::InterestPointSelector* selector : mPointSelectors)
        delete selector;
    delete mClusterInputData;
}

std::string InterestPointFeature::ConfigurePyramid(Util::PropertySet& properties)
{
    // Selectors from an earlier call are deleted first, so the method can be called again.
    for (Geometry::InterestPointSelector* selector : mPointSelectors)
        delete selector;
    mPointSelectors.clear();

    const std::string pointSelector = properties.GetString("pointSelector", "");
    std::string refusal;
    mPointSelectors = MakePyramidSelectors(pointSelector, mBorderWidth, refusal);
    // The refusal text is returned, empty on success. After a refusal, or without a selector, the
    // name is left unchanged.
    if (!refusal.empty() || pointSelector.empty())
        return refusal;
    // The name keeps to the characters a feature definition's string form
    // and file names tolerate.
    const std::string withoutPlus = StringReplaceAll(pointSelector, "+", "", false, 0);
    // Example: "1#1+2#2" becomes "1#12#2" and then "1x12x2".
    mFeatureDefinition.AddParameter<std::string>("ps",
                                                 StringReplaceAll(withoutPlus, "#", "x", false, 0));
    return refusal;
}

void InterestPointFeature::SetCodebook(Matrix* codebook)
{
    // Passing the pointer already held keeps it alive. Any other value deletes the old codebook,
    // and this object owns the new one; null just releases it.
    if (codebook != mCodebook)
        delete mCodebook;
    mCodebook = codebook;
}

void InterestPointFeature::SetReduction(Matrix* reduction)
{
    // The same ownership rule applies as for the codebook.
    if (reduction != mReduction)
        delete mReduction;
    mReduction = reduction;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
