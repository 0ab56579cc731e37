// Dense descriptors on the 1000 x 872 photograph: dense SIFT over the
// intensity channel at spacing 4 / cell 4 and spacing 6 / cell 8 (both plane
// constructions), its gradient planes and its pooling alone, and dense
// SURF with the default settings (Haar size 3, subregion 2, spaciality 4) on
// the intensity channel and on the three opponent channels. Time per image
// and descriptors per second.

#include "arrays/FeatureDefinition.h"
#include "features/CalculateSurfDescriptors.h"
#include "features/DSurf.h"
#include "features/DenseSift.h"
#include "features/DenseSiftGradients.h"
#include "features/DenseSiftRowPooling.h"
#include "features/GetColorChannels.h"
#include "features/MakeDenseInterpolator.h"
#include "SampleImages.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace Oskavi::Core::Array;
using namespace Oskavi::Core::Feature;

Array2dVec3UInt8* Photograph()
{
    return LumivexBench::SampleImage("hubble_deep_field.jpg");
}

// Its intensity channel, computed once; null when the photograph is missing.
Array2dScalarReal64* Intensity()
{
    static std::unique_ptr<Array2dScalarReal64> sChannel([]() -> Array2dScalarReal64* {
        if (!Photograph())
            return nullptr;
        std::vector<Array2dScalarReal64*> channels = GetColorChannels(Photograph(), "");
        return channels.empty() ? nullptr : channels.front();
    }());
    return sChannel.get();
}

const char* const sLabel = "hubble_deep_field 1000x872, items = descriptors";

// Arguments: spacing, cell size, 1 for "dixt".
void BM_DenseSift(benchmark::State& state)
{
    Array2dVec3UInt8* image = Photograph();
    if (!image) {
        state.SkipWithError("sample image missing");
        return;
    }
    const int spacing = static_cast<int>(state.range(0));
    const int cell = static_cast<int>(state.range(1));
    const std::string name = state.range(2) ? "dixt" : "dift";
    std::int64_t descriptors = 0;
    for (auto _ : state) {
        std::unique_ptr<PointDescriptorTable> table(
            DenseSift(image, name, spacing, cell, 1.0, 4));
        descriptors += table->GetSize();
        benchmark::DoNotOptimize(table->Descriptors().GetStorage()->Data());
    }
    state.SetItemsProcessed(descriptors);
    state.SetLabel(sLabel);
}
BENCHMARK(BM_DenseSift)
    ->ArgNames({"spacing", "cell", "dixt"})
    ->Args({4, 4, 0})
    ->Args({6, 8, 0})
    ->Args({4, 4, 1})
    ->Args({6, 8, 1})
    ->Unit(benchmark::kMillisecond);

// The eight orientation planes of the intensity channel.
void BM_DenseSiftOrientedGradients(benchmark::State& state)
{
    Array2dScalarReal64* channel = Intensity();
    if (!channel) {
        state.SkipWithError("sample image missing");
        return;
    }
    for (auto _ : state) {
        Array2dScalarReal64* planes[8] = {};
        DenseSiftOrientedGradients(planes, channel, 1.0);
        for (Array2dScalarReal64* plane : planes)
            delete plane;
    }
    state.SetItemsProcessed(state.iterations() * channel->Width() * channel->Height());
    state.SetLabel("hubble_deep_field 1000x872, items = pixels");
}
BENCHMARK(BM_DenseSiftOrientedGradients)->Unit(benchmark::kMillisecond);

// The pooling of eight orientation planes, fed row by row: vertical x plane
// x horizontal summed over the tent windows. Items are pixels of the eight
// planes.
void BM_DenseSiftPooling(benchmark::State& state)
{
    const int width = 1000;
    const int height = 872;
    const int spacing = static_cast<int>(state.range(0));
    const int cell = static_cast<int>(state.range(1));
    Array2dScalarReal64 plane(width, height, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            plane.Value(x, y) = (x * 7 + y * 13) % 17;
    DenseWindows vertical;
    DenseWindows horizontal;
    if (!MakeDenseWindows(vertical, height, spacing, cell) ||
        !MakeDenseWindows(horizontal, width, spacing, cell)) {
        state.SkipWithError("no windows");
        return;
    }
    const std::int64_t my = static_cast<std::int64_t>(vertical.windows.size());
    const std::int64_t mx = static_cast<std::int64_t>(horizontal.windows.size());
    std::unique_ptr<Array2dScalarReal64> sampled[8];
    Array2dScalarReal64* sampledRaw[8];
    for (int o = 0; o < 8; ++o) {
        sampled[o].reset(new Array2dScalarReal64(mx, my, 0, 0));
        sampledRaw[o] = sampled[o].get();
    }
    for (auto _ : state) {
        DenseSiftRowPooling pooling(vertical, horizontal, width, sampledRaw);
        for (int y = 0; y < height; ++y) {
            const double* row = plane.RowPtr(y);
            const double* const rows[8] = {row, row, row, row, row, row, row, row};
            pooling.AddRow(y, rows);
        }
        benchmark::DoNotOptimize(sampledRaw[7]->Data());
    }
    state.SetItemsProcessed(state.iterations() * 8 * static_cast<std::int64_t>(width) * height);
    state.SetLabel("eight 1000x872 planes, items = pixels");
}
BENCHMARK(BM_DenseSiftPooling)
    ->ArgNames({"spacing", "cell"})
    ->Args({4, 4})
    ->Args({6, 8})
    ->Unit(benchmark::kMillisecond);

// The whole SURF entry: channels, grid and descriptors of a fresh table.
void BM_CalculateSurfDescriptors(benchmark::State& state, const char* name)
{
    Array2dVec3UInt8* image = Photograph();
    if (!image) {
        state.SkipWithError("sample image missing");
        return;
    }
    std::int64_t descriptors = 0;
    for (auto _ : state) {
        std::unique_ptr<PointDescriptorTable> table(new PointDescriptorTable(FeatureDefinition("")));
        CalculateSurfDescriptors(image, table.get(), name, 3, 2, 4);
        descriptors += table->GetSize();
        benchmark::DoNotOptimize(table->Descriptors().GetStorage()->Data());
    }
    state.SetItemsProcessed(descriptors);
    state.SetLabel(sLabel);
}
BENCHMARK_CAPTURE(BM_CalculateSurfDescriptors, surf, "surf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CalculateSurfDescriptors, opponentsurf, "opponentsurf")
    ->Unit(benchmark::kMillisecond);

// DSurf alone on the intensity channel, describing the grid of a table that
// already holds it.
void BM_DSurf(benchmark::State& state)
{
    Array2dScalarReal64* channel = Intensity();
    if (!channel) {
        state.SkipWithError("sample image missing");
        return;
    }
    std::unique_ptr<PointDescriptorTable> table(new PointDescriptorTable(FeatureDefinition("")));
    delete DSurf(channel, table.get(), 3, 2, 4);
    for (auto _ : state) {
        std::unique_ptr<Array2dScalarReal64> descriptors(DSurf(channel, table.get(), 3, 2, 4));
        benchmark::DoNotOptimize(descriptors->Data());
    }
    state.SetItemsProcessed(state.iterations() * table->GetSize());
    state.SetLabel(sLabel);
}
BENCHMARK(BM_DSurf)->Unit(benchmark::kMillisecond);

} // namespace
