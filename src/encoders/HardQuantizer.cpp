/*
 * Builds one nearest-codeword histogram per spatial-pyramid cell. Quantize first finds the nearest
 * codeword of every point in one call and frees the prepared descriptors. It then counts, for each
 * cell, the codewords of that cell's points and divides by the cell's point count. SetCodebook
 * must have loaded the codebook before Quantize.
 */
#include "encoders/HardQuantizer.h"

#include "arrays/VectorQuantize.h"
#include "foundation/Log.h"

#include <algorithm>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

log4cpp::Category& HardQuantizer::sLog =
    Oskavi::GetLogCategory("Oskavi.Core.Feature.HardQuantizer");

HardQuantizer::HardQuantizer(std::string pyramid, int border)
    : SpatialQuantizer(pyramid, border), mCodebook(nullptr)
{
}

HardQuantizer::~HardQuantizer()
{
    delete mCodebook;
}

void HardQuantizer::SetCodebook(Persistency::CodebookLocator& locator)
{
    LoadCodebook(mCodebook, locator, sLog);
}

SpatialQuantizer::ResultSet* HardQuantizer::Quantize(PointDescriptorTable* table, int width,
                                                     int height)
{
    std::unique_ptr<Matrix> descriptors = PrepareDescriptors(table, mCodebook, sLog);
    if (!descriptors)
        return nullptr;
    const int n = std::max(table->GetSize(), 0);
    const int k = static_cast<int>(mCodebook->Height());

    // All nearest codewords first, so that the pass over the cells reads one
    // number per point.
    std::unique_ptr<Matrix> nearest;
    if (n > 0) {
        // The view spans n rows of the descriptors' width over their data. With n = 0 it is
        // skipped and nearest stays null, and then no cell holds a point that would read it.
        Matrix view(descriptors->Width(), n, 0, 0, descriptors->Data(), true);
        nearest.reset(Core::Matrix::VectorQuantize(&view, mCodebook));
        if (!nearest)
            return nullptr;
    }
    descriptors.reset();
    const std::vector<std::vector<int>> pointsOfCells = FindPointsOfCells(*table, width, height);

    std::unique_ptr<ResultSet> result(NewResultSet(k, GetCellCount(), sLog));
    if (!result)
        return nullptr;
    std::vector<double> work(k);
    for (const std::vector<int>& points : pointsOfCells) {
        std::fill(work.begin(), work.end(), 0.0);
        for (const int i : points)
            work[static_cast<int>(nearest->RowPtr(i)[0])] += 1.0;
        // An empty cell keeps its zeros.
        const double count = points.empty() ? 1.0 : static_cast<double>(points.size());
        for (double& value : work)
            value /= count;
        if (!AppendVector(*result, work.data(), sLog))
            return nullptr;
    }
    return result.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
