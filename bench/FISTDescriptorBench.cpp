// SIFT-family descriptors of 2,000 points on the 1000 x 872 photograph: time
// per call, and the time per point and channel ("per_point_channel", the
// inverse of the rate of point-channel descriptors).
//
// Point sets: "grid", a 50 x 40 grid on whole pixels at one scale (what a
// dense detector gives: every point shares one sample window and one scale
// band); "ladder", the same grid with twelve scales from 1.2 to 8.9 in turn
// (points of several bands, as an interest point detector gives).

#include "features/CalculateFISTDescriptors.h"
#include "features/FISTDescriptor.h"
#include "features/GetColorChannels.h"
#include "SampleImages.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace Oskavi::Core::Array;
using namespace Oskavi::Core::Feature;

Array2dVec3UInt8* Photograph()
{
    return LumivexBench::SampleImage("hubble_deep_field.jpg");
}

std::unique_ptr<PointDescriptorTable> Points(const Array2dVec3UInt8* image, bool ladder)
{
    std::unique_ptr<PointDescriptorTable> table(
        new PointDescriptorTable(FeatureDefinition("densesampling")));
    const int columns = 50;
    const int rows = 40;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const double x = std::floor((c + 0.5) * image->Width() / columns);
            const double y = std::floor((r + 0.5) * image->Height() / rows);
            const double scale = ladder ? 1.2 * std::pow(1.2, (r * columns + c) % 12) : 2.0;
            table->AddPoint(x, y, scale, 0.0, 0.0);
        }
    return table;
}

void BM_CalculateFISTDescriptors(benchmark::State& state, const char* name, bool ladder)
{
    Array2dVec3UInt8* image = Photograph();
    if (!image) {
        state.SkipWithError("hubble_deep_field.jpg not read");
        return;
    }
    std::unique_ptr<PointDescriptorTable> table = Points(image, ladder);
    int channels = 0;
    for (auto _ : state) {
        CalculateFISTDescriptors(image, table.get(), name);
        channels = table->GetDescriptorLength() / 128;
        benchmark::DoNotOptimize(table->Descriptors().GetStorage()->Data());
    }
    state.counters["per_point_channel"] = benchmark::Counter(
        static_cast<double>(table->GetSize()) * channels,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * table->GetSize());
    state.SetLabel(std::to_string(table->GetSize()) + " points x " + std::to_string(channels) +
                   " channels, items = points");
}

// The engine alone on the intensity channel (no color conversion).
void BM_FISTEngine(benchmark::State& state, bool ladder)
{
    Array2dVec3UInt8* image = Photograph();
    if (!image) {
        state.SkipWithError("hubble_deep_field.jpg not read");
        return;
    }
    std::unique_ptr<PointDescriptorTable> table = Points(image, ladder);
    std::vector<Array2dScalarReal64*> planes = GetColorChannels(image, "");
    std::unique_ptr<Array2dScalarReal64> channel(planes.front());
    FISTDescriptor<4, 8> fist;
    for (auto _ : state) {
        std::unique_ptr<Array2dScalarReal64> result(
            fist.DoCalculateFISTDescriptors(channel.get(), table.get()));
        benchmark::DoNotOptimize(result->Data());
    }
    state.counters["per_point_channel"] = benchmark::Counter(
        table->GetSize(),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * table->GetSize());
}

BENCHMARK_CAPTURE(BM_CalculateFISTDescriptors, sift_grid, "sift", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CalculateFISTDescriptors, opponentsift_grid, "opponentsift", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CalculateFISTDescriptors, sift_ladder, "sift", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CalculateFISTDescriptors, opponentsift_ladder, "opponentsift", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FISTEngine, grid, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FISTEngine, ladder, true)->Unit(benchmark::kMillisecond);

} // namespace
