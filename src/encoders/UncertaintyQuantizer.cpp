#include "encoders/UncertaintyQuantizer.h"

#include "arrays/VectorQuantize.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "pipeline/CodebookProjectionSupport.h"

#include <algorithm>
#include <cmath>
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
    if (mSigma == 0.0 || !std::isfinite(mSigma)) {
        LOG_ERROR(sLog, "Quantize: kernel width sigma " << mSigma << " gives no weights");
        return nullptr;
    }
    std::unique_ptr<Matrix> descriptors = PrepareDescriptors(table, mCodebook, sLog);
    if (!descriptors)
        return nullptr;
    const int n = std::max(table->GetSize(), 0);
    const std::int64_t k = mCodebook->Height();
    const CellMembership membership = FindCells(*table, width, height);
    std::unique_ptr<ResultSet> result(NewZeroVectorPerCell(k, sLog));
    if (!result)
        return nullptr;
    std::vector<double> counts(GetCellCount(), 0.0);
    const double sigmaSquared = mSigma * mSigma;

    const std::int64_t block = Core::Matrix::VectorQuantizeBlockRows(k);
    for (std::int64_t start = 0; start < n; start += block) {
        const std::int64_t rows = std::min<std::int64_t>(block, n - start);
        std::unique_ptr<Matrix> weights = BlockDistances(descriptors.get(), start, rows, mCodebook);
        if (!weights)
            return nullptr;
        LOG_DEBUG(sLog, "Codebook projection (matrix) took: " << timer.SplitTimeStr(1.0));
        for (std::int64_t i = 0; i < rows; ++i) {
            double* row = weights->RowPtr(i);
            // The nearest codeword, for a point whose weights all underflow.
            std::int64_t nearest = 0;
            for (std::int64_t j = 0; j < k; ++j) {
                if (row[j] < row[nearest])
                    nearest = j;
            }
            for (std::int64_t j = 0; j < k; ++j) {
                const double d = row[j];
                row[j] = std::exp((-0.5 * d * d) / sigmaSquared);
            }
            double sum = 0.0;
            for (std::int64_t j = 0; j < k; ++j)
                sum += row[j];
            if (sum == 0.0) {
                std::fill(row, row + k, 0.0);
                row[nearest] = 1.0;
            } else {
                for (std::int64_t j = 0; j < k; ++j)
                    row[j] /= sum;
            }
            const std::int64_t point = start + i;
            for (const int* c = membership.Begin(point); c != membership.End(point); ++c) {
                double* cell = result->GetVectorData(*c);
                for (std::int64_t j = 0; j < k; ++j)
                    cell[j] += row[j];
                counts[*c] += 1.0;
            }
        }
        weights.reset();
        LOG_DEBUG(sLog, "Codebook projection (piece) took: " << timer.SplitTimeStr(1.0) << " "
                                                             << GetCellCount());
    }
    descriptors.reset();
    for (int c = 0; c < GetCellCount(); ++c) {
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
