#pragma once

// DenseSiftRowPooling: the tent pooling of dense SIFT, done as the rows of the
// eight orientation planes come, top to bottom, instead of as two matrix
// products of whole planes. Sample (i, j) of sampled plane o is
//   sum over x of H_j(x) * (sum over y of V_i(y) * plane_o(y, x)),
// vertical x plane x horizontal with the windows of MakeDenseWindows (V_i
// along the height, H_j along the width), each sum taken over the window's
// pixels in increasing order. Only the rows of the vertical windows open at
// a time are held (a few rows of width values per orientation), never a
// whole plane, and the cost grows with the pixels times the window lengths
// instead of with the samples times the pixels.

#include "arrays/Array2dTem.h"
#include "arrays/ScratchAllocator.h"
#include "features/MakeDenseInterpolator.h"

#include <cstdint>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

class DenseSiftRowPooling
{
public:
    static const int sOrientations = 8;

    // The windows are copied. sampled: eight planes of vertical.windows.size()
    // rows and horizontal.windows.size() columns, the caller's, all zero; row
    // i of each is written when window i has seen its last row (a row whose
    // window is empty stays zero). The windows of horizontal must lie within
    // width.
    DenseSiftRowPooling(const DenseWindows& vertical, const DenseWindows& horizontal,
                        std::int64_t width, Array::Array2dScalarReal64* const (&sampled)[8]);

    // Adds row y of the eight planes (width values each). Rows come in
    // increasing order from 0, each once. The sums are counted with the
    // array blocks: std::bad_alloc when the memory guard refuses them.
    void AddRow(std::int64_t y, const double* const (&rows)[8]);

private:
    // Writes row `sample` of every sampled plane from its vertical sums.
    void PoolAlongX(std::int64_t sample, const double* sums);

    DenseWindows mVertical;
    DenseWindows mHorizontal;
    std::int64_t mWidth;
    Array::Array2dScalarReal64* mSampled[sOrientations];
    // The next vertical window to open, and the open ones in increasing
    // order with their sums (eight rows of width values, orientation by
    // orientation).
    std::int64_t mNextWindow;
    std::vector<std::int64_t> mOpen;
    std::vector<Array::ScratchVector<double>> mSums;
    // Sums of closed windows, kept for the next ones.
    std::vector<Array::ScratchVector<double>> mSpare;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
