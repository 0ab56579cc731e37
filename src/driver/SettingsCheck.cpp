#include "driver/SettingsCheck.h"

#include "arrays/Array2dTem.h"
#include "driver/DescriptorNameForm.h"
#include "driver/DriverLog.h"
#include "features/ComputeRegionDescriptor.h"
#include "features/FISTDescriptor.h"
#include "features/GetColorChannels.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "pipeline/DenseScales.h"
#include "pipeline/ExtractionNames.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

namespace {

using Core::Feature::DescriptorFamily;

// Which channels a color model gives does not depend on the image, so one
// pixel tells how many it gives; -1 when not even that pixel can be had (the
// images will then say so).
int ColorModelChannelCount(const std::string& model)
{
    Core::Array::Array2dVec3Real64 pixel(1, 1, 0, 0);
    if (!pixel.Data())
        return -1;
    double* values = pixel.RowPtr(0);
    values[0] = 90.0;
    values[1] = 120.0;
    values[2] = 60.0;
    std::vector<std::unique_ptr<Core::Array::Array2dScalarReal64>> channels;
    for (Core::Array::Array2dScalarReal64* channel :
         Core::Feature::GetColorChannels(&pixel, model))
        channels.emplace_back(channel);
    return static_cast<int>(channels.size());
}

// The parts of a name as a message shows them.
std::string ShownForm(const DescriptorNameForm& form, DescriptorFamily family)
{
    std::ostringstream shown;
    shown << "color model " << StringShownQuoted(form.mColorModel);
    if (family == DescriptorFamily::Fist) {
        if (form.mNorm >= 0)
            shown << ", norm " << form.mNorm;
        else
            shown << ", no norm";
        if (form.mGamma >= 0)
            shown << ", gamma g" << form.mGamma;
        else
            shown << ", no gamma";
    }
    if (family == DescriptorFamily::DenseSift)
        shown << " with " << (form.mBinsOrientation ? "\"dixt\"" : "\"dift\"");
    return shown.str();
}

// A SIFT-family, dense SIFT or SURF name is read whole in the form of its
// family (DescriptorNameForm), with a color model that GetColorChannels reads
// whole and that gives channels, and its engine must read the same parts
// from it: the engines take their tokens out wherever they stand, and would
// otherwise compute another descriptor than the one named. channels is the
// model's channel count (-1 when not even a pixel could be had to count
// them, which is not refused here).
bool CheckNameReadWhole(const std::string& descriptor, DescriptorFamily family, int& channels)
{
    DescriptorNameForm form;
    std::string fault;
    if (!ReadDescriptorNameForm(descriptor, family, form, fault)) {
        LOG_ERROR(DriverLog(), "descriptor " << StringShownQuoted(descriptor) << ": " << fault);
        return false;
    }
    channels = ColorModelChannelCount(form.mColorModel);
    if (channels == 0) {
        LOG_ERROR(DriverLog(), "descriptor "
                                   << StringShownQuoted(descriptor) << ": its color model "
                                   << StringShownQuoted(form.mColorModel)
                                   << " gives no channels; the color models are rg, opponent, w, "
                                      "c, hsv, transformedcolor, rgb, extopponent, exopponent, t, "
                                      "tunergb... and tunechan-..., or none at all for "
                                      "intensity");
        return false;
    }
    if (!Core::Feature::IsWholeColorModel(form.mColorModel, &fault)) {
        LOG_ERROR(DriverLog(), "descriptor " << StringShownQuoted(descriptor)
                                             << ": its color model "
                                             << StringShownQuoted(form.mColorModel) << " "
                                             << fault);
        return false;
    }
    // A name read whole in the form above, with a model read whole, is read
    // the same by its engine today, and no name reaches this message. The
    // comparison guards against the form and the engines drifting apart: a
    // token added to one and not the other would otherwise compute another
    // descriptor than the one named, without a word.
    const DescriptorNameForm read = EngineReadingOf(descriptor, family);
    if (read != form) {
        LOG_ERROR(DriverLog(), "descriptor " << StringShownQuoted(descriptor) << " names the "
                                             << ShownForm(form, family)
                                             << ", but its engine would read the "
                                             << ShownForm(read, family));
        return false;
    }
    return true;
}

// The SIFT family describes scales below the end of its scale ladder (51.2)
// only, and gives a zero row at any other. At the points of a dense
// detector the settings fix every scale: when none is below it, no image
// gets a row. Loaded points (with loadRegions, the detector runs only for a
// point file that is not there) may have other scales, and the hue part of
// huesift is computed at any scale, so neither is refused.
bool CheckSiftScalesAtDensePoints(const Util::PropertySet& properties,
                                  const std::string& descriptor)
{
    if (!Core::Feature::IsDenseDetectorName(properties.GetString("detector", "")) ||
        !properties.GetString("loadRegions", "").empty())
        return true;
    const std::vector<double> scales = Core::Feature::DenseDetectorScales(
        properties.GetString("ds_scales", ""), properties.GetInt("ds_spacing", 0));
    std::ostringstream shown;
    for (std::size_t i = 0; i < scales.size(); ++i) {
        if (Core::Feature::FISTDescriptor<4, 8>::BandOf(scales[i]) >= 0)
            return true;
        shown << (i == 0 ? "" : i + 1 == scales.size() ? " and " : ", ") << scales[i];
    }
    const double limit = Core::Feature::FISTDescriptor<4, 8>::ScaleLadder(
        Core::Feature::FISTDescriptor<4, 8>::sBandCount - 1);
    LOG_ERROR(DriverLog(), "descriptor " << StringShownQuoted(descriptor)
                                         << " at the dense points of "
                                         << (scales.size() == 1 ? "scale " : "scales ")
                                         << shown.str()
                                         << (properties.GetString("ds_scales", "").empty()
                                                 ? " (ds_spacing / 5)"
                                                 : "")
                                         << ": the SIFT descriptors describe scales below "
                                         << limit << " only, so every row would be zeros");
    return false;
}

// A SURF row holds 4 p^2 values per channel (p the spaciality), and a
// matrix row holds at most INT_MAX values: a spaciality up to 13377 with 3
// channels (floor(sqrt(INT_MAX / 12))), up to 9459 with 6.
bool CheckSurfRowLength(const Util::PropertySet& properties, const std::string& descriptor,
                        int channels)
{
    const std::int64_t spaciality = properties.GetInt("surf-spaciality", 0);
    const std::int64_t length = channels * 4 * spaciality * spaciality;
    if (length <= INT_MAX)
        return true;
    LOG_ERROR(DriverLog(), "surf-spaciality " << spaciality << ": a row of descriptor "
                                              << StringShownQuoted(descriptor) << " would hold "
                                              << channels << " x 4 x " << spaciality << "^2 = "
                                              << length << " values, more than " << INT_MAX
                                              << " a row can hold");
    return false;
}

bool CheckDescriptor(const Util::PropertySet& properties, const std::string& descriptor,
                     bool valuesAccepted)
{
    if (descriptor.empty())
        return true;
    const DescriptorFamily family = Core::Feature::DescriptorFamilyOf(descriptor);
    switch (family) {
    case DescriptorFamily::HueSift:
    case DescriptorFamily::None:
        return true;
    case DescriptorFamily::Vift:
        LOG_ERROR(DriverLog(), "descriptor " << StringShownQuoted(descriptor)
                                             << ": the VIFT descriptors are not built in");
        return false;
    case DescriptorFamily::Region:
        if (Core::Feature::RegionDescriptorLength(descriptor, 1) >= 0)
            return true;
        LOG_ERROR(DriverLog(),
                  "descriptor " << StringShownQuoted(descriptor) << " is no descriptor name");
        return false;
    case DescriptorFamily::Fist:
    case DescriptorFamily::Surf:
    case DescriptorFamily::DenseSift:
        break;
    }
    int channels = 0;
    if (!CheckNameReadWhole(descriptor, family, channels))
        return false;
    // The grids replace every point, so without them no image has any.
    if (family == DescriptorFamily::DenseSift && properties.GetString("ds_scales", "").empty()) {
        LOG_ERROR(DriverLog(), "descriptor " << StringShownQuoted(descriptor)
                                             << " needs ds_scales, its grids as spacing-cellsize "
                                                "items joined by \"+\" (such as 6-4+8-4), and "
                                                "ds_scales is empty");
        return false;
    }
    // A refused value would be read here by its leading characters, and
    // named a second time as another value.
    if (!valuesAccepted)
        return true;
    if (family == DescriptorFamily::Fist)
        return CheckSiftScalesAtDensePoints(properties, descriptor);
    if (family == DescriptorFamily::Surf && channels > 0)
        return CheckSurfRowLength(properties, descriptor, channels);
    return true;
}

} // namespace

bool CheckDetectorAndDescriptor(const Util::PropertySet& properties, bool valuesAccepted)
{
    bool accepted = true;
    const std::string detector = properties.GetString("detector", "");
    if (!Core::Feature::IsDetectorName(detector)) {
        LOG_ERROR(DriverLog(), "detector " << StringShownQuoted(detector)
                                           << " is no detector; the detectors are "
                                           << Core::Feature::DetectorNamesText());
        accepted = false;
    }
    return CheckDescriptor(properties, properties.GetString("descriptor", ""), valuesAccepted) &&
           accepted;
}

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
