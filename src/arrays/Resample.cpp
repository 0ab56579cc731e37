/*
 * Scales a three-channel 8-bit image to a new size. Each channel is copied into its own plane,
 * scaled by a bilinear geometric transform, smoothed by a recursive Gaussian, and then clamped
 * back into the interleaved result. A failure before the last step returns with dst as it was.
 */
#include "arrays/Resample.h"

#include "arrays/GeometricOp.h"
#include "arrays/MatCreate.h"
#include "arrays/RecGauss.h"
#include "foundation/Log.h"

#include <algorithm>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

// Truncated toward zero, then held to 0 ... 255 (not a number gives 0).
unsigned char Saturate(double value)
{
    // Testing !(value > 0.0) sends NaN, which fails every comparison, to 0 along with the
    // negatives.
    if (!(value > 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    // Only values strictly between 0 and 255 reach here, so the cast truncates them: 254.9 gives
    // 254.
    return static_cast<unsigned char>(static_cast<int>(value));
}

} // namespace

void Resample(Array2dVec3UInt8*& dst, Array2dVec3UInt8* src, int newWidth, int newHeight)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.Resample");
    // A null dst becomes an empty array whose negative sizes are held to 0; a given dst is left
    // unchanged.
    if (newWidth < 1 || newHeight < 1) {
        // No pixel to compute (the scale matrix could not even be inverted).
        if (!dst)
            dst = new Array2dVec3UInt8(std::max(newWidth, 0), std::max(newHeight, 0), 0, 0);
        return;
    }
    const std::int64_t width = src->Width();
    const std::int64_t height = src->Height();
    if (width < 1 || height < 1) {
        LOG_ERROR(sLog, "Resample: the source of " << width << " x " << height
                                                   << " has no pixel to resample");
        return;
    }
    // Example: 640 columns resampled to 320 gives sx = 0.5. The source size was checked above, so
    // the division is finite.
    const double sx = newWidth / static_cast<double>(width);
    const double sy = newHeight / static_cast<double>(height);

    std::unique_ptr<Array2dScalarReal64> smoothed[3];
    for (int c = 0; c < 3; ++c) {
        std::unique_ptr<Array2dScalarUInt8> plane(
            new Array2dScalarUInt8(width, height, src->BorderWidth(), src->BorderHeight()));
        if (!plane->Data())
            return;
        for (std::int64_t y = 0; y < height; ++y) {
            // Each pixel takes three bytes, so channel c of pixel x is at in[3 * x], counted from
            // the offset c.
            const unsigned char* in = src->RowPtr(y) + c;
            unsigned char* out = plane->RowPtr(y);
            for (std::int64_t x = 0; x < width; ++x)
                out[x] = in[3 * x];
        }
        std::unique_ptr<Array2dScalarReal64> scale(Matrix::MatCreate<Array2dScalarReal64>(3, 3));
        // A row-major 3 x 3 homogeneous matrix that scales x by sx and y by sy, with no
        // translation.
        const double values[9] = {sx, 0.0, 0.0, 0.0, sy, 0.0, 0.0, 0.0, 1.0};
        std::copy(values, values + 9, scale->Data());
        Array2dScalarReal64* transformed = nullptr;
        Pattern::PatGeometricOp(transformed, plane.get(), scale.get(), true,
                                Geometry::GeoIntBilinear, true, 0.0);
        std::unique_ptr<Array2dScalarReal64> transformedOwner(transformed);
        if (!transformed)
            return;
        Array2dScalarReal64* result = nullptr;
        // With derivative orders 0 and 0, only the smoothing runs. Because result starts null,
        // RecGauss makes it.
        RecGauss(result, transformed, 0.75, 0.75, 0, 0, 3);
        smoothed[c].reset(result);
        if (!result)
            return;
    }

    if (!dst) {
        std::unique_ptr<Array2dVec3UInt8> fresh(
            new Array2dVec3UInt8(smoothed[0]->Width(), smoothed[0]->Height(),
                                 smoothed[0]->BorderWidth(), smoothed[0]->BorderHeight()));
        if (!fresh->Data())
            return;
        dst = fresh.release();
    }
    // If a given dst differs in size, only the overlap is written; plane 0's size stands for all
    // three planes.
    const std::int64_t outWidth = std::min(dst->Width(), smoothed[0]->Width());
    const std::int64_t outHeight = std::min(dst->Height(), smoothed[0]->Height());
    for (std::int64_t y = 0; y < outHeight; ++y) {
        unsigned char* out = dst->RowPtr(y);
        for (int c = 0; c < 3; ++c) {
            const double* in = smoothed[c]->RowPtr(y);
            for (std::int64_t x = 0; x < outWidth; ++x)
                out[3 * x + c] = Saturate(in[x]);
        }
    }
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
