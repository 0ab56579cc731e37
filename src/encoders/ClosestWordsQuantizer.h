#pragma once

// ClosestWordsQuantizer (codebook modes "closestword", n = 1, and
// "closestword5", n = 5): one vector per point instead of per cell, holding
// the point's x and y as the table stores them and then the row numbers of its
// n nearest codewords, as doubles, nearest first (the lower row number first
// among equally near ones). It has the single cell "P1x1#0", which it does not
// use. A codebook of fewer than n codewords is refused with an ERROR.

#include "encoders/SpatialQuantizer.h"

namespace Oskavi {
namespace Core {
namespace Feature {

class ClosestWordsQuantizer : public SpatialQuantizer
{
public:
    explicit ClosestWordsQuantizer(int n);
    ~ClosestWordsQuantizer() override;

    // One vector of n + 2 values per point, in row order; width and height are
    // not used.
    ResultSet* Quantize(PointDescriptorTable* table, int width, int height) override;
    // Loads the part "codebook"; a missing one: ERROR "Codebook not found".
    void SetCodebook(Persistency::CodebookLocator& locator) override;

    int GetWordCount() const { return mWordCount; }
    const Matrix* GetCodebook() const { return mCodebook; }

private:
    Matrix* mCodebook;
    int mWordCount;

    static log4cpp::Category& sLog;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
