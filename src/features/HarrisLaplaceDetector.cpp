#include "features/HarrisLaplaceDetector.h"

#include "arrays/ArrayCreate.h"
#include "arrays/Border.h"
#include "arrays/GaussDerivative.h"
#include "arrays/Laplacian.h"
#include "arrays/LaplacianAtPixels.h"
#include "arrays/PixelArithmetic.h"
#include "arrays/RecGauss.h"
#include "arrays/SortOnColumn5.h"
#include "features/DetectorGray.h"
#include "features/OpponentColor.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>

namespace Oskavi {
namespace Core {
namespace Feature {

using Array::Array2dScalarReal64;
using Array::Array2dVec3Real64;
using Array::Array2dVec3UInt8;

log4cpp::Category& HarrisLaplaceDetector::sLog =
    Oskavi::GetLogCategory("Core.Feature.HarrisLaplaceDetector");

namespace {

typedef Array2dScalarReal64 Plane;
typedef HarrisLaplaceDetector::MyPoint MyPoint;

const int kHarrisScales = 8;
const int kLadderScales = 21;
// Ladder scales on each side of a corner's own scale in which its Laplacian
// must peak.
const int kScaleWindowHalf = 4;
// Candidates closer to the image edge than this are dropped.
const int kBorderMargin = 4;
// The smallest image in which a pixel passes the border test.
const int kSmallestSide = 2 * kBorderMargin + 1;

// Integration scale n = 1..8; its differentiation scale is 0.7125 times it.
double HarrisScale(int n)
{
    return 0.75 * std::pow(1.4142135623730951, n);
}

// Ladder scale j = 0..20 (fourth root of 2 apart); HarrisScale(n) = s(2n).
double LadderScale(int j)
{
    return 0.75 * std::pow(1.189207115002721, j);
}

// The window side int(2 r + 1), kept between 1 and a size no image reaches so
// that a wild radius can neither vanish the window nor overflow the int.
int WindowSide(double maxRadius)
{
    const double side = 2.0 * maxRadius + 1.0;
    if (!(side >= 1.0))
        return 1;
    return side > 65535.0 ? 65535 : static_cast<int>(side);
}

// The integer part of the filter extent as the order of the recursive
// Gaussian, cut to a range an int holds (RecGauss takes every order above 5
// as 5 and refuses orders below 1).
int RecursiveFilterOrder(double extent)
{
    return static_cast<int>(std::max(-1.0, std::min(extent, 6.0)));
}

// The candidates of one call; deleting the list deletes the records.
class CandidateList
{
public:
    CandidateList() = default;
    CandidateList(const CandidateList&) = delete;
    CandidateList& operator=(const CandidateList&) = delete;
    ~CandidateList() { Clear(); }

    void Clear()
    {
        for (MyPoint* p : mPoints)
            delete p;
        mPoints.clear();
    }

    std::vector<MyPoint*> mPoints;
};

// First Gaussian derivative (ox, oy) of the plane at sigmaD with the
// detector's filter, or null when it cannot be computed.
Plane* FirstDerivative(const HarrisLaplaceDetector& detector, Plane* plane, double sigmaD, int ox,
                       int oy)
{
    Plane* dst = nullptr;
    if (detector.mRecursiveGauss)
        Array::RecGauss(dst, plane, sigmaD, sigmaD, ox, oy,
                        RecursiveFilterOrder(detector.mFilterExtent));
    else
        Array::GaussDerivative(dst, plane, sigmaD, ox, oy, detector.mFilterExtent);
    return dst;
}

// The plane smoothed at the integration scale (recursive filter of order 3 or
// sampled filter truncated at 3 sigma), or null when it cannot be computed.
Plane* Integrate(bool recursive, Plane* plane, double sigma)
{
    Plane* dst = nullptr;
    if (recursive)
        Array::RecGauss(dst, plane, sigma, sigma, 0, 0, 3);
    else
        Array::GaussDerivative(dst, plane, sigma, 0, 0, 3.0);
    return dst;
}

// The entries of the second-moment matrix before integration. The first plane
// makes the sums from its products Lx Lx sD^2, Ly Ly sD^2 and Lx Ly sD^2 (in
// the derivative arrays themselves); further planes add theirs pixelwise.
struct MomentSums
{
    std::unique_ptr<Plane> mXX;
    std::unique_ptr<Plane> mYY;
    std::unique_ptr<Plane> mXY;
};

bool AddMomentProducts(const HarrisLaplaceDetector& detector, Plane* plane, double sigmaD,
                       MomentSums& sums)
{
    std::unique_ptr<Plane> lx(FirstDerivative(detector, plane, sigmaD, 1, 0));
    std::unique_ptr<Plane> ly(FirstDerivative(detector, plane, sigmaD, 0, 1));
    if (!lx || !ly)
        return false;
    const double sd2 = sigmaD * sigmaD;
    const std::int64_t width = plane->Width();
    const std::int64_t height = plane->Height();
    if (!sums.mXX) {
        sums.mXY.reset(Array::ArrayClone<Plane>(lx.get(), 0, 0));
        if (!sums.mXY->Data())
            return false;
        for (std::int64_t y = 0; y < height; ++y) {
            double* rx = lx->RowPtr(y);
            double* ry = ly->RowPtr(y);
            double* rxy = sums.mXY->RowPtr(y);
            for (std::int64_t x = 0; x < width; ++x) {
                const double dx = rx[x];
                const double dy = ry[x];
                rxy[x] = dx * dy * sd2;
                rx[x] = dx * dx * sd2;
                ry[x] = dy * dy * sd2;
            }
        }
        sums.mXX = std::move(lx);
        sums.mYY = std::move(ly);
        return true;
    }
    for (std::int64_t y = 0; y < height; ++y) {
        const double* rx = lx->RowPtr(y);
        const double* ry = ly->RowPtr(y);
        double* sxx = sums.mXX->RowPtr(y);
        double* syy = sums.mYY->RowPtr(y);
        double* sxy = sums.mXY->RowPtr(y);
        for (std::int64_t x = 0; x < width; ++x) {
            sxx[x] = sxx[x] + rx[x] * rx[x] * sd2;
            syy[x] = syy[x] + ry[x] * ry[x] * sd2;
            sxy[x] = sxy[x] + rx[x] * ry[x] * sd2;
        }
    }
    return true;
}

// The Harris measure Sxx Syy - Sxy^2 - k (Sxx + Syy)^2 of the integrated sums,
// which are released on the way; null when memory runs out.
Plane* HarrisMeasure(bool recursive, MomentSums& sums, double sigmaI, double k)
{
    std::unique_ptr<Plane> sxx(Integrate(recursive, sums.mXX.get(), sigmaI));
    sums.mXX.reset();
    if (!sxx)
        return nullptr;
    std::unique_ptr<Plane> syy(Integrate(recursive, sums.mYY.get(), sigmaI));
    sums.mYY.reset();
    if (!syy)
        return nullptr;
    std::unique_ptr<Plane> sxy(Integrate(recursive, sums.mXY.get(), sigmaI));
    sums.mXY.reset();
    if (!sxy)
        return nullptr;
    const std::int64_t width = sxx->Width();
    const std::int64_t height = sxx->Height();
    for (std::int64_t y = 0; y < height; ++y) {
        double* c = sxx->RowPtr(y);
        const double* b = syy->RowPtr(y);
        const double* s = sxy->RowPtr(y);
        for (std::int64_t x = 0; x < width; ++x) {
            const double a = c[x];
            c[x] = a * b[x] - s[x] * s[x] - k * ((a + b[x]) * (a + b[x]));
        }
    }
    return sxx.release();
}

// Keeps the candidates of one scale that lie at least kBorderMargin pixels
// from every edge, appending them to all; the others are released. With
// reportRejects each rejected one is logged at DEBUG.
void KeepInsideBorder(CandidateList& scale, CandidateList& all, double sigmaI,
                      std::int64_t width, std::int64_t height, bool reportRejects,
                      log4cpp::Category& log)
{
    all.mPoints.reserve(all.mPoints.size() + scale.mPoints.size());
    for (MyPoint*& p : scale.mPoints) {
        p->mScale = sigmaI;
        if (p->mX >= kBorderMargin && p->mX < width - kBorderMargin && p->mY >= kBorderMargin &&
            p->mY < height - kBorderMargin) {
            all.mPoints.push_back(p);
            p = nullptr;
        } else if (reportRejects) {
            LOG_DEBUG(log, "   " << p->mX << " " << p->mY << " BORDER CLOSENESS REJECT");
        }
    }
    scale.Clear();
}

// |Laplacian| at scale s of a gray or color image, or null when it cannot be
// computed.
template <class ImageT>
Plane* AbsoluteLaplacian(ImageT* image, double s, bool recursive, double extent)
{
    Plane* dst = nullptr;
    Array::Laplacian(dst, image, s, 2, recursive, extent);
    if (!dst)
        return nullptr;
    const std::int64_t width = dst->Width();
    const std::int64_t height = dst->Height();
    for (std::int64_t y = 0; y < height; ++y) {
        double* row = dst->RowPtr(y);
        for (std::int64_t x = 0; x < width; ++x)
            row[x] = std::fabs(row[x]);
    }
    return dst;
}

// A pixel as one number, the column in the high half: ascending keys run
// column by column, each column top to bottom.
std::uint64_t PixelKey(const MyPoint* p)
{
    const std::uint64_t column = static_cast<std::uint32_t>(p->mX);
    return column << 32 | static_cast<std::uint32_t>(p->mY);
}

// The absolute Laplacian of one ladder scale at the distinct pixels of the
// candidates whose scale window holds it.
struct LadderValues
{
    std::vector<std::uint64_t> mKeys; // ascending, distinct
    std::vector<double> mValues;      // one per key

    double At(std::uint64_t key) const
    {
        return mValues[std::lower_bound(mKeys.begin(), mKeys.end(), key) - mKeys.begin()];
    }
};

// Fills the values of every ladder scale that has pixels from whole-image
// Laplacians made one at a time. The ladder scale whose Laplacian could not be
// made, or -1.
template <class ImageT>
int RecursiveLadderLaplacians(ImageT* image, const double* ladder, double extent,
                              LadderValues* scales, log4cpp::Category& log)
{
    for (int j = 0; j < kLadderScales; ++j) {
        LadderValues& scale = scales[j];
        if (scale.mKeys.empty())
            continue;
        LOG_DEBUG(log, "Computing Laplacian scale: " << ladder[j]);
        std::unique_ptr<Plane> laplacian(AbsoluteLaplacian(image, ladder[j], true, extent));
        if (!laplacian)
            return j;
        scale.mValues.resize(scale.mKeys.size());
        for (std::size_t i = 0; i < scale.mKeys.size(); ++i)
            scale.mValues[i] = laplacian->Value(static_cast<std::int64_t>(scale.mKeys[i] >> 32),
                                                static_cast<std::uint32_t>(scale.mKeys[i]));
    }
    return -1;
}

// The same from the sampled filters, evaluated at the pixels only. A color
// image's value is the sum of its channel Laplacians, channel 1 first, as the
// whole-image color Laplacian sums them.
template <class ImageT>
int SampledLadderLaplacians(ImageT* image, const double* ladder, double extent,
                            LadderValues* scales, log4cpp::Category& log)
{
    if (std::all_of(scales, scales + kLadderScales,
                    [](const LadderValues& scale) { return scale.mKeys.empty(); }))
        return -1;
    std::vector<Array::LaplacianAtPixels::Pixel> pixels;
    std::vector<double> channel;
    for (int c = 0; c < ImageT::N; ++c) {
        Array::LaplacianAtPixels atPixels(image, c);
        for (int j = 0; j < kLadderScales; ++j) {
            LadderValues& scale = scales[j];
            if (scale.mKeys.empty())
                continue;
            if (!atPixels.Valid())
                return j;
            if (c == 0)
                LOG_DEBUG(log, "Computing Laplacian scale: " << ladder[j]);
            pixels.resize(scale.mKeys.size());
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                const std::uint64_t key = scale.mKeys[i];
                pixels[i] = {static_cast<std::int32_t>(key >> 32),
                             static_cast<std::int32_t>(static_cast<std::uint32_t>(key))};
            }
            std::vector<double>& values = c == 0 ? scale.mValues : channel;
            values.resize(pixels.size());
            if (!atPixels.Evaluate(pixels, ladder[j], 2, extent, values.data()))
                return j;
            if (c > 0)
                for (std::size_t i = 0; i < values.size(); ++i)
                    scale.mValues[i] = scale.mValues[i] + channel[i];
        }
    }
    for (int j = 0; j < kLadderScales; ++j)
        for (double& v : scales[j].mValues)
            v = std::fabs(v);
    return -1;
}

// The opponent color image of the color detector: per pixel, from the bytes
// R, G, B in storage order, OpponentChannel(k, R, G, B) * weight per channel.
Array2dVec3Real64* MakeOpponentImage(const Array2dVec3UInt8* image)
{
    std::unique_ptr<Array2dVec3Real64> color(Array::ArrayClone<Array2dVec3Real64>(image, 0, 0));
    if (!color->Data())
        return nullptr;
    const std::int64_t width = image->Width();
    const std::int64_t height = image->Height();
    for (std::int64_t y = 0; y < height; ++y) {
        const unsigned char* in = image->RowPtr(y);
        double* out = color->RowPtr(y);
        for (std::int64_t x = 0; x < width; ++x, in += 3, out += 3) {
            const double r = in[0];
            const double g = in[1];
            const double b = in[2];
            out[0] = OpponentChannel(0, r, g, b) * 0.065;
            out[1] = OpponentChannel(1, r, g, b) * 0.85;
            out[2] = OpponentChannel(2, r, g, b) * 0.524;
        }
    }
    return color.release();
}

} // namespace

bool HarrisLaplaceDetector::DoMaxPoints(Plane* cornerness, std::vector<MyPoint*>& out,
                                        double threshold) const
{
    const int side = WindowSide(mMaxRadius);
    const std::int64_t half = side / 2;
    Plane* c = cornerness;
    std::unique_ptr<Plane> copy;
    if (c->BorderWidth() < half || c->BorderHeight() < half) {
        copy.reset(Array::ArrayClone<Plane>(cornerness, half, half));
        if (!copy->Data()) {
            LOG_ERROR(sLog, "DoMaxPoints: no memory for a bordered copy of the "
                                << cornerness->Width() << " x " << cornerness->Height()
                                << " cornerness");
            return false;
        }
        c = copy.get();
        Array::Set(c, cornerness);
    }
    Array::Pattern::FuncBorderMirror2d(c, half, half);

    const std::int64_t width = c->Width();
    const std::int64_t height = c->Height();
    if (width < 1 || height < 1)
        return true;
    // The window maximum is taken separably: first over the window's columns
    // for every row it reaches (a ring of `side` rows), then over its rows.
    // Both start from 0.0 and keep a value only when it is strictly larger, so
    // the result is the 2-D running maximum exactly.
    std::unique_ptr<Plane> ring(new Plane(width, side, 0, 0));
    std::unique_ptr<Plane> columnMax(new Plane(width, 1, 0, 0));
    if (!ring->Data() || !columnMax->Data()) {
        LOG_ERROR(sLog, "DoMaxPoints: no memory for the window maxima of a " << width << " row");
        return false;
    }
    auto rowMaxima = [&](std::int64_t sourceRow) {
        double* r = ring->RowPtr((sourceRow + half) % side);
        const double* s = c->RowPtr(sourceRow) - half;
        for (std::int64_t x = 0; x < width; ++x)
            r[x] = 0.0;
        for (int dx = 0; dx < side; ++dx, ++s)
            for (std::int64_t x = 0; x < width; ++x)
                r[x] = s[x] > r[x] ? s[x] : r[x];
    };
    for (std::int64_t row = -half; row < side - 1 - half; ++row)
        rowMaxima(row);

    double* m = columnMax->RowPtr(0);
    auto inserter = std::back_inserter(out);
    for (std::int64_t y = 0; y < height; ++y) {
        rowMaxima(y - half + side - 1);
        for (std::int64_t x = 0; x < width; ++x)
            m[x] = 0.0;
        for (int dy = 0; dy < side; ++dy) {
            const double* r = ring->RowPtr((y + dy) % side);
            for (std::int64_t x = 0; x < width; ++x)
                m[x] = r[x] > m[x] ? r[x] : m[x];
        }
        const double* value = c->RowPtr(y);
        for (std::int64_t x = 0; x < width; ++x) {
            const double v = std::fabs(m[x] - value[x]) <= 1e-16 ? value[x] : 0.0;
            if (v > threshold) {
                std::unique_ptr<MyPoint> p(new MyPoint{0.0, v, static_cast<std::int32_t>(x),
                                                       static_cast<std::int32_t>(y)});
                *inserter++ = p.get();
                p.release();
            }
        }
    }
    return true;
}

template <class ImageT>
bool HarrisLaplaceDetector::laplacianScaleSelection(PointDescriptorTable* table, ImageT* image,
                                                    const std::vector<MyPoint*>& points,
                                                    double laplaceThreshold) const
{
    double ladder[kLadderScales];
    for (int j = 0; j < kLadderScales; ++j)
        ladder[j] = LadderScale(j);

    // The nearest ladder scale of every candidate (-1: outside the image),
    // and the pixels at which each ladder scale's Laplacian is read.
    const std::size_t count = points.size();
    std::vector<int> nearest(count, -1);
    std::vector<double> nearestDistance(count, 0.0);
    LadderValues scales[kLadderScales];
    for (std::size_t k = 0; k < count; ++k) {
        const MyPoint* p = points[k];
        if (p->mX < 0 || p->mX >= image->Width() || p->mY < 0 || p->mY >= image->Height())
            continue;
        int best = 0;
        double bestDistance = 999.0;
        for (int j = 0; j < kLadderScales; ++j) {
            double difference = ladder[j] - p->mScale;
            if (mIntegerScaleMatch)
                difference = std::trunc(difference);
            const double distance = std::fabs(difference);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = j;
            }
        }
        nearest[k] = best;
        nearestDistance[k] = bestDistance;
        const int last = std::min(kLadderScales - 1, best + kScaleWindowHalf);
        for (int j = std::max(0, best - kScaleWindowHalf); j <= last; ++j)
            scales[j].mKeys.push_back(PixelKey(p));
    }
    for (LadderValues& scale : scales) {
        std::sort(scale.mKeys.begin(), scale.mKeys.end());
        scale.mKeys.erase(std::unique(scale.mKeys.begin(), scale.mKeys.end()), scale.mKeys.end());
    }
    const int failed = mRecursiveGauss
                           ? RecursiveLadderLaplacians(image, ladder, mFilterExtent, scales, sLog)
                           : SampledLadderLaplacians(image, ladder, mFilterExtent, scales, sLog);
    if (failed >= 0) {
        LOG_ERROR(sLog, "laplacianScaleSelection: no memory for the Laplacian at scale "
                            << ladder[failed] << " of a " << image->Width() << " x "
                            << image->Height() << " image");
        return false;
    }

    // Ladder scales already given a row, per pixel, one bit per scale.
    std::unordered_map<std::uint64_t, std::uint32_t> produced;
    double values[kLadderScales];
    for (std::size_t k = 0; k < count; ++k) {
        const int i = nearest[k];
        if (i < 0)
            continue;
        const MyPoint* p = points[k];
        if (nearestDistance[k] > 0.0001)
            LOG_WARN(sLog, "WARNING: scale mismatch");
        const std::uint64_t pixel = PixelKey(p);
        const int first = std::max(0, i - kScaleWindowHalf);
        const int last = std::min(kLadderScales - 1, i + kScaleWindowHalf);
        for (int j = first; j <= last; ++j)
            values[j] = scales[j].At(pixel);
        for (int j = first + 1; j < last; ++j) {
            const double v = values[j];
            if (!(v > values[j - 1] && v > values[j + 1] && v > laplaceThreshold))
                continue;
            std::uint32_t& scalesDone = produced[pixel];
            const std::uint32_t bit = 1u << j;
            if (scalesDone & bit)
                continue;
            scalesDone |= bit;
            table->AddPoint(p->mX, p->mY, ladder[j], 0.0, p->mCornerness);
        }
    }
    return true;
}

template <class ImageT>
PointDescriptorTable* HarrisLaplaceDetector::HLDetector(const ImageT* image, double harrisThreshold,
                                                        double harrisK,
                                                        double laplaceThreshold) const
{
    static_assert(std::is_same<ImageT, Array2dVec3UInt8>::value,
                  "the detector reads 8-bit RGB images");
    std::unique_ptr<PointDescriptorTable> table(new PointDescriptorTable(FeatureDefinition("")));
    const std::int64_t width = image->Width();
    const std::int64_t height = image->Height();
    if (width < kSmallestSide || height < kSmallestSide)
        return table.release();
    try {
        std::unique_ptr<Plane> gray(MakeDetectorGray(image, DetectorGrayRange::UnitRange));
        if (!gray) {
            LOG_ERROR(sLog, "HLDetector: no memory for the gray version of a "
                                << width << " x " << height << " image");
            return nullptr;
        }
        CandidateList all;
        for (int n = 1; n <= kHarrisScales; ++n) {
            const double sigmaI = HarrisScale(n);
            const double sigmaD = 0.7125 * sigmaI;
            MomentSums sums;
            std::unique_ptr<Plane> measure;
            CandidateList scale;
            if (AddMomentProducts(*this, gray.get(), sigmaD, sums))
                measure.reset(HarrisMeasure(mRecursiveGauss, sums, sigmaI, harrisK));
            if (!measure || !DoMaxPoints(measure.get(), scale.mPoints, harrisThreshold)) {
                LOG_ERROR(sLog, "HLDetector: no memory for the Harris measure at scale "
                                    << sigmaI << " of a " << width << " x " << height
                                    << " image");
                return nullptr;
            }
            measure.reset();
            const std::size_t found = scale.mPoints.size();
            KeepInsideBorder(scale, all, sigmaI, width, height, false, sLog);
            LOG_DEBUG(sLog, sigmaI << " " << found);
        }
        if (!laplacianScaleSelection(table.get(), gray.get(), all.mPoints, laplaceThreshold))
            return nullptr;
    } catch (const std::bad_alloc&) {
        LOG_ERROR(sLog, "HLDetector: out of memory collecting the corners of a "
                            << width << " x " << height << " image");
        return nullptr;
    }
    Table::SortOnColumn5(table.get(), false);
    return table.release();
}

template <class ImageT>
bool HarrisLaplaceDetector::harrisCornerDetector(std::vector<MyPoint*>& candidates, ImageT* image,
                                                 double sigma, double k, double threshold) const
{
    static_assert(ImageT::N == 3, "the color Harris measure sums three channels");
    const double sigmaD = 0.7125 * sigma;
    MomentSums sums;
    for (int c = 1; c <= 3; ++c) {
        Plane* channel = nullptr;
        std::unique_ptr<Plane> channelOwner(Array::ArrayClone<Plane>(image, 0, 0));
        if (!channelOwner->Data())
            return false;
        channel = channelOwner.get();
        Array::ProjectRange(channel, image, c);
        if (!AddMomentProducts(*this, channel, sigmaD, sums))
            return false;
    }
    std::unique_ptr<Plane> measure(HarrisMeasure(mRecursiveGauss, sums, sigma, k));
    return measure && DoMaxPoints(measure.get(), candidates, threshold);
}

PointDescriptorTable* HarrisLaplaceDetector::CHLDetector(const Array2dVec3UInt8* image,
                                                         double harrisThreshold, double harrisK,
                                                         double laplaceThreshold) const
{
    Timer timer(1);
    std::unique_ptr<PointDescriptorTable> table(new PointDescriptorTable(FeatureDefinition("")));
    const std::int64_t width = image->Width();
    const std::int64_t height = image->Height();
    const bool searched = width >= kSmallestSide && height >= kSmallestSide;
    try {
        std::unique_ptr<Array2dVec3Real64> color;
        if (searched) {
            color.reset(MakeOpponentImage(image));
            if (!color) {
                LOG_ERROR(sLog, "CHLDetector: no memory for the color version of a "
                                    << width << " x " << height << " image");
                return nullptr;
            }
        }
        CandidateList all;
        for (int n = 1; searched && n <= kHarrisScales; ++n) {
            const double sigmaI = HarrisScale(n);
            CandidateList scale;
            if (!harrisCornerDetector(scale.mPoints, color.get(), sigmaI, harrisK,
                                      harrisThreshold)) {
                LOG_ERROR(sLog, "CHLDetector: no memory for the Harris measure at scale "
                                    << sigmaI << " of a " << width << " x " << height
                                    << " image");
                return nullptr;
            }
            const std::size_t found = scale.mPoints.size();
            KeepInsideBorder(scale, all, sigmaI, width, height, true, sLog);
            LOG_DEBUG(sLog, sigmaI << " " << found);
        }
        LOG_INFO(sLog, "Harris corner detector found " << all.mPoints.size() << " points");
        LOG_DEBUG(sLog, "[Timing2] HarrisCornerDetector " << Timer::Format(timer.SplitTime()));
        if (searched &&
            !laplacianScaleSelection(table.get(), color.get(), all.mPoints, laplaceThreshold))
            return nullptr;
    } catch (const std::bad_alloc&) {
        LOG_ERROR(sLog, "CHLDetector: out of memory collecting the corners of a "
                            << width << " x " << height << " image");
        return nullptr;
    }
    LOG_INFO(sLog, "Laplacian scale selection left " << table->GetSize() << " points");
    LOG_DEBUG(sLog, "[Timing2] LaplacianScaleSelection" << Timer::Format(timer.SplitTime()));
    Table::SortOnColumn5(table.get(), false);
    return table.release();
}

template PointDescriptorTable* HarrisLaplaceDetector::HLDetector<Array2dVec3UInt8>(
    const Array2dVec3UInt8*, double, double, double) const;
template bool HarrisLaplaceDetector::laplacianScaleSelection<Plane>(
    PointDescriptorTable*, Plane*, const std::vector<MyPoint*>&, double) const;
template bool HarrisLaplaceDetector::laplacianScaleSelection<Array2dVec3Real64>(
    PointDescriptorTable*, Array2dVec3Real64*, const std::vector<MyPoint*>&, double) const;
template bool HarrisLaplaceDetector::harrisCornerDetector<Array2dVec3Real64>(
    std::vector<MyPoint*>&, Array2dVec3Real64*, double, double, double) const;

} // namespace Feature
} // namespace Core
} // namespace Oskavi
