// Region descriptors of 1,000 points of the 640 x 427 photograph: time per
// call of CalculateRegionDescriptors (all points) and points per second, for
// a histogram and for the color moments; and the moments of one 61 x 61
// patch, the inner step of the moment descriptors.

#include "features/CalculateRegionDescriptors.h"
#include "features/ColorMoments.h"
#include "features/CreateCircleMask.h"
#include "features/PointDescriptorTable.h"
#include "foundation/CmdOptions.h"
#include "SampleImages.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::FeatureDefinition;
using Oskavi::Core::Feature::PointDescriptorTable;

constexpr int kPoints = 1000;

void SetOptionOnce(const char* name, const char* value)
{
    Oskavi::CmdOptions* options = Oskavi::CmdOptions::GetInstance();
    if (options->GetString(name, "\x01unset") == "\x01unset")
        options->AddOption(0, name, "value", value, nullptr, false);
}

// Points spread over the image with scales 1.2 ... 4.8 (patch radii 12 ... 48),
// the range where most detected points lie; the same table every run.
std::unique_ptr<PointDescriptorTable> MakePoints(int width, int height)
{
    std::unique_ptr<PointDescriptorTable> table(new PointDescriptorTable(FeatureDefinition("p")));
    std::uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    for (int i = 0; i < kPoints; ++i) {
        const double x = next() * (width - 1);
        const double y = next() * (height - 1);
        const double scale = 1.2 + 3.6 * next();
        table->AddPoint(x, y, scale, 0.0, 0.0);
    }
    return table;
}

void BM_CalculateRegionDescriptors(benchmark::State& state, const char* name)
{
    SetOptionOnce("descriptorBinCount", "15");
    SetOptionOnce("descriptorPreSmoothing", "0");
    Array2dVec3UInt8* image = LumivexBench::SampleImage("rocket.jpg");
    if (!image) {
        state.SkipWithError("rocket.jpg missing");
        return;
    }
    std::unique_ptr<PointDescriptorTable> table =
        MakePoints(static_cast<int>(image->Width()), static_cast<int>(image->Height()));
    for (auto _ : state) {
        Oskavi::Core::Feature::CalculateRegionDescriptors(image, table.get(), name);
        benchmark::DoNotOptimize(table->Descriptors().GetVectorData(0));
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetLabel(std::string(name) + ", rocket.jpg, 1000 points, items = points");
}

// The 30 moments of a 61 x 61 patch of the photograph over its disc.
void BM_FillMomentCache(benchmark::State& state)
{
    const Array2dVec3UInt8* photo = LumivexBench::SampleImage("rocket.jpg");
    if (!photo) {
        state.SkipWithError("rocket.jpg missing");
        return;
    }
    Array2dVec3Real64 patch(61, 61, 0, 0);
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 61; ++x)
            for (int c = 0; c < 3; ++c)
                patch.Value(x, y, c) = photo->Value(300 + x, 200 + y, c) / 255.0;
    std::unique_ptr<Array2dScalarReal64> mask(Oskavi::Core::Feature::CreateCircleMask(61));
    ColorMoments moments;
    for (auto _ : state) {
        moments.FillMomentCache(&patch, 1, 2, true, mask.get(), false, 10.0);
        benchmark::DoNotOptimize(moments.GetMomentCache().data());
    }
    state.SetItemsProcessed(state.iterations() * 61 * 61 * 30);
    state.SetLabel("61 x 61 disc, order 1, degree 2, items = pixel moments");
}

BENCHMARK(BM_FillMomentCache)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CalculateRegionDescriptors, opponenthistogram, "opponenthistogram")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CalculateRegionDescriptors, colormoments, "colormoments")
    ->Unit(benchmark::kMillisecond);

} // namespace
