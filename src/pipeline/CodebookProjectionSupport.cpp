#include "pipeline/CodebookProjectionSupport.h"

#include "arrays/MatMul.h"
#include "arrays/MatNorm2Dist.h"
#include "foundation/Log.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

// Distances at or above it are never chosen.
const double kNoDistance = 9999999.0;

} // namespace

std::int64_t TakeNearest(double* row, std::int64_t k)
{
    double best = kNoDistance;
    std::int64_t chosen = 0;
    double largest = 0.0;
    for (std::int64_t j = 0; j < k; ++j) {
        const double d = row[j];
        if (d < best) {
            best = d;
            chosen = j;
        }
        if (d > largest)
            largest = d;
    }
    row[chosen] = largest + 1.0;
    return chosen;
}

void FourNearest(double* row, std::int64_t k, std::int64_t (&chosen)[4])
{
    // One pass for the largest distance and the four smallest in (distance,
    // codeword) order: an overwritten distance exceeds every distance of the
    // row, so the passes take exactly these four, one after the other, as long
    // as each is below kNoDistance and the largest distance plus 1 is larger.
    double best[4] = {kNoDistance, kNoDistance, kNoDistance, kNoDistance};
    std::int64_t index[4] = {-1, -1, -1, -1};
    double largest = 0.0;
    for (std::int64_t j = 0; j < k; ++j) {
        const double d = row[j];
        if (d > largest)
            largest = d;
        if (d < best[3]) {
            int pos = 3;
            while (pos > 0 && d < best[pos - 1]) {
                best[pos] = best[pos - 1];
                index[pos] = index[pos - 1];
                --pos;
            }
            best[pos] = d;
            index[pos] = j;
        }
    }
    if (index[3] >= 0 && largest + 1.0 > largest) {
        for (int p = 0; p < 4; ++p)
            chosen[p] = index[p];
        return;
    }
    for (int p = 0; p < 4; ++p)
        chosen[p] = TakeNearest(row, k);
}

int TruncatePosition(double v)
{
    if (!(v > static_cast<double>(INT_MIN) - 1.0 && v < static_cast<double>(INT_MAX) + 1.0))
        return INT_MIN;
    return static_cast<int>(v);
}

void AcceptingCells(const std::vector<Geometry::InterestPointSelector*>& selectors,
                    std::size_t cellCount, int x, int y, int width, int height,
                    std::vector<int>& cells)
{
    cells.clear();
    const std::size_t n = std::min(cellCount, selectors.size());
    for (std::size_t c = 0; c < n; ++c) {
        if (selectors[c]->Accept(x, y, width, height))
            cells.push_back(static_cast<int>(c));
    }
}

bool IsQuantizerMode(const std::string& mode)
{
    return mode == "fisher" || mode == "kdhard" || mode == "closestword" ||
           mode == "closestword5";
}

bool HasDifferenceStatistics(const Core::Matrix::MatList* statistics, std::int64_t k,
                             std::int64_t d)
{
    if (!statistics || statistics->size() < 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        const Array::Array2dScalarReal64* m = (*statistics)[i];
        if (!m || !m->Data() || m->Height() != k || m->Width() != d)
            return false;
    }
    return true;
}

Array::Array2dScalarReal64* ReducedDescriptors(Array::Array2dScalarReal64* descriptors,
                                               const Array::Array2dScalarReal64* reduction,
                                               const Array::Array2dScalarReal64* codebook,
                                               std::unique_ptr<Array::Array2dScalarReal64>& product,
                                               Timer& timer, log4cpp::Category& log,
                                               bool logSizes)
{
    Array::Array2dScalarReal64* measured = descriptors;
    if (reduction) {
        product.reset(Core::Matrix::MatMul(
            static_cast<const Array::Array2dScalarReal64*>(descriptors), reduction));
        measured = product.get();
        if (!measured)
            return nullptr;
    }
    if (logSizes) {
        LOG_DEBUG(log, measured->Height() << " " << measured->Width());
        LOG_DEBUG(log, codebook->Height() << " " << codebook->Width());
    }
    LOG_DEBUG(log, "Codebook projection (init) took: " << Timer::Format(timer.SplitTime()));
    return measured;
}

std::unique_ptr<Array::Array2dScalarReal64>
BlockDistances(Array::Array2dScalarReal64* descriptors, std::int64_t start, std::int64_t rows,
               const Array::Array2dScalarReal64* codebook)
{
    // A view of the block's rows in place; a border of the matrix becomes the
    // view's border, so its rows are found where the matrix has them.
    const std::int64_t borderWidth = descriptors->BorderWidth();
    const Array::Array2dScalarReal64 view(descriptors->Width(), rows, borderWidth, 0,
                                          descriptors->PixelPtr(-borderWidth, start), true);
    return std::unique_ptr<Array::Array2dScalarReal64>(
        Core::Matrix::MatNorm2DistTransposed(&view, codebook));
}

void KernelWeights(const double* distances, double* weights, std::int64_t k, double sigma2)
{
    double sum = 0.0;
    for (std::int64_t j = 0; j < k; ++j) {
        const double d = distances[j];
        weights[j] = std::exp((-0.5 * d * d) / sigma2);
        sum += weights[j];
    }
    if (sum == 0.0) {
        // Every weight underflowed: the same weights (in exact arithmetic)
        // relative to the smallest distance, whose weight is then 1, so the
        // row no longer divides 0 by 0. Equal distances give 0 in the
        // exponent also where both are infinite.
        double nearest = distances[0];
        for (std::int64_t j = 1; j < k; ++j)
            nearest = std::min(nearest, distances[j]);
        for (std::int64_t j = 0; j < k; ++j) {
            const double d = distances[j];
            const double excess = d == nearest ? 0.0 : d * d - nearest * nearest;
            weights[j] = std::exp((-0.5 * excess) / sigma2);
            sum += weights[j];
        }
    }
    DivideBy(weights, k, sum);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
