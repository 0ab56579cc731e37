/*
 * Computes per-dimension means and unbiased variances over a set of sample pointers, summing in
 * double, and standardizes samples in place or undoes it. The two-argument variance overload finds
 * its own mean first. standardize writes the mean and the variance through the caller's arrays
 * before it rewrites the samples. Too few samples stop the process through GMM_ASSERT.
 */
#include "Link/GMM/stat.h"

#include "Link/GMM/gmm_assert.h"

#include <cmath>

template <class T>
void sample_mean(const std::vector<T*>& samples, T* mean, int ndim)
{
    const int N = static_cast<int>(samples.size());
    // An empty set aborts here, before 1.0/N could divide by zero.
    GMM_ASSERT(N>0);

    // A non-positive ndim gives an empty accumulator and every dimension loop is skipped.
    std::vector<double> acc(ndim > 0 ? ndim : 0, 0.0);
    // Samples are summed from last to first, and that order fixes the rounding of the result.
    for (int i = N - 1; i >= 0; --i) {
        const T* x = samples[i];
        for (int d = 0; d < ndim; ++d)
            acc[d] += x[d];
    }
    // One reciprocal replaces a division per dimension; for example N = 4 multiplies each sum by
    // 0.25.
    const double r = 1.0 / N;
    for (int d = 0; d < ndim; ++d)
        mean[d] = static_cast<T>(acc[d] * r);
}

template <class T>
void sample_variance(const std::vector<T*>& samples, const T* mean, T* var, int ndim)
{
    const int N = static_cast<int>(samples.size());
    // Needs two samples because the divisor is N-1.
    GMM_ASSERT(N>1);

    std::vector<double> acc(ndim > 0 ? ndim : 0, 0.0);
    for (int i = N - 1; i >= 0; --i) {
        const T* x = samples[i];
        for (int d = 0; d < ndim; ++d) {
            // The square is formed in T and only then widened.
            const T diff = x[d] - mean[d];
            const T sq = diff * diff;
            acc[d] += sq;
        }
    }
    // For example N = 2 gives r = 1, so each variance is the plain sum of squares.
    const double r = 1.0 / (N - 1);
    for (int d = 0; d < ndim; ++d)
        var[d] = static_cast<T>(acc[d] * r);
}

template <class T>
void sample_variance(const std::vector<T*>& samples, T* var, int ndim)
{
    std::vector<T> mean(ndim > 0 ? ndim : 0);
    // The mean lives only in this temporary and is discarded after the variance is taken.
    sample_mean(samples, mean.data(), ndim);
    sample_variance(samples, static_cast<const T*>(mean.data()), var, ndim);
}

template <class T>
void standardize(std::vector<T*>& samples, T* mean, T* var, int ndim)
{
    sample_mean(samples, mean, ndim);
    sample_variance(samples, static_cast<const T*>(mean), var, ndim);

    std::vector<T> factor(ndim > 0 ? ndim : 0);
    // A zero variance gives factor 0, so a constant dimension becomes 0 instead of dividing by
    // zero. For example var = 4 gives factor 0.5, and then x = 5 with mean 3 becomes 1.
    for (int d = 0; d < ndim; ++d)
        factor[d] = var[d] > 0 ? static_cast<T>(1.0 / std::sqrt(static_cast<double>(var[d]))) : T(0);

    for (T* x : samples)
        for (int d = 0; d < ndim; ++d)
            x[d] = (x[d] - mean[d]) * factor[d];
}

template <class T>
void destandardize(std::vector<T*>& samples, const T* mean, const T* variance, int ndim)
{
    GMM_ASSERT(mean && variance);

    std::vector<T> deviation(ndim > 0 ? ndim : 0);
    for (int d = 0; d < ndim; ++d)
        deviation[d] = std::sqrt(variance[d]);

    // For a constant dimension the deviation is 0, so x*0 + mean gives back the mean, which was
    // that dimension's constant value.
    for (T* x : samples)
        for (int d = 0; d < ndim; ++d)
            x[d] = x[d] * deviation[d] + mean[d];
}

// These explicit instantiations back the extern template declarations in stat.h.
template void sample_mean<float>(const std::vector<float*>&, float*, int);
template void sample_mean<double>(const std::vector<double*>&, double*, int);
template void sample_variance<float>(const std::vector<float*>&, const float*, float*, int);
template void sample_variance<double>(const std::vector<double*>&, const double*, double*, int);
template void sample_variance<float>(const std::vector<float*>&, float*, int);
template void sample_variance<double>(const std::vector<double*>&, double*, int);
template void standardize<float>(std::vector<float*>&, float*, float*, int);
template void standardize<double>(std::vector<double*>&, double*, double*, int);
template void destandardize<float>(std::vector<float*>&, const float*, const float*, int);
template void destandardize<double>(std::vector<double*>&, const double*, const double*, int);
