#include "features/DenseSift.h"

#include "arrays/FeatureDefinition.h"
#include "arrays/MatMul.h"
#include "features/ChannelDescriptors.h"
#include "features/DenseSiftGradients.h"
#include "features/DenseSiftPooling.h"
#include "features/DescriptorName.h"
#include "features/GetColorChannels.h"
#include "features/MakeDenseInterpolator.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "foundation/Timer.h"

#include <memory>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

typedef Array::Array2dScalarReal64 Plane;

const int sOrientations = 8;

PointDescriptorTable* NewEmptyTable()
{
    return new PointDescriptorTable(FeatureDefinition(""));
}

// False, after an ERROR on log, for settings that would divide by zero or size
// an array negatively.
bool SettingsUsable(log4cpp::Category& log, const char* function, int spacing, int cellSize,
                    double sigma, int spatialCells)
{
    if (spacing >= 1 && cellSize >= 1 && spatialCells >= 1 && sigma > 0.0)
        return true;
    LOG_ERROR(log, function << ": spacing " << spacing << ", cell size " << cellSize
                            << ", sigma " << sigma << " and " << spatialCells
                            << " cells refused; spacing, cell size and cells must be at least 1 "
                               "and sigma positive; no descriptors");
    return false;
}

// The eight orientation planes of the channel, owned by planes; false when
// they could not be made (the functions have logged why).
bool OrientationPlanes(std::unique_ptr<Plane> (&planes)[sOrientations], Plane* channel,
                       double sigma, bool quantizeOrientation)
{
    Plane* raw[sOrientations] = {};
    if (quantizeOrientation) {
        Plane* magnitude = nullptr;
        Plane* angle = nullptr;
        DenseSiftGradient(magnitude, angle, channel, sigma);
        std::unique_ptr<Plane> ownedMagnitude(magnitude);
        std::unique_ptr<Plane> ownedAngle(angle);
        if (magnitude && angle)
            DenseSiftQuantizeOrientation<sOrientations>(raw, angle, magnitude);
    } else {
        DenseSiftOrientedGradients(raw, channel, sigma);
    }
    bool complete = true;
    for (int o = 0; o < sOrientations; ++o) {
        planes[o].reset(raw[o]);
        complete = complete && raw[o];
    }
    return complete;
}

} // namespace

PointDescriptorTable* DoDenseSift(Plane* channel, int spacing, int cellSize, double sigma,
                                  int spatialCells, bool quantizeOrientation)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Core.Feature.DoDenseSift");
    if (!channel) {
        LOG_ERROR(sLog, "DoDenseSift: no channel");
        return NewEmptyTable();
    }
    if (!SettingsUsable(sLog, "DoDenseSift", spacing, cellSize, sigma, spatialCells))
        return NewEmptyTable();
    Timer timer(1);
    timer.Start();

    std::unique_ptr<Plane> planes[sOrientations];
    if (!OrientationPlanes(planes, channel, sigma, quantizeOrientation))
        return NewEmptyTable();
    LOG_DEBUG(sLog, "channel gradients done at " << Timer::Format(timer.SplitTime()));

    std::unique_ptr<Plane> vertical(MakeDenseInterpolator<Plane>(
        static_cast<int>(channel->Height()), spacing, cellSize, true));
    std::unique_ptr<Plane> horizontal(MakeDenseInterpolator<Plane>(
        static_cast<int>(channel->Width()), spacing, cellSize, false));
    if (!vertical || !horizontal)
        return NewEmptyTable();

    // Pooling along y, then along x: (vertical x plane) x horizontal.
    std::unique_ptr<Plane> sampled[sOrientations];
    Plane* sampledRaw[sOrientations];
    for (int o = 0; o < sOrientations; ++o) {
        std::unique_ptr<Plane> columns(Core::Matrix::MatMul(vertical.get(), planes[o].get()));
        planes[o].reset();
        if (!columns)
            return NewEmptyTable();
        sampled[o].reset(Core::Matrix::MatMul(columns.get(), horizontal.get()));
        if (!sampled[o])
            return NewEmptyTable();
        sampledRaw[o] = sampled[o].get();
    }
    vertical.reset();
    horizontal.reset();

    PointDescriptorTable* table =
        MakeSpatial<sOrientations>(sampledRaw, spacing, cellSize, spatialCells);
    LOG_DEBUG(sLog, "channel done at " << Timer::Format(timer.SplitTime()));
    return table;
}

PointDescriptorTable* DenseSift(Array::Array2dVec3UInt8* image, std::string name, int spacing,
                                int cellSize, double sigma, int spatialCells)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Core.Feature.DenseSift");
    if (!image) {
        LOG_ERROR(sLog, "DenseSift: no image");
        return NewEmptyTable();
    }
    if (!SettingsUsable(sLog, "DenseSift", spacing, cellSize, sigma, spatialCells))
        return NewEmptyTable();

    std::string model = EraseFirstToken(name, "dift");
    const bool quantizeOrientation = StringEndsWith(model, "dixt");
    model = EraseFirstToken(model, "dixt");

    // The 8-bit entry works on a double copy of the image, values unchanged.
    std::vector<std::unique_ptr<Plane>> channels;
    for (Plane* channel : GetColorChannels(image, model))
        channels.emplace_back(channel);
    if (channels.empty()) {
        LOG_ERROR(sLog, "DenseSift: color model '" << model << "' of descriptor '" << name
                                                    << "' gives no channels; no descriptors");
        return NewEmptyTable();
    }
    std::vector<PointDescriptorTable*> tables;
    for (std::unique_ptr<Plane>& channel : channels) {
        tables.push_back(DoDenseSift(channel.get(), spacing, cellSize, sigma, spatialCells,
                                     quantizeOrientation));
        channel.reset();
    }
    return MergeChannelTables(tables);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
