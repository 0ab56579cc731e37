#include "Link/GMM/gmm.h"

#include "Link/GMM/gmm_assert.h"
#include "Link/GMM/simd.h"
#include "Link/GMM/stat.h"

#include <sys/types.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace {

// ln(2 pi)
const double log_2pi = 1.8378770664093453;

template <class T>
T** new_matrix(int rows, int cols, T value)
{
    T** m = new T*[rows];
    for (int k = 0; k < rows; ++k) {
        m[k] = new T[cols];
        for (int d = 0; d < cols; ++d)
            m[k][d] = value;
    }
    return m;
}

// Releases the rows that are still there, then the row table.
template <class T>
void delete_matrix(T**& m, int rows)
{
    if (!m)
        return;
    for (int k = 0; k < rows; ++k)
        delete[] m[k];
    delete[] m;
    m = nullptr;
}

template <class T>
void delete_array(T*& a)
{
    delete[] a;
    a = nullptr;
}

// Working store of one value per Gaussian for the per-sample evaluation: on
// the stack for the usual model sizes, so that training and encoding do not
// allocate once per sample.
template <class T>
class gauss_scratch
{
public:
    explicit gauss_scratch(int n)
    {
        if (n > static_cast<int>(sizeof(local) / sizeof(T))) {
            heap.reset(new T[n]);
            values = heap.get();
        }
    }
    gauss_scratch(const gauss_scratch&) = delete;
    gauss_scratch& operator=(const gauss_scratch&) = delete;

    T* get() { return values; }

private:
    T local[256];
    std::unique_ptr<T[]> heap;
    T* values = local;
};

struct file_closer
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

template <class T>
bool write_values(std::FILE* f, const T* values, int count)
{
    return std::fwrite(values, sizeof(T), count, f) == static_cast<std::size_t>(count);
}

template <class T>
bool read_values(std::FILE* f, T* values, int count)
{
    return std::fread(values, sizeof(T), count, f) == static_cast<std::size_t>(count);
}

// A stored weight may be 0 (a Gaussian that takes no part), never negative or
// not a number; a stored variance must be a positive finite number, since its
// logarithm and reciprocal enter every evaluation.
template <class T>
bool valid_coefficient(T c)
{
    return c >= 0 && std::isfinite(c);
}

template <class T>
bool valid_variances(const T* v, int count)
{
    for (int d = 0; d < count; ++d)
        if (!(v[d] > 0) || !std::isfinite(v[d]))
            return false;
    return true;
}

} // namespace

void em_param::print() const
{
    std::cout << "  max_iter = " << max_iter << "\n"
              << "  alpha = " << static_cast<double>(alpha) << "\n"
              << "  llh_diff_thr = " << static_cast<double>(llh_diff_thr) << "\n"
              << "  min_gamma = " << static_cast<double>(min_gamma) << "\n"
              << "  variance_floor = " << static_cast<double>(variance_floor) << "\n"
              << "  variance_floor_factor = " << static_cast<double>(variance_floor_factor) << std::endl;
}

// ---------------------------------------------------------------------------
// Construction and parameters

template <class T>
gaussian_mixture<T>::gaussian_mixture(const em_param& _settings, int _ngauss, int _ndim)
    : settings(_settings), ngauss(_ngauss), ndim(_ndim)
{
    init();
}

template <class T>
gaussian_mixture<T>::gaussian_mixture(int _ngauss, int _ndim) : ngauss(_ngauss), ndim(_ndim)
{
    set_default_settings();
    init();
}

template <class T>
gaussian_mixture<T>::gaussian_mixture(const char* path)
{
    set_default_settings();
    int err = load(path);
    GMM_ASSERT(err==0);
}

template <class T>
gaussian_mixture<T>::~gaussian_mixture()
{
    clean();
}

template <class T>
void gaussian_mixture<T>::set_default_settings()
{
    settings.max_iter = 100;
    settings.alpha = 100.0f;
    settings.llh_diff_thr = 0.001f;
    settings.min_gamma = 0.0001f;
    settings.variance_floor = 1e-9f;
    settings.variance_floor_factor = 0.01f;
}

template <class T>
void gaussian_mixture<T>::init()
{
    clean();
    ndim_log_2pi = static_cast<T>(ndim * log_2pi);
    if (ngauss <= 0 || ndim <= 0)
        return;

    mean = new_matrix(ngauss, ndim, T(0));
    var = new_matrix(ngauss, ndim, T(1));
    coef = new T[ngauss];
    const T equal_weight = T(1) / static_cast<T>(ngauss);
    for (int k = 0; k < ngauss; ++k)
        coef[k] = equal_weight;
    log_coef = new T[ngauss];
    log_var_sum = new double[ngauss];
    inv_var = new_matrix(ngauss, ndim, T(0));
    // A model built with counts can be evaluated at once (as equal standard
    // normal components) instead of reading unset derived values.
    precompute_aux_var();
}

template <class T>
void gaussian_mixture<T>::set_mean(const std::vector<T*>& _mean)
{
    GMM_ASSERT((int)_mean.size()==ngauss);
    for (int k = 0; k < ngauss; ++k)
        for (int d = 0; d < ndim; ++d)
            mean[k][d] = _mean[k][d];
}

template <class T>
void gaussian_mixture<T>::set_variance(const std::vector<T*>& _var)
{
    GMM_ASSERT((int)_var.size()==ngauss);
    const T floor = static_cast<T>(settings.variance_floor);
    for (int k = 0; k < ngauss; ++k)
        for (int d = 0; d < ndim; ++d)
            var[k][d] = settings.variance_floor > _var[k][d] ? floor : _var[k][d];
}

template <class T>
void gaussian_mixture<T>::set_mixing_coefficients(const std::vector<T>& _coef)
{
    GMM_ASSERT((int)_coef.size()==ngauss);
    T sum = 0;
    for (int k = ngauss - 1; k >= 0; --k)
        sum += _coef[k];
    GMM_ASSERT(sum>0.0);
    for (int k = 0; k < ngauss; ++k)
        coef[k] = _coef[k] / sum;
}

template <class T>
void gaussian_mixture<T>::set(const std::vector<T*>& _mean, const std::vector<T*>& _var,
                              const std::vector<T>& _coef)
{
    set_mean(_mean);
    set_variance(_var);
    set_mixing_coefficients(_coef);
    precompute_aux_var();
    reset_stat_acc();
}

template <class T>
void gaussian_mixture<T>::precompute_aux_var()
{
    if (!coef || !var)
        return;
    for (int k = 0; k < ngauss; ++k) {
        log_coef[k] = std::log(coef[k]);
        const T* var_k = var[k];
        double sum = 0.0;
        for (int d = ndim - 1; d >= 0; --d)
            sum += std::log(static_cast<double>(var_k[d]));
        log_var_sum[k] = sum;
        T* inv_var_k = inv_var[k];
        for (int d = 0; d < ndim; ++d)
            inv_var_k[d] = T(1) / var_k[d];
    }
}

// ---------------------------------------------------------------------------
// Evaluation

template <class T>
T gaussian_mixture<T>::log_gauss(int k, const T* x) const
{
    const T mahalanobis = simd::weighted_l2_sq(ndim, x, mean[k], inv_var[k]);
    // The bracket is formed in double (for float from the widened terms) and
    // only the product with -0.5 is taken in T.
    const T bracket = static_cast<T>((static_cast<double>(ndim_log_2pi) + log_var_sum[k]) +
                                     static_cast<double>(mahalanobis));
    return T(-0.5) * bracket;
}

template <class T>
T gaussian_mixture<T>::log_p(const T* x, T* lp) const
{
    // A mixture without components has density 0 everywhere.
    if (ngauss <= 0 || !mean)
        return -std::numeric_limits<T>::infinity();

    gauss_scratch<T> scratch(lp ? 0 : ngauss);
    const bool want_posteriors = lp != nullptr;
    if (!want_posteriors)
        lp = scratch.get();
    for (int k = 0; k < ngauss; ++k)
        lp[k] = log_gauss(k, x);
    simd::add(ngauss, lp, log_coef);

    T m = lp[0];
    for (int k = 1; k < ngauss; ++k)
        if (lp[k] > m)
            m = lp[k];
    T s = 0;
    for (int k = 0; k < ngauss; ++k)
        s += std::exp(lp[k] - m);
    const T L = static_cast<T>(std::log(static_cast<double>(s)) + static_cast<double>(m));

    if (want_posteriors)
        simd::offset(ngauss, lp, -L);
    return L;
}

template <class T>
T gaussian_mixture<T>::posterior(const T* x, T* p) const
{
    const T L = log_p(x, p);
    T sum = 0;
    for (int k = 0; k < ngauss; ++k) {
        p[k] = std::exp(p[k]);
        sum += p[k];
    }
    if (sum > 0)
        simd::scale(ngauss, p, T(1) / sum);
    return L;
}

template <class T>
T gaussian_mixture<T>::log_likelihood(const std::vector<T*>& samples) const
{
    T sum = 0;
    for (T* x : samples)
        sum += log_p(x, nullptr);
    return static_cast<T>(sum / static_cast<double>(samples.size()));
}

template <class T>
void gaussian_mixture<T>::print(bool print_coef, bool print_mean, bool print_var) const
{
    GMM_ASSERT(print_coef || print_mean || print_var);
    if (!coef)
        return;
    for (int k = 0; k < ngauss; ++k) {
        if (print_coef)
            std::cout << " coef[" << k << "] = " << coef[k] << "\n";
        if (print_mean) {
            std::cout << " mean[" << k << "] = [";
            for (int d = 0; d < ndim; ++d)
                std::cout << " " << mean[k][d];
            std::cout << " ]\n";
        }
        if (print_var) {
            std::cout << " variance[" << k << "] = [";
            for (int d = 0; d < ndim; ++d)
                std::cout << " " << var[k][d];
            std::cout << " ]\n";
        }
    }
    std::cout.flush();
}

template <class T>
void gaussian_mixture<T>::clean()
{
    delete_array(coef);
    delete_array(log_coef);
    delete_array(log_var_sum);
    delete_array(var_floor);
    delete_matrix(mean, ngauss);
    delete_matrix(var, ngauss);
    delete_matrix(inv_var, ngauss);
    release_stat_acc();
}

template <class T>
void gaussian_mixture<T>::release_stat_acc()
{
    delete_array(s0);
    delete_matrix(s1, ngauss);
    delete_matrix(s2, ngauss);
}

// ---------------------------------------------------------------------------
// Training

template <class T>
void gaussian_mixture<T>::reset_stat_acc()
{
    release_stat_acc();
    if (ngauss <= 0)
        return;
    s0 = new T[ngauss];
    for (int k = 0; k < ngauss; ++k)
        s0[k] = 0;
    const int n = ndim > 0 ? ndim : 0;
    s1 = new_matrix(ngauss, n, T(0));
    s2 = new_matrix(ngauss, n, T(0));
}

template <class T>
T gaussian_mixture<T>::accumulate_statistics(const T* x, bool to_s0, bool to_s1, bool to_s2)
{
    gauss_scratch<T> scratch(ngauss);
    T* gamma = scratch.get();
    const T L = posterior(x, gamma);

    // The soft count takes every posterior, however small; the sums of the
    // samples only those that reach min_gamma.
    if (to_s0)
        simd::add(ngauss, s0, gamma);
    if (to_s1 || to_s2) {
        for (int k = 0; k < ngauss; ++k) {
            const T g = gamma[k];
            if (settings.min_gamma > g)
                continue;
            if (to_s1 && to_s2)
                simd::accumulate_stat(ndim, s1[k], s2[k], x, g);
            else if (to_s1)
                simd::add(ndim, s1[k], x, g);
            else
                simd::add2(ndim, s2[k], x, g);
        }
    }
    return L;
}

template <class T>
void gaussian_mixture<T>::compute_variance_floor(const std::vector<T*>& samples)
{
    delete_array(var_floor);
    var_floor = new T[ndim > 0 ? ndim : 0];
    sample_variance(samples, var_floor, ndim);
    const T absolute_floor = static_cast<T>(settings.variance_floor);
    for (int d = 0; d < ndim; ++d) {
        const T v = var_floor[d] * settings.variance_floor_factor;
        var_floor[d] = v > settings.variance_floor ? v : absolute_floor;
    }
}

template <class T>
void gaussian_mixture<T>::update_model()
{
    if (!s0 || !s1 || !s2 || !mean)
        return;
    const T absolute_floor = static_cast<T>(settings.variance_floor);

    for (int k = 0; k < ngauss; ++k) {
        const T r = T(1) / s0[k];
        // A Gaussian whose soft count is 0 (every posterior underflowed) has no
        // estimate: it keeps its mean and variance instead of turning into
        // 0/0. Its weight still follows from alpha below.
        if (!std::isfinite(r))
            continue;

        delete[] mean[k];
        mean[k] = s1[k];
        s1[k] = nullptr;
        simd::scale(ndim, mean[k], r);

        delete[] var[k];
        var[k] = s2[k];
        s2[k] = nullptr;
        simd::scale(ndim, var[k], r);
        simd::sub2(ndim, var[k], mean[k]);

        T* var_k = var[k];
        for (int d = 0; d < ndim; ++d) {
            const T floor = var_floor ? var_floor[d] : absolute_floor;
            if (!(var_k[d] > floor))
                var_k[d] = floor;
        }
    }

    simd::offset(ngauss, s0, static_cast<T>(settings.alpha));
    delete[] coef;
    coef = s0;
    s0 = nullptr;
    T sum = 0;
    for (int k = 0; k < ngauss; ++k)
        sum += coef[k];
    simd::scale(ngauss, coef, T(1) / sum);

    // The accumulators are consumed; any rows not taken over go with them.
    release_stat_acc();
}

template <class T>
void gaussian_mixture<T>::em(const std::vector<T*>& samples)
{
    const int N = static_cast<int>(samples.size());
    nsamples = N;
    compute_variance_floor(samples);

    std::cout << "  Number of Gaussians: " << ngauss << "\n"
              << "  Number of samples: " << N << "\n"
              << "  Sample dimensions: " << ndim << "\n"
              << std::endl;
    if (settings.max_iter < 1)
        return;

    double llh_first = 0.0;
    double llh_previous = 0.0;
    for (int t = 0;;) {
        precompute_aux_var();
        reset_stat_acc();
        double sum = 0.0;
        for (T* x : samples)
            sum += accumulate_statistics(x, true, true, true);
        const double llh = sum / N;

        if (t == 0) {
            std::cout << "  iter 0, avg. llh = " << llh << std::endl;
            llh_first = llh;
        } else {
            // The gain of this iteration relative to the whole gain so far.
            const double rel = (llh - llh_previous) / (llh - llh_first);
            std::cout << "  iter " << t << ", avg. llh = " << llh << " (" << std::showpos << rel
                      << std::noshowpos << ")" << std::endl;
            if (static_cast<double>(settings.llh_diff_thr) > rel)
                return;
        }
        llh_previous = llh;

        ++t;
        update_model();
        if (t >= settings.max_iter) {
            precompute_aux_var();
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Model file: two 32-bit counts, then per Gaussian the coefficient, the ndim
// means and the ndim variances, all in the machine's native representation.

template <class T>
int gaussian_mixture<T>::save(const char* path) const
{
    if (!path || !*path || ngauss < 0 || ndim < 0)
        return -1;
    // Components must have their arrays; a model without components is just the header.
    if (ngauss > 0 && (!coef || !mean || !var))
        return -1;

    // Written beside the target and renamed over it, so that a failed save
    // never leaves a partial model under the real name.
    const std::string target(path);
    const std::string temporary = target + ".tmp" + std::to_string(static_cast<long>(getpid()));
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f)
        return -1;

    const std::int32_t header[2] = {ngauss, ndim};
    bool ok = write_values(f, header, 2);
    for (int k = 0; ok && k < ngauss; ++k)
        ok = write_values(f, &coef[k], 1) && write_values(f, mean[k], ndim) && write_values(f, var[k], ndim);
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        std::remove(temporary.c_str());
        return -1;
    }
    return 0;
}

template <class T>
int gaussian_mixture<T>::load(const char* path)
{
    if (!path)
        return -1;
    file_handle f(std::fopen(path, "rb"));
    if (!f)
        return -1;

    std::int32_t header[2];
    if (!read_values(f.get(), header, 2))
        return -1;
    const int file_ngauss = header[0];
    const int file_ndim = header[1];
    if (file_ngauss < 0 || file_ndim < 0 || (file_ngauss > 0 && file_ndim == 0))
        return -1;

    // The counts must not promise more than the file holds: that bounds what
    // is allocated by the size of the file itself.
    if (fseeko(f.get(), 0, SEEK_END) != 0)
        return -1;
    const off_t file_size = ftello(f.get());
    if (file_size < 8 || fseeko(f.get(), 8, SEEK_SET) != 0)
        return -1;
    const std::uint64_t record_bytes = (1 + 2 * static_cast<std::uint64_t>(file_ndim)) * sizeof(T);
    if (static_cast<std::uint64_t>(file_ngauss) > static_cast<std::uint64_t>(file_size - 8) / record_bytes)
        return -1;

    // Read into a model of its own, so that a failure leaves this one as it was.
    gaussian_mixture<T> loaded(settings, file_ngauss, file_ndim);
    bool any_weight = false;
    for (int k = 0; k < file_ngauss; ++k) {
        if (!read_values(f.get(), &loaded.coef[k], 1) || !read_values(f.get(), loaded.mean[k], file_ndim) ||
            !read_values(f.get(), loaded.var[k], file_ndim))
            return -1;
        if (!valid_coefficient(loaded.coef[k]) || !valid_variances(loaded.var[k], file_ndim))
            return -1;
        any_weight = any_weight || loaded.coef[k] > 0;
    }
    // Components that all weigh nothing make no distribution.
    if (file_ngauss > 0 && !any_weight)
        return -1;
    if (std::fclose(f.release()) != 0)
        return -1;

    swap_contents(loaded);
    precompute_aux_var();
    reset_stat_acc();
    return 0;
}

// Exchanges parameters, derived values, training state and counts; the
// settings and the sample count of the last training run stay.
template <class T>
void gaussian_mixture<T>::swap_contents(gaussian_mixture& other)
{
    std::swap(mean, other.mean);
    std::swap(var, other.var);
    std::swap(coef, other.coef);
    std::swap(s0, other.s0);
    std::swap(s1, other.s1);
    std::swap(s2, other.s2);
    std::swap(inv_var, other.inv_var);
    std::swap(var_floor, other.var_floor);
    std::swap(log_coef, other.log_coef);
    std::swap(log_var_sum, other.log_var_sum);
    std::swap(ngauss, other.ngauss);
    std::swap(ndim, other.ndim);
    std::swap(ndim_log_2pi, other.ndim_log_2pi);
}

template class gaussian_mixture<float>;
template class gaussian_mixture<double>;
