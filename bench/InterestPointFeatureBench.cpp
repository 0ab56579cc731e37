// Detection and description through the pipeline's dispatch on the 640 x 427
// rocket photograph with the default settings: the detector named in the
// settings, then the descriptor of each name. Time per image, pixels per
// second ("items") and the points described.

#include "arrays/ReadImage.h"
#include "foundation/RepositoryInFileSystem.h"
#include "pipeline/InterestPointFeature.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using Oskavi::Core::Array::Array2dVec3UInt8;
using Oskavi::Core::Feature::InterestPointFeature;
using Oskavi::Core::Feature::PointDescriptorTable;

Array2dVec3UInt8* Rocket()
{
    // The lambda runs on the first call only; the image is read once and owned until the program
    // ends, and stays null if the read yields nothing.
    static std::unique_ptr<Array2dVec3UInt8> sImage([] {
        Array2dVec3UInt8* image = nullptr;
        Oskavi::Core::Array::ReadFile(
            image, Oskavi::Persistency::RepositoryGetFile(std::string(LUMIVEX_TEST_DATA) + "/rocket.jpg",
                                                          false, true));
        return image;
    }());
    return sImage.get();
}

void BM_DetectAndDescribe(benchmark::State& state, const char* detector, const char* descriptor,
                          const char* dsScales)
{
    Array2dVec3UInt8* image = Rocket();
    // A missing sample marks the benchmark as skipped instead of running on no image.
    if (!image) {
        state.SkipWithError("sample image missing");
        return;
    }
    Oskavi::Util::PropertySet properties;
    // Name and value pairs copied into the property set; ds_scales comes from the registration and
    // is empty for every case but the dense one.
    const char* const settings[][2] = {
        {"detector", detector},      {"descriptor", descriptor}, {"harrisThreshold", "1e-9"},
        {"harrisK", "0.06"},         {"laplaceThreshold", "0.03"}, {"ds_spacing", "6"},
        {"ds_scales", dsScales},     {"noRandomizeSeed", "1"},
    };
    for (const auto& setting : settings)
        properties.Add(setting[0], setting[1]);
    // Built once from the properties, so only detection and description are timed.
    InterestPointFeature feature(properties);
    int points = 0;
    for (auto _ : state) {
        // Each pass detects anew, fills the descriptors of the table it gets back and then deletes
        // that table.
        PointDescriptorTable* table = feature.ApplyDetector(image, detector);
        feature.ComputeDescriptors(table, image, descriptor);
        if (!table) {
            state.SkipWithError("no point table");
            return;
        }
        points = table->GetSize();
        delete table;
    }
    // Items are pixels: 640 x 427 gives 273,280 per pass.
    state.SetItemsProcessed(state.iterations() * image->Width() * image->Height());
    // points keeps the count from the last pass.
    state.counters["points"] = points;
    state.SetLabel(std::string(detector) + " + " + descriptor + ", items = pixels");
}

// Each case runs for at least 3 seconds and reports milliseconds.
BENCHMARK_CAPTURE(BM_DetectAndDescribe, harrislaplace_sift, "harrislaplace", "sift", "")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_DetectAndDescribe, harrislaplace_huesift, "harrislaplace", "huesift", "")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_DetectAndDescribe, harrislaplace_rgbhistogram, "harrislaplace", "rgbhistogram",
                  "")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_DetectAndDescribe, none_dift, "none", "dift", "6-4+8-4")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

} // namespace
