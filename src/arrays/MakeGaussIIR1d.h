#pragma once

// Design of recursive (infinite impulse response) Gaussian kernels.
//
// A recursive kernel of filter order N is a 1-row array of 2N + 1 taps
// c_N ... c_1, B, c_1 ... c_N: the filter y(n) = B x(n) + sum of c_k y(n - k)
// run forward, and the same with y(n + k) run backward. B + sum c_k = 1, so a
// constant passes unchanged.
//
// MakeGaussIIR1d takes a tabulated set of poles per filter order (and, for
// orders 3 to 5, per derivative order), searches the scale q at which the
// impulse response of the forward and backward pass has variance sigma^2,
// scales the poles by q and expands the polynomial they are the roots of.

#include "arrays/Array2dTem.h"

namespace Oskavi {
namespace Core {
namespace Array {

// A complex number: real part, then imaginary part.
struct complex
{
    double mRe;
    double mIm;
};

// Adds to coefficient a[N - i] the products of i poles (p[1] ... p[N]) whose
// largest index is j + 1 when called with m = i - 1 and z = p[j + 1]: m more
// poles are chosen, each below the one chosen before; z is the product so far.
void FilterCoef(int i, int N, complex* p, int m, int j, complex z, complex* a);

// A new recursive kernel of filter order N (5 at most; larger orders are taken
// as 5) for the derivative order d, whose forward and backward pass has the
// impulse-response standard deviation sigma; the caller owns it. A derivative
// order above 2 prints "MakeGaussIIR1d : derivative order too large" and uses
// the order-2 poles. Sigma that is not positive and finite, or a filter order
// below 1, is refused with an ERROR and a null result.
Array2dScalarReal64* MakeGaussIIR1d(double sigma, int d, int N);

// The scale q of the poles of MakeGaussIIR1d(sigma, d, N), for tests and
// diagnostics; 0 for the inputs MakeGaussIIR1d refuses.
double GaussIIR1dScale(double sigma, int d, int N);

// An order-3 recursive kernel in closed form, written into b[0] ... b[6].
void YvVfilterCoef(double sigma, double* b);

} // namespace Array
} // namespace Core
} // namespace Oskavi
