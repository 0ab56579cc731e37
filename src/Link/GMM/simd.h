#pragma once

// Small array kernels under the Gaussian mixture model, its training and the
// Fisher-vector encoder. Every kernel exists for float and for double.
//
// A kernel takes the 128-bit vector path when n is a multiple of the vector
// width (4 floats, 2 doubles; 0 counts as a multiple) and otherwise a scalar
// path over all n elements. The element-wise kernels give the same values on
// both paths. The reductions do not, and their order is fixed: the scalar path
// keeps one running sum from element 0 to n-1; the vector path keeps one
// running sum per lane (lane j takes elements j, j+w, j+2w, ...) and adds the
// lanes in order at the end. Arrays need no particular alignment.

namespace simd {

// sum of a[i]*b[i]
float dot_product(int n, const float* a, const float* b);
double dot_product(int n, const double* a, const double* b);

// sum of (a[i]-b[i])^2
float l2_sq(int n, const float* a, const float* b);
double l2_sq(int n, const double* a, const double* b);

// sum of ((a[i]-b[i])*(a[i]-b[i]))*w[i]
float weighted_l2_sq(int n, const float* a, const float* b, const float* w);
double weighted_l2_sq(int n, const double* a, const double* b, const double* w);

// x[i] = x[i]*s
void scale(int n, float* x, float s);
void scale(int n, double* x, double s);

// x[i] = x[i]+s
void offset(int n, float* x, float s);
void offset(int n, double* x, double s);

// x[i] = x[i]+y[i]
void add(int n, float* x, const float* y);
void add(int n, double* x, const double* y);

// x[i] = x[i]+s*y[i]
void add(int n, float* x, const float* y, float s);
void add(int n, double* x, const double* y, double s);

// x[i] = x[i]+(s*y[i])*y[i]
void add2(int n, float* x, const float* y, float s);
void add2(int n, double* x, const double* y, double s);

// x[i] = x[i]-y[i]
void sub(int n, float* x, const float* y);
void sub(int n, double* x, const double* y);

// x[i] = x[i]-y[i]*y[i]
void sub2(int n, float* x, const float* y);
void sub2(int n, double* x, const double* y);

// x[i] = x[i]*y[i]
void mult(int n, float* x, const float* y);
void mult(int n, double* x, const double* y);

// m1[i] += x[i]; m2[i] += x[i]*x[i]
void accumulate_stat(int n, float* m1, float* m2, const float* x);
void accumulate_stat(int n, double* m1, double* m2, const double* x);

// m1[i] += w*x[i]; m2[i] += (w*x[i])*x[i]
void accumulate_stat(int n, float* m1, float* m2, const float* x, float w);
void accumulate_stat(int n, double* m1, double* m2, const double* x, double w);

// m1[i] += x[i], as add(n, m1, x)
void accumulate_stat(int n, float* m1, const float* x);
void accumulate_stat(int n, double* m1, const double* x);

// m1[i] += w*x[i], as add(n, m1, x, w)
void accumulate_stat(int n, float* m1, const float* x, float w);
void accumulate_stat(int n, double* m1, const double* x, double w);

// acc[i] += (w*(x[i]-mean[i]))*(x[i]-mean[i])
void accumulate_stat_centered(int n, float* acc, const float* x, const float* mean, float w);
void accumulate_stat_centered(int n, double* acc, const double* x, const double* mean, double w);

// y[i] = (x[i]-mean[i])*istd[i]
void standardize(int n, float* y, const float* x, const float* mean, const float* istd);
void standardize(int n, double* y, const double* x, const double* mean, const double* istd);

} // namespace simd
