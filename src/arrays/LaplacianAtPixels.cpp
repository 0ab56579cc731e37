#include "arrays/LaplacianAtPixels.h"

#include "arrays/ConvKernel.h"
#include "arrays/FuncGenConv2dSep.h"
#include "arrays/GaussDerivative.h"
#include "arrays/Laplacian.h"
#include "arrays/ScratchAllocator.h"
#include "foundation/Log.h"

#include <new>
#include <numeric>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

struct RowRun
{
    std::int64_t mFirst;
    std::int64_t mLast;
};

// The rows of one column whose x-pass values the y pass reads for the given
// rows (ascending, distinct): max(0, y - h) ... min(height - 1, y + h), the
// mirrored rows above and below included, merged into ascending runs.
void RowsRead(const std::vector<std::int64_t>& rows, std::int64_t h, std::int64_t height,
              std::vector<RowRun>& runs)
{
    runs.clear();
    for (const std::int64_t y : rows) {
        const std::int64_t first = std::max<std::int64_t>(0, y - h);
        const std::int64_t last = std::min(height - 1, y + h);
        if (!runs.empty() && first <= runs.back().mLast + 1)
            runs.back().mLast = last;
        else
            runs.push_back(RowRun{first, last});
    }
}

// Writes the mirrored values the y pass reads above row 0 and below the last
// row into the room on either side of values (h values each), from the rows
// the runs computed. A row y reads mirror rows only from within its own run,
// so whatever such a row needs is filled.
void MirrorEnds(double* values, std::int64_t h, std::int64_t height,
                const std::vector<RowRun>& runs)
{
    if (runs.front().mFirst == 0)
        for (std::int64_t p = 1; p <= h && p - 1 <= runs.front().mLast; ++p)
            values[-p] = values[p - 1];
    if (runs.back().mLast == height - 1)
        for (std::int64_t p = 0; p < h && height - 1 - p >= runs.back().mFirst; ++p)
            values[height + p] = values[height - 1 - p];
}

} // namespace

bool LaplacianAtPixels::Evaluate(const std::vector<Pixel>& pixels, double sigma, int power,
                                 double truncation, double* out) const
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.LaplacianAtPixels");
    if (!Valid()) {
        LOG_ERROR(sLog, "LaplacianAtPixels: no copy of the plane to filter");
        return false;
    }
    const std::int64_t width = mColumns->Height();
    const std::int64_t height = mColumns->Width();
    if (!(sigma > 0.0) || !(truncation >= 0.0)) {
        LOG_ERROR(sLog, "LaplacianAtPixels: sigma " << sigma << " and truncation " << truncation
                                                    << "; sigma must be positive and the "
                                                       "truncation not negative");
        return false;
    }
    // Lxx: second-derivative taps along x, then Gaussian taps along y; Lyy
    // the other way round.
    std::unique_ptr<Array2dScalarReal64> xOfXX(
        MakeGaussDerivativeKernel(sigma, 2, truncation, width));
    std::unique_ptr<Array2dScalarReal64> yOfXX(
        MakeGaussDerivativeKernel(sigma, 0, truncation, height));
    std::unique_ptr<Array2dScalarReal64> xOfYY(
        MakeGaussDerivativeKernel(sigma, 0, truncation, width));
    std::unique_ptr<Array2dScalarReal64> yOfYY(
        MakeGaussDerivativeKernel(sigma, 2, truncation, height));
    if (!xOfXX || !yOfXX || !xOfYY || !yOfYY) {
        LOG_ERROR(sLog, "LaplacianAtPixels: no memory for the kernels at sigma " << sigma);
        return false;
    }
    const std::int64_t tapsX = xOfXX->Width();
    const std::int64_t tapsY = yOfXX->Width();
    const std::int64_t hx = tapsX / 2;
    const std::int64_t hy = tapsY / 2;
    const double factor = LaplacianScaleFactor(sigma, power);

    // The working stores grow with the pixels and the plane's height; they
    // are counted with the array blocks, and memory the guard refuses for
    // them fails the call as a refused kernel does.
    ScratchVector<std::size_t> order;
    ScratchVector<double> xxStore, yyStore, lxx, lyy;
    const std::size_t room = static_cast<std::size_t>(height + 2 * hy);
    try {
        order.resize(pixels.size());
        xxStore.resize(room);
        yyStore.resize(room);
        lxx.resize(static_cast<std::size_t>(height));
        lyy.resize(static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        LOG_ERROR(sLog, "LaplacianAtPixels: no memory to filter " << pixels.size()
                                                                   << " pixels of a " << width
                                                                   << " x " << height << " plane");
        return false;
    }

    // Column by column, each column's rows ascending.
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&pixels](std::size_t a, std::size_t b) {
        return pixels[a].mX != pixels[b].mX ? pixels[a].mX < pixels[b].mX
                                            : pixels[a].mY < pixels[b].mY;
    });

    // The x-pass values of one column, with room for hy mirrored rows on
    // either side, and the y-pass sums at the chosen rows.
    double* const xx = xxStore.data() + hy;
    double* const yy = yyStore.data() + hy;
    std::vector<const double*> columns(static_cast<std::size_t>(tapsX));
    std::vector<const double*> taps(columns.size());
    std::vector<std::int64_t> rows;
    std::vector<RowRun> runs;
    for (std::size_t a = 0; a < order.size();) {
        const std::int64_t x = pixels[order[a]].mX;
        std::size_t b = a;
        rows.clear();
        for (; b < order.size() && pixels[order[b]].mX == x; ++b) {
            const std::int64_t y = pixels[order[b]].mY;
            if (rows.empty() || rows.back() != y)
                rows.push_back(y);
        }
        // The x pass of a row reads columns x - hx ... x + hx, mirrored;
        // with the plane transposed, the values of a run of rows in each of
        // those columns lie side by side, and the pass over the run is the
        // whole-plane pass turned on its side: the same products summed in the
        // same order.
        for (std::int64_t i = 0; i < tapsX; ++i)
            columns[i] = mColumns->RowPtr(ConvInternal::MirrorIndex(x - hx + i, width));
        RowsRead(rows, hy, height, runs);
        for (const RowRun& run : runs) {
            for (std::int64_t i = 0; i < tapsX; ++i)
                taps[i] = columns[i] + run.mFirst;
            const std::int64_t count = run.mLast - run.mFirst + 1;
            Pattern::CorrelateRowV(xx + run.mFirst, taps.data(), xOfXX->RowPtr(0), tapsX, count);
            Pattern::CorrelateRowV(yy + run.mFirst, taps.data(), xOfYY->RowPtr(0), tapsX, count);
        }
        MirrorEnds(xx, hy, height, runs);
        MirrorEnds(yy, hy, height, runs);
        // The y pass over each stretch of consecutive chosen rows at once.
        for (std::size_t r = 0; r < rows.size();) {
            std::size_t e = r + 1;
            while (e < rows.size() && rows[e] == rows[e - 1] + 1)
                ++e;
            const std::int64_t y = rows[r];
            const std::int64_t count = static_cast<std::int64_t>(e - r);
            Pattern::CorrelateRowH(lxx.data() + y, xx + y, yOfXX->RowPtr(0), tapsY, count);
            Pattern::CorrelateRowH(lyy.data() + y, yy + y, yOfYY->RowPtr(0), tapsY, count);
            r = e;
        }
        for (std::size_t k = a; k < b; ++k) {
            const std::int64_t y = pixels[order[k]].mY;
            out[order[k]] = (lxx[y] + lyy[y]) * factor;
        }
        a = b;
    }
    return true;
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
