#pragma once

// VLADQuantizer (codebook mode "sig2"): each spatial-pyramid cell becomes the
// weighted sum of the residuals between its descriptors and their nearest
// codewords, one block of the descriptor's length E per codeword (block k at
// elements k * E to k * E + E - 1). Every descriptor adds its residual to its
// four nearest codewords with the weights 1, 1/2, 1/4 and 1/8 (fewer than four
// codewords are visited again, nearest first). Cells are sums, not averages;
// with the normalisation flag (the factory sets it) every cell vector then
// gets a signed square root and an L2 normalisation.

#include "encoders/SpatialQuantizer.h"

namespace Oskavi {
namespace Core {
namespace Feature {

class VLADQuantizer : public SpatialQuantizer
{
public:
    VLADQuantizer(std::string pyramid, int border, bool normalize);
    ~VLADQuantizer() override;

    // One vector of E x K values per cell, in cell order.
    ResultSet* Quantize(PointDescriptorTable* table, int width, int height) override;
    // Loads the part "codebook"; a missing one: ERROR "Codebook not found".
    void SetCodebook(Persistency::CodebookLocator& locator) override;

    bool GetNormalize() const { return mNormalize; }
    const Matrix* GetCodebook() const { return mCodebook; }

private:
    bool mNormalize;
    Matrix* mCodebook;

    static log4cpp::Category& sLog;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
