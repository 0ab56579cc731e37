/*
 * Computes SURF descriptors for every channel of the color model named by the descriptor name and
 * installs them in the point table. Arguments are checked first: a missing image or table, or any
 * setting below 1, ends the call. Next the channels are made, and only after that are the table's
 * points cleared. The emptied table then goes to DSurf once per channel, and SetChannelDescriptors
 * joins the resulting matrices. A failure before the clearing keeps the rows and installs empty
 * descriptors.
 */
#include "features/CalculateSurfDescriptors.h"

#include "features/ChannelDescriptors.h"
#include "features/DescriptorName.h"
#include "features/DSurf.h"
#include "features/GetColorChannels.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <memory>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

std::string SurfColorModel(const std::string& name)
{
    // Only the first "surf" is removed, so "opponentsurf" gives "opponent".
    return EraseFirstToken(name, "surf");
}

void CalculateSurfDescriptors(Array::Array2dVec3UInt8* image, PointDescriptorTable* table,
                              std::string name, int haarSize, int subregionSize, int spaciality)
{
    typedef Array::Array2dScalarReal64 Plane;
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.CalculateSurfDescriptors");
    // This return comes before InstallEmptyDescriptors, since a missing table has nothing to
    // install into.
    if (!image || !table) {
        LOG_ERROR(sLog, "CalculateSurfDescriptors: no " << (image ? "point table" : "image"));
        return;
    }
    if (haarSize < 1 || subregionSize < 1 || spaciality < 1) {
        LOG_ERROR(sLog, "CalculateSurfDescriptors: Haar size "
                            << haarSize << ", subregion size " << subregionSize
                            << " and spaciality " << spaciality
                            << " refused; all must be at least 1 (surf-haar-size, "
                               "surf-subregion-size, surf-spaciality); no descriptors");
        InstallEmptyDescriptors(table);
        return;
    }
    const std::string model = SurfColorModel(name);
    std::vector<std::unique_ptr<Plane>> channels;
    bool memoryRefused = false;
    // Each channel goes into a unique_ptr at once, so every early return below frees the channels.
    for (Plane* channel : GetColorChannels(image, model, &memoryRefused))
        channels.emplace_back(channel);
    if (channels.empty()) {
        // Memory refused for the channels (the allocator has said so) is no
        // fault of the model.
        if (!memoryRefused)
            LOG_ERROR(sLog, "CalculateSurfDescriptors: color model '"
                                << StringShownInMessage(model) << "' of descriptor '"
                                << StringShownInMessage(name) << "' gives no channels; the "
                                << table->GetSize() << " points keep empty descriptors");
        InstallEmptyDescriptors(table);
        return;
    }
    if (table->GetSize() > 0) {
        // Every row must hold a position and the descriptor computed there,
        // so the points go and the first channel fills the table with the
        // grid, as the dense SIFT names do.
        LOG_WARN(sLog, "SURF describes its own dense grid: the " << table->GetSize()
                                                                 << " points of the table were "
                                                                    "replaced by the SURF grid");
        // The points are cleared only once the channels exist, so a model without channels leaves
        // the table's points untouched.
        table->SetSize(0);
    }
    std::vector<Plane*> matrices;
    for (std::unique_ptr<Plane>& channel : channels) {
        matrices.push_back(DSurf(channel.get(), table, haarSize, subregionSize, spaciality));
        // Each channel plane is freed as soon as DSurf has described it, not at the end of the
        // function.
        channel.reset();
    }
    // The matrices are in channel order, which becomes the order of the channel parts within each
    // row's descriptor.
    SetChannelDescriptors(table, matrices);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
