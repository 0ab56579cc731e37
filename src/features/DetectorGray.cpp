/*
 * Builds a new real-valued gray plane from an image of three bytes per pixel, weighting the bytes
 * in storage order and, for the unit range, scaling each weighted sum by 1/255 after summing.
 */
#include "features/DetectorGray.h"

#include "arrays/ArrayCreate.h"

#include <memory>

namespace Oskavi {
namespace Core {
namespace Feature {

using Array::Array2dScalarReal64;

Array2dScalarReal64* MakeDetectorGray(const Array::Array2dVec3UInt8* image,
                                      DetectorGrayRange range)
{
    // The clone gives an array of the image's size and borders; the unique_ptr frees it if we
    // return early.
    std::unique_ptr<Array2dScalarReal64> gray(
        Array::ArrayClone<Array2dScalarReal64>(image, 0, 0));
    // No data means the allocation failed, so the caller gets null as promised.
    if (!gray->Data())
        return nullptr;
    const std::int64_t width = image->Width();
    const std::int64_t height = image->Height();
    const bool unitRange = range == DetectorGrayRange::UnitRange;
    for (std::int64_t y = 0; y < height; ++y) {
        const unsigned char* in = image->RowPtr(y);
        double* out = gray->RowPtr(y);
        // The weights sum to about 1, so white (255, 255, 255) gives about 255 in bytes and about
        // 1 in the unit range.
        if (unitRange) {
            for (std::int64_t x = 0; x < width; ++x, in += 3)
                out[x] = (0.298936021293775 * in[0] + 0.587043074451121 * in[1] +
                          0.114020904255103 * in[2]) *
                         0.00392156862745098;
        } else {
            for (std::int64_t x = 0; x < width; ++x, in += 3)
                out[x] = 0.298936021293775 * in[0] + 0.587043074451121 * in[1] +
                         0.114020904255103 * in[2];
        }
    }
    // Ownership passes to the caller.
    return gray.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
