// The quantizers on SIFT descriptors of 2,000 points of the 1000 x 872
// photograph, over the five cells of "pyramid-1x1-2x2": time per call and
// points per second. The codebooks are descriptors of the same photograph
// (every 8th point: 250 codewords; every 31st: 65 for the residual
// encoders), the Fisher model 16 of them with the descriptors' variance; all
// are written as codebook parts into a temporary folder and loaded through
// the repository, as a caller of the factory would.

#include "arrays/ReadImage.h"
#include "arrays/WriteRaw.h"
#include "encoders/CodebookLocator.h"
#include "encoders/SpatialQuantizerFactory.h"
#include "encoders/UncertaintyQuantizer.h"
#include "features/CalculateFISTDescriptors.h"
#include "foundation/IOBufferFile.h"
#include "foundation/RepositoryInFileSystem.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace Oskavi::Core::Array;
using namespace Oskavi::Core::Feature;

// Reads the photograph, places a 40 x 50 grid of points and describes them with sift; returns null
// if the photograph cannot be read.
std::unique_ptr<PointDescriptorTable> DescribedPoints()
{
    Array2dVec3UInt8* image = nullptr;
    ReadFile(image, Oskavi::Persistency::RepositoryGetFile(
                        std::string(LUMIVEX_TEST_DATA) + "/hubble_deep_field.jpg", false, true));
    // Owns the image from here, so it is freed on every return path, including after describing.
    std::unique_ptr<Array2dVec3UInt8> owned(image);
    if (!image)
        return nullptr;
    std::unique_ptr<PointDescriptorTable> table(
        new PointDescriptorTable(FeatureDefinition("densesampling")));
    // Grid centres: for a width of 1000, column c lands at floor((c + 0.5) x 20), so 10, 30, ...,
    // 990; the scale cycles through 1.2 x 1.2^0 up to 1.2 x 1.2^11 over consecutive points.
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 50; ++c)
            table->AddPoint(std::floor((c + 0.5) * image->Width() / 50),
                            std::floor((r + 0.5) * image->Height() / 40),
                            1.2 * std::pow(1.2, (r * 50 + c) % 12), 0.0, 0.0);
    CalculateFISTDescriptors(image, table.get(), "sift");
    return table;
}

void WritePart(const std::string& name, const std::string& type, Array2dScalarReal64* matrix)
{
    // The path is relative, so the caller must already be in the folder that holds Codebooks.
    Oskavi::Util::IOBufferFile file("Codebooks/" + name + "." + type + ".raw", false, false, false);
    WriteRaw(matrix, &file, 1);
}

// Rows 0, step, 2 step, ... of the descriptors.
Array2dScalarReal64* EveryNth(const PointDescriptorTable& table, int step)
{
    const int d = table.GetDescriptorLength();
    // Count of rows 0, step, 2 step, ..., rounded up: 2,000 points give 250 with step 8, 65 with
    // step 31 and 16 with step 125.
    const int k = (table.GetSize() + step - 1) / step;
    // Each of the k rows holds the d values of one codeword.
    Array2dScalarReal64* words = new Array2dScalarReal64(d, k, 0, 0);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < d; ++j)
            words->RowPtr(i)[j] = table.Descriptors().GetVectorData(i * step)[j];
    return words;
}

struct Setup
{
    std::unique_ptr<PointDescriptorTable> table;
    std::string folder;

    Setup() : table(DescribedPoints())
    {
        char pattern[] = "/tmp/lumivex-bench-XXXXXX";
        // Without described points or a temporary folder, folder stays empty, which BM_Quantize
        // reports as a skip.
        if (!table || !mkdtemp(pattern))
            return;
        folder = pattern;
        std::filesystem::create_directory(folder + "/Codebooks");
        const std::string previous = std::filesystem::current_path().string();
        // Switches into the folder so the relative paths of WritePart land there; the previous
        // directory is restored at the end.
        std::filesystem::current_path(folder);
        std::unique_ptr<Array2dScalarReal64> large(EveryNth(*table, 8));
        WritePart("large", "codebook", large.get());
        std::unique_ptr<Array2dScalarReal64> small(EveryNth(*table, 31));
        WritePart("small", "codebook", small.get());
        // Every 125th point gives 16 rows, one mean per Gaussian.
        std::unique_ptr<Array2dScalarReal64> means(EveryNth(*table, 125));
        const int d = table->GetDescriptorLength();
        Array2dScalarReal64 variances(d, 16, 0, 0);
        Array2dScalarReal64 weights(1, 16, 0, 0);
        for (int j = 0; j < d; ++j) {
            double sum = 0.0;
            double squares = 0.0;
            for (int i = 0; i < table->GetSize(); ++i) {
                const double v = table->Descriptors().GetVectorData(i)[j];
                sum += v;
                squares += v * v;
            }
            const double mean = sum / table->GetSize();
            for (int g = 0; g < 16; ++g)
                variances.RowPtr(g)[j] = squares / table->GetSize() - mean * mean + 1.0;
        }
        for (int g = 0; g < 16; ++g)
            weights.RowPtr(g)[0] = 1.0;
        WritePart("gmm", "gmm-mean", means.get());
        WritePart("gmm", "gmm-var", &variances);
        WritePart("gmm", "gmm-weights", &weights);
        std::filesystem::current_path(previous);
    }
    ~Setup()
    {
        // Removes the folder and its parts when the static setup is destroyed at exit.
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    std::unique_ptr<SpatialQuantizer> Make(const char* mode, const char* codebook)
    {
        const std::string previous = std::filesystem::current_path().string();
        // The factory runs from the folder where the parts were written, and the directory is
        // restored before returning.
        std::filesystem::current_path(folder);
        Oskavi::Persistency::CodebookLocator locator("file:", "direct", codebook, "");
        std::unique_ptr<SpatialQuantizer> quantizer(
            SpatialQuantizerFactory(mode, "pyramid-1x1-2x2", 0, locator));
        std::filesystem::current_path(previous);
        if (auto* unc = dynamic_cast<UncertaintyQuantizer*>(quantizer.get()))
            unc->SetSigma(100.0);
        return quantizer;
    }
};

Setup& TheSetup()
{
    // Built on first use and shared, so describing and writing the parts happen once for all
    // cases.
    static Setup sSetup;
    return sSetup;
}

void BM_Quantize(benchmark::State& state, const char* mode, const char* codebook)
{
    Setup& setup = TheSetup();
    if (setup.folder.empty()) {
        state.SkipWithError("hubble_deep_field.jpg not described");
        return;
    }
    std::unique_ptr<SpatialQuantizer> quantizer = setup.Make(mode, codebook);
    PointDescriptorTable* table = setup.table.get();
    // An untimed first call checks that the quantizer gives a result and supplies the vector
    // length for the label; 1000 and 872 are the photograph's width and height.
    std::unique_ptr<SpatialQuantizer::ResultSet> first(quantizer->Quantize(table, 1000, 872));
    if (!first) {
        state.SkipWithError("no quantizer result");
        return;
    }
    for (auto _ : state) {
        // Each pass quantizes all points afresh and frees the result.
        std::unique_ptr<SpatialQuantizer::ResultSet> result(quantizer->Quantize(table, 1000, 872));
        benchmark::DoNotOptimize(result->GetVectorData(0));
    }
    state.SetItemsProcessed(state.iterations() * table->GetSize());
    state.SetLabel(std::to_string(table->GetSize()) + " points, vectors of " +
                   std::to_string(first->GetVectorLength()) + ", items = points");
}

BENCHMARK_CAPTURE(BM_Quantize, hard_250, "hard", "large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Quantize, closestword5_250, "closestword5", "large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Quantize, unc_250, "unc", "large")->Unit(benchmark::kMillisecond);
// The residual and sig0 cases use the 65-word codebook, and fisher uses the 16-Gaussian model.
BENCHMARK_CAPTURE(BM_Quantize, vlad_sig2_65, "sig2", "small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Quantize, sig0_65, "sig0", "small")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Quantize, fisher_16, "fisher", "gmm")->Unit(benchmark::kMillisecond);

} // namespace
