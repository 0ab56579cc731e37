/*
 * Finds blob-like points as scale-space extrema of the Laplacian of a gray plane, and wraps that
 * search for 8-bit RGB images. LaplacianDetection builds the Laplacian at each ladder scale in
 * turn, keeping only three at once in a ring. At each inner scale it scans the middle plane with
 * FindExtrema and IsExtremum, then appends the hits to the table. LaplacianDetector makes the gray
 * plane, runs the search, logs the count and sorts the rows.
 */
#include "features/LaplacianDetector.h"

#include "arrays/Laplacian.h"
#include "arrays/SortOnColumn5.h"
#include "features/DetectorGray.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

using Array::Array2dScalarReal64;
using Array::Array2dVec3UInt8;

namespace {

// Ladder indices 0..20; extrema are only looked for at 1..19, since each needs a scale on both
// sides.
const int kLadderScales = 21;
// Positions closer to an edge are not examined, so the 3x3x3 neighbourhood
// stays inside the image.
const int kMargin = 5;
// Responses smaller in magnitude are no points.
const double kResponseFloor = 0.001;

// Ladder scale i, multiplying by 2^(1/4) per step: LadderScale(4) is 1.6 and LadderScale(20) is
// 25.6.
double LadderScale(int i)
{
    return 0.8 * std::pow(1.189207115002721, i);
}

struct Extremum
{
    std::int32_t mX;
    std::int32_t mY;
    double mValue;
};

// Whether v is >= all of its 26 scale-space neighbours, or <= all of them;
// rows[q][r] is row y - 1 + r of the Laplacian at scale m - 1 + q, x the
// column.
bool IsExtremum(const double* const rows[3][3], std::int64_t x, double v)
{
    // Both flags start true, so a point equal to all 26 neighbours counts as an extremum of both
    // kinds.
    bool atLeast = true;
    bool atMost = true;
    for (int q = 0; q < 3; ++q) {
        for (int r = 0; r < 3; ++r) {
            const double* row = rows[q][r] + x - 1;
            for (int dx = 0; dx < 3; ++dx) {
                if (q == 1 && r == 1 && dx == 1)
                    continue;
                atLeast = atLeast && v >= row[dx];
                atMost = atMost && v <= row[dx];
            }
        }
        // Checked once per plane, so most points are rejected after the first 9 comparisons rather
        // than all 26.
        if (!atLeast && !atMost)
            return false;
    }
    return true;
}

// The extrema of the middle plane, in the order x, then y.
void FindExtrema(const Array2dScalarReal64* const planes[3], std::vector<Extremum>& found)
{
    const std::int64_t width = planes[1]->Width();
    const std::int64_t height = planes[1]->Height();
    found.clear();
    for (std::int64_t y = kMargin; y < height - kMargin; ++y) {
        const double* rows[3][3];
        for (int q = 0; q < 3; ++q)
            for (int r = 0; r < 3; ++r)
                rows[q][r] = planes[q]->RowPtr(y - 1 + r);
        const double* centre = rows[1][1];
        // With width 11, only x = 5 is scanned, so each row contributes at most one candidate.
        for (std::int64_t x = kMargin; x < width - kMargin; ++x) {
            const double v = centre[x];
            if (std::fabs(v) < kResponseFloor)
                continue;
            if (IsExtremum(rows, x, v))
                found.push_back(
                    Extremum{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), v});
        }
    }
    // Found row by row; the table takes them column by column.
    std::stable_sort(found.begin(), found.end(),
                     [](const Extremum& a, const Extremum& b) { return a.mX < b.mX; });
}

} // namespace

// The returned table owns its rows. On every failure path, the unique_ptr frees the partial table
// and the ring frees every Laplacian held.
template <class ImageT>
PointDescriptorTable* LaplacianDetection(ImageT* gray, bool recursive, double extent)
{
    static_assert(std::is_same<ImageT, Array2dScalarReal64>::value,
                  "the search runs on a gray plane");
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Core.Feature.LaplacianDetection");
    std::unique_ptr<PointDescriptorTable> table(new PointDescriptorTable(FeatureDefinition("")));
    const std::int64_t width = gray->Width();
    const std::int64_t height = gray->Height();
    // The scan range kMargin .. size - kMargin - 1 is empty at size 10 or less, so an empty table
    // is returned, not null.
    if (width <= 2 * kMargin || height <= 2 * kMargin)
        return table.release();

    // Scale m needs only the Laplacians of m - 1, m and m + 1: three planes
    // are held, the one of m + 1 taking the place of m - 2.
    std::unique_ptr<Array2dScalarReal64> ring[3];
    // Index i goes to slot i % 3. Computing i = m + 1 overwrites the plane of m - 2, which no
    // later scale needs.
    auto compute = [&](int i) {
        const double s = LadderScale(i);
        LOG_DEBUG(sLog, "Computing Laplacian scale: " << s);
        Array2dScalarReal64* dst = nullptr;
        Array::Laplacian(dst, gray, s, 1, recursive, extent);
        // Reset even when dst is null, so a failed slot never keeps a stale plane from an older
        // scale.
        ring[i % 3].reset(dst);
        if (!dst)
            LOG_ERROR(sLog, "LaplacianDetection: no memory for the Laplacian at scale "
                                << s << " of a " << width << " x " << height << " image");
        return dst != nullptr;
    };
    try {
        // Scales 0 and 1 are made first; the loop then adds one scale ahead of the one it
        // examines.
        if (!compute(0) || !compute(1))
            return nullptr;
        std::vector<Extremum> found;
        for (int m = 1; m < kLadderScales - 1; ++m) {
            if (!compute(m + 1))
                return nullptr;
            // For m = 2, the slots hold L3, L1 and L2 (3 % 3 = 0), so this picks slots 1, 2 and 0
            // to get the order m - 1, m, m + 1.
            const Array2dScalarReal64* planes[3] = {ring[(m - 1) % 3].get(), ring[m % 3].get(),
                                                    ring[(m + 1) % 3].get()};
            FindExtrema(planes, found);
            const double s = LadderScale(m);
            // The signed response is stored as the cornerness, with orientation 0.
            for (const Extremum& e : found)
                table->AddPoint(e.mX, e.mY, s, 0.0, e.mValue);
        }
    } catch (const std::bad_alloc&) {
        LOG_ERROR(sLog, "LaplacianDetection: out of memory collecting the extrema of a "
                            << width << " x " << height << " image");
        return nullptr;
    }
    return table.release();
}

template <class ImageT>
PointDescriptorTable* LaplacianDetector(const ImageT* image, bool recursive, double extent)
{
    static_assert(std::is_same<ImageT, Array2dVec3UInt8>::value,
                  "the detector reads 8-bit RGB images");
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Core.Feature.LaplacianDetector");
    Timer timer(1);
    std::unique_ptr<Array2dScalarReal64> gray(MakeDetectorGray(image, DetectorGrayRange::Bytes));
    if (!gray) {
        LOG_ERROR(sLog, "LaplacianDetector: no memory for the gray version of a "
                            << image->Width() << " x " << image->Height() << " image");
        return nullptr;
    }
    PointDescriptorTable* table = LaplacianDetection(gray.get(), recursive, extent);
    if (!table)
        return nullptr;
    LOG_INFO(sLog, "Laplacian detector found " << table->GetSize() << " points; "
                                               << Timer::Format(timer.SplitTime()));
    // Frees the gray plane before the sort, so the two are not held at the same time.
    gray.reset();
    Table::SortOnColumn5(table, false);
    return table;
}

// Only these instantiations exist, and the static_asserts refuse any other image type.
template PointDescriptorTable* LaplacianDetection<Array2dScalarReal64>(Array2dScalarReal64*, bool,
                                                                       double);
template PointDescriptorTable* LaplacianDetector<Array2dVec3UInt8>(const Array2dVec3UInt8*, bool,
                                                                   double);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
