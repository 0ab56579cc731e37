#pragma once

// LaplacianAtPixels: the scale-normalised Laplacian of a plane with the
// sampled Gaussian derivatives (the non-recursive Laplacian) at chosen pixels
// only, to the same bits as the whole-plane filter gives there. A detector
// that reads the Laplacian at a few thousand pixels would otherwise filter
// the whole plane four times per scale.
//
// Every value is made as the whole-plane filter makes it: the x pass of each
// row the y pass reads (rows mirrored at the edges), a sum from 0.0 in tap
// order, then the y pass over those values in tap order, for Lxx and for Lyy,
// then (Lxx + Lyy) sigma^power. Only the rows the chosen pixels of a column
// need are filtered, once for all of them.

#include "arrays/Array2dTem.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Array {

class LaplacianAtPixels
{
public:
    struct Pixel
    {
        std::int32_t mX;
        std::int32_t mY;
    };

    // Keeps a copy of channel `channel` (0-based) of the image's inner pixels,
    // transposed: the x pass down one column then reads consecutive values.
    // Valid() says whether the copy could be allocated.
    template <class ArrayT>
    LaplacianAtPixels(const ArrayT* image, int channel);

    bool Valid() const { return mColumns && mColumns->Data(); }

    // out[i] = Laplacian(plane, sigma, power, false, truncation) at pixels[i]:
    // the same kernels (at most as wide as the plane), mirroring and sums.
    // Every pixel must lie inside the plane. False, after an ERROR, when the
    // kernels are refused (sigma not positive, truncation negative) or
    // memory runs out (the working stores along the plane's height are
    // counted with the array blocks); out is then left unspecified.
    bool Evaluate(const std::vector<Pixel>& pixels, double sigma, int power, double truncation,
                  double* out) const;

private:
    // Row x holds column x of the plane.
    std::unique_ptr<Array2dScalarReal64> mColumns;
};

template <class ArrayT>
LaplacianAtPixels::LaplacianAtPixels(const ArrayT* image, int channel)
    : mColumns(new Array2dScalarReal64(image->Height(), image->Width(), 0, 0))
{
    if (!mColumns->Data())
        return;
    // In blocks of rows, so that the written columns stay in cache while a
    // block is read row by row.
    const std::int64_t width = image->Width();
    const std::int64_t height = image->Height();
    const std::int64_t block = 16;
    for (std::int64_t y0 = 0; y0 < height; y0 += block) {
        const std::int64_t y1 = std::min(height, y0 + block);
        for (std::int64_t x = 0; x < width; ++x) {
            double* column = mColumns->RowPtr(x);
            for (std::int64_t y = y0; y < y1; ++y)
                column[y] = static_cast<double>(image->RowPtr(y)[x * ArrayT::N + channel]);
        }
    }
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
