// The Harris-Laplace detectors on the sample photographs, with the pipeline's
// default settings (thresholds 1e-9, 0.06 and 0.03; sampled and recursive
// Gaussian filters): time per image, pixels per second, and the points found.

#include "features/HarrisLaplaceDetector.h"
#include "features/LaplacianDetector.h"
#include "SampleImages.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::HarrisLaplaceDetector;
using Oskavi::Core::Feature::PointDescriptorTable;

// Selects which entry point Detect calls; the Laplacian entry does not use the
// HarrisLaplaceDetector settings.
enum Detector
{
    Gray,
    Color,
    Laplacian
};

// Runs one detector on one sample image per iteration, and skips the run when the image is missing
// or when the detector returns no table.
void Detect(benchmark::State& state, const char* name, Detector detector, bool recursive)
{
    const Array2dVec3UInt8* image = LumivexBench::SampleImage(name);
    if (!image) {
        state.SkipWithError("sample image missing");
        return;
    }
    HarrisLaplaceDetector parameters;
    // Chooses between the recursive and the sampled Gaussian filters for the two Harris-Laplace
    // entries; the Laplacian branch below ignores it.
    parameters.mRecursiveGauss = recursive;
    int points = 0;
    for (auto _ : state) {
        std::unique_ptr<PointDescriptorTable> table;
        if (detector == Gray)
            table.reset(parameters.HLDetector(image, 1e-9, 0.06, 0.03));
        else if (detector == Color)
            table.reset(parameters.CHLDetector(image, 1e-9, 0.06, 0.03));
        else
            table.reset(Oskavi::Core::Feature::LaplacianDetector(image, true, 3.0));
        if (!table) {
            state.SkipWithError("detector failed");
            return;
        }
        // Overwritten on each iteration, so the points counter reports the last run's count; every
        // run uses the same image and settings.
        points = table->GetSize();
    }
    // Items are source pixels per call, so the reported rate is pixels per second, whatever the
    // number of points found.
    state.SetItemsProcessed(state.iterations() * image->Width() * image->Height());
    state.counters["points"] = points;
    state.SetLabel(std::string(name) + ", items = pixels");
}

void BM_HLDetector(benchmark::State& state, const char* name, bool recursive)
{
    Detect(state, name, Gray, recursive);
}

void BM_CHLDetector(benchmark::State& state, const char* name, bool recursive)
{
    Detect(state, name, Color, recursive);
}

void BM_LaplacianDetector(benchmark::State& state, const char* name)
{
    Detect(state, name, Laplacian, true);
}

// Each capture registers a run named after the function and its tag, for example
// BM_HLDetector/rocket_sampled, and passes the image name and filter choice to the function.
BENCHMARK_CAPTURE(BM_HLDetector, rocket_sampled, "rocket.jpg", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HLDetector, rocket_recursive, "rocket.jpg", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HLDetector, hubble_deep_field_sampled, "hubble_deep_field.jpg", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HLDetector, hubble_deep_field_recursive, "hubble_deep_field.jpg", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CHLDetector, rocket_sampled, "rocket.jpg", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CHLDetector, rocket_recursive, "rocket.jpg", true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CHLDetector, hubble_deep_field_sampled, "hubble_deep_field.jpg", false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CHLDetector, hubble_deep_field_recursive, "hubble_deep_field.jpg", true)
    ->Unit(benchmark::kMillisecond);
// The Laplacian runs have no filter choice; BM_LaplacianDetector always passes true, which Detect
// does not use for this detector.
BENCHMARK_CAPTURE(BM_LaplacianDetector, rocket, "rocket.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LaplacianDetector, hubble_deep_field, "hubble_deep_field.jpg")
    ->Unit(benchmark::kMillisecond);

} // namespace
