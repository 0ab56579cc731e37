#include "features/CalculateRegionDescriptors.h"

#include "arrays/ArrayCreate.h"
#include "arrays/Border.h"
#include "arrays/GaussDerivative.h"
#include "arrays/PixelArithmetic.h"
#include "features/ComputeRegionDescriptor.h"
#include "features/MakePatch.h"
#include "features/PointDescriptorTable.h"
#include "foundation/CmdOptions.h"
#include "foundation/DecimalText.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

using Array::Array2dScalarReal64;
using Array::Array2dVec3UInt8;

namespace {

log4cpp::Category& Category()
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.CalculateRegionDescriptors");
    return sLog;
}

// The border of the working image: wide enough for the largest patch that
// MakePatch falls back to, so that every point of the image has its patch.
constexpr int kWorkBorder = kPatchFallbackRadius;

// floor(value) as an int when it is a number within the int range.
bool FloorToInt(double value, int& result)
{
    const double floored = std::floor(value);
    if (!(floored >= INT32_MIN && floored <= INT32_MAX))
        return false;
    result = static_cast<int>(floored);
    return true;
}

// The patch radius floor(10 * scale + 0.5) of a point as an int. A finite
// scale whose radius is beyond the int range (from about 2.15e8) has a
// square larger than any image and its border, as a radius of INT32_MAX
// has, so it is given that one: MakePatch then cuts the radius-120 square,
// as it does for every radius that does not fit. False for a scale that is
// not a finite number.
bool PatchRadius(double scale, int& radius)
{
    if (!std::isfinite(scale))
        return false;
    const double floored = std::floor(10 * scale + 0.5);
    radius = floored > INT32_MAX ? INT32_MAX : floored < INT32_MIN ? INT32_MIN
                                                                   : static_cast<int>(floored);
    return true;
}

// Replaces the working image by one whose inner pixels are the channels
// smoothed with a sampled Gaussian of sigma 1 (7 taps), truncated to bytes.
// False, with the image as it was, when memory runs out.
bool PreSmooth(std::unique_ptr<Array2dVec3UInt8>& work)
{
    std::unique_ptr<Array2dScalarReal64> smoothed[3];
    for (int c = 0; c < 3; ++c) {
        Array2dScalarReal64* plane = nullptr;
        Array::ProjectRange(plane, work.get(), c + 1);
        std::unique_ptr<Array2dScalarReal64> planeOwner(plane);
        if (!plane->Data())
            return false;
        Array2dScalarReal64* result = nullptr;
        Array::GaussDerivative(result, plane, 1.0, 0, 0, 3.0);
        smoothed[c].reset(result);
        if (!result || !result->Data())
            return false;
    }
    std::unique_ptr<Array2dVec3UInt8> next(new Array2dVec3UInt8(
        smoothed[0]->Width(), smoothed[0]->Height(), smoothed[0]->BorderWidth(),
        smoothed[0]->BorderHeight()));
    if (!next->Data())
        return false;
    const int width = static_cast<int>(next->Width());
    const int height = static_cast<int>(next->Height());
    for (int y = 0; y < height; ++y) {
        unsigned char* out = next->RowPtr(y);
        const double* in[3] = {smoothed[0]->RowPtr(y), smoothed[1]->RowPtr(y),
                               smoothed[2]->RowPtr(y)};
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                // The normalised kernel keeps the values within 0 ... 255;
                // the clamp only guards the conversion against rounding.
                const double value = std::min(std::max(in[c][x], 0.0), 255.0);
                out[3 * x + c] = static_cast<unsigned char>(static_cast<int>(value));
            }
    }
    Array::Pattern::FuncBorderMirror2d(next.get(), kWorkBorder, kWorkBorder);
    work = std::move(next);
    return true;
}

} // namespace

int GetRegionDescriptorPreSmoothing()
{
    const std::string unset = "\x01unset";
    const std::string value =
        CmdOptions::GetInstance()->GetString("descriptorPreSmoothing", unset);
    return value == unset ? -1 : Oskavi::atoi(value);
}

bool ReadRegionDescriptorPreSmoothing(const std::string& text, bool& on)
{
    const std::string number = WithoutSurroundingBlanks(text);
    if (number.empty() || text == "yes" || text == "true" || text == "no" || text == "false") {
        on = false;
        return true;
    }
    double value = 0.0;
    if (!ReadFiniteDecimalText(number, value))
        return false;
    on = std::trunc(value) != 0.0;
    return true;
}

void CalculateRegionDescriptors(Array2dVec3UInt8* image, PointDescriptorTable* table,
                                const std::string& name)
{
    const int rows = table->GetSize();
    if (rows <= 0)
        return;
    // One reading serves every point: the option cannot change during a call.
    const int binCount = GetRegionDescriptorBinCount();
    if (!CheckRegionBinCount(name, binCount))
        return;
    // Every row gets a descriptor of this length (the bin count checked above
    // keeps it far within int), so the storage is sized before the first
    // row; an unknown name is rejected before any row is written.
    const std::int64_t known = RegionDescriptorLength(name, binCount);
    if (known < 0)
        RejectRegionDescriptorName(name);
    const int length = static_cast<int>(known);
    if (!image || !image->Data()) {
        LOG_ERROR(Category(), "CalculateRegionDescriptors: no image");
        return;
    }
    if (table->GetDescriptorLength() != length && !table->SetDescriptorLength(length)) {
        LOG_ERROR(Category(), "CalculateRegionDescriptors: no memory for " << rows
                                                                           << " descriptors of "
                                                                           << length << " values");
        return;
    }
    if (table->Descriptors().GetCapacity() < rows) {
        LOG_ERROR(Category(), "CalculateRegionDescriptors: descriptor storage for "
                                  << table->Descriptors().GetCapacity() << " of " << rows
                                  << " points");
        return;
    }

    std::unique_ptr<Array2dVec3UInt8> work(new Array2dVec3UInt8(
        image->Width(), image->Height(), kWorkBorder, kWorkBorder));
    if (!work->Data()) {
        LOG_ERROR(Category(), "CalculateRegionDescriptors: no memory for the working image");
        return;
    }
    Array2dVec3UInt8* workPtr = work.get();
    Array::Set(workPtr, image);
    Array::Pattern::FuncBorderMirror2d(work.get(), kWorkBorder, kWorkBorder);
    if (GetRegionDescriptorPreSmoothing() != 0 && !PreSmooth(work)) {
        LOG_ERROR(Category(), "CalculateRegionDescriptors: no memory for the smoothed image");
        return;
    }

    const Core::Table::DoubleColumn& xs = table->X();
    const Core::Table::DoubleColumn& ys = table->Y();
    const Core::Table::DoubleColumn& scales = table->Scale();
    Core::Table::VectorColumn& descriptors = table->Descriptors();
    std::vector<double> vector;
    vector.reserve(static_cast<std::size_t>(length));
    RegionDescriptorBuffers buffers;
    int skipped = 0;
    for (int i = 0; i < rows; ++i) {
        int radius = 0, px = 0, py = 0;
        Array2dVec3UInt8* patch = nullptr;
        if (PatchRadius(scales[i], radius) && radius >= 0 &&
            FloorToInt(xs[i] + 0.5, px) && FloorToInt(ys[i] + 0.5, py))
            MakePatch(patch, work.get(), px, py, radius);
        std::unique_ptr<Array2dVec3UInt8> patchOwner(patch);
        if (!patch || !patch->Data()) {
            ++skipped;
            std::fill_n(descriptors.GetVectorData(i), length, 0.0);
            continue;
        }
        vector.clear();
        ComputeRegionDescriptor(vector, patch, name, true, px, py, binCount, buffers);
        double* row = descriptors.GetVectorData(i);
        if (vector.size() == static_cast<std::size_t>(length))
            std::copy(vector.begin(), vector.end(), row);
        else // only when the descriptor ran out of memory, which it has logged
            std::fill_n(row, length, 0.0);
    }
    if (skipped > 0)
        LOG_WARN(Category(), "CalculateRegionDescriptors: "
                                 << skipped << " of " << rows
                                 << " points have no patch (position or scale out of reach of "
                                    "the image); their descriptors are all zero");
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
