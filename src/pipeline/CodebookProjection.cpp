// The common frame of the codebook projection: the encoding length of each
// mode, one accumulator and one point count per spatial-pyramid cell, the
// dimension checks, the dispatch to the mode routines and the per-cell rows.

#include "pipeline/InterestPointFeature.h"

#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "pipeline/CodebookProjectionSupport.h"
#include "pipeline/CodebookReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

bool IsDifferenceMode(const std::string& mode)
{
    return Oskavi::StringStartsWith(mode, "sdc") || Oskavi::StringStartsWith(mode, "mdc");
}

// Whether some road encodes with the mode: a projection routine, the random
// forest or the quantizer slot. The signature families are told by their
// first three letters, so any name that begins with them is one of theirs.
bool IsCodebookMode(const std::string& mode)
{
    return mode == "hard" || mode == "hardmatrix" || mode == "hardindex" || mode == "unc" ||
           Oskavi::StringStartsWith(mode, "sig") || IsDifferenceMode(mode) || mode == "forest" ||
           IsQuantizerMode(mode);
}

// The modes that a pipeline equipped as told can serve, for the message of
// one it cannot: the difference statistics and the random forest are hooks
// for other programs.
std::string ServedModes(bool statistics, bool forest)
{
    std::string modes = "hard, hardmatrix, hardindex, unc (with codebookSigma), sig...";
    if (statistics)
        modes += ", sdc..., mdc<bins>";
    if (forest)
        modes += ", forest";
    return modes;
}

// Wrappers over the per-cell accumulators, freed on every way out.
struct CellVectors
{
    std::vector<Vector::VectorTem<double>*> mCells;
    ~CellVectors()
    {
        for (Vector::VectorTem<double>* cell : mCells)
            delete cell;
    }
};

} // namespace

void InterestPointFeature::SetForest(FeatureTable* forest)
{
    if (forest != mForest)
        delete mForest;
    mForest = forest;
}

void InterestPointFeature::SetCodebookMatrices(Core::Matrix::MatList* matrices)
{
    if (matrices == mCodebookMatrices)
        return;
    if (mCodebookMatrices) {
        for (Matrix* matrix : *mCodebookMatrices)
            delete matrix;
        delete mCodebookMatrices;
    }
    mCodebookMatrices = matrices;
}

void InterestPointFeature::SetResult(FeatureTableResult* result)
{
    mResult = result;
}

bool InterestPointFeature::CheckCodebookMode(const std::string& mode)
{
    const bool hasCodewords = mCodebook && mCodebook->Height() >= 1 && mCodebook->Width() >= 1;
    const bool hasStatistics =
        hasCodewords &&
        HasDifferenceStatistics(mCodebookMatrices, mCodebook->Height(), mCodebook->Width());
    const bool hasForest = GetCodebookLength(mForest) >= 1;
    // Made for a message only: the projection checks the mode once per image.
    const auto served = [&]() {
        return "; the modes that can be served are " +
               ServedModes(hasStatistics, hasForest);
    };
    if (!IsCodebookMode(mode)) {
        // A misspelt mode would run no routine and give every cell a zero
        // vector, a result that looks like an encoding.
        LOG_ERROR(sLog,
                  "codebookMode " << StringShownQuoted(mode) << " is no codebook mode" << served());
        return false;
    }
    // The quantizer slot is never filled, and the encoding has no road to it.
    if (IsQuantizerMode(mode)) {
        LOG_ERROR(sLog, "codebookMode " << StringShownInMessage(mode)
                                        << " needs a quantizer, and none is set" << served());
        return false;
    }
    if (mode == "forest") {
        if (hasForest)
            return true;
        if (!mForest)
            LOG_ERROR(sLog, "codebookMode forest needs a random-forest codebook, and none is loaded"
                                << served());
        else
            LOG_ERROR(sLog, "codebookMode forest: the random-forest codebook names no codewords"
                                << served());
        return false;
    }
    if (!hasCodewords) {
        LOG_ERROR(sLog, "codebookMode " << StringShownInMessage(mode)
                                        << " needs a codebook with codewords, and none is loaded");
        return false;
    }
    if (mode == "unc") {
        const double sigma = Oskavi::atof(mProperties->GetString("codebookSigma", ""));
        // Every weight would be 0/0.
        if (!(sigma * sigma > 0.0)) {
            LOG_ERROR(sLog, "codebookMode unc needs a kernel width: codebookSigma is empty, 0 "
                            "or too close to 0");
            return false;
        }
        return true;
    }
    if (!IsDifferenceMode(mode))
        return true;
    const std::int64_t k = mCodebook->Height();
    const std::int64_t d = mCodebook->Width();
    if (!hasStatistics) {
        LOG_ERROR(sLog, "codebookMode "
                            << StringShownInMessage(mode)
                            << " needs the difference statistics of the codebook (lower "
                               "bounds, upper bounds and spreads of the residuals, "
                            << k << " x " << d << " each), and none are loaded" << served());
        return false;
    }
    if (Oskavi::StringStartsWith(mode, "mdc") && Oskavi::atoi(mode.substr(3)) < 1) {
        LOG_ERROR(sLog, "codebookMode " << StringShownInMessage(mode)
                                        << " needs a number of bins of 1 or more");
        return false;
    }
    return true;
}

PointDescriptorTable* InterestPointFeature::ProjectOntoCodebook(PointDescriptorTable* table,
                                                                std::string mode, int width,
                                                                int height, Oskavi::Quid id)
{
    LOG_DEBUG(sLog, "ProjectOntoCodebook called");
    // Taken over here: deleted on every way out but that of "hardindex".
    std::unique_ptr<PointDescriptorTable> input(table);
    if (!input) {
        LOG_ERROR(sLog, "ProjectOntoCodebook: no point table");
        return nullptr;
    }
    std::unique_ptr<PointDescriptorTable> result(new PointDescriptorTable(input->GetDefinition()));

    if (!CheckCodebookMode(mode))
        return nullptr;
    const bool isForest = mode == "forest";
    std::int64_t length = 0;
    if (isForest) {
        length = GetCodebookLength(mForest);
        LOG_DEBUG(sLog, "forest codebook length = " << length);
    } else {
        const std::int64_t k = mCodebook->Height();
        const std::int64_t d = mCodebook->Width();
        length = k;
        if (Oskavi::StringStartsWith(mode, "sig"))
            length = k * d;
        if (Oskavi::StringStartsWith(mode, "sdc"))
            length = 2 * k * d;
        if (Oskavi::StringStartsWith(mode, "mdc"))
            length = static_cast<std::int64_t>(Oskavi::atoi(mode.substr(3))) * k * d;
    }
    if (length > INT_MAX) {
        LOG_ERROR(sLog, "ProjectOntoCodebook: encoding length " << length << " of mode "
                                                                << StringShownInMessage(mode)
                                                                << " is too large");
        return nullptr;
    }
    const int encodingLength = static_cast<int>(length);

    // The cell vectors are the rows of the result's descriptor storage (zero
    // when allocated), so that the encoding is made where it is delivered:
    // with signature modes they are large, and a copy would cost as much as
    // the rest of the projection.
    const std::size_t cellCount = mPointSelectors.size();
    if (cellCount > static_cast<std::size_t>(INT_MAX) ||
        !result->SetDescriptorLength(encodingLength) ||
        !result->Reserve(static_cast<int>(cellCount), false)) {
        LOG_ERROR(sLog, "ProjectOntoCodebook: no memory for " << cellCount
                                                              << " cell vectors of "
                                                              << encodingLength << " values");
        return nullptr;
    }
    CellVectors cells;
    cells.mCells.reserve(cellCount);
    for (std::size_t c = 0; c < cellCount; ++c)
        cells.mCells.push_back(new Vector::VectorTem<double>(
            encodingLength, result->Descriptors().GetVectorData(static_cast<int>(c))));
    std::vector<double> regCount(cellCount, 0.0);
    LOG_DEBUG(sLog, "done making codebook vector");

    const int rows = std::max(0, std::min(input->GetSize(), input->GetRowsInAllColumns()));
    if (input->GetSize() <= 0) {
        // Every cell of an image without points is a cell without points: a
        // zero row, so that files that stack one row per cell per image stay
        // aligned with their image lists. "hardindex" writes one row per
        // point, so none.
        if (mode != "hardindex")
            result->SetSize(static_cast<int>(cellCount));
        if (mResult) {
            for (std::size_t c = 0; c < cellCount; ++c)
                mResult->AddVector(id, static_cast<int>(c), *cells.mCells[c]);
        }
        return result.release();
    }

    const int descriptorLength = input->GetDescriptorLength();
    std::unique_ptr<Matrix> descriptors(input->GetWrappedDescriptorMatrix());
    if (rows < input->GetSize() || descriptors->Height() < input->GetSize()) {
        LOG_ERROR(sLog, "ProjectOntoCodebook: " << input->GetSize() << " points, of which only "
                                                << std::min<std::int64_t>(rows, descriptors->Height())
                                                << " have a descriptor");
        return nullptr;
    }
    LOG_DEBUG(sLog, "extracting descriptor data");
    std::vector<int> xs;
    std::vector<int> ys;
    xs.reserve(rows);
    ys.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        xs.push_back(TruncatePosition(input->X()[i]));
        ys.push_back(TruncatePosition(input->Y()[i]));
    }

    if (!isForest) {
        const std::int64_t d = mCodebook->Width();
        if (!mReduction) {
            if (descriptorLength != d) {
                LOG_ERROR(sLog, "ProjectOntoCodebook found visual word"
                                    << " and descriptor of different sizes!\n\t\t"
                                    << "codebook: " << d << ", descriptor:" << descriptorLength);
                throw "Dimensionality mismatch!";
            }
        } else if (mReduction->Width() != d || mReduction->Height() != descriptorLength) {
            // Also with descriptors as long as the codewords: the product
            // with a reduction matrix of other sizes cannot be made.
            LOG_ERROR(sLog, "Reduced descriptor dimensionality mismatch");
            throw "bye";
        }
    }
    LOG_DEBUG(sLog, "extracted descriptor data");

    bool done = true;
    if (mode == "unc")
        done = ProjectUNC(cells.mCells, descriptors.get(), width, height, xs, ys, regCount);
    if (mode == "hardmatrix" || mode == "hard")
        done = ProjectHardMatrix(cells.mCells, descriptors.get(), width, height, xs, ys, regCount);
    if (Oskavi::StringStartsWith(mode, "sig") || IsDifferenceMode(mode))
        done = ProjectSig(cells.mCells, mode, descriptors.get(), width, height, xs, ys, regCount);
    if (mode == "hardindex") {
        if (!ProjectHardIndex(descriptors.get(), input.get()))
            return nullptr;
        return input.release();
    }
    if (isForest)
        done = ProjectForest(cells.mCells, descriptors.get(), width, height, xs, ys, regCount);
    descriptors.reset();
    if (!done) {
        LOG_ERROR(sLog, "ProjectOntoCodebook: projection in mode " << StringShownInMessage(mode)
                                                                   << " failed");
        return nullptr;
    }

    for (std::size_t c = 0; c < cellCount; ++c) {
        LOG_DEBUG(sLog, "regCount " << regCount[c]);
        // A division by 1.0 changes no value, so it is not made.
        if (regCount[c] == 0.0 || regCount[c] == 1.0)
            continue;
        DivideBy(cells.mCells[c]->Data(), encodingLength, regCount[c]);
    }
    // One row per cell, every point column 0.0 (as new slots are).
    result->SetSize(static_cast<int>(cellCount));
    if (mResult) {
        for (std::size_t c = 0; c < cellCount; ++c)
            mResult->AddVector(id, static_cast<int>(c), *cells.mCells[c]);
    }
    return result.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
