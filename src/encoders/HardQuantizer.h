#pragma once

// HardQuantizer (codebook mode "hard"): every spatial-pyramid cell becomes the
// histogram of the nearest codewords of its points, as relative frequencies:
// element k is the share of the cell's points whose nearest codeword is k (the
// lower row number among equally near ones). A cell without points gives K
// zeros. A point counts in every cell that contains it.

#include "encoders/SpatialQuantizer.h"

namespace Oskavi {
namespace Core {
namespace Feature {

class HardQuantizer : public SpatialQuantizer
{
public:
    HardQuantizer(std::string pyramid, int border);
    ~HardQuantizer() override;

    // One vector of K values per cell, in cell order.
    ResultSet* Quantize(PointDescriptorTable* table, int width, int height) override;
    // Loads the part "codebook"; a missing one: ERROR "Codebook not found".
    void SetCodebook(Persistency::CodebookLocator& locator) override;

    const Matrix* GetCodebook() const { return mCodebook; }

private:
    Matrix* mCodebook;

    static log4cpp::Category& sLog;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
