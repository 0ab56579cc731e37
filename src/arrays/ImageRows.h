#pragma once

// Helpers shared by the image decoders.

#include "arrays/Array2dTem.h"
#include "arrays/ArrayCreate.h"
#include "arrays/ArraySystem.h"
#include "foundation/Log.h"

#include <cstdint>

namespace Oskavi {
namespace Core {
namespace Array {

// Widens a row of width gray bytes at the start of row into width RGB pixels
// with three equal values, in place. It works from the end towards the start,
// so no gray value is overwritten before it is used.
inline void ExpandGrayRowInPlace(unsigned char* row, int width)
{
    for (int x = width - 1; x >= 0; --x) {
        const unsigned char gray = row[x];
        row[3 * x] = gray;
        row[3 * x + 1] = gray;
        row[3 * x + 2] = gray;
    }
}

// Writes width gray bytes as width RGB pixels with three equal values.
inline void ExpandGrayRow(const unsigned char* gray, unsigned char* rgb, int width)
{
    for (int x = 0; x < width; ++x, rgb += 3) {
        const unsigned char value = gray[x];
        rgb[0] = value;
        rgb[1] = value;
        rgb[2] = value;
    }
}

// The most pixels a decoded image may have: 2^28 (268 megapixels). The
// Harris-Laplace pass needs about 95 bytes a pixel, so this is about the
// largest image whose description fits a 24 GB machine; a file declaring more
// is refused before anything is decoded.
constexpr std::uint64_t kMaxImagePixels = std::uint64_t(1) << 28;

// Whether a decoder may take on an image of width x height pixels; a refusal
// is logged as the decoder's ERROR.
inline bool ImageSizeAllowed(unsigned int width, unsigned int height, log4cpp::Category& log)
{
    if (static_cast<std::uint64_t>(width) * height <= kMaxImagePixels)
        return true;
    LOG_ERROR(log, "Image of " << width << " x " << height << " pixels exceeds the limit of "
                               << kMaxImagePixels << " pixels");
    return false;
}

// Whether an image of width x height pixels may be decoded and has somewhere
// to go: it must be no larger than the limit above, a new array of its size
// (dst null) must fit in memory, a given dst must be allocated and at least as
// large. A refusal is logged as the decoder's ERROR; one for want of memory
// is also reported and counted by the allocator, as a refused block is.
inline bool ImageDestinationFits(const Array2dVec3UInt8* dst, unsigned int width,
                                 unsigned int height, log4cpp::Category& log)
{
    if (!ImageSizeAllowed(width, height, log))
        return false;
    if (!dst) {
        if (ArrayFitsInMemory<Array2dVec3UInt8>(width, height))
            return true;
        LOG_ERROR(log, "Image of " << width << " x " << height
                                   << " pixels does not fit in memory");
        ArraySystem::Instance().ReportRefusal(static_cast<std::uint64_t>(width) * height, 3);
        return false;
    }
    if (dst->Width() >= width && dst->Height() >= height && dst->Data())
        return true;
    LOG_ERROR(log, "Destination of " << dst->Width() << " x " << dst->Height()
                                     << " pixels is smaller than the image of " << width << " x "
                                     << height);
    return false;
}

// A decode that failed hands on no partly decoded image: the array it created
// goes again and dst is left null.
inline void DiscardFailedDecode(Array2dVec3UInt8*& dst, Array2dVec3UInt8* created, bool decoded)
{
    if (decoded || !created)
        return;
    delete created;
    dst = nullptr;
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
