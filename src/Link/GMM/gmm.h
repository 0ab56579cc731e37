#pragma once

#include <vector>

// Settings of the expectation-maximisation training, copied into every model.
// A plain record: the model constructors that take no record fill in the
// defaults named below.
struct em_param
{
    int max_iter;                // largest number of model updates in one run (100)
    float alpha;                 // pseudo-count added to every soft count before the weights are renormalised (100)
    float llh_diff_thr;          // stop once the relative log-likelihood gain falls below it (0.001)
    float min_gamma;             // posteriors below it stay out of the first- and second-order statistics (0.0001)
    float variance_floor;        // absolute lower bound for variances (1e-9)
    float variance_floor_factor; // fraction of the sample variance used as per-dimension floor in training (0.01)

    // Writes the six settings to standard output, one line each.
    void print() const;
};

template <class T>
class fisher;

// A mixture of ngauss Gaussians with diagonal covariance over samples of ndim
// values. Holds the parameters, the training settings, values derived from the
// parameters for fast evaluation and the accumulators of soft statistics.
//
// Samples are passed as a single pointer or as a vector of pointers, one per
// sample; the model never takes them over. Every array the model holds is its
// own; get_mean, get_var and get_coef hand out the internal arrays themselves.
// Preconditions are checked by assertions that stop the process.
// Instantiated for float and double.
template <class T>
class gaussian_mixture
{
public:
    gaussian_mixture(const em_param& _settings, int _ngauss, int _ndim);
    gaussian_mixture(int _ngauss, int _ndim);
    // Loads the model file; the file must load.
    explicit gaussian_mixture(const char* path);
    ~gaussian_mixture();

    gaussian_mixture(const gaussian_mixture&) = delete;
    gaussian_mixture& operator=(const gaussian_mixture&) = delete;

    int n_gauss() const { return ngauss; }
    int n_dim() const { return ndim; }
    T** get_mean() { return mean; }
    T** get_var() { return var; }
    T* get_coef() { return coef; }

    // Read access to the training state: the variance floor of the last
    // training run, the number of its samples and the accumulators (each null
    // while absent).
    const T* get_var_floor() const { return var_floor; }
    int n_samples() const { return nsamples; }
    const T* get_s0() const { return s0; }
    T* const* get_s1() const { return s1; }
    T* const* get_s2() const { return s2; }

    // Allocates the parameter arrays for the current counts: means 0,
    // variances 1, equal weights (nothing when a count is 0).
    void init();

    void set_mean(const std::vector<T*>& _mean);
    // Copies the variances, raising each to at least the absolute floor.
    void set_variance(const std::vector<T*>& _var);
    // Copies the weights divided by their sum.
    void set_mixing_coefficients(const std::vector<T>& _coef);
    // All three, then makes the model ready for evaluation with empty accumulators.
    void set(const std::vector<T*>& _mean, const std::vector<T*>& _var, const std::vector<T>& _coef);

    // Recomputes log_coef, log_var_sum and inv_var from the parameters; needed
    // after the parameters were changed one by one.
    void precompute_aux_var();

    // Log density of Gaussian k at x.
    T log_gauss(int k, const T* x) const;
    // Log density of the mixture at x; fills lp (ngauss values) with the log
    // posteriors when it is given.
    T log_p(const T* x, T* lp = nullptr) const;
    // Fills p (ngauss values) with the posteriors of x; returns the log density.
    T posterior(const T* x, T* p) const;
    // Average log density over the samples.
    T log_likelihood(const std::vector<T*>& samples) const;

    // Writes the chosen parameters to standard output; at least one flag must be set.
    void print(bool print_coef, bool print_mean, bool print_var) const;

    // Releases every array; the counts stay.
    void clean();

    // Training by expectation-maximisation, with progress on standard output.
    void em(const std::vector<T*>& samples);
    // Adds the posterior statistics of x to the chosen accumulators and returns
    // the log density of x.
    T accumulate_statistics(const T* x, bool to_s0, bool to_s1, bool to_s2);
    // (Re)creates the accumulators filled with zeros.
    void reset_stat_acc();
    // Replaces the parameters by the accumulated estimates and consumes the accumulators.
    void update_model();
    // Per-dimension variance floor from the samples (at least two).
    void compute_variance_floor(const std::vector<T*>& samples);

    // The model file: 0 on success, -1 on failure.
    int save(const char* path) const;
    int load(const char* path);

private:
    friend class fisher<T>;

    void set_default_settings();
    void release_stat_acc();
    void swap_contents(gaussian_mixture& other);

    T** mean = nullptr;          // ngauss arrays of ndim means
    T** var = nullptr;           // ngauss arrays of ndim diagonal variances
    T* coef = nullptr;           // ngauss mixing coefficients, summing to 1
    T* s0 = nullptr;             // accumulated posteriors (soft counts)
    T** s1 = nullptr;            // accumulated posterior-weighted samples
    T** s2 = nullptr;            // accumulated posterior-weighted squared samples
    em_param settings;
    T** inv_var = nullptr;       // 1/var
    T* var_floor = nullptr;      // per-dimension variance floor of the last training run
    T* log_coef = nullptr;       // ln coef
    double* log_var_sum = nullptr; // sum over the dimensions of ln var
    int ngauss = 0;
    int ndim = 0;
    int nsamples = 0;            // samples of the last training run
    T ndim_log_2pi = 0;          // ndim * ln(2 pi)
};

extern template class gaussian_mixture<float>;
extern template class gaussian_mixture<double>;
