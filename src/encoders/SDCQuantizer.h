#pragma once

// SDCQuantizer: the residual encoders of the codebook modes that begin with
// "sig", "sdc" or "mdc" (except "sig2", which the factory gives to the VLAD
// quantizer). Like the VLAD quantizer each descriptor gives its four nearest
// codewords a share of its residual r = x - c, with the weights 1, 1/2, 1/4
// and 1/8, summed per spatial-pyramid cell; the mode decides what is summed
// per codeword k and dimension e (P values each, block of codeword k at
// P * D * k, dimension e at e * P):
//   "sig...":  w * r                                          (P = 1)
//   "sdc...":  w * r / s, and w * (r * r / (s * s) - 1.0)      (P = 2)
//   "mdcN":    w into one of N bins of r - lower               (P = N)
// with s the spread, lower the lower bound and (upper - lower) / N the bin
// width of codeword k in dimension e, from the optional codebook part
// "diffstat" (matrix 0 lower bounds, 1 upper bounds, 2 spreads, one row per
// codeword). Then, except for "sig0", a signed square root, and an L2
// normalisation of the whole vector for "sdc" and of every run of N bins and
// then the whole vector for "mdc".
//
// "sdc" and "mdc" refuse, with an ERROR, a missing diffstat list or one of
// fewer than three matrices, matrices too small for the codebook, bound
// matrices of different sizes and spreads that are not positive; "mdc" also
// refuses a bin count below 1. A bin of zero width sends residuals above its
// bound to the last bin and the others to bin 0.

#include "encoders/SpatialQuantizer.h"

namespace Oskavi {
namespace Core {
namespace Feature {

class SDCQuantizer : public SpatialQuantizer
{
public:
    SDCQuantizer(std::string pyramid, int border, const std::string& mode);
    ~SDCQuantizer() override;

    // One vector of P x D x K values per cell, in cell order.
    ResultSet* Quantize(PointDescriptorTable* table, int width, int height) override;
    // Loads the part "codebook" (a missing one: ERROR "Codebook not found",
    // and the diffstat is not tried), then the whole part "diffstat" when it
    // exists; a missing diffstat is not reported.
    void SetCodebook(Persistency::CodebookLocator& locator) override;

    const std::string& GetMode() const { return mMode; }
    const Matrix* GetCodebook() const { return mCodebook; }
    const Core::Matrix::MatList* GetDiffStat() const { return mDiffStat; }

private:
    void DeleteDiffStat();

    std::string mMode;
    Matrix* mCodebook;
    Core::Matrix::MatList* mDiffStat;

    static log4cpp::Category& sLog;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
