// Signature encodings ("sig...", "sdc...", "mdc..."): every point adds its
// residual to its four nearest codewords, or a function of it, with weights
// 1, 1/2, 1/4 and 1/8, into the block of the cell vector of each codeword.

#include "pipeline/InterestPointFeature.h"

#include "arrays/PixelArithmetic.h"
#include "arrays/VectorQuantize.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "foundation/Timer.h"
#include "pipeline/CodebookProjectionSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

// The number of nearest codewords each point adds to, and so the number of times its weight
// halves.
const int kPasses = 4;

// Sig adds the raw residual, dims values per codeword. Sdc adds the standardised residual and its
// squared deviation, 2 * dims values. Mdc counts each dimension's residual in one of m bins, m *
// dims values.
enum class SigFamily
{
    Sig,
    Sdc,
    Mdc
};

// Multiplies the n values by 1 / sqrt(their sum of squares); a zero sum
// leaves them as they are.
void NormaliseL2(double* v, std::int64_t n)
{
    double sum = 0.0;
    for (std::int64_t j = 0; j < n; ++j)
        sum += v[j] * v[j];
    const double factor = 1.0 / (sum == 0.0 ? 1.0 : std::sqrt(sum));
    for (std::int64_t j = 0; j < n; ++j)
        v[j] = v[j] * factor;
}

// "sig0" keeps the raw sums. Every other mode first takes signed square roots (-4 gives -2, 9
// gives 3). "sig2" and sdc then L2-normalise the whole vector. Mdc normalises each run of m bins
// first and then the whole vector. Other sig modes stop after the roots.
void PostProcess(double* v, std::int64_t n, const std::string& mode, SigFamily family,
                 std::int64_t bins)
{
    if (mode == "sig0")
        return;
    for (std::int64_t j = 0; j < n; ++j)
        v[j] = v[j] < 0 ? -std::sqrt(std::fabs(v[j])) : std::sqrt(std::fabs(v[j]));
    if (mode == "sig2") {
        NormaliseL2(v, n);
    } else if (family == SigFamily::Mdc) {
        // Each run of bins values is one dimension's histogram for one codeword. n is k * m *
        // dims, so the runs tile it exactly.
        for (std::int64_t g = 0; g + bins <= n; g += bins)
            NormaliseL2(v + g, bins);
        NormaliseL2(v, n);
    } else if (family == SigFamily::Sdc) {
        NormaliseL2(v, n);
    }
}

} // namespace

// Each point's residuals to its four nearest codewords are encoded by mode into those codewords'
// blocks of every accepting cell, with weights halving from 1. Every cell is then post-processed
// over its first k * blockValues values.
bool InterestPointFeature::ProjectSig(std::vector<Vector::VectorTem<double>*>& cells,
                                      std::string mode, Matrix* descriptors, int width,
                                      int height, std::vector<int>& xs, std::vector<int>& ys,
                                      std::vector<double>& regCount)
{
    (void)regCount; // these encodings are not averaged over the cell's points
    Timer timer(1);
    std::unique_ptr<Matrix> product;
    Matrix* measured =
        ReducedDescriptors(descriptors, mReduction, mCodebook, product, timer, sLog, true);
    if (!measured)
        return false;

    const std::int64_t k = mCodebook->Height();
    const std::int64_t dims = mCodebook->Width();
    // Residuals subtract codewords from descriptors element by element, so both must have the same
    // width.
    if (measured->Width() != dims) {
        LOG_ERROR(sLog, "ProjectSig: descriptors of " << measured->Width()
                                                      << " values for codewords of " << dims);
        return false;
    }
    SigFamily family = SigFamily::Sig;
    std::int64_t m = 1;
    if (Oskavi::StringStartsWith(mode, "sdc")) {
        family = SigFamily::Sdc;
        m = 2;
    } else if (Oskavi::StringStartsWith(mode, "mdc")) {
        family = SigFamily::Mdc;
        // The digits after "mdc" give the bin count, for example "mdc8" gives 8 bins.
        m = Oskavi::atoi(mode.substr(3));
    }
    const Matrix* lower = nullptr;
    const Matrix* upper = nullptr;
    const Matrix* spread = nullptr;
    if (family != SigFamily::Sig) {
        // Sdc and mdc need the lower, upper and spread matrices, each k x dims, and a bin count of
        // at least 1.
        if (!HasDifferenceStatistics(mCodebookMatrices, k, dims) || m < 1) {
            LOG_ERROR(sLog, "ProjectSig: mode " << StringShownInMessage(mode)
                                                << " needs the difference statistics of the "
                                                   "codebook and a number of bins of 1 or more");
            return false;
        }
        lower = (*mCodebookMatrices)[0];
        upper = (*mCodebookMatrices)[1];
        spread = (*mCodebookMatrices)[2];
    }
    // The values per codeword in a cell. For example, k = 256, dims = 64 and "mdc4" give blocks of
    // 256 values and cells of at least 65536.
    const std::int64_t blockValues = m * dims;
    for (const Vector::VectorTem<double>* cell : cells) {
        if (cell->Size() < k * blockValues) {
            LOG_ERROR(sLog, "ProjectSig: cell vectors of " << cell->Size() << " values for "
                                                           << k * blockValues);
            return false;
        }
    }
    std::unique_ptr<Matrix> binWidths;
    if (family == SigFamily::Mdc) {
        Matrix* range = nullptr;
        // Bin width per codeword and dimension is (upper - lower) / m. For example, lower -1,
        // upper 3 and m 4 give width 1.
        Core::Array::Sub(range, const_cast<Matrix*>(upper), const_cast<Matrix*>(lower));
        Matrix* widths = nullptr;
        Core::Array::DivVal(widths, range, static_cast<double>(m));
        delete range;
        binWidths.reset(widths);
        if (!binWidths || !binWidths->Data())
            return false;
    }

    const std::int64_t points =
        std::min<std::int64_t>({measured->Height(), static_cast<std::int64_t>(xs.size()),
                                static_cast<std::int64_t>(ys.size())});
    // Points are handled in blocks of rows, so each distance matrix is rows x k instead of points
    // x k.
    const std::int64_t block = Core::Matrix::VectorQuantizeBlockRows(k);
    std::vector<double> contribution;
    std::vector<int> accepting;
    try {
        // One codeword's sig or sdc values; mdc writes straight into the cell bins.
        contribution.resize(static_cast<std::size_t>(family == SigFamily::Sdc ? 2 * dims : dims));
    } catch (const std::bad_alloc&) {
        return false;
    }
    double* add = contribution.data();

    for (std::int64_t start = 0; start < points; start += block) {
        const std::int64_t rows = std::min(block, points - start);
        std::unique_ptr<Matrix> distances = BlockDistances(measured, start, rows, mCodebook);
        if (!distances)
            return false;
        LOG_DEBUG(sLog, "Codebook projection (matrix) took: " << Timer::Format(timer.SplitTime()));

        for (std::int64_t i = 0; i < rows; ++i) {
            // Bounded by cells.size() alone, because regCount plays no part here.
            AcceptingCells(mPointSelectors, cells.size(), xs[start + i], ys[start + i], width,
                           height, accepting);
            double* row = distances->RowPtr(i);
            const double* x = measured->RowPtr(start + i);
            std::int64_t nearest[kPasses];
            // May overwrite distances in this scratch row. With fewer than four codewords, a
            // codeword can be chosen by more than one pass.
            FourNearest(row, k, nearest);
            double w = 1.0;
            for (int pass = 0; pass < kPasses; ++pass) {
                const std::int64_t chosen = nearest[pass];
                // A point no cell accepts still runs its passes but adds nothing.
                if (!accepting.empty()) {
                    const double* word = mCodebook->RowPtr(chosen);
                    const std::int64_t offset = chosen * blockValues;
                    if (family == SigFamily::Sig) {
                        for (std::int64_t j = 0; j < dims; ++j)
                            add[j] = (x[j] - word[j]) * w;
                        for (int c : accepting)
                            AddInto(cells[c]->Data() + offset, add, dims);
                    } else if (family == SigFamily::Sdc) {
                        const double* s = spread->RowPtr(chosen);
                        for (std::int64_t j = 0; j < dims; ++j) {
                            const double r = x[j] - word[j];
                            // A residual equal to one spread gives 1 and 0. For example, r = 2 and
                            // s = 1 give 2 and 3, each times w.
                            add[2 * j] = r / s[j] * w;
                            add[2 * j + 1] = (r * r / (s[j] * s[j]) - 1.0) * w;
                        }
                        for (int c : accepting)
                            AddInto(cells[c]->Data() + offset, add, 2 * dims);
                    } else {
                        const double* low = lower->RowPtr(chosen);
                        const double* binWidth = binWidths->RowPtr(chosen);
                        for (int c : accepting) {
                            double* bins = cells[c]->Data() + offset;
                            for (std::int64_t j = 0; j < dims; ++j) {
                                // Clamped as a double: a zero bin width or a
                                // residual far outside the bounds gives no
                                // value an int could not hold.
                                const double b = std::trunc((x[j] - word[j] - low[j]) / binWidth[j]);
                                // For example, low -1, width 1 and m 4: residual 1.5 gives 2.5, so
                                // bin 2. Residual 7 gives 8, clamped to 3. NaN fails b >= 0 and
                                // gives bin 0.
                                const std::int64_t bin =
                                    !(b >= 0.0) ? 0 : (b >= static_cast<double>(m) ? m - 1 : static_cast<std::int64_t>(b));
                                // Within a codeword's block, dimension j's m bins are contiguous.
                                bins[j * m + bin] += w;
                            }
                        }
                    }
                }
                w = w / 2.0;
            }
        }
        LOG_DEBUG(sLog, "Codebook projection (piece) took: " << Timer::Format(timer.SplitTime())
                                                             << " " << cells.size());
    }
    LOG_DEBUG(sLog, "Codebook projection (Sig/" << points << ") took: "
                                                << Timer::Format(timer.SplitTime()));
    // Runs on every cell, accepted or not, and only after all points are added, because the roots
    // and norms are not linear.
    for (Vector::VectorTem<double>* cell : cells)
        PostProcess(cell->Data(), k * blockValues, mode, family, m);
    LOG_DEBUG(sLog, "Codebook projection (Sig/end-of-function)");
    return true;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
