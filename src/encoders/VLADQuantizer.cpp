/*
 * Builds a residual-sum encoding per spatial-pyramid cell. Quantize takes the descriptor view and
 * the cell membership from the root, then lets ForFourNearest choose each point's four nearest
 * codewords and call the local addPass once per choice. addPass adds the weighted residual into
 * that codeword's block of every cell the point lies in. When the flag is set, each cell then gets
 * a signed square root and an L2 normalisation.
 */
#include "encoders/VLADQuantizer.h"

#include "foundation/Log.h"
#include "foundation/Timer.h"

#include <algorithm>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

log4cpp::Category& VLADQuantizer::sLog =
    Oskavi::GetLogCategory("Oskavi.Core.Feature.VLADQuantizer");

VLADQuantizer::VLADQuantizer(std::string pyramid, int border, bool normalize)
    : SpatialQuantizer(pyramid, border), mNormalize(normalize), mCodebook(nullptr)
{
}

VLADQuantizer::~VLADQuantizer()
{
    delete mCodebook;
}

void VLADQuantizer::SetCodebook(Persistency::CodebookLocator& locator)
{
    LoadCodebook(mCodebook, locator, sLog);
}

SpatialQuantizer::ResultSet* VLADQuantizer::Quantize(PointDescriptorTable* table, int width,
                                                     int height)
{
    Timer timer(1);
    std::unique_ptr<Matrix> descriptors = PrepareDescriptors(table, mCodebook, sLog);
    if (!descriptors)
        return nullptr;
    const int n = std::max(table->GetSize(), 0);
    const std::int64_t k = mCodebook->Height();
    const std::int64_t e = mCodebook->Width();
    const std::int64_t length = e * k;
    const CellMembership membership = FindCells(*table, width, height);
    std::unique_ptr<ResultSet> result(NewZeroVectorPerCell(length, sLog));
    if (!result)
        return nullptr;

    // A point's weighted residual, the same for every cell it lies in.
    std::vector<double> residual(e);
    const auto addPass = [&](std::int64_t point, std::int64_t chosen, double w) {
        const double* x = descriptors->RowPtr(point);
        const double* c = mCodebook->RowPtr(chosen);
        for (std::int64_t j = 0; j < e; ++j)
            residual[j] = w * (x[j] - c[j]);
        for (const int* cell = membership.Begin(point); cell != membership.End(point); ++cell) {
            // This is the codeword's block offset. Example: with E = 128, codeword 3's residual
            // goes to elements 384 to 511 of the cell vector.
            double* out = result->GetVectorData(*cell) + chosen * e;
            for (std::int64_t j = 0; j < e; ++j)
                out[j] += residual[j];
        }
    };
    // If a block's distances cannot be had, this returns null, and the unique_ptr frees the partly
    // filled result.
    if (!ForFourNearest(*descriptors, *mCodebook, membership, timer, "Quantization", sLog, addPass))
        return nullptr;
    LOG_DEBUG(sLog, "Quantization (loop/" << n << ") took: " << timer.SplitTimeStr(1.0));
    descriptors.reset();

    // Normalisation is done per cell, so each pyramid cell gets unit length on its own. A cell
    // with no points stays all zero, because L2Normalize leaves an all-zero run unchanged.
    if (mNormalize) {
        for (int c = 0; c < GetCellCount(); ++c) {
            SignedSquareRoot(result->GetVectorData(c), length);
            L2Normalize(result->GetVectorData(c), length);
        }
        LOG_DEBUG(sLog, "Quantization (complete): " << timer.SplitTimeStr(1.0));
    }
    return result.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
