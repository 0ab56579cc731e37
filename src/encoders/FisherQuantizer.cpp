/*
 * Encodes each spatial-pyramid cell of a descriptor table as a Fisher vector against a diagonal
 * Gaussian mixture. SetCodebook loads the three mixture parts, checks their shapes and values, and
 * builds the model and an encoder set to that model. Only after all of that succeeds does it
 * replace the held objects through Release. Quantize prepares descriptors against the kept means,
 * groups point indices by cell and runs the encoder on each cell's descriptor rows, appending one
 * vector per cell.
 */
#include "encoders/FisherQuantizer.h"

#include "foundation/Log.h"
#include "foundation/Timer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

// True when rows x columns values of the matrix are finite and, with
// positive, greater than 0.
bool AllUsable(const Array::Array2dScalarReal64& matrix, std::int64_t rows, std::int64_t columns,
               bool positive)
{
    // Only the leading rows x columns block is checked, because the variance and weight matrices
    // may be larger than the means.
    for (std::int64_t r = 0; r < rows; ++r) {
        const double* row = matrix.RowPtr(r);
        for (std::int64_t c = 0; c < columns; ++c) {
            // The negated comparison rejects 0 and negative values; isfinite has already caught
            // NaN and infinity.
            if (!std::isfinite(row[c]) || (positive && !(row[c] > 0.0)))
                return false;
        }
    }
    return true;
}

} // namespace

log4cpp::Category& FisherQuantizer::sLog =
    Oskavi::GetLogCategory("Oskavi.Core.Feature.FisherQuantizer");

FisherQuantizer::FisherQuantizer(std::string pyramid, int border)
    : SpatialQuantizer(pyramid, border), mModel(nullptr), mEncoder(nullptr), mMeans(nullptr),
      mVariances(nullptr)
{
}

FisherQuantizer::~FisherQuantizer()
{
    Release();
}

// Each pointer is nulled after deletion, so calling Release again, or before any load, deletes
// nothing.
void FisherQuantizer::Release()
{
    delete mEncoder;
    delete mModel;
    delete mMeans;
    delete mVariances;
    mEncoder = nullptr;
    mModel = nullptr;
    mMeans = nullptr;
    mVariances = nullptr;
}

void FisherQuantizer::SetCodebook(Persistency::CodebookLocator& locator)
{
    // Parts load in turn and the first missing one returns early; nothing is released yet, so the
    // current model stays in place.
    std::unique_ptr<Matrix> means(LoadCodebookPart(locator, "gmm-mean", "Mean not found", sLog));
    if (!means)
        return;
    std::unique_ptr<Matrix> variances(
        LoadCodebookPart(locator, "gmm-var", "Variance not found", sLog));
    if (!variances)
        return;
    std::unique_ptr<Matrix> weights(
        LoadCodebookPart(locator, "gmm-weights", "Weights not found", sLog));
    if (!weights)
        return;

    const std::int64_t gaussians = means->Height();
    const std::int64_t dimensions = means->Width();
    // The INT_MAX bounds keep the int casts below exact.
    if (gaussians < 1 || dimensions < 1 || gaussians > INT_MAX || dimensions > INT_MAX) {
        LOG_ERROR(sLog, "SetCodebook: means of " << gaussians << " Gaussians of " << dimensions
                                                 << " values make no model");
        return;
    }
    // These are lower bounds only, so larger variance or weight matrices are accepted and their
    // extra rows and columns are ignored.
    if (variances->Height() < gaussians || variances->Width() < dimensions ||
        weights->Height() < gaussians || weights->Width() < 1) {
        LOG_ERROR(sLog, "SetCodebook: variances of " << variances->Height() << " x "
                                                     << variances->Width() << " and weights of "
                                                     << weights->Height() << " x "
                                                     << weights->Width() << " do not fit "
                                                     << gaussians << " Gaussians of " << dimensions
                                                     << " values");
        return;
    }
    if (!AllUsable(*means, gaussians, dimensions, false) ||
        !AllUsable(*variances, gaussians, dimensions, true) ||
        !AllUsable(*weights, gaussians, 1, true)) {
        LOG_ERROR(sLog, "SetCodebook: the model needs finite means and positive, finite "
                        "variances and weights");
        return;
    }

    const int g = static_cast<int>(gaussians);
    const int d = static_cast<int>(dimensions);
    std::vector<double> mixing(g);
    std::vector<double*> meanRows(g);
    std::vector<double*> varianceRows(g);
    for (int j = 0; j < g; ++j) {
        // Only column 0 of each weight row is used.
        mixing[j] = weights->RowPtr(j)[0];
        meanRows[j] = means->RowPtr(j);
        varianceRows[j] = variances->RowPtr(j);
    }
    // The weights matrix is not read after its column 0 is copied into mixing.
    weights.reset();
    std::unique_ptr<gaussian_mixture<double>> model(new gaussian_mixture<double>(g, d));
    model->set(meanRows, varianceRows, mixing);
    // Weights far apart can still round to 0 once divided by their sum.
    const double* coef = model->get_coef();
    for (int j = 0; j < g; ++j) {
        // The negated comparison also catches a NaN coefficient.
        if (!(coef[j] > 0.0)) {
            LOG_ERROR(sLog, "SetCodebook: the weight of Gaussian " << j << " is 0 once normalised");
            return;
        }
    }
    fisher_param param;
    param.grad_weights = false;
    param.grad_means = true;
    param.grad_variances = true;
    param.alpha = 0.5f;
    param.pnorm = 2.0f;
    std::unique_ptr<fisher<double>> encoder(new fisher<double>(param));
    encoder->set_model(*model);

    // Release runs only after every check and both constructions have succeeded, so a failed load
    // keeps the previous model and encoder.
    Release();
    mModel = model.release();
    mEncoder = encoder.release();
    mMeans = means.release();
    mVariances = variances.release();
}

SpatialQuantizer::ResultSet* FisherQuantizer::Quantize(PointDescriptorTable* table, int width,
                                                       int height)
{
    // mModel, mEncoder and mMeans are set together in SetCodebook, so mMeans passed below is
    // non-null once this check has passed.
    if (!mModel || !mEncoder) {
        LOG_ERROR(sLog, "Quantize: no model loaded");
        return nullptr;
    }
    std::unique_ptr<Matrix> descriptors = PrepareDescriptors(table, mMeans, sLog);
    if (!descriptors)
        return nullptr;
    // Example: G = 64 Gaussians of d = 128 values give 2 x 64 x 128 = 16384 values per cell.
    const int length = mEncoder->dim();
    std::unique_ptr<ResultSet> result(NewResultSet(length, GetCellCount(), sLog));
    if (!result)
        return nullptr;
    // The encoder's vector kernels want 16-byte alignment, which new gives.
    std::vector<double> work(length);
    // Each cell's list holds row indices into descriptors.
    const std::vector<std::vector<int>> pointsOfCells = FindPointsOfCells(*table, width, height);
    std::vector<double*> samples;
    for (int c = 0; c < GetCellCount(); ++c) {
        // Times one cell for the DEBUG line at the end of the loop.
        Timer timer(1);
        samples.clear();
        for (const int i : pointsOfCells[c])
            samples.push_back(descriptors->RowPtr(i));
        // Zeroed for every cell, so an empty cell appends zeros rather than the previous cell's
        // vector.
        std::fill(work.begin(), work.end(), 0.0);
        if (!samples.empty())
            mEncoder->compute(samples, work.data());
        else
            LOG_WARN(sLog, "Pyramid level " << c << " has 0 points");
        if (!AppendVector(*result, work.data(), sLog))
            return nullptr;
        LOG_DEBUG(sLog, "Fisher pyramid #" << c << " " << samples.size() << " "
                                           << timer.SplitTimeStr(1.0));
    }
    return result.release();
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
