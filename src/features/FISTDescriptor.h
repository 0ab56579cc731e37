#pragma once

// FISTDescriptor: the gradient-orientation descriptor engine of the SIFT
// family. For every point of a point table it computes, on one channel,
// NrCells x NrCells spatial cells of NrBins orientation bins (128 values for
// the system's FISTDescriptor<4, 8>) from the channel's gradients at the
// point's scale band, in a square window rotated by the point's orientation.
// Value (r, c, o) of a row lies at index (r * NrCells + c) * NrBins + o.
//
// Scale bands: band k holds the scales s with L(k) <= s < L(k + 1) (band 0
// everything below L(1)); the ladder ends with a marker of -1, so band 17 is
// always empty and scales of 51.2 or more fall in no band. Gradients are
// computed once per band that holds points, at sigma = L(k), with the
// recursive Gaussian of filter order 3.
//
// Points that fall in no band, and points whose position, scale or
// orientation is not a finite number (values from a loaded point file), get a
// row of zeros; one WARN per call says how many there were. So do points
// whose window reaches no pixel of the channel (loaded points that lie in a
// border cut off the image, or beyond the image), with a WARN of their own,
// and points of a negative scale, which have no window.
//
// Each row is normalised (mNorm: negative or 2 Euclidean, 0 none, p the Lp
// norm, taken over the values divided by the largest one when the sum of
// their p-th powers would overflow), clipped at 0.2 in single precision,
// renormalised when anything was clipped, multiplied by mOutputScale and
// truncated to whole numbers.

#include "arrays/Array2dTem.h"
#include "arrays/ArrayCreate.h"
#include "arrays/RecGauss.h"
#include "features/FISTSampleWindowTem.h"
#include "features/PointDescriptorTable.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

template <int NrCells, int NrBins>
class FISTDescriptor
{
public:
    typedef Array::Array2dScalarReal64 Plane;
    typedef Array::Array2dScalarReal64 Matrix;

    static constexpr int sLength = NrCells * NrCells * NrBins;
    static constexpr int sBandCount = 18;

    // Values clipped above this (0.2 as a float, widened).
    static constexpr double sClip = 0.20000000298023224;

    // true: samples weighted by gradient magnitude only; false: also by a
    // Gaussian window over the descriptor patch.
    bool mUnweighted = false;
    // Factor applied to the normalised values before truncation.
    double mOutputScale = 512.0;
    // Negative or 2: Euclidean; 0: no normalisation; p: Lp.
    std::int32_t mNorm = -1;

    // The lower scale of each band, then the marker.
    static double ScaleLadder(int k)
    {
        static const double sLadder[sBandCount + 1] = {
            1.00794, 1.26992, 1.6,     2.01587, 2.53984, 3.2,    4.03175,
            5.07968, 6.4,     8.06349, 10.1594, 12.8,    16.127, 20.3187,
            25.6,    32.254,  40.6375, 51.2,    -1.0};
        return sLadder[k];
    }

    // The band of a scale, or -1 when it falls in none (not a number
    // included).
    static int BandOf(double scale)
    {
        for (int k = 0; k < sBandCount; ++k)
            if (scale < ScaleLadder(k + 1) && (k == 0 || scale >= ScaleLadder(k)))
                return k;
        return -1;
    }

    // A new matrix, owned by the caller, sLength columns wide with row i the
    // descriptor of table row i on the channel. Neither argument is changed.
    // Null only when memory runs out (the allocator logs it).
    Matrix* DoCalculateFISTDescriptors(Plane* channel, PointDescriptorTable* table) const;

    // The same; logs the time taken at DEBUG and deletes the channel.
    Matrix* DoCalculateFISTDescriptorsAndEat(Plane* channel, PointDescriptorTable* table) const;

    // Adds the samples of one point at (x, y) with the given scale and
    // orientation to the sLength values at descriptor, from the band's
    // gradient magnitude and orientation images. Note the order: y before x.
    void InternalSample(double* descriptor, Plane* magnitude, Plane* orientation, double scale,
                        double y, double x, double angle) const;

    // Normalises, clips and quantises one row of sLength values in place.
    void Finish(double* descriptor) const;

private:
    typedef FISTSampleWindowTem<NrCells, NrBins> Window;

    // What one point needs: its nearest pixel and sub-pixel offset.
    struct PointJob
    {
        int mRow;
        double mScale;
        double mAngle;
        double mFy;
        double mFx;
        std::int64_t mIx;
        std::int64_t mIy;
    };

    // Sum and factor of the norm: 1 / norm, or 1 when the sum is at most
    // 0.0001 or there is no normalisation.
    double NormFactor(const double* descriptor) const;
    // The factor of the Lp norm for a row whose sum of p-th powers overflows:
    // the values are divided by the largest of them before they are raised
    // to p, so the sum lies between 1 and sLength.
    static double ScaledPowerNormFactor(const double* descriptor, double p);

    // Fills job with the point's pixel and offset. False when nothing of the
    // window can reach an image of width x height (the row stays zero).
    static bool PreparePoint(PointJob& job, double x, double y, double radius, std::int64_t width,
                             std::int64_t height);

    // Side of the square tiles in which gradient magnitude and orientation
    // are computed only where some point's window needs them.
    static constexpr int sTileSize = 16;

    // The tiles (row-major, tileColumns per row) that the windows of jobs
    // reach in an image of width x height.
    static void MarkTiles(std::vector<unsigned char>& tiles, std::int64_t tileColumns,
                          const std::vector<PointJob>& jobs, std::int64_t width,
                          std::int64_t height);

    // Magnitude into gx and orientation into gy, pixel by pixel within the
    // marked tiles; with asBins, the orientation's bin coordinate for points
    // of orientation +0.
    static void MagnitudeAndOrientation(Plane* gx, Plane* gy, bool asBins,
                                        const std::vector<unsigned char>& tiles,
                                        std::int64_t tileColumns);
};

template <int NrCells, int NrBins>
double FISTDescriptor<NrCells, NrBins>::NormFactor(const double* descriptor) const
{
    if (mNorm == 0)
        return 1.0;
    double sum = 0.0;
    double norm = 0.0;
    if (mNorm < 0 || mNorm == 2) {
        for (int k = 0; k < sLength; ++k)
            sum += descriptor[k] * descriptor[k];
        norm = std::sqrt(sum);
    } else {
        const double p = mNorm;
        for (int k = 0; k < sLength; ++k)
            sum += std::pow(descriptor[k], p);
        // With a large p a histogram value of a few thousand (about 1300 for
        // p = 99) takes its power beyond the range of a double, and a factor
        // of 1 / infinity would turn a textured row into zeros.
        if (sum == HUGE_VAL)
            return ScaledPowerNormFactor(descriptor, p);
        norm = std::pow(sum, 1.0 / p);
    }
    return sum <= 0.0001 ? 1.0 : 1.0 / norm;
}

template <int NrCells, int NrBins>
double FISTDescriptor<NrCells, NrBins>::ScaledPowerNormFactor(const double* descriptor, double p)
{
    double largest = 0.0;
    for (int k = 0; k < sLength; ++k)
        largest = std::max(largest, std::fabs(descriptor[k]));
    // A row that holds an infinite value keeps the factor 1 / infinity of
    // the direct sum: no scaling brings it into range.
    if (!(largest > 0.0 && largest < HUGE_VAL))
        return 0.0;
    double scaled = 0.0;
    for (int k = 0; k < sLength; ++k)
        scaled += std::pow(descriptor[k] / largest, p);
    // The norm is largest * scaled^(1/p); its reciprocal is taken in two
    // steps, since for p = 1 the norm itself may lie beyond a double.
    return (1.0 / largest) / std::pow(scaled, 1.0 / p);
}

template <int NrCells, int NrBins>
void FISTDescriptor<NrCells, NrBins>::Finish(double* descriptor) const
{
    const double factor = NormFactor(descriptor);
    bool clipped = false;
    for (int k = 0; k < sLength; ++k) {
        descriptor[k] *= factor;
        if (descriptor[k] > sClip) {
            descriptor[k] = sClip;
            clipped = true;
        }
    }
    // The second normalisation meets the same 0.0001 test as the first. Under
    // an Lp norm the clipped row sums at most sLength 0.2^p: for 128 values
    // and p of 9 or more that is below 0.0001 (6.6e-5 at p = 9), so the row
    // keeps its clipped values and ends at 0.2 * 512, 102, as under n0; at
    // p = 8 (at most 3.3e-4) a row passes only with some 40 values clipped.
    const double again = clipped && mNorm != 0 ? NormFactor(descriptor) : 1.0;
    for (int k = 0; k < sLength; ++k)
        descriptor[k] = std::trunc(again * descriptor[k] * mOutputScale);
}

template <int NrCells, int NrBins>
bool FISTDescriptor<NrCells, NrBins>::PreparePoint(PointJob& job, double x, double y,
                                                   double radius, std::int64_t width,
                                                   std::int64_t height)
{
    // Nearest pixel by truncation of the value plus one half. A window whose
    // centre lies further out than its radius plus one pixel cannot reach the
    // image; testing that first keeps huge coordinates from being converted.
    const double column = x + 0.5;
    const double row = y + 0.5;
    if (!(radius >= 0.0 && column > -radius - 1.0 && column < width + radius + 1.0 &&
          row > -radius - 1.0 && row < height + radius + 1.0))
        return false;
    job.mIx = static_cast<std::int64_t>(column);
    job.mIy = static_cast<std::int64_t>(row);
    job.mFx = x - static_cast<double>(job.mIx);
    job.mFy = y - static_cast<double>(job.mIy);
    return true;
}

template <int NrCells, int NrBins>
void FISTDescriptor<NrCells, NrBins>::MarkTiles(std::vector<unsigned char>& tiles,
                                                std::int64_t tileColumns,
                                                const std::vector<PointJob>& jobs,
                                                std::int64_t width, std::int64_t height)
{
    std::fill(tiles.begin(), tiles.end(), 0);
    for (const PointJob& job : jobs) {
        const std::int64_t radius = static_cast<std::int64_t>(Window::RadiusOf(job.mScale));
        const std::int64_t left = std::max<std::int64_t>(job.mIx - radius, 0);
        const std::int64_t right = std::min<std::int64_t>(job.mIx + radius, width - 1);
        const std::int64_t top = std::max<std::int64_t>(job.mIy - radius, 0);
        const std::int64_t bottom = std::min<std::int64_t>(job.mIy + radius, height - 1);
        for (std::int64_t ty = top / sTileSize; ty <= bottom / sTileSize && top <= bottom; ++ty)
            for (std::int64_t tx = left / sTileSize; tx <= right / sTileSize && left <= right; ++tx)
                tiles[ty * tileColumns + tx] = 1;
    }
}

template <int NrCells, int NrBins>
void FISTDescriptor<NrCells, NrBins>::MagnitudeAndOrientation(
    Plane* gx, Plane* gy, bool asBins, const std::vector<unsigned char>& tiles,
    std::int64_t tileColumns)
{
    const std::int64_t width = gx->Width();
    const std::int64_t height = gx->Height();
    for (std::int64_t y = 0; y < height; ++y) {
        double* lx = gx->RowPtr(y);
        double* ly = gy->RowPtr(y);
        const unsigned char* tileRow = tiles.data() + (y / sTileSize) * tileColumns;
        for (std::int64_t tx = 0; tx < tileColumns; ++tx) {
            if (!tileRow[tx])
                continue;
            const std::int64_t end = std::min<std::int64_t>((tx + 1) * sTileSize, width);
            for (std::int64_t x = tx * sTileSize; x < end; ++x) {
                const double dx = lx[x];
                const double dy = ly[x];
                const double angle = std::atan2(dy, dx);
                lx[x] = std::sqrt(dx * dx + dy * dy);
                const double theta = std::isnan(angle) ? 0.0 : -angle;
                ly[x] = asBins ? Window::OrientationBin(theta, 0.0) : theta;
            }
        }
    }
}

template <int NrCells, int NrBins>
void FISTDescriptor<NrCells, NrBins>::InternalSample(double* descriptor, Plane* magnitude,
                                                     Plane* orientation, double scale, double y,
                                                     double x, double angle) const
{
    if (!std::isfinite(scale) || !std::isfinite(x) || !std::isfinite(y) ||
        !std::isfinite(angle))
        return;
    const double radius = Window::RadiusOf(scale);
    PointJob job;
    if (!PreparePoint(job, x, y, radius, magnitude->Width(), magnitude->Height()))
        return;
    // Only the offsets that land inside the image can contribute, so the
    // window is laid out over those alone.
    const double firstRow = std::max(-radius, static_cast<double>(-job.mIy));
    const double lastRow = std::min(radius, static_cast<double>(magnitude->Height() - 1 - job.mIy));
    const double firstColumn = std::max(-radius, static_cast<double>(-job.mIx));
    const double lastColumn =
        std::min(radius, static_cast<double>(magnitude->Width() - 1 - job.mIx));
    Window window;
    window.Build(scale, angle, job.mFy, job.mFx, mUnweighted,
                 static_cast<std::int64_t>(firstRow), static_cast<std::int64_t>(lastRow),
                 static_cast<std::int64_t>(firstColumn), static_cast<std::int64_t>(lastColumn));
    window.Accumulate(descriptor, *magnitude, *orientation, job.mIx, job.mIy, angle);
}

template <int NrCells, int NrBins>
typename FISTDescriptor<NrCells, NrBins>::Matrix*
FISTDescriptor<NrCells, NrBins>::DoCalculateFISTDescriptors(Plane* channel,
                                                            PointDescriptorTable* table) const
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.DoCalculateFISTDescriptors");
    const int count = table ? table->GetSize() : 0;
    std::unique_ptr<Matrix> result(Array::ArrayCreate<Matrix>(sLength, count, 0, 0));
    if (!result->Data())
        return nullptr;
    std::memset(result->Data(), 0, sizeof(double) * sLength * static_cast<std::size_t>(count));

    const std::int64_t width = channel ? channel->Width() : 0;
    const std::int64_t height = channel ? channel->Height() : 0;
    const bool hasPixels = width > 0 && height > 0;

    // Sort the points into bands; the rest keep their zero rows.
    std::vector<std::vector<PointJob>> bands(sBandCount);
    int outOfRange = 0;
    int outside = 0;
    for (int i = 0; i < count; ++i) {
        const double x = table->X()[i];
        const double y = table->Y()[i];
        const double scale = table->Scale()[i];
        const double angle = table->Orientation()[i];
        const int band = BandOf(scale);
        if (band < 0 || !std::isfinite(scale) || !std::isfinite(x) || !std::isfinite(y) ||
            !std::isfinite(angle)) {
            ++outOfRange;
            continue;
        }
        PointJob job;
        job.mRow = i;
        job.mScale = scale;
        job.mAngle = angle;
        const double radius = Window::RadiusOf(scale);
        if (hasPixels && PreparePoint(job, x, y, radius, width, height))
            bands[band].push_back(job);
        else if (radius >= 0.0)
            ++outside;
    }
    if (outOfRange > 0)
        LOG_WARN(sLog, "Out of range: " << outOfRange << " of " << count
                                         << " points (scale not below 51.2, or a position, scale "
                                            "or orientation that is not a finite number) get a "
                                            "zero descriptor");

    Window window;
    const std::int64_t tileColumns = (width + sTileSize - 1) / sTileSize;
    std::vector<unsigned char> tiles(tileColumns * ((height + sTileSize - 1) / sTileSize));
    for (int k = 0; k < sBandCount; ++k) {
        std::vector<PointJob>& jobs = bands[k];
        if (jobs.empty())
            continue;
        const double sigma = ScaleLadder(k);
        Plane* gx = nullptr;
        Plane* gy = nullptr;
        Array::RecGauss(gx, channel, sigma, sigma, 1, 0, 3);
        std::unique_ptr<Plane> magnitude(gx);
        Array::RecGauss(gy, channel, sigma, sigma, 0, 1, 3);
        std::unique_ptr<Plane> orientation(gy);
        if (!magnitude || !orientation || !magnitude->Data() || !orientation->Data())
            return nullptr;
        // Detectors give every point the orientation 0. When all points of
        // the band have it, the relative angle of a sample is the gradient
        // orientation itself, and its bin coordinate is computed once per
        // pixel instead of once per sample.
        bool allUnrotated = true;
        for (const PointJob& job : jobs)
            allUnrotated = allUnrotated && job.mAngle == 0.0 && !std::signbit(job.mAngle);
        // Samples read only pixels of their point's window, so gradients are
        // turned into magnitudes and orientations only in the tiles that some
        // window reaches; the other pixels are never read.
        MarkTiles(tiles, tileColumns, jobs, width, height);
        MagnitudeAndOrientation(magnitude.get(), orientation.get(), allUnrotated, tiles,
                                tileColumns);

        // Every row depends on its own point alone, so the points may be
        // visited in any order: points that share a window come together and
        // the window is laid out once for them.
        std::sort(jobs.begin(), jobs.end(), [](const PointJob& a, const PointJob& b) {
            if (a.mScale != b.mScale)
                return a.mScale < b.mScale;
            if (a.mAngle != b.mAngle)
                return a.mAngle < b.mAngle;
            if (a.mFy != b.mFy)
                return a.mFy < b.mFy;
            if (a.mFx != b.mFx)
                return a.mFx < b.mFx;
            return a.mRow < b.mRow;
        });
        for (const PointJob& job : jobs) {
            const std::int64_t radius = static_cast<std::int64_t>(Window::RadiusOf(job.mScale));
            if (!window.Matches(job.mScale, job.mAngle, job.mFy, job.mFx, mUnweighted))
                window.Build(job.mScale, job.mAngle, job.mFy, job.mFx, mUnweighted, -radius,
                             radius, -radius, radius);
            // A window that lies partly off the image may keep no sample on
            // it: the row stays zero, and the point is counted.
            if ((job.mIx < radius || job.mIx + radius >= width || job.mIy < radius ||
                 job.mIy + radius >= height) &&
                !window.ReachesImage(job.mIx, job.mIy, width, height)) {
                ++outside;
                continue;
            }
            double* row = result->RowPtr(job.mRow);
            if (allUnrotated)
                window.template Accumulate<true>(row, *magnitude, *orientation, job.mIx, job.mIy,
                                                 0.0);
            else
                window.Accumulate(row, *magnitude, *orientation, job.mIx, job.mIy, job.mAngle);
            Finish(row);
        }
    }
    // Detectors find points inside the image; loaded points are shifted by
    // the border that was cut off, and those that lay in it can end up with
    // no pixel in reach.
    if (outside > 0)
        LOG_WARN(sLog, "Outside the image: " << outside << " of " << count
                                              << " points lie so far outside the " << width << "x"
                                              << height
                                              << " region described (the image less any border "
                                                 "cut off) that their window reaches none of its "
                                                 "pixels; they get a zero descriptor");
    return result.release();
}

template <int NrCells, int NrBins>
typename FISTDescriptor<NrCells, NrBins>::Matrix*
FISTDescriptor<NrCells, NrBins>::DoCalculateFISTDescriptorsAndEat(
    Plane* channel, PointDescriptorTable* table) const
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.DoCalculateFISTDescriptorsAndEat");
    Timer timer(1);
    Matrix* result = DoCalculateFISTDescriptors(channel, table);
    LOG_DEBUG(sLog, "FIST channel in " << Timer::Format(timer.SplitTime()));
    delete channel;
    return result;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
