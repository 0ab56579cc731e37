// Codebook projection on realistic sizes: 5,000 descriptors of 128 values
// against 4,000 codewords, with the 21 cells of the 1x1-2x2-4x4 pyramid, in
// the modes "hard", "unc" and "sig2". Descriptors and codewords are 16 x 8
// gray patches (values 0 to 255, like SIFT's) of the sample photograph, at
// points spread over the whole image, so that every cell gets points. The
// distance matrix alone on the same sizes shows how much of each mode's time
// the distances take; rates are in points per second.

#include "arrays/MatNorm2Dist.h"
#include "arrays/ReadJpg.h"
#include "features/PointDescriptorTable.h"
#include "pipeline/InterestPointFeature.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace Oskavi::Core;
using Array::Array2dScalarReal64;
using Array::Array2dVec3UInt8;
using Feature::InterestPointFeature;
using Feature::PointDescriptorTable;

const int kPoints = 5000;
const int kCodewords = 4000;
const int kPatchWidth = 16;
const int kPatchHeight = 8;
const int kDimensions = kPatchWidth * kPatchHeight;

std::unique_ptr<Array2dVec3UInt8> SampleImage()
{
    std::ifstream in(std::string(LUMIVEX_TEST_DATA) + "/rocket.jpg", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Array2dVec3UInt8* image = nullptr;
    if (!bytes.empty())
        Array::ReadJpgFromMemory(image, &bytes[0], static_cast<int>(bytes.size()));
    return std::unique_ptr<Array2dVec3UInt8>(image);
}

// The green values of the patch whose top-left pixel is (x, y).
void Patch(const Array2dVec3UInt8& image, int x, int y, double* out)
{
    for (int r = 0; r < kPatchHeight; ++r) {
        const unsigned char* row = image.PixelPtr(x, y + r);
        for (int c = 0; c < kPatchWidth; ++c)
            out[r * kPatchWidth + c] = row[3 * c + 1];
    }
}

struct Workload
{
    std::unique_ptr<Array2dScalarReal64> mCodebook;
    std::vector<int> mX;
    std::vector<int> mY;
    std::unique_ptr<Array2dScalarReal64> mDescriptors;
    int mWidth = 0;
    int mHeight = 0;
};

std::unique_ptr<Workload> MakeWorkload()
{
    std::unique_ptr<Array2dVec3UInt8> image = SampleImage();
    if (!image)
        return nullptr;
    auto work = std::make_unique<Workload>();
    work->mWidth = static_cast<int>(image->Width());
    work->mHeight = static_cast<int>(image->Height());
    std::mt19937 random(7);
    std::uniform_int_distribution<int> px(0, work->mWidth - kPatchWidth);
    std::uniform_int_distribution<int> py(0, work->mHeight - kPatchHeight);
    work->mCodebook = std::make_unique<Array2dScalarReal64>(kDimensions, kCodewords, 0, 0);
    for (int k = 0; k < kCodewords; ++k)
        Patch(*image, px(random), py(random), work->mCodebook->RowPtr(k));
    work->mDescriptors = std::make_unique<Array2dScalarReal64>(kDimensions, kPoints, 0, 0);
    for (int i = 0; i < kPoints; ++i) {
        work->mX.push_back(px(random));
        work->mY.push_back(py(random));
        Patch(*image, work->mX.back(), work->mY.back(), work->mDescriptors->RowPtr(i));
    }
    return work;
}

// Made once and kept to the end of the process: its arrays must not outlive
// the array allocator, which static destruction would not guarantee.
const Workload* GetWorkload()
{
    static const Workload* sWorkload = MakeWorkload().release();
    return sWorkload;
}

PointDescriptorTable* PointTable(const Workload& work)
{
    auto* table = new PointDescriptorTable(Feature::FeatureDefinition("bench"));
    table->SetDescriptorLength(kDimensions);
    table->Reserve(kPoints, false);
    for (int i = 0; i < kPoints; ++i)
        table->AddPoint(work.mX[i], work.mY[i], 1.0, 0.0, 0.0, work.mDescriptors->RowPtr(i));
    return table;
}

void BM_ProjectOntoCodebook(benchmark::State& state, const char* mode)
{
    const Workload* work = GetWorkload();
    if (!work) {
        state.SkipWithError("sample image missing");
        return;
    }
    Oskavi::Util::PropertySet properties;
    properties.Add("pointSelector", "pyramid-1x1-2x2-4x4");
    properties.Add("codebookSigma", "90");
    properties.Add("noRandomizeSeed", "1");
    InterestPointFeature feature(properties);
    feature.ConfigurePyramid(properties);
    auto* codebook = new Array2dScalarReal64(kDimensions, kCodewords, 0, 0);
    std::memcpy(codebook->Data(), work->mCodebook->Data(),
                sizeof(double) * kDimensions * kCodewords);
    feature.SetCodebook(codebook);
    for (auto _ : state) {
        state.PauseTiming();
        PointDescriptorTable* table = PointTable(*work);
        state.ResumeTiming();
        std::unique_ptr<PointDescriptorTable> result(
            feature.ProjectOntoCodebook(table, mode, work->mWidth, work->mHeight, Oskavi::Quid()));
        if (!result) {
            state.SkipWithError("projection failed");
            return;
        }
        benchmark::DoNotOptimize(result->Descriptors().GetVectorData(0));
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetLabel(std::string(mode) + ", items = points");
}

BENCHMARK_CAPTURE(BM_ProjectOntoCodebook, hard, "hard")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ProjectOntoCodebook, unc, "unc")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ProjectOntoCodebook, sig2, "sig2")->Unit(benchmark::kMillisecond)->UseRealTime();

// The distances alone, for comparison.
void BM_ProjectionDistances(benchmark::State& state)
{
    const Workload* work = GetWorkload();
    if (!work) {
        state.SkipWithError("sample image missing");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<Array2dScalarReal64> d(
            Matrix::MatNorm2DistTransposed(work->mDescriptors.get(), work->mCodebook.get()));
        benchmark::DoNotOptimize(d->Data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ProjectionDistances)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
