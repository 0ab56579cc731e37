// Soft assignment ("unc"): every point spreads a unit weight over all
// codewords with a Gaussian kernel of its distances.

#include "pipeline/InterestPointFeature.h"

#include "arrays/VectorQuantize.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "foundation/Timer.h"
#include "pipeline/CodebookProjectionSupport.h"

#include <algorithm>
#include <memory>
#include <new>

namespace Oskavi {
namespace Core {
namespace Feature {

// Soft vote. Each point's kernel weights over all k codewords, which add up to 1, go into every
// accepting cell. That cell's regCount gains 1 per point, so sum divided by count is the mean
// weight vector.
bool InterestPointFeature::ProjectUNC(std::vector<Vector::VectorTem<double>*>& cells,
                                      Matrix* descriptors, int width, int height,
                                      std::vector<int>& xs, std::vector<int>& ys,
                                      std::vector<double>& regCount)
{
    Timer timer(1);
    std::unique_ptr<Matrix> product;
    Matrix* measured =
        ReducedDescriptors(descriptors, mReduction, mCodebook, product, timer, sLog, true);
    if (!measured)
        return false;

    const std::int64_t k = mCodebook->Height();
    const std::int64_t points =
        std::min<std::int64_t>({measured->Height(), static_cast<std::int64_t>(xs.size()),
                                static_cast<std::int64_t>(ys.size())});
    const std::int64_t block = Core::Matrix::VectorQuantizeBlockRows(k);
    // Bounded by regCount as well, so regCount[c] stays in range.
    const std::size_t cellCount = std::min(cells.size(), regCount.size());
    // Every cell must hold one value per codeword, since each vote writes all k entries.
    for (const Vector::VectorTem<double>* cell : cells) {
        if (cell->Size() < k) {
            LOG_ERROR(sLog, "ProjectUNC: cell vectors of " << cell->Size() << " values for "
                                                           << k << " codewords");
            return false;
        }
    }
    std::vector<double> weights;
    std::vector<int> accepting;
    try {
        weights.resize(static_cast<std::size_t>(k));
    } catch (const std::bad_alloc&) {
        return false;
    }

    for (std::int64_t start = 0; start < points; start += block) {
        const std::int64_t rows = std::min(block, points - start);
        std::unique_ptr<Matrix> distances = BlockDistances(measured, start, rows, mCodebook);
        if (!distances)
            return false;
        LOG_DEBUG(sLog, "Codebook projection (matrix) took: " << Timer::Format(timer.SplitTime()));

        // Read on every block. Because the check sits inside the loop, a call with no points
        // succeeds without reading it.
        const double sigma = Oskavi::atof(mProperties->GetString("codebookSigma", ""));
        const double sigma2 = sigma * sigma;
        // Zero, a negative square cannot occur, but an empty or unparsed value giving 0 and NaN
        // all fail this test.
        if (!(sigma2 > 0.0)) {
            LOG_ERROR(sLog, "ProjectUNC: kernel width " << sigma << " gives no weights");
            return false;
        }
        LOG_DEBUG(sLog, "normalizationFactor: " << rows << " " << 1);
        for (std::int64_t i = 0; i < rows; ++i) {
            // Fills weights from this row's distances. Every point's weights add up to 1
            // regardless of how far it lies from the codewords.
            KernelWeights(distances->RowPtr(i), weights.data(), k, sigma2);
            AcceptingCells(mPointSelectors, cellCount, xs[start + i], ys[start + i], width,
                           height, accepting);
            for (int c : accepting) {
                AddInto(cells[c]->Data(), weights.data(), k);
                // One per point, not per weight, because the weights already add up to 1.
                regCount[c] += 1.0;
            }
        }
        LOG_DEBUG(sLog, "Codebook projection (piece) took: " << Timer::Format(timer.SplitTime())
                                                             << " " << cells.size());
    }
    LOG_INFO(sLog, "Codebook projection (UNC/" << points << ") took: "
                                               << Timer::Format(timer.SplitTime()));
    return true;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
