#include "features/ComputeRegionDescriptor.h"

#include "arrays/PixelArithmetic.h"
#include "arrays/Resample.h"
#include "arrays/WriteRaw.h"
#include "features/ColorMoments.h"
#include "features/CreateCircleMask.h"
#include "features/OpponentColor.h"
#include "foundation/CmdOptions.h"
#include "foundation/IOBuffer.h"
#include "foundation/Log.h"
#include "foundation/PersistencyFile.h"
#include "foundation/RepositoryInFileSystem.h"
#include "foundation/StringUtil.h"

#include <cmath>
#include <iostream>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Feature {

using Array::Array2dScalarReal64;
using Array::Array2dVec3Real64;
using Array::Array2dVec3UInt8;

namespace {

log4cpp::Category& Category()
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Core.Feature.ComputeRegionDescriptor");
    return sLog;
}

// Side of the square to which the moment descriptors resample every patch.
constexpr int kMomentPatchSide = 61;

// The value ranges of the histograms, [low, high).
constexpr double kOpponent1Low = 0.0, kOpponent1High = 270.0;
constexpr double kOpponent23Low = -70.0, kOpponent23High = 70.0;
constexpr double kHueHigh = 6.2831854;

// The bins of one histogram channel, a run of the output vector. A value v
// belongs to bin trunc((v - low) / width) when that index is in range; every
// other value (one bin width or more below low, from high upward, not a
// number) adds its weight to the outlier weight. Comparing the quotient before
// it is truncated gives the same bins as truncating first, and no value out of
// the int range is ever converted.
struct BinLayout
{
    BinLayout(double lowValue, double highValue, int binCount)
        : low(lowValue), high(highValue), width((highValue - lowValue) / binCount),
          nrBins(binCount)
    {
    }

    double low;
    double high;
    double width;
    int nrBins;
};

inline void AddToBins(double* bins, double& outliers, const BinLayout& layout, double value,
                      double weight)
{
    const double q = (value - layout.low) / layout.width;
    if (q > -1.0 && q < layout.nrBins)
        bins[static_cast<int>(q)] += weight;
    else
        outliers += weight;
}

// Divides the bins, and a non-zero outlier weight, by the sum of the bins
// when that is not almost 0; returns the sum of the bins afterwards.
double NormalizeBins(double* bins, int nrBins, double& outliers)
{
    double sum = 0.0;
    for (int i = 0; i < nrBins; ++i)
        sum += bins[i];
    const double divisor = std::fabs(sum) >= 1e-7 ? sum : 1.0;
    for (int i = 0; i < nrBins; ++i)
        bins[i] /= divisor;
    if (outliers != 0.0)
        outliers /= divisor;
    double total = 0.0;
    for (int i = 0; i < nrBins; ++i)
        total += bins[i];
    return total;
}

// Appends nrBins zero bins to out and returns the first; the pointer holds
// until out grows again.
double* AppendBins(std::vector<double>& out, int nrBins)
{
    const std::size_t base = out.size();
    out.resize(base + nrBins, 0.0);
    return out.data() + base;
}

} // namespace

struct RegionDescriptorBuffers::Storage
{
    // The patch's R, G and B as doubles, row by row, and its pixel count.
    std::vector<double> mChannels[3];
    std::size_t mCount = 0;
    int mWidth = 0;
    int mHeight = 0;
    // A channel derived from them (opponent, normalised RG, standardised).
    std::vector<double> mPlane;
    // The circular mask of side mMaskSide, row by row, the sum of its values
    // and its shift (mask - 1) * 1000: 0 inside the disc, -1000 outside, which
    // drives every value outside far below every histogram range.
    int mMaskSide = -1;
    std::vector<double> mMask;
    std::vector<double> mShift;
    double mMaskSum = 0.0;
    // The disc of the moment descriptors' 61 x 61 patches.
    std::unique_ptr<Array2dScalarReal64> mMomentMask;

    void LoadPatch(const Array2dVec3UInt8* patch)
    {
        mWidth = static_cast<int>(patch->Width());
        mHeight = static_cast<int>(patch->Height());
        mCount = static_cast<std::size_t>(mWidth) * mHeight;
        for (int c = 0; c < 3; ++c)
            mChannels[c].resize(mCount);
        double* r = mChannels[0].data();
        double* g = mChannels[1].data();
        double* b = mChannels[2].data();
        for (int y = 0; y < mHeight; ++y) {
            const unsigned char* row = patch->RowPtr(y);
            const std::size_t base = static_cast<std::size_t>(y) * mWidth;
            for (int x = 0; x < mWidth; ++x) {
                r[base + x] = row[3 * x];
                g[base + x] = row[3 * x + 1];
                b[base + x] = row[3 * x + 2];
            }
        }
        mPlane.resize(mCount);
    }

    // The disc of CreateCircleMask(side); false when it cannot be made.
    bool LoadMask(int side)
    {
        if (side == mMaskSide)
            return true;
        std::unique_ptr<Array2dScalarReal64> mask(CreateCircleMask(side));
        if (!mask->Data())
            return false;
        const std::size_t count = static_cast<std::size_t>(side) * side;
        mMask.assign(mask->Data(), mask->Data() + count);
        mShift.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            mShift[i] = (mMask[i] - 1.0) * 1000.0;
        mMaskSum = Array::PixSum(mask.get());
        mMaskSide = side;
        return true;
    }

    Array2dScalarReal64* MomentMask()
    {
        if (!mMomentMask)
            mMomentMask.reset(CreateCircleMask(kMomentPatchSide));
        return mMomentMask->Data() ? mMomentMask.get() : nullptr;
    }
};

RegionDescriptorBuffers::RegionDescriptorBuffers() : mStorage(new Storage) {}

RegionDescriptorBuffers::~RegionDescriptorBuffers() {}

namespace {

typedef RegionDescriptorBuffers::Storage Buffers;

// Appends the histogram of a plane of the patch's size (with the mask's shift
// added in circular mode), every pixel with weight 1; returns the sum of its
// normalised bins.
double AppendPlaneHistogram(std::vector<double>& out, const double* plane,
                            const Buffers& buffers, bool circular, const BinLayout& layout,
                            double& outliers)
{
    double* bins = AppendBins(out, layout.nrBins);
    outliers = 0.0;
    const std::size_t count = buffers.mCount;
    if (circular) {
        const double* shift = buffers.mShift.data();
        for (std::size_t i = 0; i < count; ++i)
            AddToBins(bins, outliers, layout, plane[i] + shift[i], 1.0);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            AddToBins(bins, outliers, layout, plane[i], 1.0);
    }
    return NormalizeBins(bins, layout.nrBins, outliers);
}

// The report of an opponent channel none of whose pixels reached a bin, and
// the dump of its (shifted) plane to "outlier.raw", which each such channel
// overwrites.
void ReportOpponentOutliers(const double* bins, const BinLayout& layout, double total,
                            double outliers, const Buffers& buffers, bool circular, int x, int y)
{
    std::cout << "hist range [" << layout.low << "," << layout.high << "] with "
              << layout.nrBins << " bins. Values: " << std::endl;
    for (int i = 0; i < layout.nrBins; ++i)
        std::cout << "h[" << i << "] [" << (layout.low + i * layout.width) << "-"
                  << (layout.low + (i + 1) * layout.width) << "] = " << bins[i] << std::endl;
    const double percentage = outliers != 0.0 ? 100.0 * outliers / (total + outliers) : 0.0;
    std::cout << "Total weight: " << total << ", outlier %: " << percentage << std::endl
              << std::endl;
    std::cout << "[WARNING] Opponent color histogram 100% outliers: " << x << " " << y
              << std::endl;

    Persistency::File file = Persistency::RepositoryGetFile("outlier.raw", true, false);
    std::unique_ptr<Util::IOBuffer> buffer(file.GetWriteBuffer());
    if (!buffer || !buffer->Valid())
        return;
    std::unique_ptr<Array2dScalarReal64> dump(
        new Array2dScalarReal64(buffers.mWidth, buffers.mHeight, 0, 0));
    if (!dump->Data())
        return;
    for (std::size_t i = 0; i < buffers.mCount; ++i)
        dump->Data()[i] =
            circular ? buffers.mPlane[i] + buffers.mShift[i] : buffers.mPlane[i];
    Array::WriteRaw(dump.get(), buffer.get(), 1);
}

void AppendRgbHistogram(std::vector<double>& out, const Buffers& buffers, bool circular,
                        int nrBins)
{
    const BinLayout layout(0.0, 256.0, nrBins);
    for (int c = 0; c < 3; ++c) {
        double outliers = 0.0;
        AppendPlaneHistogram(out, buffers.mChannels[c].data(), buffers, circular, layout,
                             outliers);
    }
}

void AppendOpponentHistogram(std::vector<double>& out, Buffers& buffers, bool circular,
                             int nrBins, int x, int y)
{
    const double* r = buffers.mChannels[0].data();
    const double* g = buffers.mChannels[1].data();
    const double* b = buffers.mChannels[2].data();
    double* plane = buffers.mPlane.data();
    for (int c = 0; c < 3; ++c) {
        const double cr = kOpponentWeights[c][0];
        const double cg = kOpponentWeights[c][1];
        const double cb = kOpponentWeights[c][2];
        for (std::size_t i = 0; i < buffers.mCount; ++i)
            plane[i] = 255.0 * ((cr * r[i] + cg * g[i]) + cb * b[i]);
        const BinLayout layout = c == 0 ? BinLayout(kOpponent1Low, kOpponent1High, nrBins)
                                        : BinLayout(kOpponent23Low, kOpponent23High, nrBins);
        double outliers = 0.0;
        const double total = AppendPlaneHistogram(out, plane, buffers, circular, layout, outliers);
        if (total == 0.0)
            ReportOpponentOutliers(out.data() + out.size() - nrBins, layout, total, outliers,
                                   buffers, circular, x, y);
    }
}

void AppendNormalizedRgHistogram(std::vector<double>& out, Buffers& buffers, bool circular,
                                 int nrBins)
{
    const double* r = buffers.mChannels[0].data();
    const double* g = buffers.mChannels[1].data();
    const double* b = buffers.mChannels[2].data();
    double* plane = buffers.mPlane.data();
    const BinLayout layout(0.0, 1.0, nrBins);
    for (int c = 0; c < 2; ++c) {
        const double* numerator = c == 0 ? r : g;
        for (std::size_t i = 0; i < buffers.mCount; ++i) {
            // The sum of three bytes is exact in a double, as it is in an int.
            const double s = r[i] + g[i] + b[i];
            plane[i] = s == 0.0 ? 0.3333333333333333 : numerator[i] / s;
        }
        double outliers = 0.0;
        AppendPlaneHistogram(out, plane, buffers, circular, layout, outliers);
    }
}

// Each channel standardised over the patch (or the disc): mean subtracted,
// divided by the standard deviation with divisor N. A uniform channel gives
// 0 / 0, values that are not a number, all outliers.
void AppendTransformedColorHistogram(std::vector<double>& out, Buffers& buffers, bool circular,
                                     int nrBins)
{
    const std::size_t count = buffers.mCount;
    const double n = circular ? buffers.mMaskSum : static_cast<double>(count);
    const double* m = circular ? buffers.mMask.data() : nullptr;
    double* p = buffers.mPlane.data();
    const BinLayout layout(-2.0, 2.0, nrBins);
    for (int c = 0; c < 3; ++c) {
        const double* channel = buffers.mChannels[c].data();
        for (std::size_t i = 0; i < count; ++i)
            p[i] = m ? channel[i] * m[i] : channel[i];
        double sum = 0.0;
        for (std::size_t i = 0; i < count; ++i)
            sum += p[i];
        const double negativeMean = -(sum / n);
        for (std::size_t i = 0; i < count; ++i)
            p[i] = negativeMean + p[i];
        if (m)
            for (std::size_t i = 0; i < count; ++i)
                p[i] = p[i] * m[i];
        double squares = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            double q = p[i] * p[i];
            if (m)
                q = q * m[i];
            squares += q;
        }
        const double factor = 1.0 / std::sqrt(squares / n);
        double* bins = AppendBins(out, nrBins);
        double outliers = 0.0;
        for (std::size_t i = 0; i < count; ++i)
            if (!m || m[i] != 0.0)
                AddToBins(bins, outliers, layout, factor * p[i], 1.0);
        NormalizeBins(bins, nrBins, outliers);
    }
}

// Hue weighted by saturation: gray pixels (hue pi) weigh least, 0.1.
void AppendHueHistogram(std::vector<double>& out, const Buffers& buffers, bool circular,
                        int nrBins)
{
    const double* r = buffers.mChannels[0].data();
    const double* g = buffers.mChannels[1].data();
    const double* b = buffers.mChannels[2].data();
    const double* m = circular ? buffers.mMask.data() : nullptr;
    const BinLayout layout(0.0, kHueHigh, nrBins);
    double* bins = AppendBins(out, nrBins);
    double outliers = 0.0;
    for (std::size_t i = 0; i < buffers.mCount; ++i) {
        const double t1 = ((r[i] + g[i]) - b[i]) - b[i];
        const double t2 = (r[i] - g[i]) * 1.7320508075688772;
        double angle = std::atan2(t1, t2);
        if (std::isnan(angle))
            angle = 0.0;
        const double hue = 3.1415927 + angle;
        double saturation =
            std::sqrt(((((r[i] * r[i] + g[i] * g[i]) + b[i] * b[i]) - r[i] * (g[i] + b[i])) -
                       g[i] * b[i]) *
                          0.6666666666666666 +
                      0.01);
        if (m)
            saturation = saturation * m[i];
        AddToBins(bins, outliers, layout, hue, saturation);
    }
    NormalizeBins(bins, nrBins, outliers);
}

// The moments or the invariants of the patch resampled to 61 x 61, with the
// channels scaled to 0 ... 1 and, in circular mode, the disc of that size.
void AppendMoments(std::vector<double>& out, Array2dVec3UInt8* patch, bool circular,
                   bool invariants, Buffers& buffers)
{
    Array2dVec3UInt8* resampled = nullptr;
    Array::Resample(resampled, patch, kMomentPatchSide, kMomentPatchSide);
    std::unique_ptr<Array2dVec3UInt8> resampledOwner(resampled);
    Array2dScalarReal64* mask = buffers.MomentMask();
    if (!resampled || !resampled->Data() || !mask) {
        LOG_ERROR(Category(), "ComputeRegionDescriptor: no memory for the resampled patch");
        return;
    }
    Array2dVec3Real64* image = nullptr;
    Array::MulVal(image, resampled, Array::Element::Vec3Int32(1, 1, 1));
    std::unique_ptr<Array2dVec3Real64> imageOwner(image);
    if (!image->Data()) {
        LOG_ERROR(Category(), "ComputeRegionDescriptor: no memory for the moment image");
        return;
    }
    const double scale = 0.00392156862745098;
    Array::MulVal(image, image, Array::Element::Vec3Real64(scale, scale, scale));
    Array::ColorMoments moments;
    if (invariants) {
        moments.GetInvariants(out, image, circular, mask, false, 10.0);
        return;
    }
    moments.FillMomentCache(image, 1, 2, circular, mask, false, 10.0);
    for (const Array::ColorMoments::ColorMoment& moment : moments.GetMomentCache())
        out.push_back(moment.value);
}

} // namespace

int GetRegionDescriptorBinCount()
{
    const std::string unset = "\x01unset";
    const std::string value = CmdOptions::GetInstance()->GetString("descriptorBinCount", unset);
    return value == unset ? -1 : Oskavi::atoi(value);
}

bool IsRegionHistogramName(const std::string& name)
{
    return name == "opponenthistogram" || name == "nrghistogram" || name == "rgbhistogram" ||
           name == "transformedcolorhistogram" || name == "huehistogram";
}

bool CheckRegionBinCount(const std::string& name, int binCount)
{
    if (!IsRegionHistogramName(name) || (binCount >= 0 && binCount <= kMaxRegionBinCount))
        return true;
    LOG_ERROR(Category(), "descriptorBinCount "
                              << binCount << " refused for " << StringShownInMessage(name)
                              << ": a region histogram has 0 to " << kMaxRegionBinCount << " bins");
    return false;
}

std::int64_t RegionDescriptorLength(const std::string& name, int binCount)
{
    const std::int64_t bins = binCount;
    if (name == "rgbhistogram" || name == "opponenthistogram" ||
        name == "transformedcolorhistogram")
        return 3 * bins;
    if (name == "nrghistogram")
        return 2 * bins;
    if (name == "huehistogram")
        return binCount == 15 ? 37 : bins;
    if (name == "colormoments")
        return 30;
    if (name == "colormomentinvariants")
        return 24;
    return -1;
}

void RejectRegionDescriptorName(const std::string& name)
{
    std::cerr << "[ERROR] Invalid descriptor name: " << StringShownInMessage(name) << std::endl;
    throw "Invalid descriptor name";
}

void ComputeRegionDescriptor(std::vector<double>& out, Array2dVec3UInt8* patch,
                             const std::string& name, bool circular, int x, int y)
{
    ComputeRegionDescriptor(out, patch, name, circular, x, y, GetRegionDescriptorBinCount());
}

void ComputeRegionDescriptor(std::vector<double>& out, Array2dVec3UInt8* patch,
                             const std::string& name, bool circular, int x, int y, int binCount)
{
    RegionDescriptorBuffers buffers;
    ComputeRegionDescriptor(out, patch, name, circular, x, y, binCount, buffers);
}

void ComputeRegionDescriptor(std::vector<double>& out, Array2dVec3UInt8* patch,
                             const std::string& name, bool circular, int x, int y, int binCount,
                             RegionDescriptorBuffers& regionBuffers)
{
    if (!patch || !patch->Data()) {
        LOG_ERROR(Category(), "ComputeRegionDescriptor: no patch for " << StringShownInMessage(name)
                                                                       << " at " << x << " " << y);
        return;
    }
    Buffers& buffers = regionBuffers.Get();
    if (circular) {
        if (patch->Width() != patch->Height()) {
            std::cerr << "[ERROR] Using circularMask on a non-square source!" << std::endl;
            throw "Using circularMask on a non-square source!";
        }
        if (!buffers.LoadMask(static_cast<int>(patch->Width()))) {
            LOG_ERROR(Category(), "ComputeRegionDescriptor: no memory for the circular mask");
            return;
        }
    }

    const bool isOpponent = name == "opponenthistogram";
    const bool isNormalizedRg = name == "nrghistogram";
    const bool isRgb = name == "rgbhistogram";
    const bool isTransformed = name == "transformedcolorhistogram";
    const bool isHue = name == "huehistogram";
    if (isOpponent || isNormalizedRg || isRgb || isTransformed || isHue) {
        if (!CheckRegionBinCount(name, binCount))
            return;
        out.reserve(out.size() + RegionDescriptorLength(name, binCount));
        buffers.LoadPatch(patch);
        if (isOpponent)
            AppendOpponentHistogram(out, buffers, circular, binCount, x, y);
        else if (isNormalizedRg)
            AppendNormalizedRgHistogram(out, buffers, circular, binCount);
        else if (isRgb)
            AppendRgbHistogram(out, buffers, circular, binCount);
        else if (isTransformed)
            AppendTransformedColorHistogram(out, buffers, circular, binCount);
        else
            AppendHueHistogram(out, buffers, circular, binCount == 15 ? 37 : binCount);
        return;
    }
    if (name == "colormoments" || name == "colormomentinvariants") {
        AppendMoments(out, patch, circular, name == "colormomentinvariants", buffers);
        return;
    }
    RejectRegionDescriptorName(name);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
