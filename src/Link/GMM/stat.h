#pragma once

#include <vector>

// Per-dimension statistics of a sample set and standardisation in place.
// A sample set is a vector of pointers, each to one sample of ndim values; the
// functions never own the samples. Sums over samples are kept in double
// whatever T is, so that long float sample sets do not lose precision.
// Instantiated for float and double.

// mean[d] = (sum of x[d]) / N; needs at least one sample.
template <class T>
void sample_mean(const std::vector<T*>& samples, T* mean, int ndim);

// var[d] = (sum of (x[d]-mean[d])^2) / (N-1); needs at least two samples.
template <class T>
void sample_variance(const std::vector<T*>& samples, const T* mean, T* var, int ndim);

// The same around the samples' own mean.
template <class T>
void sample_variance(const std::vector<T*>& samples, T* var, int ndim);

// Writes the mean and the variance (not the deviation), then replaces every
// value by (x[d]-mean[d])/sqrt(var[d]); a constant dimension becomes 0.
template <class T>
void standardize(std::vector<T*>& samples, T* mean, T* var, int ndim);

// Replaces every value by x[d]*sqrt(variance[d]) + mean[d].
template <class T>
void destandardize(std::vector<T*>& samples, const T* mean, const T* variance, int ndim);

extern template void sample_mean<float>(const std::vector<float*>&, float*, int);
extern template void sample_mean<double>(const std::vector<double*>&, double*, int);
extern template void sample_variance<float>(const std::vector<float*>&, const float*, float*, int);
extern template void sample_variance<double>(const std::vector<double*>&, const double*, double*, int);
extern template void sample_variance<float>(const std::vector<float*>&, float*, int);
extern template void sample_variance<double>(const std::vector<double*>&, double*, int);
extern template void standardize<float>(std::vector<float*>&, float*, float*, int);
extern template void standardize<double>(std::vector<double*>&, double*, double*, int);
extern template void destandardize<float>(std::vector<float*>&, const float*, const float*, int);
extern template void destandardize<double>(std::vector<double*>&, const double*, const double*, int);
