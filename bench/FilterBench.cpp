// The filters every detector and descriptor runs on, on the 1000 x 872
// photograph (its first channel as a double gray plane for the Gaussians):
// sampled Gaussian derivatives, the recursive Gaussian and antialiased scaling
// of the RGB image. Time per call and pixels per second (pixels of the source
// image).

#include "arrays/GaussDerivative.h"
#include "arrays/PixelArithmetic.h"
#include "arrays/ReadJpg.h"
#include "arrays/RecGauss.h"
#include "arrays/ScaleAntialiased.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using namespace Oskavi::Core::Array;

// The photograph, decoded once.
Array2dVec3UInt8* Photograph()
{
    // Decoded once, on the first call, by the lambda; a missing or empty file leaves the pointer
    // null, and every benchmark here then skips.
    static std::unique_ptr<Array2dVec3UInt8> image([] {
        std::ifstream in(std::string(LUMIVEX_TEST_DATA) + "/hubble_deep_field.jpg",
                         std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Array2dVec3UInt8* decoded = nullptr;
        if (!bytes.empty())
            ReadJpgFromMemory(decoded, &bytes[0], static_cast<int>(bytes.size()));
        return decoded;
    }());
    return image.get();
}

Array2dScalarReal64* GrayPlane()
{
    // Built once from the photograph with ProjectRange and kept for all the Gaussian benchmarks;
    // it is null whenever the photograph is.
    static std::unique_ptr<Array2dScalarReal64> plane([] {
        Array2dScalarReal64* gray = nullptr;
        if (Photograph())
            ProjectRange(gray, Photograph(), 1);
        return gray;
    }());
    return plane.get();
}

// Items are the source's pixels per call: 1000 x 872 = 872,000 for the photograph, so items per
// second is that number times the calls per second.
void ReportPixels(benchmark::State& state, const Array2dScalarReal64* src)
{
    state.SetItemsProcessed(state.iterations() * src->Width() * src->Height());
    state.SetLabel("hubble_deep_field 1000x872, items = pixels");
}

void BM_GaussDerivative(benchmark::State& state)
{
    Array2dScalarReal64* src = GrayPlane();
    if (!src) {
        state.SkipWithError("sample image missing");
        return;
    }
    // Benchmark arguments are integers, so sigma is passed times ten: 10 gives 1.0 and 80 gives
    // 8.0.
    const double sigma = state.range(0) / 10.0;
    const int ox = static_cast<int>(state.range(1));
    const int oy = static_cast<int>(state.range(2));
    for (auto _ : state) {
        // Null on entry, so each call allocates its result; with the delete below, that allocation
        // and its release stay inside the timed loop.
        Array2dScalarReal64* dst = nullptr;
        GaussDerivative(dst, src, sigma, ox, oy, 3.0);
        benchmark::DoNotOptimize(dst->Data());
        delete dst;
    }
    ReportPixels(state, src);
}
BENCHMARK(BM_GaussDerivative)
    ->ArgNames({"sigma*10", "ox", "oy"})
    ->Args({10, 0, 0})
    ->Args({20, 1, 0})
    ->Args({40, 1, 1})
    ->Args({80, 2, 0})
    ->Unit(benchmark::kMillisecond);

// The same into a result allocated once: the filter's own work without the
// cost of fresh pages for a new result.
void BM_GaussDerivativeInto(benchmark::State& state)
{
    Array2dScalarReal64* src = GrayPlane();
    if (!src) {
        state.SkipWithError("sample image missing");
        return;
    }
    const double sigma = state.range(0) / 10.0;
    Array2dScalarReal64 dst(src->Width(), src->Height(), 0, 0);
    for (auto _ : state) {
        // Reset to the preallocated dst on every iteration, because GaussDerivative takes the
        // pointer by reference.
        Array2dScalarReal64* result = &dst;
        GaussDerivative(result, src, sigma, 1, 0, 3.0);
        benchmark::DoNotOptimize(dst.Data());
    }
    ReportPixels(state, src);
}
BENCHMARK(BM_GaussDerivativeInto)->ArgName("sigma*10")->Arg(20)->Unit(benchmark::kMillisecond);

void BM_RecGauss(benchmark::State& state)
{
    Array2dScalarReal64* src = GrayPlane();
    if (!src) {
        state.SkipWithError("sample image missing");
        return;
    }
    // Passed times a hundred: 75 gives 0.75 and 800 gives 8.0; the same sigma serves both axes,
    // with order ox along x and 0 along y.
    const double sigma = state.range(0) / 100.0;
    const int order = static_cast<int>(state.range(1));
    const int N = static_cast<int>(state.range(2));
    for (auto _ : state) {
        Array2dScalarReal64* dst = nullptr;
        RecGauss(dst, src, sigma, sigma, order, 0, N);
        benchmark::DoNotOptimize(dst->Data());
        delete dst;
    }
    ReportPixels(state, src);
}
BENCHMARK(BM_RecGauss)
    ->ArgNames({"sigma*100", "ox", "N"})
    ->Args({75, 0, 3})
    ->Args({75, 0, 5})
    ->Args({200, 1, 3})
    ->Args({800, 0, 3})
    ->Unit(benchmark::kMillisecond);

void BM_RecGaussInto(benchmark::State& state)
{
    Array2dScalarReal64* gray = GrayPlane();
    if (!gray) {
        state.SkipWithError("sample image missing");
        return;
    }
    // Source and result with the border the order-3 filter works in.
    Array2dScalarReal64 src(gray->Width(), gray->Height(), 6, 6);
    // Set takes its destination through a pointer variable, so src is filled from gray via target,
    // once and outside the timed loop.
    Array2dScalarReal64* target = &src;
    Set(target, gray);
    Array2dScalarReal64 dst(gray->Width(), gray->Height(), 6, 6);
    for (auto _ : state) {
        Array2dScalarReal64* result = &dst;
        // Fixed sigma 2.0 with order 0 and N 3, the same order and N as the first BM_RecGauss
        // case, here on bordered arrays.
        RecGauss(result, &src, 2.0, 2.0, 0, 0, 3);
        benchmark::DoNotOptimize(dst.Data());
    }
    // Reported on gray because src has the same width and height; the border adds no items.
    ReportPixels(state, gray);
}
BENCHMARK(BM_RecGaussInto)->Unit(benchmark::kMillisecond);

void BM_ScaleAntialiased(benchmark::State& state)
{
    Array2dVec3UInt8* src = Photograph();
    if (!src) {
        state.SkipWithError("sample image missing");
        return;
    }
    // Integer arithmetic truncates: at 50 the target is 500 x 436, at 25 it is 250 x 218, and at
    // 150 it is 1500 x 1308.
    const std::int64_t newWidth = src->Width() * state.range(0) / 100;
    const std::int64_t newHeight = src->Height() * state.range(0) / 100;
    for (auto _ : state) {
        Array2dVec3Real64* dst = nullptr;
        ScaleAntialiased(dst, src, newWidth, newHeight);
        benchmark::DoNotOptimize(dst->Data());
        delete dst;
    }
    // Counted in source pixels whatever the target size, so the rates of the three scales compare
    // on the same input.
    state.SetItemsProcessed(state.iterations() * src->Width() * src->Height());
    state.SetLabel("hubble_deep_field 1000x872 RGB, items = source pixels");
}
BENCHMARK(BM_ScaleAntialiased)
    ->ArgName("percent")
    ->Arg(50)
    ->Arg(25)
    ->Arg(150)
    ->Unit(benchmark::kMillisecond);

} // namespace
