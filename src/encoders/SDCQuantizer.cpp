/*
 * Turns the point descriptors of an image into one residual vector per spatial-pyramid cell.
 * SetCodebook loads the codebook and the optional diffstat list. Quantize then checks that the
 * mode's statistics fit the codebook and makes a zeroed vector per cell. ForFourNearest hands each
 * point's chosen codewords, with their weights, to a callback that adds the mode's values to every
 * cell the point lies in. Last come the signed square root and the normalisations the mode asks
 * for.
 */
#include "encoders/SDCQuantizer.h"

#include "arrays/PixelArithmetic.h"
#include "encoders/CodebookDispatcher.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "foundation/Timer.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

enum class Encoding
{
    Residual,     // "sig..." (and any other mode)
    Standardized, // "sdc..."
    Histogram     // "mdc..."
};

// The prefix alone decides, with "mdc" tested before "sdc"; any other text, starting with "sig" or
// not, is summed as plain residuals.
Encoding EncodingOf(const std::string& mode)
{
    if (StringStartsWith(mode, "mdc"))
        return Encoding::Histogram;
    if (StringStartsWith(mode, "sdc"))
        return Encoding::Standardized;
    return Encoding::Residual;
}

// The bin of a residual: truncated toward zero, raised to 0 when negative and
// lowered to bins - 1 when beyond. A quotient that is not a number (0 / 0, on a
// bin of zero width) goes to bin 0; one of infinite size to its end.
int BinOf(double quotient, int bins)
{
    // The negated test also catches NaN. With 4 bins, 2.7 gives 2, 4.0 gives 3 and -0.1 gives 0.
    if (!(quotient >= 0.0))
        return 0;
    if (quotient >= static_cast<double>(bins))
        return bins - 1;
    return static_cast<int>(quotient);
}

// True when the matrix has a row of at least `columns` values for every one
// of `rows` codewords.
bool Covers(const Array::Array2dScalarReal64* matrix, std::int64_t rows, std::int64_t columns)
{
    // Larger matrices pass; only the first rows and columns are read.
    return matrix && matrix->Data() && matrix->Height() >= rows && matrix->Width() >= columns;
}

} // namespace

log4cpp::Category& SDCQuantizer::sLog =
    Oskavi::GetLogCategory("Oskavi.Core.Feature.SDCQuantizer");

SDCQuantizer::SDCQuantizer(std::string pyramid, int border, const std::string& mode)
    : SpatialQuantizer(pyramid, border), mMode(mode), mCodebook(nullptr), mDiffStat(nullptr)
{
}

SDCQuantizer::~SDCQuantizer()
{
    delete mCodebook;
    DeleteDiffStat();
}

void SDCQuantizer::DeleteDiffStat()
{
    // The pointer is nulled, so SetCodebook and the destructor may both call this.
    if (!mDiffStat)
        return;
    for (Matrix* matrix : *mDiffStat)
        delete matrix;
    delete mDiffStat;
    mDiffStat = nullptr;
}

void SDCQuantizer::SetCodebook(Persistency::CodebookLocator& locator)
{
    // A failed codebook load keeps the old codebook and diffstat. The locator's type is left at
    // "codebook" after a failure and at "diffstat" otherwise.
    if (!LoadCodebook(mCodebook, locator, sLog))
        return;

    locator.SetType("diffstat");
    Persistency::CodebookDispatcher dispatcher;
    // A missing or unreadable diffstat leaves the earlier list in place.
    if (dispatcher.Exists(locator)) {
        Core::Matrix::MatList* diffStat = dispatcher.Get(locator);
        if (diffStat) {
            DeleteDiffStat();
            mDiffStat = diffStat;
        }
    }
}

SpatialQuantizer::ResultSet* SDCQuantizer::Quantize(PointDescriptorTable* table, int width,
                                                    int height)
{
    // After this the codebook has at least one row and one column, and every point has a
    // descriptor of the codebook's width.
    std::unique_ptr<Matrix> descriptors = PrepareDescriptors(table, mCodebook, sLog);
    if (!descriptors)
        return nullptr;
    const int n = std::max(table->GetSize(), 0);
    const std::int64_t k = mCodebook->Height();
    const std::int64_t d = mCodebook->Width();

    // Values per dimension and the statistics the mode needs.
    const Encoding encoding = EncodingOf(mMode);
    int perDimension = 1;
    if (encoding == Encoding::Standardized) {
        perDimension = 2;
    } else if (encoding == Encoding::Histogram) {
        // The bin count is the number after the three-letter prefix, so "mdc16" gives 16; it must
        // fit an int.
        const long long bins = Oskavi::atol(mMode.substr(3));
        if (bins < 1 || bins > INT_MAX) {
            LOG_ERROR(sLog, "Quantize: mode " << StringShownInMessage(mMode)
                                              << " has no usable number of bins");
            return nullptr;
        }
        perDimension = static_cast<int>(bins);
    }
    const Matrix* lower = nullptr;
    const Matrix* spread = nullptr;
    std::unique_ptr<Matrix> binWidths;
    if (encoding != Encoding::Residual) {
        // Both modes require three matrices, though "mdc" reads only the first two and "sdc" only
        // the third.
        if (!mDiffStat || mDiffStat->size() < 3) {
            LOG_ERROR(sLog, "Quantize: mode " << StringShownInMessage(mMode)
                                              << " needs the diffstat part of three matrices");
            return nullptr;
        }
        if (encoding == Encoding::Histogram) {
            Matrix* low = (*mDiffStat)[0];
            Matrix* high = (*mDiffStat)[1];
            if (!Covers(low, k, d) || !Covers(high, k, d) || low->Width() != high->Width() ||
                low->Height() != high->Height()) {
                LOG_ERROR(sLog, "Quantize: the diffstat bounds do not fit " << k << " codewords of "
                                                                           << d << " values");
                return nullptr;
            }
            Matrix* widths = nullptr;
            // binWidths owns the difference high - low, which is then divided by the bin count:
            // bounds -1 and 7 with 4 bins give a width of 2.
            Array::Sub(widths, high, low);
            binWidths.reset(widths);
            if (!binWidths || !binWidths->Data())
                return nullptr;
            Array::DivVal(widths, widths, static_cast<double>(perDimension));
            lower = low;
        } else {
            spread = (*mDiffStat)[2];
            if (!Covers(spread, k, d)) {
                LOG_ERROR(sLog, "Quantize: the diffstat spreads do not fit " << k
                                                                            << " codewords of " << d
                                                                            << " values");
                return nullptr;
            }
            for (std::int64_t word = 0; word < k; ++word) {
                const double* s = spread->RowPtr(word);
                for (std::int64_t j = 0; j < d; ++j) {
                    // Spreads divide the residual, so zero, negative and NaN spreads are refused.
                    if (!(s[j] > 0.0)) {
                        LOG_ERROR(sLog, "Quantize: diffstat spread " << s[j] << " of codeword "
                                                                     << word << " is not positive");
                        return nullptr;
                    }
                }
            }
        }
    }
    std::int64_t length = 0;
    // Checked in 64 bits: "mdc16" with 128 dimensions and 256 codewords gives 16 * 128 * 256 =
    // 524288 values per cell.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(perDimension), d, &length) ||
        __builtin_mul_overflow(length, k, &length)) {
        LOG_ERROR(sLog, "Quantize: mode " << StringShownInMessage(mMode)
                                          << " gives vectors too long to hold for " << k
                                          << " codewords of " << d << " values");
        return nullptr;
    }

    Timer timer(1);
    const CellMembership membership = FindCells(*table, width, height);
    std::unique_ptr<ResultSet> result(NewZeroVectorPerCell(length, sLog));
    if (!result)
        return nullptr;

    // Cannot overflow, since length already holds this product times k.
    const std::int64_t blockLength = perDimension * d;
    const int bins = perDimension;
    // What a point adds to the chosen codeword's block, the same for every
    // cell it lies in: the values of the residual modes, or for "mdc" the
    // element of every dimension's bin.
    std::vector<double> contribution(encoding == Encoding::Histogram ? 0 : blockLength);
    // Each buffer is sized only for its own encoding and refilled for every point, so the callback
    // allocates nothing.
    std::vector<std::int64_t> binElement(encoding == Encoding::Histogram ? d : 0);
    const auto addPass = [&](std::int64_t point, std::int64_t chosen, double w) {
        const double* x = descriptors->RowPtr(point);
        const double* c = mCodebook->RowPtr(chosen);
        const std::int64_t offset = chosen * blockLength;
        if (encoding == Encoding::Histogram) {
            const double* low = lower->RowPtr(chosen);
            const double* binWidth = binWidths->RowPtr(chosen);
            for (std::int64_t j = 0; j < d; ++j) {
                // With x - c at 3 and low at -1, r is 4; with a width of 2 and 4 bins the quotient
                // is 2, so the element is offset + j * 4 + 2.
                const double r = x[j] - c[j] - low[j];
                binElement[j] = offset + j * bins + BinOf(r / binWidth[j], bins);
            }
            for (const int* cell = membership.Begin(point); cell != membership.End(point); ++cell) {
                double* out = result->GetVectorData(*cell);
                // Each cell gets w added once per dimension, into that dimension's bin.
                for (std::int64_t j = 0; j < d; ++j)
                    out[binElement[j]] += w;
            }
            return;
        }
        if (encoding == Encoding::Standardized) {
            const double* s = spread->RowPtr(chosen);
            for (std::int64_t j = 0; j < d; ++j) {
                const double r = x[j] - c[j];
                // With w 1, r 2 and s 1, the pair is 2 and 3.
                contribution[2 * j] = w * r / s[j];
                contribution[2 * j + 1] = w * (r * r / (s[j] * s[j]) - 1.0);
            }
        } else {
            for (std::int64_t j = 0; j < d; ++j)
                contribution[j] = w * (x[j] - c[j]);
        }
        for (const int* cell = membership.Begin(point); cell != membership.End(point); ++cell) {
            double* out = result->GetVectorData(*cell) + offset;
            for (std::int64_t j = 0; j < blockLength; ++j)
                out[j] += contribution[j];
        }
    };
    // When this returns false, result drops the partial sums.
    if (!ForFourNearest(*descriptors, *mCodebook, membership, timer, "Codebook projection", sLog,
                        addPass))
        return nullptr;
    LOG_DEBUG(sLog, "Codebook projection (Sig/" << n << ") took: " << timer.SplitTimeStr(1.0));
    // Released early, as the post-processing below no longer reads them.
    descriptors.reset();
    binWidths.reset();

    // Only the exact mode "sig0" keeps the raw sums; other "sig" modes get the square root but no
    // normalisation.
    if (mMode == "sig0") {
        LOG_DEBUG(sLog, "Codebook projection (Sig/end-of-function)");
        return result.release();
    }
    for (int cell = 0; cell < GetCellCount(); ++cell) {
        double* v = result->GetVectorData(cell);
        SignedSquareRoot(v, length);
        if (encoding == Encoding::Histogram) {
            // Each run is one dimension's histogram for one codeword: with 4 bins, runs start at
            // 0, 4, 8 and so on.
            for (std::int64_t run = 0; run < length; run += bins)
                L2Normalize(v + run, bins);
            L2Normalize(v, length);
        } else if (encoding == Encoding::Standardized) {
            L2Normalize(v, length);
        }
    }
    LOG_DEBUG(sLog, "Codebook projection (Sig/end-of-function): " << timer.SplitTimeStr(1.0));
    return result.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
