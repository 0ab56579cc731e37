/*
 * Builds VIFT descriptors over an image pyramid. The byte-image front end scales the input by f =
 * 1, 0.70710678, 0.5, and so on, and runs the color front end on each scale. It then maps that
 * scale's points back to input coordinates and appends them to the table of the first scale that
 * gave one. The color front end splits a scaled image into the channels of the model named by the
 * descriptor name. Each channel goes to DoCalculateVIFTDescriptorsAndEat, which converts it to
 * float and calls the core. Low-contrast descriptors are zeroed in each channel's table before the
 * tables are merged. Channels are handed down and freed by the callee; tables belong to the caller
 * and are deleted on failure.
 */
#include "features/CalculateVIFTDescriptors.h"

#include "arrays/ColumnCopy.h"
#include "arrays/ScaleAntialiased.h"
#include "features/ChannelDescriptors.h"
#include "features/DescriptorName.h"
#include "features/GetColorChannels.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "foundation/Timer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

typedef Array::Array2dScalarReal64 Plane;
typedef Array::Array2dVec3Real64 ColorImage;

// Shared by both front ends.
log4cpp::Category& FrontEndCategory()
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.CalculateVIFTDescriptors");
    return sLog;
}

// The factor from one pyramid scale to the next.
const double sScaleStep = 0.70710678;

// Points whose contrast is below this keep their place but lose their
// descriptor.
const double sContrastThreshold = 0.005;

} // namespace

// For example, "opponentvift3" gives 6 whatever spacing was passed.
int VIFTSpacing(const std::string& name, int spacing)
{
    if (StringEndsWith(name, "vift3"))
        return 6;
    if (StringEndsWith(name, "vift4"))
        return 4;
    return spacing;
}

std::string VIFTColorModel(const std::string& name)
{
    std::string model = name;
    // Longer tokens go first so the digit leaves with its token: "rgbvift4" gives "rgb", whereas
    // removing "vift" first would leave "rgb4".
    for (const char* token : {"vift4", "vift3", "vift2", "vift"})
        model = EraseFirstToken(model, token);
    return model;
}

ColorImage* MakeVIFTScaleImage(Array::Array2dVec3UInt8* image, double f)
{
    // An exact comparison works here because the pyramid starts f at the literal 1.0.
    if (f == 1.0) {
        // An image without pixels gives no scale here.
        std::unique_ptr<ColorImage> copy(MakeDoubleImage(image));
        return copy && copy->Data() ? copy.release() : nullptr;
    }
    ColorImage* scaled = nullptr;
    // Target sizes are truncated: a 640x480 image at f = 0.70710678 becomes 452x339.
    Array::ScaleAntialiased(scaled, image, static_cast<std::int64_t>(image->Width() * f),
                            static_cast<std::int64_t>(image->Height() * f));
    // A missing buffer is a failure only when the scaled image should have pixels; a scale that
    // truncates to zero width or height is returned as an empty image.
    if (scaled && !scaled->Data() && scaled->Width() * scaled->Height() > 0) {
        delete scaled;
        return nullptr;
    }
    return scaled;
}

int ZeroLowContrastDescriptors(PointDescriptorTable* table)
{
    Core::Table::VectorColumn& descriptors = table->Descriptors();
    // Only rows present in every column are visited, so no column is indexed past its end.
    const int rows = std::min(table->GetSize(), table->GetRowsInAllColumns());
    int filtered = 0;
    for (int row = 0; row < rows; ++row) {
        // The row itself is kept and only its values are zeroed, so the point keeps its place in
        // the table.
        if (table->Cornerness()[row] < sContrastThreshold) {
            const int length = descriptors.GetVectorLength(row);
            // A row whose vector is empty is still counted.
            if (length > 0)
                std::memset(descriptors.GetVectorData(row), 0, length * sizeof(double));
            ++filtered;
        }
    }
    return filtered;
}

void MapVIFTPointsToInput(PointDescriptorTable* table, double f)
{
    const int rows = std::min(table->GetSize(), table->GetRowsInAllColumns());
    for (int row = 0; row < rows; ++row) {
        // Adding 0.5 and truncating rounds non-negative values half up. For example, x = 3.3 at f
        // = 0.70710678 gives 4.667, then trunc(5.167) = 5. The scale column is overwritten with f,
        // whatever the core stored.
        table->X()[row] = std::trunc(table->X()[row] / f + 0.5);
        table->Y()[row] = std::trunc(table->Y()[row] / f + 0.5);
        table->Scale()[row] = f;
    }
}

bool AppendVIFTRows(PointDescriptorTable* result, const PointDescriptorTable* rows)
{
    const int n = result->GetSize();
    const int m = std::min(rows->GetSize(), rows->GetRowsInAllColumns());
    // An empty `rows` appends nothing and succeeds, even when the descriptor lengths differ.
    if (m <= 0)
        return true;
    if (result->GetDescriptorLength() != rows->GetDescriptorLength()) {
        LOG_ERROR(FrontEndCategory(), "VIFT scales with descriptors of "
                                          << result->GetDescriptorLength() << " and "
                                          << rows->GetDescriptorLength()
                                          << " values cannot be joined; " << m
                                          << " points dropped");
        return false;
    }
    // The first test keeps n + m within int. The table grows only when its rows are too few, and a
    // failure returns before any column is touched.
    if (m > INT32_MAX - n || (result->GetRowsInAllColumns() < n + m && !result->Reserve(n + m, true)))
        return false;
    Core::Column::Copy(&result->X(), &rows->X(), m, n, 0);
    Core::Column::Copy(&result->Y(), &rows->Y(), m, n, 0);
    Core::Column::Copy(&result->Scale(), &rows->Scale(), m, n, 0);
    Core::Column::Copy(&result->Orientation(), &rows->Orientation(), m, n, 0);
    Core::Column::Copy(&result->Cornerness(), &rows->Cornerness(), m, n, 0);
    Core::Column::Copy(&result->Descriptors(), &rows->Descriptors(), m, n, 0);
    // The size is raised only after all six columns hold the new rows.
    result->SetSize(n + m);
    return true;
}

PointDescriptorTable* DoCalculateVIFTDescriptors(Array::Array2dScalarReal32*, int)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.DoCalculateVIFTDescriptors");
    LOG_ERROR(sLog, "VIFT not compiled in");
    return nullptr;
}

PointDescriptorTable* DoCalculateVIFTDescriptorsAndEat(Plane* channel, int spacing)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.DoCalculateVIFTDescriptorsAndEat");
    // Ownership is taken at once, so the channel is freed on every return, including the null
    // case.
    std::unique_ptr<Plane> owned(channel);
    if (!owned) {
        LOG_ERROR(sLog, "DoCalculateVIFTDescriptorsAndEat: no channel");
        return nullptr;
    }
    Timer timer(1);
    timer.Start();
    // Negative borders are clamped to 0 for the float plane.
    std::unique_ptr<Array::Array2dScalarReal32> plane(new Array::Array2dScalarReal32(
        owned->Width(), owned->Height(), std::max<std::int64_t>(owned->BorderWidth(), 0),
        std::max<std::int64_t>(owned->BorderHeight(), 0)));
    // An empty channel is not a failure and still reaches the core.
    if (!plane->Data() && owned->Width() * owned->Height() > 0)
        return nullptr;
    for (std::int64_t y = 0; y < owned->Height(); ++y) {
        const double* in = owned->RowPtr(y);
        float* out = plane->RowPtr(y);
        for (std::int64_t x = 0; x < owned->Width(); ++x)
            out[x] = static_cast<float>(in[x]);
    }
    // The double channel is freed before the core runs, and the float plane right after, so the
    // two are not held together.
    owned.reset();
    PointDescriptorTable* table = DoCalculateVIFTDescriptors(plane.get(), spacing);
    plane.reset();
    if (table)
        LOG_DEBUG(sLog, "VIFT channel in " << Timer::Format(timer.SplitTime()) << " "
                                           << table->GetSize());
    else
        LOG_DEBUG(sLog, "VIFT channel in " << Timer::Format(timer.SplitTime()) << " no table");
    return table;
}

PointDescriptorTable* CalculateVIFTDescriptors(ColorImage* image, std::string name, int spacing)
{
    log4cpp::Category& sLog = FrontEndCategory();
    if (!image) {
        LOG_ERROR(sLog, "CalculateVIFTDescriptors: no image");
        return nullptr;
    }
    // The name's spacing replaces the caller's before any channel is described.
    spacing = VIFTSpacing(name, spacing);
    const std::string model = VIFTColorModel(name);
    std::vector<std::unique_ptr<Plane>> channels;
    bool memoryRefused = false;
    for (Plane* channel : GetColorChannels(image, model, &memoryRefused))
        channels.emplace_back(channel);
    if (channels.empty()) {
        // Memory refused for the channels (the allocator has said so) is no
        // fault of the model.
        if (!memoryRefused)
            LOG_ERROR(sLog, "CalculateVIFTDescriptors: color model '"
                                << StringShownInMessage(model) << "' of descriptor '"
                                << StringShownInMessage(name) << "' gives no channels");
        return nullptr;
    }
    std::vector<PointDescriptorTable*> tables;
    bool complete = true;
    for (std::unique_ptr<Plane>& channel : channels) {
        // The channel is released into the callee, which frees it.
        PointDescriptorTable* table = DoCalculateVIFTDescriptorsAndEat(channel.release(), spacing);
        tables.push_back(table);
        // The remaining channels still run; every collected table, null or not, is deleted below.
        if (!table) {
            complete = false;
            continue;
        }
        const int filtered = ZeroLowContrastDescriptors(table);
        if (filtered > 0)
            LOG_DEBUG(sLog, "Descriptor part nilled due to low constrast: "
                                << filtered << " " << table->GetSize());
    }
    if (!complete) {
        for (PointDescriptorTable* table : tables)
            delete table;
        return nullptr;
    }
    return MergeChannelTables(tables);
}

PointDescriptorTable* CalculateVIFTDescriptors(Array::Array2dVec3UInt8* image, std::string name,
                                               int spacing, int scales)
{
    // Unlike a missing image, too few scales return null without a log.
    if (scales < 1)
        return nullptr;
    if (!image) {
        LOG_ERROR(FrontEndCategory(), "CalculateVIFTDescriptors: no image");
        return nullptr;
    }
    std::unique_ptr<PointDescriptorTable> result;
    double f = 1.0;
    for (int k = 0; k < scales; ++k) {
        std::unique_ptr<PointDescriptorTable> table;
        {
            // The scaled image is freed at the end of this block, so only one scale's image exists
            // at a time.
            std::unique_ptr<ColorImage> scaled(MakeVIFTScaleImage(image, f));
            if (scaled)
                table.reset(CalculateVIFTDescriptors(scaled.get(), name, spacing));
        }
        // A scale without a table is skipped. Later scales still run, because f advances
        // regardless.
        if (table) {
            MapVIFTPointsToInput(table.get(), f);
            if (!result)
                result = std::move(table);
            else
                AppendVIFTRows(result.get(), table.get());
        }
        f = sScaleStep * f;
    }
    // This is null when no scale gave a table.
    return result.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
