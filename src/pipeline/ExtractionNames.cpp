#include "pipeline/ExtractionNames.h"

#include "arrays/FeatureDefinition.h"
#include "foundation/StringUtil.h"

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

// In the order of ApplyDetector's dispatch.
const char* const sDetectorNames[] = {
    "harrislaplace", "harrislaplace2", "colorharrislaplace", "laplacian",
    "densesampling", "dense",          "denseall",           "none",
};

// "vift", or "vift" followed by one character ("vift2"), at the end of the
// name.
bool IsViftName(const std::string& name)
{
    return StringEndsWith(name, "vift") ||
           (name.size() > 4 && name.compare(name.size() - 5, 4, "vift") == 0);
}

} // namespace

bool IsDetectorName(const std::string& name)
{
    for (const char* known : sDetectorNames)
        if (name == known)
            return true;
    return false;
}

std::string DetectorNamesText()
{
    const std::size_t count = sizeof(sDetectorNames) / sizeof(sDetectorNames[0]);
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += i + 1 == count ? " and " : ", ";
        text += sDetectorNames[i];
    }
    return text;
}

bool IsDenseDetectorName(const std::string& name)
{
    return name == "dense" || name == "densesampling" || name == "denseall";
}

DescriptorFamily DescriptorFamilyOf(const std::string& descriptorName)
{
    if (descriptorName == "huesift" || descriptorName == "huefist")
        return DescriptorFamily::HueSift;
    if (StringEndsWith(descriptorName, "fist") || StringEndsWith(descriptorName, "sift"))
        return DescriptorFamily::Fist;
    // Only the VIFT names carry parameters of their own; every other test
    // looks at the whole text.
    if (IsViftName(FeatureDefinition(descriptorName).GetName()))
        return DescriptorFamily::Vift;
    if (StringEndsWith(descriptorName, "surf"))
        return DescriptorFamily::Surf;
    if (StringEndsWith(descriptorName, "dift") || StringEndsWith(descriptorName, "dixt"))
        return DescriptorFamily::DenseSift;
    if (descriptorName == "none")
        return DescriptorFamily::None;
    return DescriptorFamily::Region;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
