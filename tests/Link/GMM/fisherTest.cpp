/*
 * Tests the fisher<T> encoder for float and double on small mixtures built with
 * gaussian_mixture::set. Each test passes a model to set_model and then calls compute or
 * alpha_and_lp_normalization; calling compute without a model stops the process. The tests check
 * the block layout and dim(), agreement with a reference computed in long double, that only the
 * sum of the sample weights matters, the power and norm steps on their own, and the assertions
 * that end the process on bad settings or input.
 */
#include "Link/GMM/fisher.h"

#include "GmmTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Empty typed fixture: every TYPED_TEST below runs once with float and once with double.
template <class T>
class FisherVector : public ::testing::Test
{
};
using ElementTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(FisherVector, ElementTypes);

// Builds a fisher_param from the three block flags, the power alpha and the norm exponent pnorm,
// where pnorm 0 leaves the vector unnormalised.
fisher_param Param(bool weights, bool means, bool variances, float alpha, float pnorm)
{
    fisher_param p;
    p.grad_weights = weights;
    p.grad_means = means;
    p.grad_variances = variances;
    p.alpha = alpha;
    p.pnorm = pnorm;
    return p;
}

using GmmTest::Pointers;

// A model of one Gaussian N(0, 1) in ndim dimensions.
template <class T>
void SetStandardNormal(gaussian_mixture<T>& gmm, int ndim)
{
    // One row of zero means and one row of unit variances, with the single weight 1.
    std::vector<std::vector<T>> means = {std::vector<T>(ndim, T(0))};
    std::vector<std::vector<T>> vars = {std::vector<T>(ndim, T(1))};
    gmm.set(Pointers(means), Pointers(vars), {T(1)});
}

// Trace for x = 1 under N(0,1) with posterior 1 and N = 1: weights block sqrt(1)*1/1 = 1, means
// block z = 1, variances block z*z - 1 = 0; alpha 1 and pnorm 0 leave these raw values unchanged.
TYPED_TEST(FisherVector, OneGaussianAndOneSample)
{
    using T = TypeParam;
    gaussian_mixture<T> gmm(1, 1);
    SetStandardNormal(gmm, 1);
    T one[1] = {1};
    const std::vector<T*> x = {one};

    fisher<T> all(Param(true, true, true, 1.0f, 0.0f));
    all.set_model(gmm);
    // One Gaussian in one dimension gives one weight, one mean and one variance value.
    ASSERT_EQ(all.dim(), 3);
    T fv[3];
    EXPECT_EQ(all.compute(x, fv), 0);
    EXPECT_EQ(fv[0], T(1)); // weights block
    EXPECT_EQ(fv[1], T(1)); // means block
    EXPECT_EQ(fv[2], T(0)); // variances block

    // A single value of 1 already has unit L2 norm, so pnorm 2 leaves it at 1.
    fisher<T> meansOnly(Param(false, true, false, 1.0f, 2.0f));
    meansOnly.set_model(gmm);
    ASSERT_EQ(meansOnly.dim(), 1);
    EXPECT_EQ(meansOnly.compute(x, fv), 0);
    EXPECT_EQ(fv[0], T(1));
}

// The encoding of the usual notation, computed directly in long double:
// blocks sqrt(w) S0/N, sum g (x-mu)/sigma / (N sqrt(w)) and
// sum g ((x-mu)^2/sigma^2 - 1) / (N sqrt(2 w)), then the signed square root and
// L2 normalisation.
template <class T>
std::vector<long double> DirectFisherVector(const std::vector<std::vector<T>>& samples,
                                            const std::vector<std::vector<T>>& means,
                                            const std::vector<std::vector<T>>& vars, const std::vector<long double>& w,
                                            const fisher_param& p)
{
    // G is the number of Gaussians and D the dimension; the per-dimension accumulators fvM and fvV
    // are laid out as k*D + d.
    const std::size_t G = means.size(), D = means[0].size();
    std::vector<long double> s0(G, 0), fvW(G, 0), fvM(G * D, 0), fvV(G * D, 0);
    for (const auto& x : samples) {
        std::vector<long double> logs(G);
        long double total = 0;
        for (std::size_t k = 0; k < G; ++k) {
            // Log of weight times density. Summing the exponentials gives the mixture density, so
            // g below is the posterior of Gaussian k for this sample.
            long double l = std::log(w[k]);
            for (std::size_t d = 0; d < D; ++d) {
                const long double diff = x[d] - static_cast<long double>(means[k][d]);
                l += -0.5L * (std::log(2 * 3.14159265358979323846L * vars[k][d]) + diff * diff / vars[k][d]);
            }
            logs[k] = l;
            total += std::exp(l);
        }
        for (std::size_t k = 0; k < G; ++k) {
            const long double g = std::exp(logs[k]) / total;
            s0[k] += g;
            for (std::size_t d = 0; d < D; ++d) {
                const long double z = (x[d] - static_cast<long double>(means[k][d])) / std::sqrt((long double)vars[k][d]);
                fvM[k * D + d] += g * z;
                fvV[k * D + d] += g * (z * z - 1);
            }
        }
    }
    // N is the plain sample count, which is the weight sum when every sample weight is 1.
    const long double N = samples.size();
    std::vector<long double> fv;
    // Blocks are appended in the order weights, means, variances, and only for the flags that are
    // set.
    if (p.grad_weights)
        for (std::size_t k = 0; k < G; ++k)
            fv.push_back(std::sqrt(w[k]) * s0[k] / N);
    if (p.grad_means)
        for (std::size_t i = 0; i < G * D; ++i)
            fv.push_back(fvM[i] / (N * std::sqrt(w[i / D])));
    if (p.grad_variances)
        for (std::size_t i = 0; i < G * D; ++i)
            fv.push_back(fvV[i] / (N * std::sqrt(2 * w[i / D])));
    long double norm = 0;
    for (long double& v : fv) {
        // The signed square root is the alpha 0.5 power: -4 becomes -2 and 9 becomes 3.
        v = v < 0 ? -std::sqrt(-v) : std::sqrt(v);
        norm += v * v;
    }
    // L2 normalisation, matching pnorm 2; the reference hard-codes both this and the square root.
    for (long double& v : fv)
        v /= std::sqrt(norm);
    return fv;
}

TYPED_TEST(FisherVector, AgreesWithADirectComputation)
{
    using T = TypeParam;
    GmmTest::FixedSeedRandom random(61);
    // The square roots of the scale factors are taken in float for both
    // element types (relative error up to 2^-24 each, a few of them per value),
    // which bounds the agreement for double far above its own rounding.
    const double tolerance = sizeof(T) == 4 ? 5e-6 : 1e-7;
    // Every case uses alpha 0.5 and pnorm 2, the only settings DirectFisherVector reproduces.
    const fisher_param params[] = {
        Param(true, true, true, 0.5f, 2.0f),
        Param(false, true, false, 0.5f, 2.0f),
        Param(false, false, true, 0.5f, 2.0f),
        Param(true, false, false, 0.5f, 2.0f),
    };
    for (int ndim : {3, 4}) {
        const int ngauss = 3;
        std::vector<std::vector<T>> means(ngauss, std::vector<T>(ndim)), vars = means;
        for (int k = 0; k < ngauss; ++k)
            for (int d = 0; d < ndim; ++d) {
                means[k][d] = static_cast<T>(random.Uniform(-1.5, 1.5));
                vars[k][d] = static_cast<T>(random.Uniform(0.5, 2));
            }
        // These weights already sum to 1, so set keeps them and the long double copy w below
        // matches the model exactly.
        const std::vector<T> weights = {0.2, 0.3, 0.5};
        // min_gamma 0: every posterior enters the statistics, as in the usual formulas.
        em_param settings = {100, 100.0f, 0.001f, 0.0f, 1e-9f, 0.01f};
        gaussian_mixture<T> gmm(settings, ngauss, ndim);
        gmm.set(Pointers(means), Pointers(vars), weights);

        std::vector<std::vector<T>> samples(40, std::vector<T>(ndim));
        for (auto& x : samples)
            for (T& v : x)
                v = static_cast<T>(random.Uniform(-2.5, 2.5));
        const std::vector<long double> w = {0.2L, 0.3L, 0.5L};

        for (const fisher_param& p : params) {
            SCOPED_TRACE("ndim " + std::to_string(ndim) + ", flags " + std::to_string(p.grad_weights) +
                         std::to_string(p.grad_means) + std::to_string(p.grad_variances));
            fisher<T> encoder(p);
            encoder.set_model(gmm);
            const std::vector<long double> expected = DirectFisherVector(samples, means, vars, w, p);
            // With ndim 3 and every block on, three Gaussians give 3 + 3*3 + 3*3 = 21 values.
            ASSERT_EQ(encoder.dim(), static_cast<int>(expected.size()));
            std::vector<T> fv(encoder.dim());
            ASSERT_EQ(encoder.compute(Pointers(samples), fv.data()), 0);
            for (std::size_t i = 0; i < fv.size(); ++i)
                EXPECT_NEAR(fv[i], static_cast<double>(expected[i]), tolerance) << "element " << i;
        }
    }
}

// Checks that the per-sample weights only matter through their sum, which plays the role of N.
TYPED_TEST(FisherVector, OnlyTheSumOfTheSampleWeightsCounts)
{
    using T = TypeParam;
    GmmTest::FixedSeedRandom random(62);
    gaussian_mixture<T> gmm(2, 2);
    std::vector<std::vector<T>> means = {{-1, 0}, {1, 0.5}}, vars = {{1, 2}, {0.5, 1}};
    gmm.set(Pointers(means), Pointers(vars), {1, 1});
    std::vector<std::vector<T>> samples(5, std::vector<T>(2));
    for (auto& x : samples)
        for (T& v : x)
            v = static_cast<T>(random.Normal());

    // alpha 1 and pnorm 0 keep the values before any power or normalisation, so the scaling by the
    // weight sum shows directly.
    fisher<T> raw(Param(true, true, true, 1.0f, 0.0f));
    raw.set_model(gmm);
    const int n = raw.dim();
    // Two weights, plus two Gaussians times two dimensions for the means and again for the
    // variances.
    ASSERT_EQ(n, 2 + 2 * 2 * 2);
    std::vector<T> ones(n), twos(n), uneven(n);
    raw.compute(Pointers(samples), ones.data());
    // This overload takes one weight per sample; five weights of 2 sum to 10 where unit weights
    // sum to 5.
    raw.compute(Pointers(samples), std::vector<T>(5, T(2)), twos.data());
    raw.compute(Pointers(samples), std::vector<T>{1, 1, 1, 1, 6}, uneven.data());
    for (int i = 0; i < n; ++i) {
        // Doubling every weight halves every value before normalisation.
        EXPECT_EQ(twos[i] * 2, ones[i]) << "element " << i;
        // Weights 1, 1, 1, 1, 6 sum to 10 like five weights 2: the samples'
        // statistics do not see the individual weights.
        EXPECT_EQ(uneven[i], twos[i]) << "element " << i;
    }

    // Here the factor 1/2 becomes 1/sqrt(2) after the signed square root, and L2 normalisation
    // then divides it out again.
    fisher<T> normalised(Param(true, true, true, 0.5f, 2.0f));
    normalised.set_model(gmm);
    normalised.compute(Pointers(samples), ones.data());
    normalised.compute(Pointers(samples), std::vector<T>(5, T(2)), twos.data());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(twos[i], ones[i], sizeof(T) == 4 ? 1e-6 : 1e-15) << "element " << i;
}

// Checks the signed power with exponent alpha alone: pnorm 0 skips the norm step. For example
// alpha 0.25 takes -81 to -3 and 16 to 2.
TYPED_TEST(FisherVector, PowerStep)
{
    using T = TypeParam;
    // A means-only encoder on one Gaussian in two dimensions has dim 2, matching the two-value
    // buffers in the cases.
    gaussian_mixture<T> gmm(1, 2);
    SetStandardNormal(gmm, 2);
    struct Case
    {
        float alpha;
        T in[2];
        T out[2];
    } cases[] = {
        {0.5f, {-4, 9}, {-2, 3}},
        {1.0f, {-4, 9}, {-4, 9}},
        {0.25f, {-81, 16}, {-3, 2}},
        {0.5f, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("alpha " + std::to_string(c.alpha));
        fisher<T> encoder(Param(false, true, false, c.alpha, 0.0f));
        encoder.set_model(gmm);
        T fv[2] = {c.in[0], c.in[1]};
        encoder.alpha_and_lp_normalization(fv);
        EXPECT_NEAR(fv[0], c.out[0], 1e-6);
        EXPECT_NEAR(fv[1], c.out[1], 1e-6);
    }
}

// Checks the Lp normalisation alone, with alpha 1: pnorm 0 leaves the values as they are, and any
// other pnorm makes the sum of |v|^pnorm equal to 1 while keeping every sign and ratio.
TYPED_TEST(FisherVector, NormStep)
{
    using T = TypeParam;
    // Five values take the kernels' scalar path, four their vector path.
    for (int n : {4, 5}) {
        gaussian_mixture<T> gmm(1, n);
        SetStandardNormal(gmm, n);
        const T values[5] = {3, -1.5, 0.25, 2, -7};
        for (float pnorm : {0.0f, 1.0f, 2.0f, 3.0f}) {
            SCOPED_TRACE("n " + std::to_string(n) + ", pnorm " + std::to_string(pnorm));
            fisher<T> encoder(Param(false, true, false, 1.0f, pnorm));
            encoder.set_model(gmm);
            // One Gaussian in n dimensions with only the means block gives exactly n values.
            std::vector<T> fv(values, values + n);
            encoder.alpha_and_lp_normalization(fv.data());
            if (pnorm == 0.0f) {
                EXPECT_EQ(fv, std::vector<T>(values, values + n));
            } else {
                double sum = 0;
                for (int i = 0; i < n; ++i) {
                    sum += std::pow(std::fabs(static_cast<double>(fv[i])), pnorm);
                    // Every value keeps its sign and its share.
                    EXPECT_NEAR(fv[i] / fv[0], values[i] / values[0], 1e-5);
                }
                EXPECT_NEAR(sum, 1.0, 1e-5);
            }
            // An all-zero vector must come back as zeros and not as the result of dividing by a
            // zero norm.
            std::vector<T> zeros(n, T(0));
            encoder.alpha_and_lp_normalization(zeros.data());
            EXPECT_EQ(zeros, std::vector<T>(n, T(0)));
        }
    }
}

// With every block off the encoder has dim 0 and writes nothing, yet compute still accumulates the
// model's statistics.
TYPED_TEST(FisherVector, WithoutBlocksOnlyTheStatisticsAreFilled)
{
    using T = TypeParam;
    gaussian_mixture<T> gmm(1, 2);
    SetStandardNormal(gmm, 2);
    fisher<T> encoder(Param(false, false, false, 0.5f, 2.0f));
    encoder.set_model(gmm);
    EXPECT_EQ(encoder.dim(), 0);
    T a[2] = {1, 2}, b[2] = {-1, 0};
    T sentinel = 42;
    // The sentinel would change if compute wrote any output value.
    EXPECT_EQ(encoder.compute({a, b}, &sentinel), 0);
    EXPECT_EQ(sentinel, T(42));
    // compute accumulates into the model passed to set_model: two samples under a single Gaussian,
    // each with posterior 1, give s0 = 2.
    EXPECT_EQ(gmm.get_s0()[0], T(2));
    // With no samples the weight sum is 0, which fails the assertion.
    EXPECT_DEATH(encoder.compute({}, &sentinel), ::testing::HasSubstr("Assertion `wghsum>0' failed"));
}

// equal treats two values as equal when they differ by less than the machine epsilon of T: eps / 2
// counts as equal, eps and 4 eps do not.
TYPED_TEST(FisherVector, EqualUsesTheMachineEpsilonOfT)
{
    using T = TypeParam;
    const T eps = std::numeric_limits<T>::epsilon();
    // The well-known epsilons 2^-23 for float and 2^-52 for double.
    EXPECT_EQ(eps, sizeof(T) == 4 ? T(1.1920929e-7f) : T(2.220446049250313e-16));
    EXPECT_TRUE(fisher<T>::equal(T(1), T(1)));
    EXPECT_TRUE(fisher<T>::equal(T(0), eps / 2));
    EXPECT_FALSE(fisher<T>::equal(T(0), eps));
    EXPECT_FALSE(fisher<T>::equal(T(0.5), T(0.5) + 4 * eps));
}

TYPED_TEST(FisherVector, PreconditionsStopTheProcess)
{
    using T = TypeParam;
    // alpha must lie in (0, 1]; NaN fails both comparisons and is rejected like 0, -0.5 and 1.5.
    for (float alpha : {0.0f, -0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_DEATH(fisher<T>(Param(false, true, false, alpha, 2.0f)),
                     ::testing::HasSubstr("Assertion `(param.alpha>0.0) && (param.alpha<=1.0)' failed"));

    T a[2] = {1, 2};
    fisher<T> encoder(Param(false, true, true, 0.5f, 2.0f));
    // compute before set_model stops on the missing model.
    EXPECT_DEATH(encoder.compute({a}, a), ::testing::HasSubstr("Assertion `gmm' failed"));

    gaussian_mixture<T> gmm(2, 2);
    std::vector<std::vector<T>> means = {{0, 0}, {1, 1}}, vars = {{1, 1}, {1, 1}};
    gmm.set(Pointers(means), Pointers(vars), {1, 1});
    encoder.set_model(gmm);
    T fv[8];
    // Two samples with only one weight fail the size check.
    EXPECT_DEATH(encoder.compute({a, a}, std::vector<T>{1}, fv), ::testing::HasSubstr("`x.size()==wghx.size()'"));
    // A single weight of 0 gives a weight sum of 0.
    EXPECT_DEATH(encoder.compute({a}, std::vector<T>{0}, fv), ::testing::HasSubstr("`wghsum>0'"));

    // get_var hands out writable rows, which lets the test place a zero variance past the setters'
    // flooring and reach set_model's own check.
    gmm.get_var()[1][0] = 0;
    EXPECT_DEATH(encoder.set_model(gmm), ::testing::HasSubstr("`var_j[k]>0.0'"));
    gmm.get_var()[1][0] = 1;
    // A zero coefficient written directly, since set_mixing_coefficients would normalise the
    // weights instead.
    gmm.get_coef()[1] = 0;
    // Two runs check separately that the failing assertion lies in fisher.cpp and which condition
    // fails.
    EXPECT_DEATH(encoder.set_model(gmm), ::testing::HasSubstr("Link/GMM/fisher.cpp"));
    EXPECT_DEATH(encoder.set_model(gmm), ::testing::HasSubstr("`gmm->coef[j]>0.0'"));
}

TEST(FisherParam, PrintShowsTheSettings)
{
    ::testing::internal::CaptureStdout();
    Param(false, true, true, 0.5f, 2.0f).print();
    // Each setting is printed as two spaces, the name, " = " and the value, with the flags as 0 or
    // 1.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "  grad_weights = 0\n  grad_means = 1\n  grad_variances = 1\n  alpha = 0.5\n  pnorm = 2\n");
}

} // namespace
