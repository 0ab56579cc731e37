/*
 * Chooses a point detector by name and passes it either the thresholds from the properties or the
 * dense spacing and scales of the feature. The table it returns is labelled with that name.
 */
#include "pipeline/InterestPointFeature.h"

#include "features/DenseDetector.h"
#include "features/HarrisLaplaceDetector.h"
#include "features/LaplacianDetector.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

// A threshold setting as a number; an empty or missing text is 0.0.
double ReadThreshold(const Util::PropertySet& properties, const std::string& name)
{
    const std::string text = properties.GetString(name, "");
    // Text that holds no number also reads as 0.0, as atof reads it.
    return text.empty() ? 0.0 : Oskavi::atof(text);
}

} // namespace

PointDescriptorTable* InterestPointFeature::ApplyDetector(Image* image, std::string detectorName)
{
    // Read whatever the detector, so that every run reads the same settings.
    const double harrisThreshold = ReadThreshold(*mProperties, "harrisThreshold");
    const double harrisK = ReadThreshold(*mProperties, "harrisK");
    const double laplaceThreshold = ReadThreshold(*mProperties, "laplaceThreshold");

    // This detector is configured before the name is tested, though only the three Harris-Laplace
    // names use it.
    HarrisLaplaceDetector harrisLaplace;
    harrisLaplace.mFilterExtent = 5.0;
    harrisLaplace.mMaxRadius = 3.0;
    harrisLaplace.mRecursiveGauss = mRecGauss;
    harrisLaplace.mIntegerScaleMatch = false;

    PointDescriptorTable* table = nullptr;
    // Both names run the same detector; only the definition set at the end tells their tables
    // apart.
    if (detectorName == "harrislaplace" || detectorName == "harrislaplace2") {
        table = harrisLaplace.HLDetector(image, harrisThreshold, harrisK, laplaceThreshold);
    } else if (detectorName == "colorharrislaplace") {
        table = harrisLaplace.CHLDetector(image, harrisThreshold, harrisK, laplaceThreshold);
    } else if (detectorName == "laplacian") {
        table = LaplacianDetector(image, true, 3.0);
    } else if (detectorName == "densesampling") {
        // A missing ds_spacing setting is passed as 0.
        table = DenseSamplingDetector(image, mProperties->GetInt("ds_spacing", 0), mDenseScales);
    } else if (detectorName == "dense") {
        table = DenseDetector(image, mProperties->GetInt("ds_spacing", 0), mDenseScales);
    } else if (detectorName == "denseall") {
        table = DenseAllDetector(image, mDenseScales);
    } else if (detectorName == "none") {
        // An empty definition is given here and renamed "none" below, so that this name returns a
        // table rather than nullptr.
        table = new PointDescriptorTable(FeatureDefinition(""));
    } else {
        // The name comes from outside, so it is shown bounded, with bytes that are not printable
        // shown as '?'.
        LOG_ERROR(sLog, "[ERROR] Unknown detector mode: " << StringShownInMessage(detectorName));
        return nullptr;
    }
    // A detector that could not run has said why.
    if (table)
        table->SetDefinition(FeatureDefinition(detectorName));
    return table;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
