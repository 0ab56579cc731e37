#pragma once

// Pieces shared by the codebook projection routines of InterestPointFeature:
// point positions as ints, the cells a point falls in, the reduced
// descriptors and views over blocks of rows.

#include "arrays/Array2dTem.h"
#include "arrays/InterestPointSelector.h"
#include "arrays/MatList.h"
#include "foundation/Timer.h"

#include <log4cpp/Category.hh>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

// A point coordinate truncated toward zero. Positions come from files, so a
// value no int can hold (or NaN) gives INT_MIN, which no cell accepts, instead
// of undefined behaviour.
int TruncatePosition(double v);

// The indices, in cell order, of the first cellCount selectors that accept the
// point (x, y) of an image area of width x height.
void AcceptingCells(const std::vector<Geometry::InterestPointSelector*>& selectors,
                    std::size_t cellCount, int x, int y, int width, int height,
                    std::vector<int>& cells);

// The modes that go to the quantizer slot instead of the projection.
bool IsQuantizerMode(const std::string& mode);

// Whether the list holds the difference statistics of a codebook of k
// codewords of d values: as its first three matrices the lower bounds, upper
// bounds and spreads of the residuals, each allocated and k x d.
bool HasDifferenceStatistics(const Core::Matrix::MatList* statistics, std::int64_t k,
                             std::int64_t d);

// The descriptors the projection measures: the matrix itself without a
// reduction matrix, else the product descriptors x reduction, new and held by
// `product`. Null when the product cannot be made (MatMul has said why).
// Then logs at DEBUG on `log`: with logSizes the height and width of the
// measured descriptors and of the codebook, and "Codebook projection (init)
// took: " with the time on the timer.
Array::Array2dScalarReal64* ReducedDescriptors(Array::Array2dScalarReal64* descriptors,
                                               const Array::Array2dScalarReal64* reduction,
                                               const Array::Array2dScalarReal64* codebook,
                                               std::unique_ptr<Array::Array2dScalarReal64>& product,
                                               Timer& timer, log4cpp::Category& log,
                                               bool logSizes);

// The distances between rows start .. start + rows - 1 of the descriptors and
// every codeword, one row per descriptor; null when they cannot be computed
// (logged).
std::unique_ptr<Array::Array2dScalarReal64>
BlockDistances(Array::Array2dScalarReal64* descriptors, std::int64_t start, std::int64_t rows,
               const Array::Array2dScalarReal64* codebook);

// One pass of the signature encodings over a row of k distances: takes the
// first codeword whose distance is strictly below all before it and below
// 9999999 (codeword 0 when there is none), overwrites that distance with the
// largest distance of the row plus 1, so that the next pass finds the next
// nearest, and returns the codeword taken.
std::int64_t TakeNearest(double* row, std::int64_t k);

// The codewords that the four passes of the signature encodings choose, in
// pass order, from a row of k distances. A pass takes the first codeword whose
// distance is strictly below all before it and below 9999999 (codeword 0 when
// there is none), then overwrites that distance with the largest distance of
// the row plus 1, so that the next pass finds the next nearest. Where the four
// nearest are found in one pass (four distances below 9999999, and a largest
// distance that adding 1 changes) the row stays as it was; otherwise the
// passes are made one by one and change it.
void FourNearest(double* row, std::int64_t k, std::int64_t (&chosen)[4]);

// cell[j] += values[j] for j below n. Two at a time where SSE2 is there: its
// packed add rounds exactly as the scalar add does.
inline void AddInto(double* cell, const double* values, std::int64_t n)
{
    std::int64_t j = 0;
#ifdef __SSE2__
    for (; j + 2 <= n; j += 2)
        _mm_storeu_pd(cell + j, _mm_add_pd(_mm_loadu_pd(cell + j), _mm_loadu_pd(values + j)));
#endif
    for (; j < n; ++j)
        cell[j] += values[j];
}

// values[j] = values[j] / divisor for j below n, a true division (never a
// product with 1 / divisor), two at a time where SSE2 is there.
inline void DivideBy(double* values, std::int64_t n, double divisor)
{
    std::int64_t j = 0;
#ifdef __SSE2__
    const __m128d d = _mm_set1_pd(divisor);
    for (; j + 2 <= n; j += 2)
        _mm_storeu_pd(values + j, _mm_div_pd(_mm_loadu_pd(values + j), d));
#endif
    for (; j < n; ++j)
        values[j] = values[j] / divisor;
}

// The soft-assignment weights of one point from its k distances to the
// codewords, into `weights` (not the distances themselves): the Gaussian
// kernel exp(-0.5 d^2 / sigma2) of every distance, divided by their sum, so
// that they add up to 1. When every weight underflows to 0, the weights are
// taken relative to the smallest distance instead (the same weights in exact
// arithmetic), which gives equally near codewords equal shares. The one rule
// of the "unc" projection and the uncertainty quantizer.
void KernelWeights(const double* distances, double* weights, std::int64_t k, double sigma2);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
