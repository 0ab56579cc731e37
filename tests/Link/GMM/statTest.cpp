/*
 * Tests the sample statistics in stat over samples given as a vector of pointers to rows holding
 * one value per dimension: the mean, the variance with divisor N-1, standardizing in place and
 * undoing it, and the assertions that end the process on too few samples or null arrays. Small
 * hand-worked sets check exact values, and a large random set is compared with a long double
 * reference. Each typed test runs for float and for double.
 */
#include "Link/GMM/stat.h"

#include "GmmTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

template <class T>
class SampleStatistics : public ::testing::Test
{
};
using ElementTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SampleStatistics, ElementTypes);

using GmmTest::Pointers;

TYPED_TEST(SampleStatistics, MeanAndVarianceUseTheDivisorNMinusOne)
{
    using T = TypeParam;
    // Dimension 0: samples 1 and 3; dimension 1: -2 and 4.
    std::vector<std::vector<T>> rows = {{1, -2}, {3, 4}};
    const std::vector<T*> samples = Pointers(rows);
    T mean[2], var[2];
    // Means: (1 + 3)/2 = 2 and (-2 + 4)/2 = 1.
    sample_mean(samples, mean, 2);
    EXPECT_EQ(mean[0], T(2));
    EXPECT_EQ(mean[1], T(1));
    // Variances: ((1-2)^2 + (3-2)^2)/1 = 2 and ((-2-1)^2 + (4-1)^2)/1 = 18; a divisor of N would
    // give 1 and 9.
    sample_variance(samples, var, 2);
    EXPECT_EQ(var[0], T(2));
    EXPECT_EQ(var[1], T(18));
}

TYPED_TEST(SampleStatistics, AgreeWithAStraightforwardComputation)
{
    using T = TypeParam;
    GmmTest::FixedSeedRandom random(21);
    const int N = 500, ndim = 5;
    std::vector<std::vector<T>> rows(N, std::vector<T>(ndim));
    for (auto& r : rows)
        for (int d = 0; d < ndim; ++d)
            r[d] = static_cast<T>(3.0 * d + (d + 1) * random.Normal());
    const std::vector<T*> samples = Pointers(rows);

    std::vector<T> mean(ndim), var(ndim);
    sample_mean(samples, mean.data(), ndim);
    // This overload takes the mean just computed rather than working it out again.
    sample_variance(samples, static_cast<const T*>(mean.data()), var.data(), ndim);
    for (int d = 0; d < ndim; ++d) {
        long double m = 0, v = 0;
        for (auto& r : rows)
            m += r[d];
        m /= N;
        for (auto& r : rows)
            v += (r[d] - m) * (r[d] - m);
        v /= N - 1;
        // Relative tolerances; the mean's gets an absolute part through 1 + |m| because dimension
        // 0 has a mean near 0.
        const double tolerance = sizeof(T) == 4 ? 1e-5 : 1e-12;
        EXPECT_NEAR(mean[d], static_cast<double>(m), tolerance * (1 + std::fabs(static_cast<double>(m))));
        EXPECT_NEAR(var[d], static_cast<double>(v), tolerance * static_cast<double>(v));
    }
}

TEST(SampleStatisticsFloat, LongSetsAreSummedInDouble)
{
    // A float running sum of a million copies of 0.1 drifts far from 100000;
    // the double accumulator keeps the mean exact.
    float value = 0.1f;
    // A million pointers to one variable, so every sample is the same 0.1f in a single dimension.
    const std::vector<float*> samples(1000000, &value);
    float mean = 0;
    sample_mean(samples, &mean, 1);
    EXPECT_EQ(mean, 0.1f);
}

TYPED_TEST(SampleStatistics, StandardizeAndDestandardizeRoundTrip)
{
    using T = TypeParam;
    // Dimension 1 is constant.
    std::vector<std::vector<T>> rows = {{1, 5, -3}, {2, 5, 0}, {6, 5, 9}, {-1, 5, 2}};
    const std::vector<std::vector<T>> original = rows;
    std::vector<T*> samples = Pointers(rows);
    T mean[3], var[3];
    // Dimension 0 holds 1, 2, 6, -1: mean 2, squared deviations 1, 0, 16, 9, variance 26/3.
    standardize(samples, mean, var, 3);

    EXPECT_EQ(mean[0], T(2));
    EXPECT_EQ(var[1], T(0));
    T sum[3] = {0, 0, 0}, sumSq[3] = {0, 0, 0};
    for (auto& r : rows)
        for (int d = 0; d < 3; ++d) {
            sum[d] += r[d];
            sumSq[d] += r[d] * r[d];
        }
    const double tolerance = sizeof(T) == 4 ? 1e-5 : 1e-12;
    for (int d : {0, 2}) {
        EXPECT_NEAR(sum[d], 0.0, tolerance);
        EXPECT_NEAR(sumSq[d] / 3, 1.0, tolerance); // unit variance with divisor N-1
    }
    // The constant dimension has variance 0, and its standardized values must come out as 0.
    for (auto& r : rows)
        EXPECT_EQ(r[1], T(0));

    // destandardize takes the mean and variance that standardize wrote and must restore each value
    // to within ten times the tolerance.
    destandardize(samples, static_cast<const T*>(mean), static_cast<const T*>(var), 3);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(rows[i][d], original[i][d], tolerance * 10) << "sample " << i << ", dimension " << d;
}

TYPED_TEST(SampleStatistics, DestandardizeOfNoSamplesChangesNothing)
{
    using T = TypeParam;
    std::vector<T*> none;
    const T mean[1] = {1}, var[1] = {4};
    // With no samples there is nothing to rescale; the call must return normally.
    destandardize(none, mean, var, 1);
    EXPECT_TRUE(none.empty());
}

TYPED_TEST(SampleStatistics, PreconditionsStopTheProcess)
{
    using T = TypeParam;
    T value[2] = {1, 2};
    std::vector<T*> none;
    std::vector<T*> one = {value};
    T out[2];
    // Each EXPECT_DEATH runs its call in a child process and matches the text it prints before
    // dying.
    EXPECT_DEATH(sample_mean(none, out, 2), ::testing::HasSubstr("Assertion `N>0' failed"));
    EXPECT_DEATH(sample_variance(one, out, 2), ::testing::HasSubstr("Assertion `N>1' failed"));
    EXPECT_DEATH(standardize(one, out, out + 1, 1), ::testing::HasSubstr("`N>1'"));
    // For a null mean only the source file name is matched in that text.
    EXPECT_DEATH(destandardize(one, static_cast<const T*>(nullptr), static_cast<const T*>(out), 1),
                 ::testing::HasSubstr("Link/GMM/stat.cpp"));
    EXPECT_DEATH(destandardize(one, static_cast<const T*>(out), static_cast<const T*>(nullptr), 1),
                 ::testing::HasSubstr("`mean && variance'"));
}

} // namespace
