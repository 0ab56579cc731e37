// Decoding the sample photographs from memory: time per image, pixels per
// second and compressed bytes per second.

#include "arrays/ReadJpg.h"
#include "arrays/ReadPng.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace Oskavi::Core::Array;

std::string ReadSample(const char* name)
{
    // Reads the whole file as binary; a missing file yields an empty string.
    std::ifstream in(std::string(LUMIVEX_TEST_DATA) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The signature both wrappers below pass in; captureless lambdas convert to it.
typedef void (*Decoder)(Array2dVec3UInt8*&, char*, int);

void Decode(benchmark::State& state, Decoder decoder, const char* name)
{
    std::string bytes = ReadSample(name);
    // An empty sample skips the benchmark rather than timing a decode of nothing.
    if (bytes.empty()) {
        state.SkipWithError("sample image missing");
        return;
    }
    std::int64_t pixels = 0;
    for (auto _ : state) {
        Array2dVec3UInt8* image = nullptr;
        // The same compressed bytes are decoded in every pass; the decoder creates the image,
        // which is deleted once its size is taken.
        decoder(image, &bytes[0], static_cast<int>(bytes.size()));
        if (!image) {
            state.SkipWithError("image not decoded");
            return;
        }
        // pixels holds the size from the last decode, the same image every pass.
        pixels = image->Width() * image->Height();
        benchmark::DoNotOptimize(image->Data());
        delete image;
    }
    state.SetItemsProcessed(state.iterations() * pixels);
    // The byte rate counts compressed input, not decoded pixels.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.SetLabel(std::string(name) + ", items = pixels");
}

// The readers also take the file name for their messages; a bench has none.
void BM_ReadJpg(benchmark::State& state, const char* name)
{
    // Wraps the JPEG reader in the Decoder signature.
    Decode(
        state, [](Array2dVec3UInt8*& dst, char* data, int size) { ReadJpgFromMemory(dst, data, size); },
        name);
}

void BM_ReadPng(benchmark::State& state, const char* name)
{
    // Wraps the PNG reader in the same way.
    Decode(
        state, [](Array2dVec3UInt8*& dst, char* data, int size) { ReadPngFromMemory(dst, data, size); },
        name);
}

BENCHMARK_CAPTURE(BM_ReadJpg, rocket, "rocket.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadJpg, hubble_deep_field, "hubble_deep_field.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPng, chelsea, "chelsea.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPng, coffee, "coffee.png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPng, camera_gray, "camera.png")->Unit(benchmark::kMillisecond);

} // namespace
