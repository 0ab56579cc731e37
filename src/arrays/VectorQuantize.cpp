/*
 * Finds, for each row of a matrix, its nearest codebook row and the distance to it.
 * VectorQuantizeX computes one full distance matrix with MatNorm2DistTransposed and scans each row
 * for its minimum. VectorQuantize splits A into blocks of VectorQuantizeBlockRows rows, runs
 * VectorQuantizeX on an in-place view of each block, and copies each block's rows into one n x 2
 * result. Both refuse an empty codebook first and return null when a step fails.
 */
#include "arrays/VectorQuantize.h"

#include "arrays/MatCreate.h"
#include "arrays/MatNorm2Dist.h"
#include "foundation/Log.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Matrix {

using Array::Array2dScalarReal64;

namespace {

// Distances at or above this never win, so such a vector keeps codeword 0.
const double kNoDistance = 999999999.0;

// An empty codebook has no nearest codeword (and no block size): refused.
bool CheckCodebook(const Array2dScalarReal64* codebook, log4cpp::Category& log)
{
    if (codebook->Height() < 1) {
        LOG_ERROR(log, "VectorQuantize: codebook has no rows");
        return false;
    }
    return true;
}

} // namespace

std::int64_t VectorQuantizeBlockRows(std::int64_t codebookRows)
{
    if (codebookRows < 1)
        return 10000;
    // For example, K = 5000 gives 20,000,000 / 5000 = 4000 rows, K = 1000 gives 20000 cut to
    // 10000, and any K above 20,000,000 gives 0, raised to 1.
    return std::max<std::int64_t>(1, std::min<std::int64_t>(10000, 20000000 / codebookRows));
}

Array2dScalarReal64* VectorQuantizeX(const Array2dScalarReal64* a, const Array2dScalarReal64* codebook)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Core.Matrix.VectorQuantize");
    if (!CheckCodebook(codebook, sLog))
        return nullptr;
    std::unique_ptr<Array2dScalarReal64> distances(MatNorm2DistTransposed(a, codebook));
    if (!distances)
        return nullptr;
    // Row i of the distance matrix holds the distances from A's row i to each of the k codewords.
    const std::int64_t n = a->Height();
    const std::int64_t k = codebook->Height();
    std::unique_ptr<Array2dScalarReal64> result(MatCreate<Array2dScalarReal64>(static_cast<int>(n), 2));
    // On failure the unique_ptrs free both the distance matrix and the result.
    if (!result->Data())
        return nullptr;
    for (std::int64_t i = 0; i < n; ++i) {
        const double* row = distances->RowPtr(i);
        // The strict < keeps the first of equal distances; a row whose distances all reach
        // kNoDistance gets codeword 0 with kNoDistance as its distance.
        double best = kNoDistance;
        std::int64_t index = 0;
        for (std::int64_t j = 0; j < k; ++j) {
            if (row[j] < best) {
                index = j;
                best = row[j];
            }
        }
        double* out = result->RowPtr(i);
        out[0] = static_cast<double>(index);
        out[1] = best;
    }
    return result.release();
}

Array2dScalarReal64* VectorQuantize(const Array2dScalarReal64* a, const Array2dScalarReal64* codebook)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Core.Matrix.VectorQuantize");
    if (!CheckCodebook(codebook, sLog))
        return nullptr;
    const std::int64_t n = a->Height();
    const std::int64_t block = VectorQuantizeBlockRows(codebook->Height());
    // MatCreate takes an int height, so larger counts are refused before any block is processed.
    if (n > INT_MAX) {
        LOG_ERROR(sLog, "VectorQuantize: " << n << " vectors too many");
        return nullptr;
    }
    std::unique_ptr<Array2dScalarReal64> result(MatCreate<Array2dScalarReal64>(static_cast<int>(n), 2));
    if (!result->Data())
        return nullptr;
    // The block views A's rows in place; a border of A becomes the view's
    // border, so its rows are found as A's are.
    const std::int64_t borderWidth = a->BorderWidth();
    for (std::int64_t start = 0; start < n; start += block) {
        const std::int64_t rows = std::min(block, n - start);
        // The pointer lies borderWidth values left of the first value of row start, so the view's
        // border lines up with A's.
        Array2dScalarReal64 view(a->Width(), rows, borderWidth, 0,
                                 const_cast<double*>(a->PixelPtr(-borderWidth, start)), true);
        std::unique_ptr<Array2dScalarReal64> part(VectorQuantizeX(&view, codebook));
        if (!part)
            return nullptr;
        // A codeword index counts codebook rows, not rows of A, so it is copied as it is without
        // adding start.
        for (std::int64_t r = 0; r < rows; ++r)
            std::memcpy(result->RowPtr(start + r), part->RowPtr(r), 2 * sizeof(double));
    }
    return result.release();
}

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
