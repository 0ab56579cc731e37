// The codebook road of the per-image pipeline: once the descriptors of an
// image are computed, its point table is encoded per spatial-pyramid cell
// (EncodeImage), or per extra box (EncodeExtraBoxes).

#include "pipeline/InterestPointFeature.h"

#include "arrays/TableRead.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Feature {

// Stores the pointer as given. A non-null value makes FindInterestPoints send a codebook run's
// points to EncodeExtraBoxes instead of EncodeImage, and the destructor does not delete it.
void InterestPointFeature::SetExtraBoxes(Array::Array2dScalarUInt64* boxes)
{
    mExtraBoxes = boxes;
}

// Hands the table to the projection and puts whatever comes back into the caller's pointer, so the
// caller's table is the projection's result afterwards. Width and height are those of the region
// that was described.
bool InterestPointFeature::EncodeImage(PointDescriptorTable*& table, int width, int height,
                                       Oskavi::Quid imageId)
{
    LOG_DEBUG(sLog, "preparing for codebook");
    Timer timer(1);
    mTimeStats.MeasureNext();
    const std::string mode = mProperties->GetString("codebookMode", "");
    // The projection refuses a mode it cannot serve (the quantizer modes
    // among them) with the same check the driver makes before the first
    // image.
    table = ProjectOntoCodebook(table, mode, width, height, imageId);
    mTimeStats.MeasureLast();
    // A null result from the projection leaves the caller's pointer null and fails the image in
    // FindInterestPoints.
    if (!table)
        return false;
    LOG_DEBUG(sLog, "Just codebook projection took: " << Timer::Format(timer.SplitTime()));
    return true;
}

void InterestPointFeature::EncodeExtraBoxes(PointDescriptorTable* table, Oskavi::Quid imageId)
{
    LOG_DEBUG(sLog, "preparing for codebook");
    // A box row needs six columns: image id, box id, x0, y0, x1, y1. A narrower box matrix makes
    // the call do nothing.
    if (!mExtraBoxes || mExtraBoxes->Width() < 6)
        return;
    const std::string mode = mProperties->GetString("codebookMode", "");
    // Only rows present in every column are read, so a short column bounds the loop, and the count
    // is clamped to at least 0.
    const int points = std::max(0, std::min(table->GetSize(), table->GetRowsInAllColumns()));
    const int length = table->GetDescriptorLength();
    for (std::int64_t r = 0; r < mExtraBoxes->Height(); ++r) {
        const unsigned long long* box = mExtraBoxes->RowPtr(r);
        // The identifiers are stored in their old numeric form and converted before comparison, so
        // boxes of other images are skipped.
        if (Core::Table::ConvertOldIdentifier(box[0]) != imageId)
            continue;
        const Oskavi::Quid boxId = Core::Table::ConvertOldIdentifier(box[1]);
        const unsigned long long x0 = box[2];
        const unsigned long long y0 = box[3];
        const unsigned long long x1 = box[4];
        const unsigned long long y1 = box[5];
        // The sides are later passed as int, so inverted boxes and boxes wider or taller than
        // INT_MAX are logged and skipped. Example: x0 = 10 and x1 = 5 gives "is no box".
        if (x1 < x0 || y1 < y0 || x1 - x0 > INT_MAX || y1 - y0 > INT_MAX) {
            LOG_ERROR(sLog, "extrabox: " << x0 << " " << y0 << " " << x1 << " " << y1
                                         << " is no box");
            continue;
        }
        auto boxTable = std::make_unique<PointDescriptorTable>(table->GetDefinition());
        if (!boxTable->SetDescriptorLength(length))
            continue;
        const double width = static_cast<double>(x1 - x0);
        const double height = static_cast<double>(y1 - y0);
        // Points on the box edge count as inside. Their coordinates become relative to the box
        // corner, and scale, orientation and cornerness are zeroed. Example: x = 30 in a box from
        // x0 = 10 to x1 = 50 gives dx = 20.
        for (int i = 0; i < points; ++i) {
            const double dx = table->X()[i] - static_cast<double>(x0);
            const double dy = table->Y()[i] - static_cast<double>(y0);
            if (dx >= 0 && dx <= width && dy >= 0 && dy <= height)
                boxTable->AddPoint(dx, dy, 0.0, 0.0, 0.0, table->Descriptors().GetVectorData(i));
        }
        LOG_DEBUG(sLog, "extrabox:" << x0 << " " << y0 << " " << x1 << " " << y1 << " "
                                    << boxTable->GetSize() << " " << points);
        // The projection takes the box table, and the table it returns is deleted at once, so
        // nothing from a box stays with this object.
        delete ProjectOntoCodebook(boxTable.release(), mode, static_cast<int>(x1 - x0),
                                   static_cast<int>(y1 - y0), boxId);
    }
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
