/*
 * Tests the vector kernels in simd against scalar references that fix both the rounding of each
 * term and the order of addition, so every check can use exact equality. The reductions are
 * compared with ContractSum, which replays the lane-by-lane order when the count is a multiple of
 * the lane width and a running sum otherwise. The element-wise kernels are driven through one
 * table of cases with a uniform signature. Each typed test runs once for float and once for double
 * on data from fixed seeds, so a failure repeats.
 */
#include "Link/GMM/simd.h"

#include "GmmTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Empty fixture; it only carries the element type into the typed tests below.
template <class T>
class SimdKernels : public ::testing::Test
{
};
using ElementTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SimdKernels, ElementTypes);

// Element counts on both paths: multiples of 4 (vector path for both types),
// even non-multiples of 4 (vector path for double only) and odd counts.
const int kCounts[] = {0, 1, 2, 3, 4, 6, 7, 8, 13, 16, 34};

// Values over a wide range of magnitudes, so that summation order shows.
template <class T>
std::vector<T> SpreadValues(GmmTest::FixedSeedRandom& random, int n)
{
    std::vector<T> v(n);
    // Each value is a normal draw times 2 raised to a uniform draw between -12 and 12 truncated to
    // an integer, so a draw of 5.7 scales by 32 and one array mixes magnitudes thousands of times
    // apart either way.
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<T>(random.Normal() * std::ldexp(1.0, static_cast<int>(random.Uniform(-12, 12))));
    return v;
}

// The documented summation order of a reduction over the given terms: one
// running sum on the scalar path, per-lane sums added lane by lane on the
// vector path.
template <class T>
T ContractSum(const std::vector<T>& terms)
{
    // Lanes in a 16-byte vector: 4 for float, 2 for double. A count of 0 is a multiple of either,
    // so the empty case takes the lane branch and returns 0.
    const int width = 16 / sizeof(T);
    if (terms.size() % width == 0) {
        std::vector<T> lane(width, T(0));
        for (std::size_t i = 0; i < terms.size(); ++i)
            lane[i % width] += terms[i];
        // Lane 0 starts the total and the other lanes join it in order; for float terms t0..t7
        // this is (t0+t4) + (t1+t5) + (t2+t6) + (t3+t7), added left to right.
        T result = lane[0];
        for (int j = 1; j < width; ++j)
            result += lane[j];
        return result;
    }
    T sum = 0;
    for (T t : terms)
        sum += t;
    return sum;
}

TEST(SimdReductionOrder, FloatDotProductSumsLanesThenAddsThemInOrder)
{
    // Lane 0 holds 1e8 and -1e8, which cancel exactly; in a running sum they
    // swallow the ones that come between them.
    const std::vector<float> a = {1e8f, 1, 1, 1, -1e8f, 1, 1, 1};
    const std::vector<float> ones(8, 1.0f);
    // Lanes 1 to 3 each get 1 + 1, so the total is 0 + 2 + 2 + 2 = 6; float spacing near 1e8 is 8,
    // which is why a running sum would lose the ones.
    EXPECT_EQ(simd::dot_product(8, a.data(), ones.data()), 6.0f);
    // With seven elements the scalar path sums from the first to the last.
    EXPECT_EQ(simd::dot_product(7, a.data(), ones.data()), 2.0f);
}

TEST(SimdReductionOrder, DoubleDotProductSumsTwoLanes)
{
    const std::vector<double> a = {1e17, 1, -1e17, 1};
    const std::vector<double> ones(4, 1.0);
    // Two lanes: lane 0 gets 1e17 and -1e17, which cancel, and lane 1 gets 1 + 1, giving 2.
    EXPECT_EQ(simd::dot_product(4, a.data(), ones.data()), 2.0);
    // On the scalar path 1e17 + 1 rounds back to 1e17, whose double spacing is 16, so the sum
    // after -1e17 is 0.
    EXPECT_EQ(simd::dot_product(3, a.data(), ones.data()), 0.0);
}

TYPED_TEST(SimdKernels, ReductionsFollowTheContractOrderOnBothPaths)
{
    using T = TypeParam;
    // A separate seed per test keeps each test's data the same whatever other tests run.
    GmmTest::FixedSeedRandom random(11);
    for (int n : kCounts) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const std::vector<T> a = SpreadValues<T>(random, n);
        const std::vector<T> b = SpreadValues<T>(random, n);
        std::vector<T> w(n);
        for (T& v : w)
            v = static_cast<T>(random.Uniform(0.1, 4.0));

        std::vector<T> products(n), squares(n), weighted(n);
        for (int i = 0; i < n; ++i) {
            products[i] = a[i] * b[i];
            const T d = a[i] - b[i];
            squares[i] = d * d;
            weighted[i] = (d * d) * w[i];
        }
        // Exact equality also needs each product rounded to T on its own before it is added, as
        // products[i] is here; a kernel whose terms differ in their last bits fails.
        EXPECT_EQ(simd::dot_product(n, a.data(), b.data()), ContractSum(products));
        EXPECT_EQ(simd::l2_sq(n, a.data(), b.data()), ContractSum(squares));
        // The weighted term is grouped as (d*d)*w, and the kernel's results match bit for bit only
        // with that grouping.
        EXPECT_EQ(simd::weighted_l2_sq(n, a.data(), b.data(), w.data()), ContractSum(weighted));
    }
}

TYPED_TEST(SimdKernels, ReductionsAcceptUnalignedArrays)
{
    using T = TypeParam;
    GmmTest::FixedSeedRandom random(12);
    // 17 values so that the arrays starting one element in still hold 16, a multiple of the lane
    // width for both types; this keeps the call on the vector path with start addresses one
    // element past the vector's start.
    std::vector<T> a = SpreadValues<T>(random, 17);
    std::vector<T> b = SpreadValues<T>(random, 17);
    std::vector<T> products(16);
    for (int i = 0; i < 16; ++i)
        products[i] = a[i + 1] * b[i + 1];
    EXPECT_EQ(simd::dot_product(16, a.data() + 1, b.data() + 1), ContractSum(products));
}

// One element-wise kernel: updates x in place from up to three input arrays
// y, z, u and a scalar s; the expectation is the formula of one element.
template <class T>
struct ElementwiseCase
{
    const char* name;
    // Wraps the kernel so that all cases take the same arguments; the arrays and scalar a kernel
    // does not use are ignored.
    std::function<void(int, T*, const T*, const T*, const T*, T)> kernel;
    // The value element i must hold afterwards, from its old x and its y, z, u and s; the grouping
    // in each formula is the one the kernel must follow to match exactly.
    std::function<T(T x, T y, T z, T u, T s)> expected;
};

template <class T>
std::vector<ElementwiseCase<T>> ElementwiseCases()
{
    // "add" and "accumulate_stat first order" share a formula, and "standardize" ignores the old x
    // and writes (y - z) * u.
    return {
        {"scale", [](int n, T* x, const T*, const T*, const T*, T s) { simd::scale(n, x, s); },
         [](T x, T, T, T, T s) { return x * s; }},
        {"offset", [](int n, T* x, const T*, const T*, const T*, T s) { simd::offset(n, x, s); },
         [](T x, T, T, T, T s) { return x + s; }},
        {"add", [](int n, T* x, const T* y, const T*, const T*, T) { simd::add(n, x, y); },
         [](T x, T y, T, T, T) { return x + y; }},
        {"add scaled", [](int n, T* x, const T* y, const T*, const T*, T s) { simd::add(n, x, y, s); },
         [](T x, T y, T, T, T s) { return x + s * y; }},
        {"add2", [](int n, T* x, const T* y, const T*, const T*, T s) { simd::add2(n, x, y, s); },
         [](T x, T y, T, T, T s) { return x + (s * y) * y; }},
        {"sub", [](int n, T* x, const T* y, const T*, const T*, T) { simd::sub(n, x, y); },
         [](T x, T y, T, T, T) { return x - y; }},
        {"sub2", [](int n, T* x, const T* y, const T*, const T*, T) { simd::sub2(n, x, y); },
         [](T x, T y, T, T, T) { return x - y * y; }},
        {"mult", [](int n, T* x, const T* y, const T*, const T*, T) { simd::mult(n, x, y); },
         [](T x, T y, T, T, T) { return x * y; }},
        {"accumulate_stat first order",
         [](int n, T* x, const T* y, const T*, const T*, T) { simd::accumulate_stat(n, x, y); },
         [](T x, T y, T, T, T) { return x + y; }},
        {"accumulate_stat first order weighted",
         [](int n, T* x, const T* y, const T*, const T*, T s) { simd::accumulate_stat(n, x, y, s); },
         [](T x, T y, T, T, T s) { return x + s * y; }},
        {"accumulate_stat_centered",
         [](int n, T* x, const T* y, const T* z, const T*, T s) { simd::accumulate_stat_centered(n, x, y, z, s); },
         [](T x, T y, T z, T, T s) { return x + (s * (y - z)) * (y - z); }},
        {"standardize",
         [](int n, T* x, const T* y, const T* z, const T* u, T) { simd::standardize(n, x, y, z, u); },
         [](T, T y, T z, T u, T) { return (y - z) * u; }},
    };
}

TYPED_TEST(SimdKernels, ElementwiseKernelsComputeEveryElementByTheirFormula)
{
    using T = TypeParam;
    GmmTest::FixedSeedRandom random(13);
    const T s = static_cast<T>(-1.37);
    for (const ElementwiseCase<T>& c : ElementwiseCases<T>()) {
        for (int n : kCounts) {
            SCOPED_TRACE(std::string(c.name) + ", n = " + std::to_string(n));
            // One element more than n, to see that the kernel stops at n.
            std::vector<T> x = SpreadValues<T>(random, n + 1);
            const std::vector<T> y = SpreadValues<T>(random, n + 1);
            const std::vector<T> z = SpreadValues<T>(random, n + 1);
            const std::vector<T> u = SpreadValues<T>(random, n + 1);
            const std::vector<T> before = x;
            // All four arrays have n + 1 elements, so a kernel reading element n still reads valid
            // memory; only the write to x[n] is checked.
            c.kernel(n, x.data(), y.data(), z.data(), u.data(), s);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(x[i], c.expected(before[i], y[i], z[i], u[i], s)) << "element " << i;
            EXPECT_EQ(x[n], before[n]);
        }
    }
}

TYPED_TEST(SimdKernels, SecondOrderAccumulationUpdatesBothArrays)
{
    using T = TypeParam;
    GmmTest::FixedSeedRandom random(14);
    const T w = static_cast<T>(0.3);
    for (int n : kCounts) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const std::vector<T> x = SpreadValues<T>(random, n);
        const std::vector<T> m1Start = SpreadValues<T>(random, n);
        const std::vector<T> m2Start = SpreadValues<T>(random, n);

        std::vector<T> m1 = m1Start, m2 = m2Start;
        // The overload with two output arrays adds x to m1 and x*x to m2 in one pass; the weighted
        // one below multiplies by w first and squares as (w*x)*x.
        simd::accumulate_stat(n, m1.data(), m2.data(), x.data());
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(m1[i], m1Start[i] + x[i]);
            ASSERT_EQ(m2[i], m2Start[i] + x[i] * x[i]);
        }

        m1 = m1Start;
        m2 = m2Start;
        simd::accumulate_stat(n, m1.data(), m2.data(), x.data(), w);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(m1[i], m1Start[i] + w * x[i]);
            ASSERT_EQ(m2[i], m2Start[i] + (w * x[i]) * x[i]);
        }
    }
}

TYPED_TEST(SimdKernels, KernelsWorkInPlaceAndOnUnalignedArrays)
{
    using T = TypeParam;
    // A count of 4 takes the vector path for both types, 5 the scalar path for both.
    for (int n : {4, 5}) {
        std::vector<T> x = {1, -2, 3.5, 4, 8, 9};
        // Output and input are the same array, so each element is subtracted from itself and must
        // end as 0.
        simd::sub(n, x.data(), x.data());
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(x[i], T(0));

        x = {1, -2, 3.5, 4, 8, 9};
        // Starting one element in, x[1..n] are doubled while x[0] stays 1; the check runs up to
        // index n, so for n = 5 it includes the last doubled element, 18.
        simd::add(n, x.data() + 1, x.data() + 1);
        const std::vector<T> doubled = {1, -4, 7, 8, 16, 18};
        for (int i = 0; i <= n; ++i)
            EXPECT_EQ(x[i], doubled[i]) << "n = " << n << ", element " << i;
    }
}

TYPED_TEST(SimdKernels, EmptyArraysGiveZeroAndStayUntouched)
{
    using T = TypeParam;
    T x = 5, y = 7;
    // Each pointer addresses a single variable, which is enough for a count of 0; every reduction
    // must then return 0.
    EXPECT_EQ(simd::dot_product(0, &x, &y), T(0));
    EXPECT_EQ(simd::l2_sq(0, &x, &y), T(0));
    EXPECT_EQ(simd::weighted_l2_sq(0, &x, &y, &y), T(0));
    simd::add2(0, &x, &y, T(2));
    simd::accumulate_stat_centered(0, &x, &y, &y, T(2));
    // x still holding 5 shows that neither add2 nor accumulate_stat_centered wrote through it with
    // n = 0.
    EXPECT_EQ(x, T(5));
}

} // namespace
