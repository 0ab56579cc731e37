/*
 * Tests gaussian_mixture<T> for float and double in four groups: evaluation of densities and
 * posteriors against direct long double formulas, the setters' variance flooring and weight
 * normalisation, em training with its printed progress and parameter updates, and the binary model
 * file. The file holds two 32-bit counts, the number of Gaussians and the dimension, then one
 * record per Gaussian: its weight, its means and its variances, each of size T. Failed assertions
 * are checked with death tests, and em's progress lines are captured from stdout and compared
 * exactly.
 */
#include "Link/GMM/gmm.h"

#include "GmmTestSupport.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using LumivexTest::ReadWholeFile;
using LumivexTest::TempDir;
using LumivexTest::WriteWholeFile;

// Empty typed fixture: every TYPED_TEST below runs once with float and once with double.
template <class T>
class GaussianMixture : public ::testing::Test
{
};
using ElementTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(GaussianMixture, ElementTypes);

// Tolerance for values computed in T against exact ones.
template <class T>
double Tol()
{
    // float carries about 7 significant digits and double about 16, hence the two tolerances.
    return sizeof(T) == 4 ? 1e-5 : 1e-12;
}

using GmmTest::Pointers;

// Builds a model from rows of means and variances and a list of weights.
template <class T>
void SetModel(gaussian_mixture<T>& gmm, std::vector<std::vector<T>> means, std::vector<std::vector<T>> vars,
              const std::vector<T>& weights)
{
    // set takes the rows as pointers; the later tests show it floors the variances and normalises
    // the weights to sum 1.
    gmm.set(Pointers(means), Pointers(vars), weights);
}

// The values printed in PrintShowsTheDefaults. alpha acts as a pseudo-count on each Gaussian's
// weight during em, and min_gamma is the smallest posterior that enters a Gaussian's sums.
em_param DefaultSettings()
{
    em_param p;
    p.max_iter = 100;
    p.alpha = 100.0f;
    p.llh_diff_thr = 0.001f;
    p.min_gamma = 0.0001f;
    p.variance_floor = 1e-9f;
    p.variance_floor_factor = 0.01f;
    return p;
}

// Log density of a diagonal Gaussian, computed directly in long double.
template <class T>
long double DirectLogGauss(const T* x, const std::vector<T>& mean, const std::vector<T>& var)
{
    // Sums per-dimension log densities -0.5 * (log(2 pi v) + diff^2 / v); for N(0,1) at 0 this
    // gives -0.5 log(2 pi) = -0.918939.
    long double r = 0;
    for (std::size_t d = 0; d < mean.size(); ++d) {
        const long double diff = static_cast<long double>(x[d]) - mean[d];
        r += -0.5L * (std::log(2 * 3.14159265358979323846L * var[d]) + diff * diff / var[d]);
    }
    return r;
}

// ---------------------------------------------------------------------------
// Evaluation

TYPED_TEST(GaussianMixture, StandardNormalAtZero)
{
    using T = TypeParam;
    // With a single Gaussian of weight 1, the component log density, the mixture log density and
    // posterior's return value all equal -0.918939, and the only posterior is 1.
    gaussian_mixture<T> gmm(1, 1);
    SetModel<T>(gmm, {{0}}, {{1}}, {1});
    T x[1] = {0};
    EXPECT_NEAR(gmm.log_gauss(0, x), -0.918939, 1e-6);
    EXPECT_NEAR(gmm.log_p(x), -0.918939, 1e-6);
    T p[1];
    EXPECT_NEAR(gmm.posterior(x, p), -0.918939, 1e-6);
    EXPECT_EQ(p[0], T(1));
}

TYPED_TEST(GaussianMixture, DensitiesAndPosteriorsAgreeWithADirectComputation)
{
    using T = TypeParam;
    GmmTest::FixedSeedRandom random(31);
    // Three dimensions take the kernels' scalar path, four their vector path.
    for (int ndim : {3, 4}) {
        SCOPED_TRACE("ndim = " + std::to_string(ndim));
        const int ngauss = 3;
        std::vector<std::vector<T>> means(ngauss, std::vector<T>(ndim)), vars = means;
        for (int k = 0; k < ngauss; ++k)
            for (int d = 0; d < ndim; ++d) {
                means[k][d] = static_cast<T>(random.Uniform(-2, 2));
                vars[k][d] = static_cast<T>(random.Uniform(0.3, 3));
            }
        // The weights 2, 1 and 5 sum to 8, so the normalised coefficients are weights[k] / 8, as
        // in the reference below.
        const std::vector<T> weights = {2, 1, 5};
        gaussian_mixture<T> gmm(ngauss, ndim);
        SetModel(gmm, means, vars, weights);

        std::vector<std::vector<T>> rows(20, std::vector<T>(ndim));
        long double llhSum = 0;
        for (auto& x : rows) {
            for (T& v : x)
                v = static_cast<T>(random.Uniform(-3, 3));
            long double logs[3], total = 0;
            for (int k = 0; k < ngauss; ++k) {
                logs[k] = std::log(weights[k] / 8.0L) + DirectLogGauss(x.data(), means[k], vars[k]);
                total += std::exp(logs[k]);
            }
            // Log of the mixture density; subtracting it from logs[k] gives the log posterior of
            // Gaussian k.
            const long double expected = std::log(total);
            llhSum += expected;

            EXPECT_NEAR(gmm.log_gauss(1, x.data()), static_cast<double>(DirectLogGauss(x.data(), means[1], vars[1])),
                        Tol<T>() * 10);
            std::vector<T> lp(ngauss), p(ngauss);
            // log_p with an array also fills the log posteriors; their exponentials must sum to 1.
            EXPECT_NEAR(gmm.log_p(x.data(), lp.data()), static_cast<double>(expected), Tol<T>() * 10);
            EXPECT_NEAR(gmm.posterior(x.data(), p.data()), static_cast<double>(expected), Tol<T>() * 10);
            double expSum = 0;
            for (int k = 0; k < ngauss; ++k) {
                const double direct = static_cast<double>(std::exp(logs[k] - expected));
                EXPECT_NEAR(p[k], direct, Tol<T>() * 10);
                EXPECT_NEAR(std::exp(static_cast<double>(lp[k])), direct, Tol<T>() * 10);
                expSum += std::exp(static_cast<double>(lp[k]));
            }
            EXPECT_NEAR(expSum, 1.0, Tol<T>() * 10);
        }
        // log_likelihood is the average over the rows, so the reference sum is divided by 20.
        EXPECT_NEAR(gmm.log_likelihood(Pointers(rows)), static_cast<double>(llhSum / rows.size()), Tol<T>() * 10);
    }
}

TYPED_TEST(GaussianMixture, LogPosteriorsAreTheComponentDensitiesMinusTheMixtureDensity)
{
    using T = TypeParam;
    GmmTest::FixedSeedRandom random(32);
    // Six Gaussians: a group of four and two more, on both kernel paths.
    for (int ndim : {3, 4}) {
        SCOPED_TRACE("ndim = " + std::to_string(ndim));
        const int ngauss = 6;
        std::vector<std::vector<T>> means(ngauss, std::vector<T>(ndim)), vars = means;
        std::vector<T> weights(ngauss);
        for (int k = 0; k < ngauss; ++k) {
            weights[k] = static_cast<T>(random.Uniform(0.5, 2));
            for (int d = 0; d < ndim; ++d) {
                means[k][d] = static_cast<T>(random.Uniform(-2, 2));
                vars[k][d] = static_cast<T>(random.Uniform(0.3, 3));
            }
        }
        gaussian_mixture<T> gmm(ngauss, ndim);
        SetModel(gmm, means, vars, weights);
        std::vector<T> x(ndim), lp(ngauss);
        for (T& v : x)
            v = static_cast<T>(random.Uniform(-3, 3));
        // Exact equality below: the log posterior is computed as (log_gauss + log coef) - L in
        // exactly this order, and the one-argument log_p returns the same L.
        const T L = gmm.log_p(x.data(), lp.data());
        EXPECT_EQ(gmm.log_p(x.data()), L);
        for (int k = 0; k < ngauss; ++k)
            EXPECT_EQ(lp[k], (gmm.log_gauss(k, x.data()) + std::log(gmm.get_coef()[k])) - L) << "k = " << k;
    }
}

// Equal Gaussians with equal weights split every sample exactly in half, including far from both
// means at 12.5.
TYPED_TEST(GaussianMixture, TwoIdenticalGaussiansShareEverySample)
{
    using T = TypeParam;
    gaussian_mixture<T> gmm(2, 2);
    SetModel<T>(gmm, {{1, 2}, {1, 2}}, {{0.5, 3}, {0.5, 3}}, {7, 7});
    for (T x0 : {-5.0, 0.0, 1.0, 12.5}) {
        T x[2] = {x0, 4}, p[2];
        gmm.posterior(x, p);
        EXPECT_EQ(p[0], T(0.5));
        EXPECT_EQ(p[1], T(0.5));
    }
}

TYPED_TEST(GaussianMixture, SettersFloorVariancesAndNormaliseWeights)
{
    using T = TypeParam;
    gaussian_mixture<T> gmm(2, 1);
    // The variance 1e-12 is raised to the floor 1e-9, which is a float value even for double; the
    // weights 1 and 3 are normalised to 0.25 and 0.75.
    SetModel<T>(gmm, {{0}, {1}}, {{1e-12}, {0.5}}, {1, 3});
    EXPECT_EQ(gmm.get_var()[0][0], static_cast<T>(1e-9f));
    EXPECT_EQ(gmm.get_var()[1][0], T(0.5));
    EXPECT_EQ(gmm.get_coef()[0], T(0.25));
    EXPECT_EQ(gmm.get_coef()[1], T(0.75));
}

TYPED_TEST(GaussianMixture, ModelsWithoutComponentsHoldNoArrays)
{
    using T = TypeParam;
    // Zero Gaussians, zero dimensions or both leave every parameter array unallocated.
    for (auto counts : {std::pair<int, int>{0, 3}, {3, 0}, {0, 0}}) {
        gaussian_mixture<T> gmm(counts.first, counts.second);
        EXPECT_EQ(gmm.get_mean(), nullptr);
        EXPECT_EQ(gmm.get_var(), nullptr);
        EXPECT_EQ(gmm.get_coef(), nullptr);
    }
    // A mixture of nothing has density 0 everywhere.
    gaussian_mixture<T> empty(0, 2);
    T x[2] = {0, 0};
    // With no Gaussians the mixture density is 0, so its log is minus infinity.
    EXPECT_EQ(empty.log_p(x), -std::numeric_limits<T>::infinity());
}

TYPED_TEST(GaussianMixture, AverageLogLikelihoodOfNoSamplesIsNotANumber)
{
    using T = TypeParam;
    gaussian_mixture<T> gmm(1, 1);
    SetModel<T>(gmm, {{0}}, {{1}}, {1});
    // The average over no samples is 0 / 0.
    EXPECT_TRUE(std::isnan(gmm.log_likelihood({})));
}

TYPED_TEST(GaussianMixture, PrintWritesTheChosenParameters)
{
    using T = TypeParam;
    gaussian_mixture<T> gmm(2, 2);
    SetModel<T>(gmm, {{0.5, -1}, {2, 3.25}}, {{1, 0.125}, {4, 2}}, {1, 3});
    ::testing::internal::CaptureStdout();
    // The flags choose which fields print; per Gaussian the order is coef, mean, variance, so the
    // second call prints only the two variance lines.
    gmm.print(true, true, true);
    gmm.print(false, false, true);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              " coef[0] = 0.25\n mean[0] = [ 0.5 -1 ]\n variance[0] = [ 1 0.125 ]\n"
              " coef[1] = 0.75\n mean[1] = [ 2 3.25 ]\n variance[1] = [ 4 2 ]\n"
              " variance[0] = [ 1 0.125 ]\n variance[1] = [ 4 2 ]\n");
}

TEST(EmParam, PrintShowsTheDefaults)
{
    ::testing::internal::CaptureStdout();
    DefaultSettings().print();
    // The floor is printed in the stream's default format, so 1e-9 appears as 1e-09.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "  max_iter = 100\n  alpha = 100\n  llh_diff_thr = 0.001\n  min_gamma = 0.0001\n"
              "  variance_floor = 1e-09\n  variance_floor_factor = 0.01\n");
}

TYPED_TEST(GaussianMixture, PreconditionsStopTheProcess)
{
    using T = TypeParam;
    gaussian_mixture<T> gmm(2, 1);
    T a[1] = {1};
    // set_mean and set_variance need exactly ngauss rows, here 2.
    EXPECT_DEATH(gmm.set_mean({a}), ::testing::HasSubstr("Assertion `(int)_mean.size()==ngauss' failed"));
    EXPECT_DEATH(gmm.set_variance({a, a, a}), ::testing::HasSubstr("`(int)_var.size()==ngauss'"));
    EXPECT_DEATH(gmm.set_mixing_coefficients({1}), ::testing::HasSubstr("`(int)_coef.size()==ngauss'"));
    // The weights 1 and -1 sum to 0, which fails the positive-sum check.
    EXPECT_DEATH(gmm.set_mixing_coefficients({1, -1}), ::testing::HasSubstr("`sum>0.0'"));
    // At least one of the three print flags must be set.
    EXPECT_DEATH(gmm.print(false, false, false),
                 ::testing::HasSubstr("Link/GMM/gmm.cpp")); // condition: print_coef || print_mean || print_var
    gaussian_mixture<T> empty(0, 0);
    // An empty weight list sums to 0 as well.
    EXPECT_DEATH(empty.set_mixing_coefficients({}), ::testing::HasSubstr("`sum>0.0'"));
}

// ---------------------------------------------------------------------------
// Training

// Runs em and returns what it wrote.
template <class T>
std::string RunEm(gaussian_mixture<T>& gmm, const std::vector<T*>& samples)
{
    ::testing::internal::CaptureStdout();
    // em prints a header with the sizes and then one line per iteration, which the tests compare
    // exactly.
    gmm.em(samples);
    return ::testing::internal::GetCapturedStdout();
}

const char* kTwoSampleHeader = "  Number of Gaussians: 1\n  Number of samples: 2\n  Sample dimensions: 1\n\n";

// One em step from the initial N(0,1) on the samples 0 and 2: the mean becomes (0 + 2) / 2 = 1,
// the variance ((0 - 1)^2 + (2 - 1)^2) / 2 = 1, and the only weight stays 1.
TYPED_TEST(GaussianMixture, OneUpdateOnTwoSamples)
{
    using T = TypeParam;
    em_param p = DefaultSettings();
    p.max_iter = 1;
    gaussian_mixture<T> gmm(p, 1, 1);
    std::vector<std::vector<T>> rows = {{0}, {2}};
    // Initial model N(0,1): average log density (-0.918939 - 2.918939) / 2.
    EXPECT_EQ(RunEm(gmm, Pointers(rows)), std::string(kTwoSampleHeader) + "  iter 0, avg. llh = -1.91894\n");
    EXPECT_EQ(gmm.n_samples(), 2);
    EXPECT_EQ(gmm.get_mean()[0][0], T(1));
    EXPECT_EQ(gmm.get_var()[0][0], T(1));
    EXPECT_EQ(gmm.get_coef()[0], T(1));
    ASSERT_NE(gmm.get_var_floor(), nullptr);
    // The variance floor from variance_floor_factor 0.01 is 0.02 on these samples.
    EXPECT_NEAR(gmm.get_var_floor()[0], 0.02, 1e-8);
    // The derived values follow the new parameters: N(1,1) at 1.
    T x[1] = {1};
    // After the update, log_p at 1 gives -0.918939, the value of N(1,1) at its mean.
    EXPECT_NEAR(gmm.log_p(x), -0.918939, 1e-6);
}

// max_iter 0 prints only the header and leaves the parameters unchanged, yet the variance floor is
// still set.
TYPED_TEST(GaussianMixture, NoIterationsOnlyDescribeTheRun)
{
    using T = TypeParam;
    em_param p = DefaultSettings();
    p.max_iter = 0;
    gaussian_mixture<T> gmm(p, 1, 1);
    std::vector<std::vector<T>> rows = {{0}, {2}};
    EXPECT_EQ(RunEm(gmm, Pointers(rows)), kTwoSampleHeader);
    EXPECT_EQ(gmm.get_mean()[0][0], T(0));
    EXPECT_EQ(gmm.get_var()[0][0], T(1));
    ASSERT_NE(gmm.get_var_floor(), nullptr);
    EXPECT_NEAR(gmm.get_var_floor()[0], 0.02, 1e-8);
}

TYPED_TEST(GaussianMixture, StoppingRule)
{
    using T = TypeParam;
    // On samples 0 and 2 the first update reaches N(1,1), and every further
    // update keeps it: the gain of iteration 1 relative to the total is 1, that
    // of iteration 2 is 0.
    const std::string iter0 = "  iter 0, avg. llh = -1.91894\n";
    const std::string iter1 = "  iter 1, avg. llh = -1.41894 (+1)\n";
    const std::string iter2 = "  iter 2, avg. llh = -1.41894 (+0)\n";
    struct Case
    {
        int maxIter;
        float threshold;
        std::string lines;
    } cases[] = {
        {100, 0.001f, iter0 + iter1 + iter2}, // stops at the first gain below the threshold
        {100, 2.0f, iter0 + iter1},           // a threshold above 1 stops at iteration 1
        {3, -1.0f, iter0 + iter1 + iter2},    // a negative one never stops before max_iter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("max_iter " + std::to_string(c.maxIter) + ", threshold " + std::to_string(c.threshold));
        em_param p = DefaultSettings();
        p.max_iter = c.maxIter;
        p.llh_diff_thr = c.threshold;
        gaussian_mixture<T> gmm(p, 1, 1);
        std::vector<std::vector<T>> rows = {{0}, {2}};
        EXPECT_EQ(RunEm(gmm, Pointers(rows)), kTwoSampleHeader + c.lines);
        EXPECT_EQ(gmm.get_mean()[0][0], T(1));
        EXPECT_EQ(gmm.get_var()[0][0], T(1));
    }
}

TYPED_TEST(GaussianMixture, PosteriorsBelowMinGammaCountButAddNoSamples)
{
    using T = TypeParam;
    // The second Gaussian (mean 6) takes posteriors of about 6e-6 and 4e-11
    // from the samples -1 and 1: they enter its soft count but not its sums,
    // so it ends at mean 0 with the floored variance 0.01 * 2.
    em_param p = DefaultSettings();
    p.max_iter = 1;
    gaussian_mixture<T> gmm(p, 2, 1);
    SetModel<T>(gmm, {{0}, {6}}, {{1}, {1}}, {1, 1});
    std::vector<std::vector<T>> rows = {{-1}, {1}};
    RunEm(gmm, Pointers(rows));
    // With min_gamma 0.0001, both tiny posteriors are skipped from the sums, so the zero sums give
    // mean 0 and a variance that the floor raises.
    EXPECT_EQ(gmm.get_mean()[1][0], T(0));
    EXPECT_EQ(gmm.get_var()[1][0], gmm.get_var_floor()[0]);
    EXPECT_NEAR(gmm.get_mean()[0][0], 0.0, 1e-5);
    EXPECT_NEAR(gmm.get_var()[0][0], 1.0, 1e-4);
    // The weight is (s0 + alpha) / (N + ngauss * alpha) = (about 6e-6 + 100) / (2 + 200).
    EXPECT_NEAR(gmm.get_coef()[1], 100.0 / 202.0, 1e-5);
}

TYPED_TEST(GaussianMixture, GaussianWithoutAnyPosteriorKeepsItsParameters)
{
    using T = TypeParam;
    // Every posterior of the Gaussian at 1000 underflows to 0: instead of
    // dividing 0 by 0 it keeps mean and variance, and alpha alone gives it a weight.
    em_param p = DefaultSettings();
    p.max_iter = 1;
    gaussian_mixture<T> gmm(p, 2, 1);
    SetModel<T>(gmm, {{0}, {1000}}, {{1}, {1}}, {1, 1});
    std::vector<std::vector<T>> rows = {{-1}, {1}};
    RunEm(gmm, Pointers(rows));
    EXPECT_EQ(gmm.get_mean()[1][0], T(1000));
    EXPECT_EQ(gmm.get_var()[1][0], T(1));
    // Same rule with s0 = 0: 100 / 202.
    EXPECT_NEAR(gmm.get_coef()[1], 100.0 / 202.0, 1e-6);
    EXPECT_NEAR(gmm.get_mean()[0][0], 0.0, 1e-6);
}

// Checks which accumulators accumulate_statistics fills. s0 grows only on the call whose first
// flag is true, while s1 and s2, when chosen, grow on both calls; each call returns the sample's
// log density.
TYPED_TEST(GaussianMixture, AccumulatorsCollectTheChosenStatistics)
{
    using T = TypeParam;
    gaussian_mixture<T> gmm(2, 2);
    SetModel<T>(gmm, {{0, 0}, {1, 1}}, {{1, 1}, {1, 1}}, {1, 1});
    T x[2] = {0.5, 2};
    T gamma[2];
    const T L = gmm.posterior(x, gamma);

    struct Case
    {
        bool s1, s2;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.s1) + std::to_string(c.s2));
        // Clears the accumulators so that every case starts from zero.
        gmm.reset_stat_acc();
        EXPECT_EQ(gmm.accumulate_statistics(x, true, c.s1, c.s2), L);
        EXPECT_EQ(gmm.accumulate_statistics(x, false, c.s1, c.s2), L);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(gmm.get_s0()[k], gamma[k]);
            for (int d = 0; d < 2; ++d) {
                // Two calls each add gamma * x, written with the same rounding as the accumulator.
                EXPECT_EQ(gmm.get_s1()[k][d], c.s1 ? gamma[k] * x[d] + gamma[k] * x[d] : T(0));
                // Two calls each add gamma * x * x.
                EXPECT_EQ(gmm.get_s2()[k][d], c.s2 ? (gamma[k] * x[d]) * x[d] * 2 : T(0));
            }
        }
    }
}

TYPED_TEST(GaussianMixture, EmRecoversTwoSeparatedGaussians)
{
    using T = TypeParam;
    struct Source
    {
        int count;
        double mean[2], var[2];
    } sources[2] = {{3000, {-4, 2}, {1, 0.25}}, {2000, {5, -1}, {2, 1}}};
    GmmTest::FixedSeedRandom random(41);
    std::vector<std::vector<T>> rows;
    for (const Source& s : sources)
        for (int i = 0; i < s.count; ++i)
            rows.push_back({static_cast<T>(s.mean[0] + std::sqrt(s.var[0]) * random.Normal()),
                            static_cast<T>(s.mean[1] + std::sqrt(s.var[1]) * random.Normal())});

    em_param p = DefaultSettings();
    p.max_iter = 200;
    p.llh_diff_thr = 1e-7f;
    gaussian_mixture<T> gmm(p, 2, 2);
    SetModel<T>(gmm, {{-1, 0}, {1, 0}}, {{1, 1}, {1, 1}}, {1, 1});
    // The log likelihood before training, which em must raise.
    const T before = gmm.log_likelihood(Pointers(rows));
    const std::string out = RunEm(gmm, Pointers(rows));
    EXPECT_THAT(out, ::testing::StartsWith("  Number of Gaussians: 2\n  Number of samples: 5000\n"
                                           "  Sample dimensions: 2\n\n  iter 0, avg. llh = "));
    EXPECT_GT(gmm.log_likelihood(Pointers(rows)), before);

    // The components lie more than six deviations apart, so each sample
    // belongs to its own component with a posterior of 1 up to far below the
    // sampling noise. The estimates then differ from the true values by the
    // sampling error alone: standard error sigma/sqrt(n) for a mean and
    // var*sqrt(2/(n-1)) for a variance; allow five of them.
    for (int k = 0; k < 2; ++k) {
        const Source& s = sources[k];
        for (int d = 0; d < 2; ++d) {
            EXPECT_NEAR(gmm.get_mean()[k][d], s.mean[d], 5 * std::sqrt(s.var[d] / s.count))
                << "Gaussian " << k << ", dimension " << d;
            EXPECT_NEAR(gmm.get_var()[k][d], s.var[d], 5 * s.var[d] * std::sqrt(2.0 / (s.count - 1)))
                << "Gaussian " << k << ", dimension " << d;
        }
        // The weights follow the counts plus the pseudo-count alpha.
        EXPECT_NEAR(gmm.get_coef()[k], (s.count + 100.0) / 5200.0, 1e-4);
    }
}

TYPED_TEST(GaussianMixture, TrainingNeedsTwoSamples)
{
    using T = TypeParam;
    gaussian_mixture<T> gmm(1, 1);
    T x[1] = {0};
    // em needs at least two samples and asserts N > 0 and then N > 1.
    EXPECT_DEATH(gmm.em({}), ::testing::HasSubstr("`N>0'"));
    EXPECT_DEATH(gmm.em({x}), ::testing::HasSubstr("`N>1'"));
}

// ---------------------------------------------------------------------------
// Model file

// A 2 x 3 model with values that are exact in float.
template <class T>
void SetTwoByThree(gaussian_mixture<T>& gmm)
{
    // Every value is exact in float, so float and double models can be compared bit for bit.
    SetModel<T>(gmm, {{0.5, -1.25, 3}, {7, 0.125, -2}}, {{1, 2.5, 0.75}, {0.25, 9, 1.5}}, {1, 3});
}

template <class T>
void ExpectSameParameters(gaussian_mixture<T>& a, gaussian_mixture<T>& b)
{
    ASSERT_EQ(a.n_gauss(), b.n_gauss());
    ASSERT_EQ(a.n_dim(), b.n_dim());
    for (int k = 0; k < a.n_gauss(); ++k) {
        // memcmp compares bytes, so the loaded values must be identical and not merely close.
        EXPECT_EQ(std::memcmp(&a.get_coef()[k], &b.get_coef()[k], sizeof(T)), 0);
        EXPECT_EQ(std::memcmp(a.get_mean()[k], b.get_mean()[k], sizeof(T) * a.n_dim()), 0);
        EXPECT_EQ(std::memcmp(a.get_var()[k], b.get_var()[k], sizeof(T) * a.n_dim()), 0);
    }
}

template <class T>
std::string ModelBytes(std::int32_t ngauss, std::int32_t ndim, const std::vector<T>& values)
{
    // The two counts are written as 32-bit integers in the machine's byte order, followed by the
    // raw values of T.
    std::string bytes(reinterpret_cast<const char*>(&ngauss), 4);
    bytes.append(reinterpret_cast<const char*>(&ndim), 4);
    bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    return bytes;
}

// Lists a folder without "." and "..", so the tests can check that save leaves only the target
// file behind.
std::vector<std::string> FolderEntries(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

TYPED_TEST(GaussianMixture, SaveAndLoadReproduceTheModelBitForBit)
{
    using T = TypeParam;
    TempDir dir;
    const std::string path = dir.File("model.gmm");
    GmmTest::FixedSeedRandom random(51);
    gaussian_mixture<T> gmm(2, 3);
    std::vector<std::vector<T>> means(2, std::vector<T>(3)), vars = means;
    for (int k = 0; k < 2; ++k)
        for (int d = 0; d < 3; ++d) {
            means[k][d] = static_cast<T>(random.Normal());
            vars[k][d] = static_cast<T>(random.Uniform(0.1, 2));
        }
    SetModel<T>(gmm, means, vars, {static_cast<T>(random.Uniform()), static_cast<T>(random.Uniform())});
    // save and load return 0 on success and -1 on failure.
    ASSERT_EQ(gmm.save(path.c_str()), 0);

    // 8 + 2 * (1 + 2 * 3) * w bytes: 120 for double, 64 for float.
    EXPECT_EQ(ReadWholeFile(path).size(), sizeof(T) == 8 ? 120u : 64u);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"model.gmm"});

    // load replaces the 1 x 1 shape with the file's 2 x 3 and sizes the accumulators to match,
    // with s0 starting at 0.
    gaussian_mixture<T> loaded(1, 1);
    ASSERT_EQ(loaded.load(path.c_str()), 0);
    ExpectSameParameters(gmm, loaded);
    T x[3] = {0.25, -1, 2};
    EXPECT_EQ(loaded.log_p(x), gmm.log_p(x));
    ASSERT_NE(loaded.get_s0(), nullptr);
    EXPECT_EQ(loaded.get_s0()[1], T(0));

    // The constructor taking a path loads the file, and asserts if that fails.
    gaussian_mixture<T> fromPath(path.c_str());
    ExpectSameParameters(gmm, fromPath);

    // Bytes after the last record are ignored.
    WriteWholeFile(path, ReadWholeFile(path) + "trailing bytes");
    gaussian_mixture<T> withTrailer(1, 1);
    ASSERT_EQ(withTrailer.load(path.c_str()), 0);
    ExpectSameParameters(gmm, withTrailer);
}

TYPED_TEST(GaussianMixture, SaveReplacesAnExistingFileAndFailsCleanly)
{
    using T = TypeParam;
    TempDir dir;
    const std::string path = dir.File("model.gmm");
    // An existing 1000-byte file must be fully replaced, which the exact size below checks.
    WriteWholeFile(path, std::string(1000, 'x'));
    gaussian_mixture<T> gmm(2, 3);
    SetTwoByThree(gmm);
    ASSERT_EQ(gmm.save(path.c_str()), 0);
    EXPECT_EQ(ReadWholeFile(path).size(), sizeof(T) == 8 ? 120u : 64u);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"model.gmm"});

    // Saving into a folder that does not exist fails and adds no file next to the model.
    EXPECT_EQ(gmm.save(dir.File("missing/model.gmm").c_str()), -1);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"model.gmm"});

    // A cleaned model has lost its components and has nothing to save.
    gmm.clean();
    // The failed save leaves the earlier file unchanged.
    EXPECT_EQ(gmm.save(path.c_str()), -1);
    EXPECT_EQ(ReadWholeFile(path).size(), sizeof(T) == 8 ? 120u : 64u);
}

TYPED_TEST(GaussianMixture, HeaderWithoutGaussiansLoadsAsAnEmptyModel)
{
    using T = TypeParam;
    TempDir dir;
    const std::string path = dir.File("empty.gmm");
    // A header with 0 Gaussians and dimension 5, and no records.
    WriteWholeFile(path, ModelBytes<T>(0, 5, {}));
    gaussian_mixture<T> gmm(2, 3);
    SetTwoByThree(gmm);
    ASSERT_EQ(gmm.load(path.c_str()), 0);
    EXPECT_EQ(gmm.n_gauss(), 0);
    EXPECT_EQ(gmm.n_dim(), 5);
    EXPECT_EQ(gmm.get_mean(), nullptr);
    EXPECT_EQ(gmm.get_coef(), nullptr);
}

// Every damaged file must make load return -1 and leave the model's previous 2 x 3 parameters
// untouched.
TYPED_TEST(GaussianMixture, DamagedFilesAreRejectedAndTheModelKept)
{
    using T = TypeParam;
    TempDir dir;
    const std::string good = dir.File("good.gmm");
    gaussian_mixture<T> source(2, 3);
    SetTwoByThree(source);
    ASSERT_EQ(source.save(good.c_str()), 0);
    const std::string bytes = ReadWholeFile(good);
    const std::size_t w = sizeof(T);
    // One record: coefficient, three means, three variances.
    const std::vector<T> record = {1, 0, 0, 0, 1, 1, 1};
    // Builds a one-Gaussian, three-dimension file with one field replaced: index 0 is the weight
    // and indices 4 to 6 the variances.
    auto withRecord = [&](std::size_t index, T value) {
        std::vector<T> r = record;
        r[index] = value;
        return ModelBytes<T>(1, 3, r);
    };
    const T nan = std::numeric_limits<T>::quiet_NaN();

    struct Case
    {
        const char* what;
        std::string contents;
    } cases[] = {
        {"empty file", ""},
        {"short header", bytes.substr(0, 6)},
        {"header only", bytes.substr(0, 8)},
        {"cut inside the second record", bytes.substr(0, 8 + 7 * w + 3 * w)},
        {"cut one byte short", bytes.substr(0, bytes.size() - 1)},
        {"negative Gaussian count", ModelBytes<T>(-1, 3, record)},
        {"negative dimension", ModelBytes<T>(1, -3, record)},
        {"Gaussians without dimensions", ModelBytes<T>(1, 0, record)},
        {"huge counts", ModelBytes<T>(INT_MAX, INT_MAX, record)},
        {"more Gaussians than records", ModelBytes<T>(1000000, 3, record)},
        {"zero variance", withRecord(4, 0)},
        {"negative variance", withRecord(5, -1)},
        {"variance not a number", withRecord(6, nan)},
        {"infinite variance", withRecord(6, std::numeric_limits<T>::infinity())},
        {"negative weight", withRecord(0, -0.5)},
        {"weight not a number", withRecord(0, nan)},
        {"every weight zero", withRecord(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("damaged.gmm");
        WriteWholeFile(path, c.contents);
        gaussian_mixture<T> gmm(2, 3);
        SetTwoByThree(gmm);
        EXPECT_EQ(gmm.load(path.c_str()), -1);
        ExpectSameParameters(source, gmm);
    }

    gaussian_mixture<T> gmm(2, 3);
    SetTwoByThree(gmm);
    EXPECT_EQ(gmm.load(dir.File("does-not-exist.gmm").c_str()), -1);
    ExpectSameParameters(source, gmm);

    // A Gaussian with weight 0 takes no part but is a valid mixture.
    WriteWholeFile(dir.File("zero-weight.gmm"), ModelBytes<T>(2, 1, {0, 5, 2, 1, 0, 1}));
    ASSERT_EQ(gmm.load(dir.File("zero-weight.gmm").c_str()), 0);
    EXPECT_EQ(gmm.get_coef()[0], T(0));
    T x[1] = {0};
    EXPECT_NEAR(gmm.log_p(x), -0.918939, 1e-6);
}

TYPED_TEST(GaussianMixture, ConstructorFromAPathNeedsALoadableFile)
{
    using T = TypeParam;
    TempDir dir;
    const std::string path = dir.File("missing.gmm");
    // The path constructor asserts that loading succeeded.
    EXPECT_DEATH(gaussian_mixture<T> gmm(path.c_str()), ::testing::HasSubstr("Assertion `err==0' failed"));
}

} // namespace
