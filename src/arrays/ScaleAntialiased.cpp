/*
 * Scales three-channel images with a separable Lanczos-3 filter, one axis per pass. ComputeWeights
 * builds the window and weights of every output sample once per pass. HorizontalRows applies them
 * along each row and VerticalRows across whole rows; both accumulate in double, normalise and
 * clamp to 0 ... 255. RunPass deletes the old dst and hands over its result only when the result
 * and the weights were both obtained. ScaleAntialiased picks the order of its two passes by
 * intermediate size, and ScaleDownAntialiased derives the size from a factor or a longer-side
 * target and truncates the double result into 8 bits.
 */
#include "arrays/ScaleAntialiased.h"

#include "foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

const double kPi = 3.141592653589793;

// The weights of every output sample of one pass, computed once and used for
// every row (or column): sample i reads source positions mStart[i] ...
// mStart[i] + mCount[i] - 1 with the weights from mOffset[i] on.
struct PassWeights
{
    std::vector<std::int64_t> mStart;
    std::vector<std::int64_t> mCount;
    std::vector<std::int64_t> mOffset;
    // Reciprocal of the float sum of each sample's weights, so every output is a weighted mean.
    std::vector<float> mNormaliser;
    // The weights of all samples back to back; sample i's run begins at mOffset[i].
    std::unique_ptr<float[]> mWeights;
};

// Fills w for a pass from sourceSize to targetSize (>= 1). False when the
// weights cannot be obtained.
bool ComputeWeights(PassWeights& w, std::int64_t sourceSize, std::int64_t targetSize)
{
    // Example: 100 source pixels to 25 gives scale 4, filter scale 4 and support 12; 25 to 100
    // gives 0.25, which enlarges, so filter scale 1 and support 0.5.
    const float scale = static_cast<float>(sourceSize) / static_cast<float>(targetSize);
    // Enlarging interpolates between neighbours (support half a source
    // pixel); shrinking widens the filter by the scale.
    const bool enlarging = scale < 1.0f;
    const float filterScale = enlarging ? 1.0f : scale;
    const float support = enlarging ? 0.5f : 3.0f * scale;
    const float inverse = 1.0f / filterScale;
    const float size = static_cast<float>(sourceSize);

    w.mStart.resize(static_cast<std::size_t>(targetSize));
    w.mCount.resize(static_cast<std::size_t>(targetSize));
    w.mOffset.resize(static_cast<std::size_t>(targetSize));
    w.mNormaliser.resize(static_cast<std::size_t>(targetSize));
    std::vector<float> centres(static_cast<std::size_t>(targetSize));
    std::int64_t total = 0;
    for (std::int64_t i = 0; i < targetSize; ++i) {
        // Pixel j's centre is taken at j + 0.5. With scale 4, sample 0 has centre 2.0 and window
        // floor(-10) = -10, cut to 0, up to min(100, ceil(14)) = 14, so 14 weights.
        const float centre =
            static_cast<float>((static_cast<double>(i) + 0.5) * static_cast<double>(scale));
        const float first = std::floor(centre - support);
        const std::int64_t start = first < 0.0f ? 0 : static_cast<std::int64_t>(first);
        const std::int64_t end =
            static_cast<std::int64_t>(std::min(size, std::ceil(centre + support)));
        centres[i] = centre;
        w.mStart[i] = start;
        // The max keeps a window that lies wholly past the image at zero length instead of
        // negative.
        w.mCount[i] = std::max<std::int64_t>(0, end - start);
        w.mOffset[i] = total;
        total += w.mCount[i];
    }
    // At least one float is allocated, so a total of 0 still gives a pointer; nothrow turns a
    // failed allocation into the false return.
    w.mWeights.reset(new (std::nothrow) float[total > 0 ? total : 1]);
    if (!w.mWeights)
        return false;
    for (std::int64_t i = 0; i < targetSize; ++i) {
        float* weights = w.mWeights.get() + w.mOffset[i];
        float sum = 0.0f;
        for (std::int64_t k = 0; k < w.mCount[i]; ++k) {
            const float j = static_cast<float>(w.mStart[i] + k);
            // Distance from the sample centre in filter units. Example: j = 0, centre 2.0, inverse
            // 0.25 gives (0 - 2 + 0.5) * 0.25 = -0.375.
            const double x =
                (static_cast<double>(j - centres[i]) + 0.5) * static_cast<double>(inverse);
            weights[k] = static_cast<float>(Lanczos3(x) * static_cast<double>(inverse));
            sum += weights[k];
        }
        // A zero sum keeps normaliser 1, so the sample stays 0 instead of dividing by zero.
        w.mNormaliser[i] = sum == 0.0f ? 1.0f : 1.0f / sum;
    }
    return true;
}

// Not above 0 (or not a number) gives 0, beyond 255 gives 255: ringing at
// sharp edges never leaves the 8-bit range.
inline double Clamp255(double value)
{
    // A NaN fails the comparison and so becomes 0.
    return value > 0.0 ? std::min(value, 255.0) : 0.0;
}

template <class SrcArrayT>
void HorizontalRows(Array2dVec3Real64* dst, const SrcArrayT* src, const PassWeights& w)
{
    // The output keeps the source's height; only the samples along each row change.
    const std::int64_t newWidth = dst->Width();
    for (std::int64_t y = 0; y < src->Height(); ++y) {
        const typename SrcArrayT::StorType* row = src->RowPtr(y);
        double* out = dst->RowPtr(y);
        for (std::int64_t i = 0; i < newWidth; ++i) {
            const float* weights = w.mWeights.get() + w.mOffset[i];
            // Pixels are three interleaved values, so pixel mStart[i] begins at value 3 *
            // mStart[i] and window pixel k at 3 * k.
            const typename SrcArrayT::StorType* p = row + 3 * w.mStart[i];
            double acc0 = 0.0, acc1 = 0.0, acc2 = 0.0;
            for (std::int64_t k = 0; k < w.mCount[i]; ++k) {
                const double weight = weights[k];
                acc0 += weight * static_cast<double>(p[3 * k]);
                acc1 += weight * static_cast<double>(p[3 * k + 1]);
                acc2 += weight * static_cast<double>(p[3 * k + 2]);
            }
            const double normaliser = w.mNormaliser[i];
            out[3 * i] = Clamp255(acc0 * normaliser);
            out[3 * i + 1] = Clamp255(acc1 * normaliser);
            out[3 * i + 2] = Clamp255(acc2 * normaliser);
        }
    }
}

template <class SrcArrayT>
void VerticalRows(Array2dVec3Real64* dst, const SrcArrayT* src, const PassWeights& w)
{
    // Each output row is the weighted sum of whole source rows, one source
    // row after the other: every value still sums its window in order, and
    // the loops run along contiguous rows.
    const std::int64_t values = 3 * src->Width();
    // One output row of sums, reused for every output row.
    std::vector<double> acc(static_cast<std::size_t>(values));
    for (std::int64_t i = 0; i < dst->Height(); ++i) {
        // Must be cleared for each output row, or sums from the previous row carry over.
        std::fill(acc.begin(), acc.end(), 0.0);
        const float* weights = w.mWeights.get() + w.mOffset[i];
        for (std::int64_t k = 0; k < w.mCount[i]; ++k) {
            const double weight = weights[k];
            // The window lies within 0 ... source height, so only rows inside the image are read.
            const typename SrcArrayT::StorType* row = src->RowPtr(w.mStart[i] + k);
            double* a = acc.data();
#pragma GCC ivdep
            for (std::int64_t v = 0; v < values; ++v)
                a[v] += weight * static_cast<double>(row[v]);
        }
        const double normaliser = w.mNormaliser[i];
        double* out = dst->RowPtr(i);
        for (std::int64_t v = 0; v < values; ++v)
            out[v] = Clamp255(acc[v] * normaliser);
    }
}

// One pass: a new result of newWidth x newHeight replaces dst, filled by rows
// when the weights for targetSize samples along the scaled axis exist.
template <class Rows>
void RunPass(log4cpp::Category& log, Array2dVec3Real64*& dst, std::int64_t newWidth,
             std::int64_t newHeight, std::int64_t sourceSize, std::int64_t targetSize, Rows rows)
{
    // The old array goes first, so every failure leaves the caller with a null dst.
    delete dst;
    dst = nullptr;
    // A size below 1 gives an empty result before anything is sized by it.
    if (newWidth < 1 || newHeight < 0 || targetSize < 1) {
        dst = new Array2dVec3Real64(std::max<std::int64_t>(newWidth, 0),
                                    std::max<std::int64_t>(newHeight, 0), 0, 0);
        return;
    }
    std::unique_ptr<Array2dVec3Real64> result(new Array2dVec3Real64(newWidth, newHeight, 0, 0));
    // A result whose storage was refused returns without a message, leaving dst null.
    if (!result->Data())
        return;
    PassWeights weights;
    if (!ComputeWeights(weights, sourceSize, targetSize)) {
        LOG_ERROR(log, "allocation failed");
        return;
    }
    // rows is the pass-specific filler: HorizontalRows or VerticalRows bound to the source.
    rows(result.get(), weights);
    // Ownership passes to dst only after the rows are filled.
    dst = result.release();
}

} // namespace

double Lanczos3(double x)
{
    // x = 0 would give 0 / 0 in the formula; its limit is 1.
    if (x == 0.0)
        return 1.0;
    // The negated test also sends NaN to 0; the window is half-open, so x = 3 gives 0 and x = -3
    // does not.
    if (!(x >= -3.0 && x < 3.0))
        return 0.0;
    const double px = kPi * x;
    const double t = x / 3.0;
    const double pt = kPi * t;
    return std::sin(px) / px * (std::sin(pt) / pt);
}

template <class SrcArrayT>
void ScaleAntialiasedHorizontal(Array2dVec3Real64*& dst, SrcArrayT* src, std::int64_t newWidth)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ScaleAntialiasedHorizontal");
    // The horizontal pass keeps the height and scales the width, so the source size along its axis
    // is the width.
    RunPass(sLog, dst, newWidth, src->Height(), src->Width(), newWidth,
            [src](Array2dVec3Real64* out, const PassWeights& w) { HorizontalRows(out, src, w); });
}

template <class SrcArrayT>
void ScaleAntialiasedVertical(Array2dVec3Real64*& dst, SrcArrayT* src, std::int64_t newHeight)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ScaleAntialiasedVertical");
    RunPass(sLog, dst, src->Width(), newHeight, src->Height(), newHeight,
            [src](Array2dVec3Real64* out, const PassWeights& w) { VerticalRows(out, src, w); });
}

// Explicit instances let other files call the templates defined here with 8-bit or double sources.
template void ScaleAntialiasedHorizontal(Array2dVec3Real64*&, Array2dVec3UInt8*, std::int64_t);
template void ScaleAntialiasedHorizontal(Array2dVec3Real64*&, Array2dVec3Real64*, std::int64_t);
template void ScaleAntialiasedVertical(Array2dVec3Real64*&, Array2dVec3UInt8*, std::int64_t);
template void ScaleAntialiasedVertical(Array2dVec3Real64*&, Array2dVec3Real64*, std::int64_t);

void ScaleAntialiased(Array2dVec3Real64*& dst, Array2dVec3UInt8* src, std::int64_t newWidth,
                      std::int64_t newHeight)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ScaleAntialiased");
    (void)sLog;
    delete dst;
    dst = nullptr;
    if (newWidth < 1 || newHeight < 1) {
        dst = new Array2dVec3Real64(std::max<std::int64_t>(newWidth, 0),
                                    std::max<std::int64_t>(newHeight, 0), 0, 0);
        return;
    }
    // The products are compared exactly, whatever the sizes.
    const __int128 horizontalFirst = static_cast<__int128>(newHeight) * src->Width();
    const __int128 verticalFirst = static_cast<__int128>(newWidth) * src->Height();
    Array2dVec3Real64* temporary = nullptr;
    if (horizontalFirst >= verticalFirst) {
        ScaleAntialiasedHorizontal(temporary, src, newWidth);
        // A failed first pass leaves temporary null, and dst stays null.
        if (temporary)
            ScaleAntialiasedVertical(dst, temporary, newHeight);
    } else {
        ScaleAntialiasedVertical(temporary, src, newHeight);
        if (temporary)
            ScaleAntialiasedHorizontal(dst, temporary, newWidth);
    }
    delete temporary;
}

void ScaleDownAntialiased(Array2dVec3UInt8*& dst, Array2dVec3UInt8* src, double s)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ScaleDownAntialiased");
    // These cases return before anything is touched, so dst keeps whatever it held.
    if (!(s > 0.0) || s == 1.0)
        return;
    const double width = static_cast<double>(src->Width());
    const double height = static_cast<double>(src->Height());
    double scale = s;
    if (s > 1.0) {
        // A size target becomes a factor of the longer side: 800 x 600 with s = 200 gives
        // min(0.25, 0.333) = 0.25, so 200 x 150.
        scale = std::min(s / width, s / height);
        if (scale >= 1.0)
            return;
    }
    // Truncation: 333 * 0.5 = 166.5 gives 166.
    const std::int64_t newWidth = static_cast<std::int64_t>(width * scale);
    const std::int64_t newHeight = static_cast<std::int64_t>(height * scale);
    // The size check comes before any work, so a mismatched dst is left unchanged.
    if (dst && (dst->Width() != newWidth || dst->Height() != newHeight)) {
        LOG_ERROR(sLog, "ScaleDownAntialiased: the given result of "
                            << dst->Width() << " x " << dst->Height() << " is not the new size "
                            << newWidth << " x " << newHeight);
        return;
    }
    if (newWidth < 1 || newHeight < 1) {
        if (!dst)
            dst = new Array2dVec3UInt8(newWidth, newHeight, 0, 0);
        return;
    }
    Array2dVec3Real64* scaled = nullptr;
    ScaleAntialiased(scaled, src, newWidth, newHeight);
    // owner frees the double result on every return below.
    std::unique_ptr<Array2dVec3Real64> owner(scaled);
    if (!scaled || !scaled->Data())
        return;
    if (!dst) {
        // A new image is made only after scaling has succeeded, so a failure leaves a null dst
        // null.
        std::unique_ptr<Array2dVec3UInt8> fresh(new Array2dVec3UInt8(newWidth, newHeight, 0, 0));
        if (!fresh->Data())
            return;
        dst = fresh.release();
    }
    // The passes have clamped every value to 0 ... 255; truncation toward zero
    // keeps it there.
    const std::int64_t values = 3 * newWidth;
    for (std::int64_t y = 0; y < newHeight; ++y) {
        const double* in = scaled->RowPtr(y);
        unsigned char* out = dst->RowPtr(y);
        for (std::int64_t v = 0; v < values; ++v)
            out[v] = static_cast<unsigned char>(static_cast<int>(in[v]));
    }
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
