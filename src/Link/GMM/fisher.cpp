/*
 * Encodes samples as a Fisher vector against a caller-owned gaussian_mixture. set_model binds the
 * model, sizes the vector from the chosen gradient blocks and caches the reciprocals of the
 * weights and of the standard deviations. compute resets the model's accumulators, runs every
 * sample through accumulate_statistics, and builds the weight, mean and variance blocks from s0,
 * s1 and s2. alpha_and_lp_normalization then applies the signed power and the Lp scaling in place.
 * set_model must come before compute, and compute overwrites whatever statistics the model held.
 */
#include "Link/GMM/fisher.h"

#include "Link/GMM/gmm_assert.h"
#include "Link/GMM/simd.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace {

// Square root taken in single precision whatever T is: the encoder's factors
// have always been formed this way, and stored Fisher vectors depend on it.
template <class T>
T float_sqrt(float v)
{
    return static_cast<T>(std::sqrt(v));
}

} // namespace

void fisher_param::print() const
{
    std::cout << "  grad_weights = " << (grad_weights ? 1 : 0) << "\n"
              << "  grad_means = " << (grad_means ? 1 : 0) << "\n"
              << "  grad_variances = " << (grad_variances ? 1 : 0) << "\n"
              << "  alpha = " << static_cast<double>(alpha) << "\n"
              << "  pnorm = " << static_cast<double>(pnorm) << std::endl;
}

template <class T>
fisher<T>::fisher(const fisher_param& _param) : param(_param)
{
    GMM_ASSERT((param.alpha>0.0) && (param.alpha<=1.0));
}

template <class T>
fisher<T>::~fisher()
{
    delete[] inv_coef;
    delete[] inv_std;
}

template <class T>
void fisher<T>::set_model(gaussian_mixture<T>& _gmm)
{
    gmm = &_gmm;
    ngauss = gmm->n_gauss();
    ndim = gmm->n_dim();
    // With every block on, 2 Gaussians and 3 dimensions give 2 + 6 + 6 = 14 values.
    fv_dim = 0;
    if (param.grad_weights)
        fv_dim += ngauss;
    if (param.grad_means)
        fv_dim += ngauss * ndim;
    if (param.grad_variances)
        fv_dim += ngauss * ndim;

    delete[] inv_coef;
    inv_coef = new T[ngauss > 0 ? ngauss : 0];
    for (int j = 0; j < ngauss; ++j) {
        // A loaded model may hold a zero weight, which stops the process here.
        GMM_ASSERT(gmm->coef[j]>0.0);
        inv_coef[j] = T(1) / gmm->coef[j];
    }

    delete[] inv_std;
    // Stays null when only the weight block is requested, since only the mean block reads it.
    inv_std = nullptr;
    if (param.grad_means || param.grad_variances) {
        inv_std = new T[ngauss > 0 && ndim > 0 ? static_cast<long>(ngauss) * ndim : 0];
        for (int j = 0; j < ngauss; ++j) {
            const T* var_j = gmm->var[j];
            T* inv_std_j = inv_std + static_cast<long>(j) * ndim;
            for (int k = ndim - 1; k >= 0; --k) {
                GMM_ASSERT(var_j[k]>0.0);
                // For example, a variance of 4 gives 0.5.
                inv_std_j[k] = T(1) / float_sqrt<T>(static_cast<float>(var_j[k]));
            }
        }
    }
}

template <class T>
int fisher<T>::compute(const std::vector<T*>& x, const std::vector<T>& wghx, T* fv)
{
    GMM_ASSERT(gmm);
    GMM_ASSERT(x.size()==wghx.size());
    T wghsum = 0;
    for (T w : wghx)
        wghsum += w;
    GMM_ASSERT(wghsum>0);

    // The posteriors of every sample enter with weight 1: only the weights'
    // sum scales the result.
    const bool need_s1 = param.grad_means || param.grad_variances;
    // Discards any statistics from a training run in progress, so encoding and em cannot
    // interleave on one model.
    gmm->reset_stat_acc();
    for (T* sample : x)
        gmm->accumulate_statistics(sample, true, need_s1, param.grad_variances);

    const T* s0 = gmm->s0;
    T* out = fv;
    if (param.grad_weights) {
        for (int k = 0; k < ngauss; ++k) {
            // Gives s0[k] * sqrt(coef[k]) / wghsum; with s0 = 3, coef = 0.25 and wghsum = 4, q = 2
            // and the value is 3/8.
            const T q = float_sqrt<T>(static_cast<float>(inv_coef[k]));
            out[k] = s0[k] / (q * wghsum);
        }
        out += ngauss;
    }
    if (param.grad_means) {
        for (int k = 0; k < ngauss; ++k) {
            const T q = float_sqrt<T>(static_cast<float>(inv_coef[k]));
            const T factor = q / wghsum;
            const T* s1_k = gmm->s1[k];
            const T* mean_k = gmm->mean[k];
            const T* inv_std_k = inv_std + static_cast<long>(k) * ndim;
            const T s0_k = s0[k];
            for (int d = 0; d < ndim; ++d)
                out[d] = ((s1_k[d] - mean_k[d] * s0_k) * factor) * inv_std_k[d];
            out += ndim;
        }
    }
    if (param.grad_variances) {
        for (int k = 0; k < ngauss; ++k) {
            const T r = float_sqrt<T>(0.5f * static_cast<float>(inv_coef[k]));
            const T factor = r / wghsum;
            const T* s1_k = gmm->s1[k];
            const T* s2_k = gmm->s2[k];
            const T* mean_k = gmm->mean[k];
            const T* var_k = gmm->var[k];
            const T s0_k = s0[k];
            for (int d = 0; d < ndim; ++d) {
                const T m = mean_k[d];
                // Expands the sum of gamma * (x - m)^2 as m^2 s0 - 2 m s1 + s2, divides it by the
                // variance, subtracts s0 and scales by sqrt(coef / 2) / wghsum.
                out[d] = (((m * (m * s0_k + T(-2) * s1_k[d]) + s2_k[d]) / var_k[d]) - s0_k) * factor;
            }
            out += ndim;
        }
    }

    alpha_and_lp_normalization(fv);
    return 0;
}

template <class T>
int fisher<T>::compute(const std::vector<T*>& x, T* fv)
{
    // Makes wghsum the sample count, so an empty x fails the assertion on the weight sum.
    const std::vector<T> ones(x.size(), T(1));
    return compute(x, ones, fv);
}

template <class T>
void fisher<T>::alpha_and_lp_normalization(T* fv) const
{
    const T a = static_cast<T>(param.alpha);
    // alpha 1 leaves values unchanged; 0.5 takes a signed square root, turning -4 into -2.
    if (!equal(a, T(1))) {
        if (equal(a, T(0.5))) {
            for (int i = 0; i < fv_dim; ++i)
                fv[i] = fv[i] < 0 ? -std::sqrt(-fv[i]) : std::sqrt(fv[i]);
        } else {
            for (int i = 0; i < fv_dim; ++i)
                fv[i] = fv[i] < 0 ? -std::pow(-fv[i], a) : std::pow(fv[i], a);
        }
    }

    const T p = static_cast<T>(param.pnorm);
    // pnorm 0 leaves the vector without length normalisation.
    if (equal(p, T(0)))
        return;
    T n = 0;
    if (equal(p, T(1))) {
        for (int i = 0; i < fv_dim; ++i)
            n += std::abs(fv[i]);
    } else if (equal(p, T(2))) {
        n = std::sqrt(simd::dot_product(fv_dim, fv, fv));
    } else {
        T sum = 0;
        for (int i = 0; i < fv_dim; ++i)
            sum += std::pow(std::abs(fv[i]), p);
        n = static_cast<T>(std::pow(static_cast<double>(sum), 1.0 / static_cast<double>(p)));
    }
    // An all-zero vector is left as it is, so there is no division by zero.
    if (n > 0)
        simd::scale(fv_dim, fv, T(1) / n);
}

template <class T>
bool fisher<T>::equal(T a, T b)
{
    // The tolerance is absolute, about 1.2e-7 for float, which suits the small settings compared
    // here.
    return std::abs(a - b) < std::numeric_limits<T>::epsilon();
}

template class fisher<float>;
template class fisher<double>;
