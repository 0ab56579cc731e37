#pragma once

#include "Link/GMM/gmm.h"

#include <vector>

// Settings of the Fisher-vector encoder. A plain record without defaults.
struct fisher_param
{
    bool grad_weights;   // include the gradients with respect to the mixing weights
    bool grad_means;     // include the gradients with respect to the means
    bool grad_variances; // include the gradients with respect to the variances
    float alpha;         // exponent of the power normalisation, 0 < alpha <= 1
    float pnorm;         // order p of the final Lp normalisation; 0 switches it off

    // Writes the five settings to standard output, one line each.
    void print() const;
};

// Encodes a set of samples as one Fisher vector against a Gaussian mixture:
// the chosen gradient blocks (weights, then means, then variances, each
// Gaussian-major), power-normalised and Lp-normalised. The model stays the
// caller's and serves one encoding at a time: compute uses its accumulators as
// working store. Preconditions are checked by assertions that stop the process.
// Instantiated for float and double.
template <class T>
class fisher
{
public:
    explicit fisher(const fisher_param& _param);
    ~fisher();

    fisher(const fisher&) = delete;
    fisher& operator=(const fisher&) = delete;

    // Binds the model and takes its per-Gaussian factors; run it again after
    // the model's parameters change.
    void set_model(gaussian_mixture<T>& _gmm);

    // Length of the Fisher vector.
    int dim() const { return fv_dim; }

    // Encodes the samples x into fv (dim() values). Only the sum of the sample
    // weights enters the encoding; returns 0.
    int compute(const std::vector<T*>& x, const std::vector<T>& wghx, T* fv);
    // The same with every sample weight 1.
    int compute(const std::vector<T*>& x, T* fv);

    // Power step with alpha, then Lp normalisation, in place over dim() values.
    void alpha_and_lp_normalization(T* fv) const;

    // True when |a - b| is below the machine epsilon of T.
    static bool equal(T a, T b);

private:
    fisher_param param;
    int ndim = 0;
    int ngauss = 0;
    int fv_dim = 0;
    gaussian_mixture<T>* gmm = nullptr;
    T* inv_coef = nullptr; // 1/coef[k]
    T* inv_std = nullptr;  // 1/sqrt(var[k][d]), Gaussian-major
};

extern template class fisher<float>;
extern template class fisher<double>;
