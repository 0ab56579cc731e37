// Hard assignment: every point votes for its nearest codeword.

#include "pipeline/InterestPointFeature.h"

#include "arrays/VectorQuantize.h"
#include "foundation/Log.h"
#include "foundation/Timer.h"
#include "pipeline/CodebookProjectionSupport.h"

#include <algorithm>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Feature {

// Hard vote. After an optional reduction, VectorQuantize gives each descriptor row its nearest
// codeword. Every cell whose selector accepts the point's position then gets 1 added to that
// codeword's bin and 1 added to its regCount. Only min(cells, regCount) cells and min(rows, xs,
// ys) points take part, so a shorter vector limits the work instead of being overrun.
bool InterestPointFeature::ProjectHardMatrix(std::vector<Vector::VectorTem<double>*>& cells,
                                             Matrix* descriptors, int width, int height,
                                             std::vector<int>& xs, std::vector<int>& ys,
                                             std::vector<double>& regCount)
{
    Timer timer(1);
    // Holds the reduced matrix when there is one. measured then points into it, so it must outlive
    // every use of measured.
    std::unique_ptr<Matrix> product;
    Matrix* measured =
        ReducedDescriptors(descriptors, mReduction, mCodebook, product, timer, sLog, true);
    if (!measured)
        return false;

    std::unique_ptr<Matrix> nearest(Core::Matrix::VectorQuantize(measured, mCodebook));
    if (!nearest)
        return false;
    LOG_DEBUG(sLog, "Codebook projection (matrix) took: " << Timer::Format(timer.SplitTime()));

    const std::size_t cellCount = std::min(cells.size(), regCount.size());
    const std::int64_t points =
        std::min<std::int64_t>({nearest->Height(), static_cast<std::int64_t>(xs.size()),
                                static_cast<std::int64_t>(ys.size())});
    std::vector<int> accepting;
    for (std::int64_t i = 0; i < points; ++i) {
        // Column 0 of the quantizer's result holds the codeword index as a double.
        const int k = static_cast<int>(nearest->RowPtr(i)[0]);
        AcceptingCells(mPointSelectors, cellCount, xs[i], ys[i], width, height, accepting);
        for (int c : accepting) {
            (*cells[c])[k] += 1.0;
            regCount[c] += 1.0;
        }
    }
    LOG_DEBUG(sLog, "Codebook projection (matrix-form) took: " << Timer::Format(timer.SplitTime()));
    return true;
}

// Instead of voting, stores each table point's nearest codeword index in a one-column matrix,
// which replaces the table's descriptor storage.
bool InterestPointFeature::ProjectHardIndex(Matrix* descriptors, PointDescriptorTable* table)
{
    Timer timer(1);
    std::unique_ptr<Matrix> product;
    Matrix* measured =
        ReducedDescriptors(descriptors, mReduction, mCodebook, product, timer, sLog, false);
    if (!measured)
        return false;

    std::unique_ptr<Matrix> nearest(Core::Matrix::VectorQuantize(measured, mCodebook));
    if (!nearest)
        return false;
    LOG_INFO(sLog, "Codebook projection (matrix) took: " << Timer::Format(timer.SplitTime()));

    const int rows = std::max(0, table->GetSize());
    // Descriptors beyond the table's rows are ignored. Fewer descriptors than rows is an error,
    // since a row would then have no codeword.
    if (nearest->Height() < rows) {
        LOG_ERROR(sLog, "ProjectHardIndex: " << rows << " points, " << nearest->Height()
                                             << " descriptors");
        return false;
    }
    std::unique_ptr<Matrix> indices(new Matrix(1, rows, 0, 0));
    // A null buffer means a failed allocation only when there are rows; an empty table gives an
    // empty matrix.
    if (!indices->Data() && rows > 0)
        return false;
    for (int i = 0; i < rows; ++i)
        indices->RowPtr(i)[0] = static_cast<double>(static_cast<int>(nearest->RowPtr(i)[0]));
    // release hands the matrix to the table's descriptors, so it is not deleted here.
    table->Descriptors().SetStorage(indices.release());
    return true;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
