#include "pipeline/InterestPointFeature.h"

#include "arrays/ArraySystem.h"
#include "arrays/MakeRoi.h"
#include "arrays/Rectangle.h"
#include "arrays/VectorTem.h"
#include "foundation/IOBuffer.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "foundation/Timer.h"

#include <memory>
#include <new>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

const char* const kNoOutputWarning =
    "Warning: no output file to write to. Did you forget to specify --output?";

const char* const kMemoryRanOut =
    "Memory ran out while describing the image; its points are not written";

// The driver resolved a name for the file's option: the file is wanted, even
// when the name could not be resolved (the persistency layer said why).
bool IsNamed(const Persistency::File& file)
{
    return file.GetFileSystem() != nullptr || !file.GetPath().empty();
}

// Shuffles the row numbers with the generator and keeps the rows whose
// numbers stand in the first k places, in table order. A new table owned by
// the caller; null when it cannot be allocated.
PointDescriptorTable* KeepRandomPoints(const PointDescriptorTable& table, int k,
                                       Util::Random& random)
{
    const int n = table.GetSize();
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    Util::RandomShuffle(order.begin(), order.end(), random);
    std::vector<char> kept(n, 0);
    for (int i = 0; i < k; ++i)
        kept[order[i]] = 1;

    const int length = table.GetDescriptorLength();
    std::unique_ptr<PointDescriptorTable> subset(new PointDescriptorTable(table.GetDefinition()));
    if (!subset->SetDescriptorLength(length) || !subset->Reserve(k, false))
        return nullptr;
    // A row the descriptor storage lacks is added without a descriptor: its
    // row of the new storage keeps the zeros it was allocated with, which is
    // what the export would have written for it.
    const int stored = table.Descriptors().GetCapacity();
    for (int i = 0; i < n; ++i) {
        if (!kept[i])
            continue;
        const double* descriptor =
            length > 0 && i < stored ? table.Descriptors().GetVectorData(i) : nullptr;
        if (!subset->AddPoint(table.X()[i], table.Y()[i], table.Scale()[i],
                              table.Orientation()[i], table.Cornerness()[i], descriptor))
            return nullptr;
    }
    return subset.release();
}

} // namespace

bool InterestPointFeature::FindInterestPoints(Image* image, Oskavi::Quid imageId,
                                              Persistency::File output, bool wholeImage,
                                              Persistency::File loadRegions,
                                              Persistency::File saveRegions)
try {
    LOG_DEBUG(sLog, "start FindInterestPoints");
    // A block the allocator could not hand out leaves some result of this
    // image incomplete (a plane or a descriptor left out), whether or not the
    // code that asked for it could go on: such an image fails instead of
    // having its points written as good.
    const std::int32_t refusals = Array::ArraySystem::Instance().RefusalCount();
    const auto memoryRanOut = [refusals]() {
        if (Array::ArraySystem::Instance().RefusalCount() == refusals)
            return false;
        LOG_ERROR(sLog, kMemoryRanOut);
        return true;
    };
    const std::string detector = mProperties->GetString("detector", "");
    const std::string descriptor = mProperties->GetString("descriptor", "");
    Timer timer(1);
    timer.Start();

    std::unique_ptr<Image> roi;
    Image* region = image;
    if (!wholeImage) {
        const std::int64_t border = mBorderWidth;
        const std::int64_t width = image->Width();
        const std::int64_t height = image->Height();
        // Such a border leaves no pixel; turning the rectangle inside out
        // would describe pixels the border was meant to keep out.
        if (2 * border >= width || 2 * border >= height) {
            LOG_ERROR(sLog, "Border width " << border << " leaves no region of the " << width
                                            << "x" << height << " image");
            return false;
        }
        // Without a border the region is the whole image, used as it is
        // rather than copied.
        if (border != 0) {
            roi.reset(Array::MakeRoi(
                image, Geometry::Rectangle(mBorderWidth, mBorderWidth,
                                           static_cast<int>(width - 1 - border),
                                           static_cast<int>(height - 1 - border))));
            // MakeRoi has said why it refused; the allocator, why it had no room.
            if (!roi || !roi->Data())
                return false;
            region = roi.get();
        }
    }

    LOG_DEBUG(sLog, "applying detector");
    mTimeStats.MeasureFirst();
    std::unique_ptr<PointDescriptorTable> table;
    if (loadRegions.Valid()) {
        std::unique_ptr<Util::IOBuffer> buffer(loadRegions.GetReadBuffer());
        if (buffer)
            table.reset(PointDescriptorTable::ImportFromBuffer(FeatureDefinition(detector),
                                                               buffer.get(), mBorderWidth));
    } else {
        table.reset(ApplyDetector(region, detector));
    }
    // A detector that gave up for want of memory says so as well.
    if (memoryRanOut() || !table)
        return false;

    // A point file that was asked for and not written makes the image fail,
    // but the other results are still written.
    bool written = true;
    if (descriptor.empty()) {
        if (IsNamed(output))
            written = ExportPoints(*table, output) && written;
        else
            LOG_WARN(sLog, kNoOutputWarning);
    }
    if (IsNamed(saveRegions)) {
        LOG_DEBUG(sLog, "Saving regions");
        written = ExportPoints(*table, saveRegions) && written;
    }
    LOG_DEBUG(sLog, "[Timing] Region loading / applying detector finished in "
                        << Timer::Format(timer.SplitTime()));

    LOG_DEBUG(sLog, "computing descriptor");
    mTimeStats.MeasureNext();
    if (!descriptor.empty()) {
        PointDescriptorTable* computed = table.release();
        try {
            ComputeDescriptors(computed, region, descriptor);
        } catch (...) {
            // A descriptor that throws leaves the table where it was.
            delete computed;
            throw;
        }
        table.reset(computed);
        // VIFT leaves no points (it is not built in and has said so).
        if (memoryRanOut() || !table)
            return false;
        LOG_DEBUG(sLog, "[Timing] Descriptors finished at " << Timer::Format(timer.SplitTime()));

        if (mCodebook && mExtraBoxes) {
            // Box vectors go to the result sink only; nothing is written.
            EncodeExtraBoxes(table.get(), imageId);
        } else if (mCodebook) {
            PointDescriptorTable* encoded = table.release();
            // A text thrown by the projection leaves the table with it.
            const bool encodedOk =
                EncodeImage(encoded, static_cast<int>(region->Width()),
                            static_cast<int>(region->Height()), imageId);
            table.reset(encoded);
            if (memoryRanOut() || !encodedOk)
                return false;
            if (IsNamed(output))
                written = ExportPoints(*table, output) && written;
        } else {
            const int keep = mKeepLimited;
            if (keep >= 1 && keep < table->GetSize()) {
                LOG_DEBUG(sLog, "reducing point count");
                table.reset(KeepRandomPoints(*table, keep, mRandom));
                if (!table) {
                    LOG_ERROR(sLog, "No memory to keep " << keep << " points");
                    return false;
                }
            }
            if (mClusterInput) {
                if (!AddClusterInput(*table, imageId))
                    return false;
            } else {
                LOG_DEBUG(sLog, "writing point list");
                if (IsNamed(output))
                    written = ExportPoints(*table, output) && written;
                else
                    LOG_WARN(sLog, kNoOutputWarning);
            }
        }
    }

    roi.reset();
    if (!written)
        return false;
    LOG_DEBUG(sLog, "Completed " << NameShownInMessage(mFeatureDefinition.AsString()) << " in "
                                 << Timer::Format(timer.SplitTime()));
    return true;
} catch (const std::bad_alloc&) {
    // Working memory outside the blocks that could not be had (refused by
    // the allocator's guard or by the system) fails this image as a refused
    // block does; its memory is freed on the way here, and the next image is
    // described as usual.
    LOG_ERROR(sLog, kMemoryRanOut);
    return false;
}

bool InterestPointFeature::ExportPoints(const PointDescriptorTable& table,
                                        const Persistency::File& file) const
{
    if (table.ExportToFile(file, mBorderWidth, mOutputFormat))
        return true;
    // A file refused before it got a path (it exists and may not be
    // replaced) is named as it was asked for.
    LOG_ERROR(sLog, "Could not write the point file "
                        << (file.GetPath().empty() ? file.GetNameShown()
                                                   : NameShownInMessage(file.GetPath())));
    return false;
}

bool InterestPointFeature::AddClusterInput(const PointDescriptorTable& table,
                                           const Oskavi::Quid& imageId)
{
    LOG_DEBUG(sLog, "doing cluster input");
    const int length = table.GetDescriptorLength();
    if (!mClusterInputData) {
        LOG_DEBUG(sLog, "initializing mClusterInputData");
        FeatureDefinition definition(mFeatureDefinition.AsString());
        definition.AddParameter<std::string>("clusterinput", "2");
        mClusterInputData = new FeatureTable(definition, 500, length);
    }
    const int stored = table.Descriptors().GetCapacity();
    std::vector<double> zeros(length, 0.0);
    for (int i = 0; i < table.GetSize(); ++i) {
        double* data = i < stored ? const_cast<double*>(table.Descriptors().GetVectorData(i))
                                  : zeros.data();
        const Vector::VectorTem<double> vector(length, data);
        if (!mClusterInputData->Add(imageId, vector)) {
            LOG_ERROR(sLog, "No memory to add descriptors to the cluster input");
            return false;
        }
    }
    LOG_DEBUG(sLog, "done with cluster input");
    return true;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
