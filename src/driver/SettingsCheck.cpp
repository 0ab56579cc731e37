#include "driver/SettingsCheck.h"

#include "arrays/Array2dTem.h"
#include "driver/DriverLog.h"
#include "features/CalculateFISTDescriptors.h"
#include "features/CalculateSurfDescriptors.h"
#include "features/ComputeRegionDescriptor.h"
#include "features/DenseSift.h"
#include "features/GetColorChannels.h"
#include "foundation/Log.h"
#include "pipeline/ExtractionNames.h"

#include <memory>
#include <string>
#include <vector>

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

namespace {

using Core::Feature::DescriptorFamily;

// Which channels a color model gives does not depend on the image, so one
// pixel tells whether it gives any.
bool ColorModelGivesChannels(const std::string& model)
{
    Core::Array::Array2dVec3Real64 pixel(1, 1, 0, 0);
    if (!pixel.Data())
        return true; // no room even for this: the images will say so
    double* values = pixel.RowPtr(0);
    values[0] = 90.0;
    values[1] = 120.0;
    values[2] = 60.0;
    std::vector<std::unique_ptr<Core::Array::Array2dScalarReal64>> channels;
    for (Core::Array::Array2dScalarReal64* channel :
         Core::Feature::GetColorChannels(&pixel, model))
        channels.emplace_back(channel);
    return !channels.empty();
}

// The color model the descriptor's engine computes its channels with.
std::string ColorModelOf(const std::string& descriptor, DescriptorFamily family)
{
    switch (family) {
    case DescriptorFamily::Fist:
        return Core::Feature::ParseFISTDescriptorName(descriptor).mColorModel;
    case DescriptorFamily::Surf:
        return Core::Feature::SurfColorModel(descriptor);
    case DescriptorFamily::DenseSift:
        return Core::Feature::DenseSiftColorModel(descriptor);
    default:
        return std::string();
    }
}

bool CheckDescriptor(const std::string& descriptor, const std::string& denseScales)
{
    if (descriptor.empty())
        return true;
    const DescriptorFamily family = Core::Feature::DescriptorFamilyOf(descriptor);
    switch (family) {
    case DescriptorFamily::HueSift:
    case DescriptorFamily::None:
        return true;
    case DescriptorFamily::Vift:
        LOG_ERROR(DriverLog(), "descriptor " << ShownQuoted(descriptor)
                                             << ": the VIFT descriptors are not built in");
        return false;
    case DescriptorFamily::Region:
        if (Core::Feature::RegionDescriptorLength(descriptor, 1) >= 0)
            return true;
        LOG_ERROR(DriverLog(), "descriptor " << ShownQuoted(descriptor) << " is no descriptor name");
        return false;
    case DescriptorFamily::Fist:
    case DescriptorFamily::Surf:
    case DescriptorFamily::DenseSift:
        break;
    }
    const std::string model = ColorModelOf(descriptor, family);
    if (!ColorModelGivesChannels(model)) {
        LOG_ERROR(DriverLog(), "descriptor "
                                   << ShownQuoted(descriptor) << ": its color model " << ShownQuoted(model)
                                   << " gives no channels; the color models are rg, opponent, w, "
                                      "c, hsv, transformedcolor, rgb, extopponent, exopponent, t, "
                                      "tunergb... and tunechan-..., or none at all for "
                                      "intensity");
        return false;
    }
    // The grids replace every point, so without them no image has any.
    if (family == DescriptorFamily::DenseSift && denseScales.empty()) {
        LOG_ERROR(DriverLog(), "descriptor " << ShownQuoted(descriptor)
                                             << " needs ds_scales, its grids as spacing-cellsize "
                                                "items joined by \"+\" (such as 6-4+8-4), and "
                                                "ds_scales is empty");
        return false;
    }
    return true;
}

} // namespace

bool CheckDetectorAndDescriptor(const Util::PropertySet& properties)
{
    bool accepted = true;
    const std::string detector = properties.GetString("detector", "");
    if (!Core::Feature::IsDetectorName(detector)) {
        LOG_ERROR(DriverLog(), "detector " << ShownQuoted(detector) << " is no detector; the detectors are "
                                           << Core::Feature::DetectorNamesText());
        accepted = false;
    }
    return CheckDescriptor(properties.GetString("descriptor", ""),
                           properties.GetString("ds_scales", "")) &&
           accepted;
}

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
