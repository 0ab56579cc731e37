// The distance matrix and the vector quantization of the codebook projection
// on realistic sizes: 2,000 SIFT descriptors (128 values from 0 to 255) against
// 4,000 codewords. The rate is in multiply-adds of the distance product
// (n x K x d) per second; MatMul alone on the same sizes shows how much of the
// distance matrix's time the BLAS takes. The product made by the BLAS and by
// the program's own loop (used under a memory limit that leaves the BLAS no
// room for its working buffer) on codebook products of three sizes shows what
// the loop costs.

#include "arrays/MatMul.h"
#include "arrays/MatMulLoop.h"
#include "arrays/MatNorm2Dist.h"
#include "arrays/VectorQuantize.h"

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using Oskavi::Core::Array::Array2dScalarReal64;
using Oskavi::Core::Matrix::MatCreate;

const int kDescriptors = 2000;
const int kCodewords = 4000;
const int kDimensions = 128;

std::unique_ptr<Array2dScalarReal64> DescriptorLike(int rows, int columns, unsigned seed)
{
    std::unique_ptr<Array2dScalarReal64> m(MatCreate<Array2dScalarReal64>(rows, columns));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, 255);
    for (double* p = m->Data(); p != m->Data() + m->StorageCount(); ++p)
        *p = value(random);
    return m;
}

void SetMultiplyAddRate(benchmark::State& state)
{
    const double multiplyAdds = static_cast<double>(kDescriptors) * kCodewords * kDimensions;
    state.counters["madd/s"] =
        benchmark::Counter(multiplyAdds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MatMul(benchmark::State& state)
{
    auto a = DescriptorLike(kDescriptors, kDimensions, 1);
    auto bt = DescriptorLike(kDimensions, kCodewords, 2);
    for (auto _ : state) {
        std::unique_ptr<Array2dScalarReal64> p(Oskavi::Core::Matrix::MatMul(a.get(), bt.get()));
        benchmark::DoNotOptimize(p->Data());
    }
    SetMultiplyAddRate(state);
}
BENCHMARK(BM_MatMul)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MatNorm2DistTransposed(benchmark::State& state)
{
    auto a = DescriptorLike(kDescriptors, kDimensions, 1);
    auto codebook = DescriptorLike(kCodewords, kDimensions, 2);
    for (auto _ : state) {
        std::unique_ptr<Array2dScalarReal64> d(
            Oskavi::Core::Matrix::MatNorm2DistTransposed(a.get(), codebook.get()));
        benchmark::DoNotOptimize(d->Data());
    }
    SetMultiplyAddRate(state);
}
BENCHMARK(BM_MatNorm2DistTransposed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VectorQuantize(benchmark::State& state)
{
    auto a = DescriptorLike(kDescriptors, kDimensions, 1);
    auto codebook = DescriptorLike(kCodewords, kDimensions, 2);
    for (auto _ : state) {
        std::unique_ptr<Array2dScalarReal64> q(
            Oskavi::Core::Matrix::VectorQuantize(a.get(), codebook.get()));
        benchmark::DoNotOptimize(q->Data());
    }
    SetMultiplyAddRate(state);
}
BENCHMARK(BM_VectorQuantize)->Unit(benchmark::kMillisecond)->UseRealTime();

// Descriptors (m x k) times a transposed codebook (k x n), the product of the
// distance matrix, by the BLAS or by the loop; args m, k, n.
template <bool kByLoop>
void BM_CodebookProduct(benchmark::State& state)
{
    const int m = static_cast<int>(state.range(0));
    const int k = static_cast<int>(state.range(1));
    const int n = static_cast<int>(state.range(2));
    auto a = DescriptorLike(m, k, 1);
    auto bt = DescriptorLike(k, n, 2);
    std::vector<double> c(static_cast<std::size_t>(m) * n);
    for (auto _ : state) {
        if (kByLoop)
            Oskavi::Core::Matrix::MatMulByLoop(m, n, k, a->Data(), k, bt->Data(), n, c.data(), n);
        else
            cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, 1.0, a->Data(), k,
                        bt->Data(), n, 0.0, c.data(), n);
        benchmark::DoNotOptimize(c.data());
    }
    state.counters["madd/s"] = benchmark::Counter(static_cast<double>(m) * n * k,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
// An image's 400 two-bin RGB histograms and 4 words; chelsea.png's 1135 SIFT
// descriptors and 564 words; 2000 descriptors and 4000 words.
void CodebookSizes(benchmark::internal::Benchmark* b)
{
    b->Args({400, 6, 4})->Args({1135, 128, 564})->Args({2000, 128, 4000});
}
BENCHMARK_TEMPLATE(BM_CodebookProduct, false)
    ->Apply(CodebookSizes)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_CodebookProduct, true)
    ->Apply(CodebookSizes)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
