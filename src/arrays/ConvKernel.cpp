#include "arrays/ConvKernel.h"

#include <vector>

namespace Oskavi {
namespace Core {
namespace Array {
namespace ConvInternal {

namespace {

// Copies one row into buffer + h and mirrors h pixels on either side, as
// FuncBorderMirror2d would fill them (h <= width).
const double* MirroredRow(const double* row, std::int64_t width, std::int64_t h, double* buffer)
{
    double* b = buffer + h;
    std::copy(row, row + width, b);
    for (std::int64_t k = 0; k < h; ++k)
        b[-1 - k] = b[k];
    for (std::int64_t k = 0; k < h; ++k)
        b[width + k] = b[width - 1 - k];
    return b;
}

} // namespace

void CorrelateRowsX(Array2dScalarReal64* dst, const Array2dScalarReal64* src, bool srcMirrored,
                    const double* kernel, std::int64_t taps)
{
    const std::int64_t width = src->Width();
    const std::int64_t height = src->Height();
    const std::int64_t h = taps / 2;
    std::vector<double> buffer(srcMirrored ? 0 : static_cast<std::size_t>(width + 2 * h));
    for (std::int64_t y = 0; y < height; ++y) {
        const double* row =
            srcMirrored ? src->RowPtr(y) : MirroredRow(src->RowPtr(y), width, h, buffer.data());
        Pattern::CorrelateRowH(dst->RowPtr(y), row, kernel, taps, width);
    }
}

void CorrelateRowsY(Array2dScalarReal64* dst, const Array2dScalarReal64* src, const double* kernel,
                    std::int64_t taps)
{
    const std::int64_t width = src->Width();
    const std::int64_t height = src->Height();
    const std::int64_t h = taps / 2;
    std::vector<const double*> rows(static_cast<std::size_t>(taps));
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t k = 0; k < taps; ++k)
            rows[k] = src->RowPtr(MirrorIndex(y - h + k, height));
        Pattern::CorrelateRowV(dst->RowPtr(y), rows.data(), kernel, taps, width);
    }
}

void CorrelateSeparated(Array2dScalarReal64* dst, const Array2dScalarReal64* src, bool srcMirrored,
                        const double* kx, std::int64_t tapsX, const double* ky, std::int64_t tapsY)
{
    const std::int64_t width = src->Width();
    const std::int64_t height = src->Height();
    const std::int64_t hx = tapsX / 2;
    const std::int64_t hy = tapsY / 2;
    // The y pass makes two output rows at a time (one at the end of an odd
    // height), which read the x-pass results of the rows max(0, y - hy) ...
    // min(H - 1, y + 1 + hy), mirrored rows included: at most tapsY + 1 rows,
    // so row r lives in ring slot r % slots until it is no longer read. Rows
    // are filtered in increasing order, each before any output row at or below
    // it is written, so dst may be src.
    const std::int64_t slots = tapsY + 1;
    std::vector<double> ring(static_cast<std::size_t>(slots * width));
    std::vector<double> buffer(srcMirrored || !kx ? 0 : static_cast<std::size_t>(width + 2 * hx));
    std::vector<const double*> rows(static_cast<std::size_t>(slots));
    std::int64_t filtered = -1;
    for (std::int64_t y = 0; y < height; y += 2) {
        const bool pair = y + 1 < height;
        const std::int64_t last = std::min(height - 1, y + (pair ? 1 : 0) + hy);
        while (filtered < last) {
            ++filtered;
            double* slot = ring.data() + (filtered % slots) * width;
            if (!kx) {
                std::copy(src->RowPtr(filtered), src->RowPtr(filtered) + width, slot);
                continue;
            }
            const double* row = srcMirrored
                                    ? src->RowPtr(filtered)
                                    : MirroredRow(src->RowPtr(filtered), width, hx, buffer.data());
            Pattern::CorrelateRowH(slot, row, kx, tapsX, width);
        }
        for (std::int64_t k = 0; k < tapsY + (pair ? 1 : 0); ++k)
            rows[k] = ring.data() + (MirrorIndex(y - hy + k, height) % slots) * width;
        if (pair)
            Pattern::CorrelateRowPairV(dst->RowPtr(y), dst->RowPtr(y + 1), rows.data(), ky, tapsY,
                                       width);
        else
            Pattern::CorrelateRowV(dst->RowPtr(y), rows.data(), ky, tapsY, width);
    }
}

} // namespace ConvInternal
} // namespace Array
} // namespace Core
} // namespace Oskavi
