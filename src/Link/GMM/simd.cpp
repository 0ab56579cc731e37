/*
 * Implements the float and double array kernels declared in simd.h on SSE2 128-bit registers. The
 * lanes traits wrap the intrinsics for one element type. Two drivers choose the vector or the
 * scalar path from n alone: reduce for sums and for_each_element for in-place updates. Each kernel
 * template supplies one lambda per path, and the macro at the end stamps out the public overloads
 * in namespace simd for both types. Nothing is shared between calls; a kernel writes only through
 * its output pointers.
 */
#include "Link/GMM/simd.h"

#include <emmintrin.h>

namespace {

// The 128-bit registers of one element type. Loads and stores are unaligned:
// on current processors they cost the same as aligned ones on aligned data,
// and callers need not line their arrays up.
template <class T>
struct lanes;

// Four floats per register, so the vector path of a float kernel needs n divisible by 4.
template <>
struct lanes<float>
{
    using reg = __m128;
    // Both drivers test n against this width, so it decides which path a float kernel takes.
    static constexpr int width = 4;
    static reg load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, reg v) { _mm_storeu_ps(p, v); }
    static reg splat(float s) { return _mm_set1_ps(s); }
    static reg zero() { return _mm_setzero_ps(); }
    static reg add(reg a, reg b) { return _mm_add_ps(a, b); }
    static reg sub(reg a, reg b) { return _mm_sub_ps(a, b); }
    static reg mul(reg a, reg b) { return _mm_mul_ps(a, b); }
    // ((lane0 + lane1) + lane2) + lane3
    static float sum_lanes(reg v)
    {
        // The register is spilled to memory so that the lanes can be added in a fixed order rather
        // than by a shuffle sequence whose grouping would differ.
        float l[4];
        _mm_storeu_ps(l, v);
        // The parentheses pin the order that the header promises; regrouping would change the
        // rounding of every float reduction.
        return ((l[0] + l[1]) + l[2]) + l[3];
    }
};

// Two doubles per register, so any even n takes the vector path for double kernels.
template <>
struct lanes<double>
{
    using reg = __m128d;
    static constexpr int width = 2;
    static reg load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, reg v) { _mm_storeu_pd(p, v); }
    static reg splat(double s) { return _mm_set1_pd(s); }
    static reg zero() { return _mm_setzero_pd(); }
    static reg add(reg a, reg b) { return _mm_add_pd(a, b); }
    static reg sub(reg a, reg b) { return _mm_sub_pd(a, b); }
    static reg mul(reg a, reg b) { return _mm_mul_pd(a, b); }
    // lane0 + lane1
    static double sum_lanes(reg v)
    {
        // Spilled for the same reason as the float case, though with two lanes there is only one
        // addition.
        double l[2];
        _mm_storeu_pd(l, v);
        return l[0] + l[1];
    }
};

// Both paths of a reduction. The path depends on n alone, so that a result
// never depends on where the arrays happen to lie; there is no mixed
// vector-then-remainder path because it would sum in a third order.
template <class T, class VectorTerm, class ScalarTerm>
T reduce(int n, VectorTerm vectorTerm, ScalarTerm scalarTerm)
{
    using L = lanes<T>;
    // n = 0 passes this test, runs no iteration and returns the sum of a zero register, 0. For
    // floats, n = 8 takes this path: lane 0 sums elements 0 and 4, lane 1 sums 1 and 5, and so on.
    // n = 6 falls to the scalar loop over all six elements.
    if (n % L::width == 0) {
        typename L::reg acc = L::zero();
        // Because n is a multiple of the width, the last load covers elements n-width to n-1 and
        // never reads past the arrays.
        for (int i = 0; i < n; i += L::width)
            acc = L::add(acc, vectorTerm(i));
        return L::sum_lanes(acc);
    }
    // One running sum from element 0 to n-1, so its last bits can differ from the vector path on
    // the same data.
    T sum = 0;
    for (int i = 0; i < n; ++i)
        sum += scalarTerm(i);
    return sum;
}

template <class T, class VectorStep, class ScalarStep>
void for_each_element(int n, VectorStep vectorStep, ScalarStep scalarStep)
{
    // No rounding question arises here: each element is computed by the same operations in the
    // same grouping on both paths, so the choice only affects speed.
    if (n % lanes<T>::width == 0) {
        for (int i = 0; i < n; i += lanes<T>::width)
            vectorStep(i);
    } else {
        for (int i = 0; i < n; ++i)
            scalarStep(i);
    }
}

// The vector lambda multiplies width pairs per step; reduce adds each product into its lane's
// running sum.
template <class T>
T dot_product_tem(int n, const T* a, const T* b)
{
    using L = lanes<T>;
    return reduce<T>(
        n, [=](int i) { return L::mul(L::load(a + i), L::load(b + i)); },
        [=](int i) { return a[i] * b[i]; });
}

template <class T>
T l2_sq_tem(int n, const T* a, const T* b)
{
    using L = lanes<T>;
    return reduce<T>(
        n,
        [=](int i) {
            // The difference is taken per lane before squaring, matching the scalar d*d.
            typename L::reg d = L::sub(L::load(a + i), L::load(b + i));
            return L::mul(d, d);
        },
        [=](int i) {
            T d = a[i] - b[i];
            return d * d;
        });
}

template <class T>
T weighted_l2_sq_tem(int n, const T* a, const T* b, const T* w)
{
    using L = lanes<T>;
    return reduce<T>(
        n,
        [=](int i) {
            typename L::reg d = L::sub(L::load(a + i), L::load(b + i));
            // Grouped as (d*d)*w to match the scalar lambda and the formula in the header.
            return L::mul(L::mul(d, d), L::load(w + i));
        },
        [=](int i) {
            T d = a[i] - b[i];
            return (d * d) * w[i];
        });
}

template <class T>
void scale_tem(int n, T* x, T s)
{
    using L = lanes<T>;
    // The scalar is broadcast into every lane once, outside the loop.
    const typename L::reg vs = L::splat(s);
    for_each_element<T>(
        n, [=](int i) { L::store(x + i, L::mul(L::load(x + i), vs)); },
        [=](int i) { x[i] = x[i] * s; });
}

template <class T>
void offset_tem(int n, T* x, T s)
{
    using L = lanes<T>;
    // Broadcast once, as in scale_tem.
    const typename L::reg vs = L::splat(s);
    for_each_element<T>(
        n, [=](int i) { L::store(x + i, L::add(L::load(x + i), vs)); },
        [=](int i) { x[i] = x[i] + s; });
}

template <class T>
void add_tem(int n, T* x, const T* y)
{
    using L = lanes<T>;
    // Only x is written, and each store goes to slots already loaded, element by element or
    // register by register.
    for_each_element<T>(
        n, [=](int i) { L::store(x + i, L::add(L::load(x + i), L::load(y + i))); },
        [=](int i) { x[i] = x[i] + y[i]; });
}

template <class T>
void add_scaled_tem(int n, T* x, const T* y, T s)
{
    using L = lanes<T>;
    const typename L::reg vs = L::splat(s);
    // The vector path computes s*y as vs*vy; IEEE multiplication is commutative, so this equals
    // the scalar s*y[i].
    for_each_element<T>(
        n, [=](int i) { L::store(x + i, L::add(L::load(x + i), L::mul(vs, L::load(y + i)))); },
        [=](int i) { x[i] = x[i] + s * y[i]; });
}

template <class T>
void add2_tem(int n, T* x, const T* y, T s)
{
    using L = lanes<T>;
    const typename L::reg vs = L::splat(s);
    for_each_element<T>(
        n,
        [=](int i) {
            typename L::reg vy = L::load(y + i);
            // The grouping (s*y)*y is kept on both paths, so results agree exactly; s*(y*y) could
            // round differently.
            L::store(x + i, L::add(L::load(x + i), L::mul(L::mul(vs, vy), vy)));
        },
        [=](int i) { x[i] = x[i] + (s * y[i]) * y[i]; });
}

template <class T>
void sub_tem(int n, T* x, const T* y)
{
    using L = lanes<T>;
    for_each_element<T>(
        n, [=](int i) { L::store(x + i, L::sub(L::load(x + i), L::load(y + i))); },
        [=](int i) { x[i] = x[i] - y[i]; });
}

template <class T>
void sub2_tem(int n, T* x, const T* y)
{
    using L = lanes<T>;
    for_each_element<T>(
        n,
        [=](int i) {
            typename L::reg vy = L::load(y + i);
            // Subtracts the square of y, not y itself; the scalar lambda forms the same y*y before
            // subtracting.
            L::store(x + i, L::sub(L::load(x + i), L::mul(vy, vy)));
        },
        [=](int i) { x[i] = x[i] - y[i] * y[i]; });
}

template <class T>
void mult_tem(int n, T* x, const T* y)
{
    using L = lanes<T>;
    for_each_element<T>(
        n, [=](int i) { L::store(x + i, L::mul(L::load(x + i), L::load(y + i))); },
        [=](int i) { x[i] = x[i] * y[i]; });
}

template <class T>
void accumulate_stat_tem(int n, T* m1, T* m2, const T* x)
{
    using L = lanes<T>;
    for_each_element<T>(
        n,
        [=](int i) {
            // x is loaded once and feeds both the first-moment and second-moment sums.
            typename L::reg vx = L::load(x + i);
            L::store(m1 + i, L::add(L::load(m1 + i), vx));
            // m2 receives x*x, so after N calls m1 and m2 hold the raw sums from which a mean and
            // a variance can be formed.
            L::store(m2 + i, L::add(L::load(m2 + i), L::mul(vx, vx)));
        },
        [=](int i) {
            m1[i] = m1[i] + x[i];
            m2[i] = m2[i] + x[i] * x[i];
        });
}

template <class T>
void accumulate_stat_weighted_tem(int n, T* m1, T* m2, const T* x, T w)
{
    using L = lanes<T>;
    const typename L::reg vw = L::splat(w);
    for_each_element<T>(
        n,
        [=](int i) {
            typename L::reg vx = L::load(x + i);
            // w*x is formed once and reused: m1 gets w*x and m2 gets (w*x)*x, the grouping the
            // scalar path also uses.
            typename L::reg wx = L::mul(vw, vx);
            L::store(m1 + i, L::add(L::load(m1 + i), wx));
            L::store(m2 + i, L::add(L::load(m2 + i), L::mul(wx, vx)));
        },
        [=](int i) {
            T wx = w * x[i];
            m1[i] = m1[i] + wx;
            m2[i] = m2[i] + wx * x[i];
        });
}

template <class T>
void accumulate_stat_centered_tem(int n, T* acc, const T* x, const T* mean, T w)
{
    using L = lanes<T>;
    const typename L::reg vw = L::splat(w);
    for_each_element<T>(
        n,
        [=](int i) {
            // Centering happens before squaring, so acc gathers weighted squared deviations from
            // the given mean.
            typename L::reg d = L::sub(L::load(x + i), L::load(mean + i));
            // Grouped (w*d)*d on both paths; for example w = 0.5 and d = 2 add 2 to acc.
            L::store(acc + i, L::add(L::load(acc + i), L::mul(L::mul(vw, d), d)));
        },
        [=](int i) {
            T d = x[i] - mean[i];
            acc[i] = acc[i] + (w * d) * d;
        });
}

template <class T>
void standardize_tem(int n, T* y, const T* x, const T* mean, const T* istd)
{
    using L = lanes<T>;
    for_each_element<T>(
        n,
        [=](int i) {
            // istd is multiplied, not divided: callers pass reciprocal deviations. For example x =
            // 5, mean = 3 and istd = 0.5 give 1.
            L::store(y + i, L::mul(L::sub(L::load(x + i), L::load(mean + i)), L::load(istd + i)));
        },
        [=](int i) { y[i] = (x[i] - mean[i]) * istd[i]; });
}

} // namespace

namespace simd {

// The float and double overloads share one implementation each.
#define SIMD_KERNELS_FOR(T)                                                                        \
    T dot_product(int n, const T* a, const T* b) { return dot_product_tem(n, a, b); }             \
    T l2_sq(int n, const T* a, const T* b) { return l2_sq_tem(n, a, b); }                         \
    T weighted_l2_sq(int n, const T* a, const T* b, const T* w)                                   \
    {                                                                                              \
        return weighted_l2_sq_tem(n, a, b, w);                                                     \
    }                                                                                              \
    void scale(int n, T* x, T s) { scale_tem(n, x, s); }                                           \
    void offset(int n, T* x, T s) { offset_tem(n, x, s); }                                         \
    void add(int n, T* x, const T* y) { add_tem(n, x, y); }                                        \
    void add(int n, T* x, const T* y, T s) { add_scaled_tem(n, x, y, s); }                         \
    void add2(int n, T* x, const T* y, T s) { add2_tem(n, x, y, s); }                              \
    void sub(int n, T* x, const T* y) { sub_tem(n, x, y); }                                        \
    void sub2(int n, T* x, const T* y) { sub2_tem(n, x, y); }                                      \
    void mult(int n, T* x, const T* y) { mult_tem(n, x, y); }                                      \
    void accumulate_stat(int n, T* m1, T* m2, const T* x) { accumulate_stat_tem(n, m1, m2, x); }   \
    void accumulate_stat(int n, T* m1, T* m2, const T* x, T w)                                     \
    {                                                                                              \
        accumulate_stat_weighted_tem(n, m1, m2, x, w);                                             \
    }                                                                                              \
    void accumulate_stat(int n, T* m1, const T* x) { add_tem(n, m1, x); }                          \
    void accumulate_stat(int n, T* m1, const T* x, T w) { add_scaled_tem(n, m1, x, w); }           \
    void accumulate_stat_centered(int n, T* acc, const T* x, const T* mean, T w)                  \
    {                                                                                              \
        accumulate_stat_centered_tem(n, acc, x, mean, w);                                          \
    }                                                                                              \
    void standardize(int n, T* y, const T* x, const T* mean, const T* istd)                       \
    {                                                                                              \
        standardize_tem(n, y, x, mean, istd);                                                      \
    }

// Expands the public float overloads; the next line expands the double ones from the same text.
SIMD_KERNELS_FOR(float)
SIMD_KERNELS_FOR(double)

#undef SIMD_KERNELS_FOR

} // namespace simd
