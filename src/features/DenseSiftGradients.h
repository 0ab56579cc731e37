#pragma once

// The raw material of dense SIFT: the gradient of one channel plane, taken
// with first Gaussian derivatives at scale sigma (truncation 3.0), turned
// either into eight orientations directly (for the "dift" descriptors) or
// into a magnitude and an angle that the dense SIFT code bins itself (for
// "dixt"). Dense SIFT takes the derivatives (DenseSiftDerivatives) and makes
// the rows of its planes one at a time from them (DenseSiftOrientedGradientsRow,
// DenseSiftGradientRow), so that no whole orientation plane is held. The
// whole-plane forms, DenseSiftOrientedGradients and DenseSiftGradient, are
// built on the same row functions; they remain the named functions of these
// steps and give the tests whole planes to pool by matrix products as a
// reference for the pooling row by row.
//
// Outputs cover the input's inner pixels and have no border. An output
// pointer that is null on entry receives a new array of the input's width and
// height, owned by the caller; a non-null one must point to an array of
// exactly that size, which is overwritten. An output of another size is
// refused with an ERROR and nothing is written or created, so that a caller's
// mistake never writes past an array.

#include "arrays/Array2dTem.h"

namespace Oskavi {
namespace Core {
namespace Feature {

// The orientation planes, by index, with v+ = max(v, 0) (a NaN gives 0),
// c = 0.7071067811865476, P = Lx c + Ly c and Q = Lx (-c) + Ly c:
//   0: Ly+   1: P+   2: Lx+   3: Q+   4: (-Ly)+   5: (-P)+   6: (-Lx)+   7: (-Q)+
// so planes k and k + 4 hold the two signs of one directional derivative:
// +y, the +x/+y diagonal, +x, the -x/+y diagonal. The pooling keeps this index
// order inside every cell of a descriptor, so it is part of the descriptor
// layout and must not become a sweep of angles.
void DenseSiftOrientedGradients(Array::Array2dScalarReal64* (&planes)[8],
                                Array::Array2dScalarReal64* input, double sigma);

// magnitude = sqrt(Lx Lx + Ly Ly); angle = atan2(Ly, Lx) in radians, -pi to
// pi, with a NaN replaced by 0.
void DenseSiftGradient(Array::Array2dScalarReal64*& magnitude,
                       Array::Array2dScalarReal64*& angle, Array::Array2dScalarReal64* input,
                       double sigma);

// The pieces of both, for a caller that works through the image row by row
// (dense SIFT itself):
// the derivatives Lx and Ly (new border-free planes of the input's size,
// owned by the caller; both null when they could not be made, after the
// filter's or the allocator's message), and one row of the outputs above
// from one row of Lx (gx) and Ly (gy), width values each.
void DenseSiftDerivatives(Array::Array2dScalarReal64*& lx, Array::Array2dScalarReal64*& ly,
                          Array::Array2dScalarReal64* input, double sigma);
void DenseSiftOrientedGradientsRow(double* const (&rows)[8], const double* gx, const double* gy,
                                   int width);
void DenseSiftGradientRow(double* magnitude, double* angle, const double* gx, const double* gy,
                          int width);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
