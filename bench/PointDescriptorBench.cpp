// Writing and reading point/descriptor files of 10,000 points with 128 values
// each (the size of a dense SIFT run on a photograph), in memory buffers so
// that the figures are those of the formats, not of the disk. Two kinds of
// descriptors: whole numbers 0..255 as the SIFT-family engine stores them,
// and fractions with six significant digits as normalised descriptors have.
//
// For YORN1 the floor is the formatting of the numbers themselves:
// BM_FormatDoubles formats the same 1.28 million values into a character
// area, and BM_FormatDoublesWithStreams does it the way a fresh output string
// stream per value would.

#include "arrays/MatCreate.h"
#include "features/PointDescriptorReader.h"
#include "features/PointDescriptorWriter.h"
#include "foundation/IOBuffer.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <memory>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace Oskavi::Core;
using Array::Array2dScalarReal64;
using Oskavi::Util::IOBuffer;

const int kPoints = 10000;
const int kLength = 128;

// Points with five columns and descriptors with 128 columns for one synthetic file, filled from a
// fixed seed so every run writes the same values.
struct PointFile
{
    std::unique_ptr<Array2dScalarReal64> points;
    std::unique_ptr<Array2dScalarReal64> descriptors;

    explicit PointFile(bool wholeNumbers)
        : points(Matrix::MatCreate<Array2dScalarReal64>(kPoints, 5)),
          descriptors(Matrix::MatCreate<Array2dScalarReal64>(kPoints, kLength))
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        for (int i = 0; i < kPoints; ++i) {
            double* p = points->RowPtr(i);
            p[0] = 1 + 640 * uniform(random);
            p[1] = 1 + 480 * uniform(random);
            // Column 2 takes one of twelve multiples of 1.2, from 1.2 to 14.4; the engine is
            // called directly here as well as through the distribution.
            p[2] = 1.2 * (1 + random() % 12);
            p[3] = 0;
            p[4] = 1e-4 * uniform(random);
            double* d = descriptors->RowPtr(i);
            for (int j = 0; j < kLength; ++j)
                d[j] = wholeNumbers ? static_cast<double>(random() % 256) : 0.2 * uniform(random);
        }
    }
};

const PointFile& Data(bool wholeNumbers)
{
    // Both data sets are built on the first call, whichever one is asked for, and kept for the
    // rest of the run.
    static const PointFile sWhole(true);
    static const PointFile sFractions(false);
    return wholeNumbers ? sWhole : sFractions;
}

// The bytes of a file written in the given format.
std::string FileBytes(bool binary, bool wholeNumbers)
{
    const PointFile& data = Data(wholeNumbers);
    // A 64 MiB area holds one file written before its size is known.
    IOBuffer buffer(64 << 20);
    if (binary)
        Feature::WriteBINDESC1ToBuffer(&buffer, data.points.get(), data.descriptors.get(),
                                       "CIRCLE  ");
    else
        Feature::WriteYORN1ToBuffer(&buffer, data.points.get(), data.descriptors.get(), "CIRCLE");
    // After writing, the position equals the number of bytes written; it sizes the string, and the
    // buffer is rewound so they can be copied out.
    std::string bytes(static_cast<std::size_t>(buffer.GetPosition()), '\0');
    buffer.SetPosition(0);
    buffer.Read(&bytes[0], static_cast<long long>(bytes.size()));
    return bytes;
}

void SetRates(benchmark::State& state, std::size_t bytes)
{
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    // Values per pass are 10,000 x (5 + 128) = 1,330,000, reported per second next to points and
    // bytes.
    state.counters["values/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kPoints * (5 + kLength),
        benchmark::Counter::kIsRate);
}

void BM_WritePointFile(benchmark::State& state, bool binary, bool wholeNumbers)
{
    const PointFile& data = Data(wholeNumbers);
    // A first write, outside the timing, gives the exact size, so the buffer holds exactly one
    // file.
    const std::size_t size = FileBytes(binary, wholeNumbers).size();
    IOBuffer buffer(static_cast<long long>(size));
    for (auto _ : state) {
        // Rewound before each write so every pass overwrites the same bytes.
        buffer.SetPosition(0);
        const bool ok =
            binary ? Feature::WriteBINDESC1ToBuffer(&buffer, data.points.get(),
                                                    data.descriptors.get(), "CIRCLE  ")
                   : Feature::WriteYORN1ToBuffer(&buffer, data.points.get(),
                                                 data.descriptors.get(), "CIRCLE");
        // A failed write marks the benchmark as skipped.
        if (!ok)
            state.SkipWithError("write failed");
    }
    SetRates(state, size);
}

void BM_ReadPointFile(benchmark::State& state, bool binary, bool wholeNumbers)
{
    const std::string bytes = FileBytes(binary, wholeNumbers);
    IOBuffer buffer(static_cast<long long>(bytes.size()));
    // The file's bytes go into the buffer once; each pass rewinds and parses them again.
    buffer.Write(bytes.data(), static_cast<long long>(bytes.size()));
    for (auto _ : state) {
        buffer.SetPosition(0);
        Array2dScalarReal64* points = nullptr;
        Array2dScalarReal64* descriptors = nullptr;
        const std::string type =
            Feature::ReadBINDESC1FromBuffer(points, descriptors, &buffer, true, true);
        if (!points || !descriptors)
            state.SkipWithError("read failed");
        // The reader hands over the arrays it creates, so they are deleted in every pass.
        delete points;
        delete descriptors;
        benchmark::DoNotOptimize(type);
    }
    SetRates(state, bytes.size());
}

void BM_FormatDoubles(benchmark::State& state, bool wholeNumbers)
{
    const PointFile& data = Data(wholeNumbers);
    // Room for one number in general form with 6 significant digits.
    std::string area(32, '\0');
    for (auto _ : state) {
        std::size_t total = 0;
        for (int i = 0; i < kPoints; ++i) {
            const double* d = data.descriptors->RowPtr(i);
            // to_chars returns the end of what it wrote, and its distance from the start is the
            // length: 0.123456789 gives "0.123457", 8 characters, and 255 gives "255", 3.
            for (int j = 0; j < kLength; ++j)
                total += std::to_chars(&area[0], &area[0] + 32, d[j],
                                       std::chars_format::general, 6).ptr - &area[0];
        }
        // Keeping the summed lengths stops the formatting from being optimised away.
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kPoints * kLength);
}

void BM_FormatDoublesWithStreams(benchmark::State& state, bool wholeNumbers)
{
    const PointFile& data = Data(wholeNumbers);
    for (auto _ : state) {
        std::size_t total = 0;
        for (int i = 0; i < kPoints; ++i) {
            const double* d = data.descriptors->RowPtr(i);
            for (int j = 0; j < kLength; ++j) {
                // A new stream per value; its default output also has 6 significant digits, so it
                // produces the same text as the to_chars form above.
                std::ostringstream os;
                os << d[j];
                total += os.str().size();
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kPoints * kLength);
}

BENCHMARK_CAPTURE(BM_WritePointFile, Yorn1WholeNumbers, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WritePointFile, Yorn1Fractions, false, false)->Unit(benchmark::kMillisecond);
// The binary case runs on the fraction data only.
BENCHMARK_CAPTURE(BM_WritePointFile, Bindesc1, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPointFile, Yorn1WholeNumbers, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPointFile, Yorn1Fractions, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadPointFile, Bindesc1, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatDoubles, WholeNumbers, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatDoubles, Fractions, false)->Unit(benchmark::kMillisecond);
// Streams are measured on fractions only.
BENCHMARK_CAPTURE(BM_FormatDoublesWithStreams, Fractions, false)->Unit(benchmark::kMillisecond);

} // namespace
