/*
 * Soft-assigns each point's descriptor over all codewords and averages those weight vectors per
 * spatial-pyramid cell. Quantize checks sigma, then takes the descriptor view and the cell
 * membership from the root. It walks the points in blocks, getting each block's codeword distances
 * from BlockDistances. Each distance row becomes kernel weights, which are added into every cell
 * the point lies in while that cell's points are counted. A final pass divides each cell by its
 * count.
 */
#include "encoders/UncertaintyQuantizer.h"

#include "arrays/VectorQuantize.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "pipeline/CodebookProjectionSupport.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

log4cpp::Category& UncertaintyQuantizer::sLog =
    Oskavi::GetLogCategory("Oskavi.Core.Feature.UncertaintyQuantizer");

UncertaintyQuantizer::UncertaintyQuantizer(std::string pyramid, int border)
    : SpatialQuantizer(pyramid, border), mCodebook(nullptr), mSigma(0.0)
{
}

UncertaintyQuantizer::~UncertaintyQuantizer()
{
    delete mCodebook;
}

void UncertaintyQuantizer::SetCodebook(Persistency::CodebookLocator& locator)
{
    LoadCodebook(mCodebook, locator, sLog);
}

SpatialQuantizer::ResultSet* UncertaintyQuantizer::Quantize(PointDescriptorTable* table, int width,
                                                            int height)
{
    Timer timer(1);
    // Sigma is checked before any other work, so a quantizer still at the factory's sigma 0 fails
    // without reading the table. A negative sigma passes, because only its square is used.
    if (mSigma == 0.0 || !std::isfinite(mSigma)) {
        LOG_ERROR(sLog, "Quantize: kernel width sigma " << mSigma << " gives no weights");
        return nullptr;
    }
    std::unique_ptr<Matrix> descriptors = PrepareDescriptors(table, mCodebook, sLog);
    if (!descriptors)
        return nullptr;
    // This line runs only after PrepareDescriptors has accepted the table; a negative size counts
    // as 0 points.
    const int n = std::max(table->GetSize(), 0);
    const std::int64_t k = mCodebook->Height();
    const CellMembership membership = FindCells(*table, width, height);
    std::unique_ptr<ResultSet> result(NewZeroVectorPerCell(k, sLog));
    if (!result)
        return nullptr;
    std::vector<double> counts(GetCellCount(), 0.0);
    const double sigmaSquared = mSigma * mSigma;
    std::vector<double> weights;
    try {
        // A single buffer of K weights is reused for every point. K is the codebook height and can
        // be large, so a failed allocation is logged and returns null instead of propagating.
        weights.resize(static_cast<std::size_t>(k));
    } catch (const std::bad_alloc&) {
        LOG_ERROR(sLog, "Quantize: no memory for the weights of " << k << " codewords");
        return nullptr;
    }

    const std::int64_t block = Core::Matrix::VectorQuantizeBlockRows(k);
    for (std::int64_t start = 0; start < n; start += block) {
        const std::int64_t rows = std::min<std::int64_t>(block, n - start);
        std::unique_ptr<Matrix> distances =
            BlockDistances(descriptors.get(), start, rows, mCodebook);
        if (!distances)
            return nullptr;
        LOG_DEBUG(sLog, "Codebook projection (matrix) took: " << timer.SplitTimeStr(1.0));
        for (std::int64_t i = 0; i < rows; ++i) {
            // Weights are computed for every point, including one in no cell; for such a point the
            // cell loop below simply runs zero times.
            KernelWeights(distances->RowPtr(i), weights.data(), k, sigmaSquared);
            const std::int64_t point = start + i;
            for (const int* c = membership.Begin(point); c != membership.End(point); ++c) {
                AddInto(result->GetVectorData(*c), weights.data(), k);
                counts[*c] += 1.0;
            }
        }
        distances.reset();
        LOG_DEBUG(sLog, "Codebook projection (piece) took: " << timer.SplitTimeStr(1.0) << " "
                                                             << GetCellCount());
    }
    descriptors.reset();
    for (int c = 0; c < GetCellCount(); ++c) {
        // A cell without points divides by 1 instead of 0, so it keeps its zero vector rather than
        // becoming NaN. Example: a cell with 3 points whose summed weight for one codeword is 1.5
        // ends with 0.5.
        const double count = counts[c] == 0.0 ? 1.0 : counts[c];
        double* cell = result->GetVectorData(c);
        for (std::int64_t j = 0; j < k; ++j)
            cell[j] /= count;
    }
    LOG_INFO(sLog, "Codebook projection (UNC/" << n << ") took: " << timer.SplitTimeStr(1.0));
    return result.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
