#pragma once

// FisherQuantizer (codebook mode "fisher"): each spatial-pyramid cell becomes
// the Fisher vector of the descriptors it contains against a diagonal Gaussian
// mixture loaded from the codebook parts "gmm-mean" (G rows of d means),
// "gmm-var" (at least G rows of at least d variances) and "gmm-weights"
// (the weight of Gaussian j in column 0 of row j; normalised to sum 1). The
// encoder takes the gradients with respect to the means and the variances,
// power exponent 0.5 and L2 normalisation, so vectors have 2 x G x d values.
// A cell without points gives zeros and a WARN.
//
// A model that the mixture code would stop the process on is refused at load
// with an ERROR and leaves the quantizer as it was: a missing or unreadable
// part, no Gaussian, parts too small for the means, a weight or a variance
// that is not positive, or any value that is not finite.

#include "Link/GMM/fisher.h"
#include "Link/GMM/gmm.h"
#include "encoders/SpatialQuantizer.h"

namespace Oskavi {
namespace Core {
namespace Feature {

class FisherQuantizer : public SpatialQuantizer
{
public:
    FisherQuantizer(std::string pyramid, int border);
    ~FisherQuantizer() override;

    // One Fisher vector per cell, in cell order.
    ResultSet* Quantize(PointDescriptorTable* table, int width, int height) override;
    // Loads the model; a missing "gmm-mean": ERROR "Mean not found".
    void SetCodebook(Persistency::CodebookLocator& locator) override;

    // The model and its encoder; null until a model is loaded. The encoder
    // uses the model's accumulators as its working store.
    gaussian_mixture<double>* GetModel() { return mModel; }
    fisher<double>* GetEncoder() { return mEncoder; }

private:
    void Release();

    gaussian_mixture<double>* mModel;
    fisher<double>* mEncoder;
    Matrix* mMeans;
    Matrix* mVariances;

    static log4cpp::Category& sLog;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
