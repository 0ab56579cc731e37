#pragma once

// UncertaintyQuantizer (codebook mode "unc"): soft assignment. Every point
// spreads a total weight of 1.0 over all codewords with a Gaussian kernel of
// its distances, exp(-0.5 d^2 / sigma^2) divided by the point's sum, and every
// spatial-pyramid cell receives the average weight vector of its points (a
// cell without points stays zero).
//
// The factory makes it with sigma 0, for which the kernel is undefined: the
// caller sets the kernel width (the pipeline's codebookSigma) with SetSigma,
// and Quantize refuses a sigma of 0 (or one that is not finite) with an
// ERROR. A point so far from every codeword that all its weights underflow to
// 0 takes the limit of the kernel instead: its whole weight goes to its
// nearest codeword.

#include "encoders/SpatialQuantizer.h"

namespace Oskavi {
namespace Core {
namespace Feature {

class UncertaintyQuantizer : public SpatialQuantizer
{
public:
    UncertaintyQuantizer(std::string pyramid, int border);
    ~UncertaintyQuantizer() override;

    // One vector of K values per cell, in cell order.
    ResultSet* Quantize(PointDescriptorTable* table, int width, int height) override;
    // Loads the part "codebook"; a missing one: ERROR "Codebook not found".
    void SetCodebook(Persistency::CodebookLocator& locator) override;

    void SetSigma(double sigma) { mSigma = sigma; }
    double GetSigma() const { return mSigma; }
    const Matrix* GetCodebook() const { return mCodebook; }

private:
    Matrix* mCodebook;
    double mSigma;

    static log4cpp::Category& sLog;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
