/*
 * Implements the block-sum reductions. Each public entry checks the factor, sizes and zeroes the
 * result with PrepareReduced, then adds source rows into it with one line-function call at a time.
 * The line functions only add into dst, so they rely on it having been cleared first. The weighted
 * path first gives the source a mirrored one-pixel border, so that each window's outer row and
 * column can be read.
 */
#include "arrays/IntegrateReduce.h"

#include "arrays/Border.h"
#include "foundation/Log.h"

#include <algorithm>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

bool CheckFactor(log4cpp::Category& log, const char* name, int f)
{
    if (f >= 1)
        return true;
    LOG_ERROR(log, name << ": reduction factor " << f << " is below 1");
    return false;
}

// Makes dst an array of n x m pixels, all 0: the held one when it has that
// size, otherwise a new one without border. False when it cannot be allocated.
bool PrepareReduced(Array2dScalarReal64*& dst, std::int64_t n, std::int64_t m)
{
    if (dst && (dst->Width() != n || dst->Height() != m)) {
        delete dst;
        dst = nullptr;
    }
    if (!dst) {
        // The unique_ptr frees a new array whose storage could not be allocated, so a failure
        // leaves dst null rather than pointing at an empty array.
        std::unique_ptr<Array2dScalarReal64> fresh(new Array2dScalarReal64(n, m, 0, 0));
        if (!fresh->Data())
            return false;
        dst = fresh.release();
    }
    // Clearing is needed because the line functions add into dst rather than overwrite it.
    for (std::int64_t y = 0; y < m; ++y)
        std::fill(dst->RowPtr(y), dst->RowPtr(y) + n, 0.0);
    return true;
}

} // namespace

void IntegrateReduceLine(Array2dScalarReal64*& dst, Array2dScalarReal64* src, int f, int y)
{
    // A row past the last whole block (y / f at or beyond dst's height) is skipped, so calling
    // this for every source row is harmless.
    if (f < 1 || !dst || y < 0 || y / f >= dst->Height())
        return;
    const std::int64_t blocks = std::min<std::int64_t>(src->Width() / f, dst->Width());
    const double* p = src->RowPtr(y);
    double* out = dst->RowPtr(y / f);
    for (std::int64_t i = 0; i < blocks; ++i) {
        const double* block = p + i * f;
        double s = 0.0;
        for (int k = 0; k < f; ++k)
            s += block[k];
        out[i] = s + out[i];
    }
}

void IntegrateReduceLineWeighted(Array2dScalarReal64*& dst, Array2dScalarReal64* src, int f, int j,
                                 int r, double weight)
{
    // The window reaches one column beyond each block: column -1 and, for the
    // last block, column n f, which must lie inside src's row.
    if (f < 1 || !dst || j < 0 || j >= dst->Height() || src->BorderWidth() < 1 ||
        r < -src->BorderHeight() || r >= src->Height() + src->BorderHeight())
        return;
    // Blocks are limited to the windows whose right column still lies in the row or its border.
    // For example, width 9, border 1 and f 3 give (9 + 1 - 1) / 3 = 3 blocks; the last one reads
    // columns 5 to 9, and column 9 is the border.
    const std::int64_t blocks =
        std::min<std::int64_t>(dst->Width(), (src->Width() + src->BorderWidth() - 1) / f);
    const double* p = src->RowPtr(r);
    double* out = dst->RowPtr(j);
    for (std::int64_t i = 0; i < blocks; ++i) {
        const double* x0 = p + i * f;
        // With f = 2 the middle loop is empty, and the window's columns 2i - 1 ... 2i + 2 get
        // weights 0.33, 0.67, 0.67 and 0.33.
        double s = 0.67 * x0[0] + (0.33 * x0[-1] + 0.0);
        for (int k = 1; k <= f - 2; ++k)
            s += x0[k];
        const double t = 0.33 * x0[f] + (0.67 * x0[f - 1] + s);
        out[i] = weight * t + out[i];
    }
}

void IntegrateReduce(Array2dScalarReal64*& dst, Array2dScalarReal64* src, int f)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.IntegrateReduce");
    if (!CheckFactor(sLog, "IntegrateReduce", f))
        return;
    if (!PrepareReduced(dst, src->Width() / f, src->Height() / f))
        return;
    // y0 only takes the starts of whole blocks: with height 7 and f 3 it reads rows 0 to 5 and
    // leaves row 6 out.
    for (std::int64_t y0 = 0; y0 <= src->Height() - f; y0 += f)
        for (std::int64_t y = y0; y < y0 + f; ++y)
            IntegrateReduceLine(dst, src, f, static_cast<int>(y));
}

void IntegrateReduceWeighted(Array2dScalarReal64*& dst, Array2dScalarReal64* src, int f)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.IntegrateReduceWeighted");
    if (!CheckFactor(sLog, "IntegrateReduceWeighted", f))
        return;
    const std::int64_t m = src->Height() / f;
    if (!PrepareReduced(dst, src->Width() / f, m))
        return;
    std::unique_ptr<Array2dScalarReal64> copy;
    Array2dScalarReal64* work = Pattern::BorderedSource(src, 1, 1, copy);
    // On this return dst stays allocated and all zero.
    if (!work)
        return;
    Pattern::FuncBorderMirror2d(work, 1, 1);
    for (std::int64_t j = 0; j < m; ++j) {
        const int row = static_cast<int>(j * f);
        const int jj = static_cast<int>(j);
        // The five weights make up the vertical window: rows row - 1 and row + f get 0.33, rows
        // row and row + f - 1 get 0.67, and the rows between get 1. For j = 0, row -1 is the
        // mirrored border row.
        IntegrateReduceLineWeighted(dst, work, f, jj, row - 1, 0.33);
        IntegrateReduceLineWeighted(dst, work, f, jj, row, 0.67);
        for (int k = 1; k <= f - 2; ++k)
            IntegrateReduceLineWeighted(dst, work, f, jj, row + k, 1.0);
        IntegrateReduceLineWeighted(dst, work, f, jj, row + f - 1, 0.67);
        IntegrateReduceLineWeighted(dst, work, f, jj, row + f, 0.33);
    }
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
