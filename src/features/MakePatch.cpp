#include "features/MakePatch.h"

#include "arrays/MakeRoi.h"

#include <cstdint>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

bool SquareFits(const Array::Array2dVec3UInt8* image, std::int64_t x, std::int64_t y,
                std::int64_t radius)
{
    return radius >= 0 && x - radius >= -image->BorderWidth() &&
           y - radius >= -image->BorderHeight() &&
           x + radius < image->Width() + image->BorderWidth() &&
           y + radius < image->Height() + image->BorderHeight();
}

} // namespace

void MakePatch(Array::Array2dVec3UInt8*& patch, const Array::Array2dVec3UInt8* image, int x,
               int y, int radius)
{
    const std::int64_t r = SquareFits(image, x, y, radius) ? radius : kPatchFallbackRadius;
    // The bounds are formed in 64 bits: a far-off centre must be refused with
    // its true bounds, not with wrapped ones.
    patch = Array::MakeRoiFromBounds(image, std::int64_t(x) - r, std::int64_t(y) - r,
                                     std::int64_t(x) + r, std::int64_t(y) + r);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
