// The distance matrix and the vector quantization of the codebook projection
// on realistic sizes: 2,000 SIFT descriptors (128 values from 0 to 255) against
// 4,000 codewords. The rate is in multiply-adds of the distance product
// (n x K x d) per second; MatMul alone on the same sizes shows how much of the
// distance matrix's time the BLAS takes.

#include "arrays/MatMul.h"
#include "arrays/MatNorm2Dist.h"
#include "arrays/VectorQuantize.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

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

} // namespace
