#include "features/DenseSift.h"

#include "arrays/ArrayCreate.h"
#include "arrays/ScratchAllocator.h"
#include "arrays/FeatureDefinition.h"
#include "features/ChannelDescriptors.h"
#include "features/DenseSiftGradients.h"
#include "features/DenseSiftPooling.h"
#include "features/DenseSiftRowPooling.h"
#include "features/DescriptorName.h"
#include "features/GetColorChannels.h"
#include "features/MakeDenseInterpolator.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "foundation/Timer.h"

#include <cstdint>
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

// New zero planes of the given size in planes (array blocks come
// zero-filled); false when one cannot be allocated (the allocator has logged
// why).
bool ZeroPlanes(std::unique_ptr<Plane> (&planes)[sOrientations], std::int64_t width,
                std::int64_t height)
{
    for (std::unique_ptr<Plane>& plane : planes) {
        plane.reset(Array::ArrayCreate<Plane>(width, height, 0, 0));
        if (!plane->Data() && width * height > 0)
            return false;
    }
    return true;
}

// Pools the eight orientation planes of the channel into sampled, making
// them one row at a time from the derivative rows: "dift" takes the oriented
// gradients, "dixt" bins the gradient's angle. Without derivatives (the
// filter or the allocator has said why) sampled stays zero, as whole planes
// of zeros would have left it. The rows are counted with the array blocks:
// std::bad_alloc when the memory guard refuses them.
void PoolOrientationRows(DenseSiftRowPooling& pooling, Plane* channel, double sigma,
                         bool quantizeOrientation)
{
    Plane* lxRaw = nullptr;
    Plane* lyRaw = nullptr;
    DenseSiftDerivatives(lxRaw, lyRaw, channel, sigma);
    std::unique_ptr<Plane> lx(lxRaw);
    std::unique_ptr<Plane> ly(lyRaw);
    if (!lx)
        return;
    const std::int64_t width = channel->Width();
    const int w = static_cast<int>(width);
    Array::ScratchVector<double> buffer(static_cast<std::size_t>(width) * (sOrientations + 2));
    double* const rows[sOrientations] = {
        buffer.data(),             buffer.data() + width,     buffer.data() + 2 * width,
        buffer.data() + 3 * width, buffer.data() + 4 * width, buffer.data() + 5 * width,
        buffer.data() + 6 * width, buffer.data() + 7 * width};
    double* magnitude = buffer.data() + 8 * width;
    double* angle = buffer.data() + 9 * width;
    for (std::int64_t y = 0; y < channel->Height(); ++y) {
        if (quantizeOrientation) {
            DenseSiftGradientRow(magnitude, angle, lx->RowPtr(y), ly->RowPtr(y), w);
            DenseSiftQuantizeOrientationRow<sOrientations>(rows, angle, magnitude, w);
        } else {
            DenseSiftOrientedGradientsRow(rows, lx->RowPtr(y), ly->RowPtr(y), w);
        }
        pooling.AddRow(y, rows);
    }
}

} // namespace

std::string DenseSiftColorModel(const std::string& name)
{
    return EraseFirstToken(EraseFirstToken(name, "dift"), "dixt");
}

bool DenseSiftBinsOrientation(const std::string& name)
{
    return StringEndsWith(EraseFirstToken(name, "dift"), "dixt");
}

std::int64_t DenseSiftRows(std::int64_t width, std::int64_t height, int spacing, int cellSize,
                           int spatialCells)
{
    if (spatialCells < 1)
        return 0;
    // MakeSpatial's blocks of n x n samples.
    const std::int64_t columns = DenseSampleCount(width, spacing, cellSize) + 1 - spatialCells;
    const std::int64_t rows = DenseSampleCount(height, spacing, cellSize) + 1 - spatialCells;
    return columns > 0 && rows > 0 ? columns * rows : 0;
}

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

    DenseWindows vertical;
    DenseWindows horizontal;
    // Both axes are looked at, so that each says what it cannot take.
    const bool verticalMade =
        MakeDenseWindows(vertical, static_cast<int>(channel->Height()), spacing, cellSize);
    const bool horizontalMade =
        MakeDenseWindows(horizontal, static_cast<int>(channel->Width()), spacing, cellSize);
    if (!verticalMade || !horizontalMade)
        return NewEmptyTable();

    // The orientation planes are pooled as their rows are made, along y and
    // then along x (vertical x plane x horizontal), so that no whole plane is
    // ever held.
    std::unique_ptr<Plane> sampled[sOrientations];
    if (!ZeroPlanes(sampled, static_cast<std::int64_t>(horizontal.windows.size()),
                    static_cast<std::int64_t>(vertical.windows.size())))
        return NewEmptyTable();
    Plane* sampledRaw[sOrientations];
    for (int o = 0; o < sOrientations; ++o)
        sampledRaw[o] = sampled[o].get();
    DenseSiftRowPooling pooling(vertical, horizontal, channel->Width(), sampledRaw);
    PoolOrientationRows(pooling, channel, sigma, quantizeOrientation);
    LOG_DEBUG(sLog, "channel gradients done at " << Timer::Format(timer.SplitTime()));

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

    const bool quantizeOrientation = DenseSiftBinsOrientation(name);
    const std::string model = DenseSiftColorModel(name);

    // The 8-bit entry works on a double copy of the image, values unchanged.
    std::vector<std::unique_ptr<Plane>> channels;
    bool memoryRefused = false;
    for (Plane* channel : GetColorChannels(image, model, &memoryRefused))
        channels.emplace_back(channel);
    if (channels.empty()) {
        // Memory refused for the channels (the allocator has said so) is no
        // fault of the model.
        if (!memoryRefused)
            LOG_ERROR(sLog, "DenseSift: color model '" << StringShownInMessage(model)
                                                       << "' of descriptor '"
                                                       << StringShownInMessage(name)
                                                       << "' gives no channels; no descriptors");
        return NewEmptyTable();
    }
    // Held until they are merged: memory that runs out in a later channel
    // throws past them.
    std::vector<std::unique_ptr<PointDescriptorTable>> owned;
    owned.reserve(channels.size());
    for (std::unique_ptr<Plane>& channel : channels) {
        owned.emplace_back(DoDenseSift(channel.get(), spacing, cellSize, sigma, spatialCells,
                                       quantizeOrientation));
        channel.reset();
    }
    std::vector<PointDescriptorTable*> tables;
    tables.reserve(owned.size());
    for (std::unique_ptr<PointDescriptorTable>& table : owned)
        tables.push_back(table.release());
    return MergeChannelTables(tables);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
