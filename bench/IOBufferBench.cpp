// Byte-stream buffers: bulk reads and writes of a real photograph through a
// file buffer and a memory-loaded buffer, line-by-line writes and reads of a
// text form of its bytes, and native-type text reads and writes.

#include "foundation/IOBuffer.h"
#include "foundation/IOBufferFile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Oskavi::Util::IOBuffer;
using Oskavi::Util::IOBufferFile;

// Path of the photograph that every benchmark here reads or turns into text, under the folder
// named by LUMIVEX_TEST_DATA.
const std::string kPhoto = std::string(LUMIVEX_TEST_DATA) + "/hubble_deep_field.jpg";

std::string TempFile(const char* name)
{
    // Filled on the first call and kept, so all benchmarks in the run share one temporary folder.
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/lumivex-bench-XXXXXX";
        // mkdtemp replaces the Xs of pattern in place and returns null on failure, in which case
        // the files go straight into /tmp.
        folder = mkdtemp(pattern) ? pattern : "/tmp";
    }
    return folder + "/" + name;
}

std::vector<char> PhotoBytes()
{
    // Opened for reading and loaded into memory, then read whole in one call; the vector is sized
    // from Size(), so it holds every byte of the file.
    IOBufferFile file(kPhoto, true, true, false);
    std::vector<char> bytes(static_cast<size_t>(file.Size()));
    file.Read(bytes.data(), file.Size());
    return bytes;
}

// The photograph as text: one line per 32 bytes, each byte as a decimal number.
const std::vector<std::string>& PhotoLines()
{
    // Built on the first call only; later calls return the same lines.
    static std::vector<std::string> lines;
    if (lines.empty()) {
        const std::vector<char> bytes = PhotoBytes();
        // Example: 70 bytes give lines of 32, 32 and 6 numbers, each number followed by a space,
        // so the bytes 255 and 0 become "255 0 ".
        for (size_t start = 0; start < bytes.size(); start += 32) {
            std::string line;
            // The inner bound also stops at the end of the data, so the last line can be short.
            for (size_t i = start; i < bytes.size() && i < start + 32; ++i)
                line += std::to_string(static_cast<unsigned char>(bytes[i])) + " ";
            lines.push_back(line);
        }
    }
    return lines;
}

void BM_ReadWholeFile(benchmark::State& state)
{
    const bool loaded = state.range(0) != 0;
    // Starts at 1 MiB; the resize below only reallocates if the photograph is larger, and then
    // only in the first pass.
    std::vector<char> out(1 << 20);
    long long size = 0;
    for (auto _ : state) {
        // Constructed inside the loop, so opening the file, and with range 1 loading all of it, is
        // part of the measured time.
        IOBufferFile file(kPhoto, true, loaded, false);
        size = file.Size();
        out.resize(static_cast<size_t>(size));
        benchmark::DoNotOptimize(file.Read(out.data(), size));
    }
    // The byte rate uses the size seen in the last pass, which is the same file every time.
    state.SetBytesProcessed(state.iterations() * size);
    state.SetLabel(loaded ? "loaded into memory" : "through the file");
}
BENCHMARK(BM_ReadWholeFile)->Arg(0)->Arg(1);

void BM_ReadChunks(benchmark::State& state)
{
    const long long chunk = state.range(0);
    std::vector<char> out(static_cast<size_t>(chunk));
    // Opened once outside the loop and read through the file without loading; Rewind returns to
    // the start for each pass.
    IOBufferFile file(kPhoto, true, false, false);
    for (auto _ : state) {
        file.Rewind();
        // The loop ends once Read delivers nothing more; the last chunk may be short.
        while (file.Read(out.data(), chunk) > 0)
            benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * file.Size());
}
BENCHMARK(BM_ReadChunks)->Arg(64)->Arg(4096)->Arg(65536);

void BM_WriteFile(benchmark::State& state)
{
    const long long chunk = state.range(0);
    const std::vector<char> bytes = PhotoBytes();
    const std::string path = TempFile("write.bin");
    const long long size = static_cast<long long>(bytes.size());
    for (auto _ : state) {
        // A fresh file per pass; the object is destroyed at the end of each pass.
        IOBufferFile file(path, false, false, false);
        // min keeps the last write inside the data: 100,000 bytes in chunks of 65,536 give writes
        // of 65,536 and 34,464.
        for (long long done = 0; done < size; done += chunk)
            file.Write(bytes.data() + done, std::min(chunk, size - done));
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_WriteFile)->Arg(64)->Arg(65536);

void BM_WriteMemory(benchmark::State& state)
{
    const std::vector<char> bytes = PhotoBytes();
    const long long size = static_cast<long long>(bytes.size());
    // Sized to the whole photograph up front; Rewind before each pass makes the writes overwrite
    // the same space.
    IOBuffer buffer(size);
    for (auto _ : state) {
        buffer.Rewind();
        for (long long done = 0; done < size; done += 4096)
            buffer.Write(bytes.data() + done, std::min(4096LL, size - done));
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_WriteMemory);

void BM_PutsLines(benchmark::State& state)
{
    const std::vector<std::string>& lines = PhotoLines();
    const std::string path = TempFile("lines.txt");
    for (auto _ : state) {
        IOBufferFile file(path, false, false, false);
        for (const std::string& line : lines)
            file.Puts(line);
    }
    std::remove(path.c_str());
    // Items are lines written.
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(lines.size()));
}
BENCHMARK(BM_PutsLines);

void BM_ReadLines(benchmark::State& state)
{
    const bool loaded = state.range(0) != 0;
    const std::vector<std::string>& lines = PhotoLines();
    const std::string path = TempFile("read-lines.txt");
    {
        IOBufferFile file(path, false, false, false);
        for (const std::string& line : lines)
            file.Puts(line);
    }
    long long count = 0;
    for (auto _ : state) {
        IOBufferFile file(path, true, loaded, false);
        // Reads until nothing is left, so each pass reads every line.
        while (file.Available() > 0) {
            benchmark::DoNotOptimize(file.ReadLine());
            ++count;
        }
    }
    std::remove(path.c_str());
    // count is summed over every pass, so it already equals passes times lines.
    state.SetItemsProcessed(count);
    state.SetLabel(loaded ? "loaded into memory" : "through the file");
}
BENCHMARK(BM_ReadLines)->Arg(0)->Arg(1);

void BM_NativeTypeWrite(benchmark::State& state)
{
    const std::vector<char> bytes = PhotoBytes();
    const std::string path = TempFile("native.txt");
    for (auto _ : state) {
        IOBufferFile file(path, false, false, false);
        // One call per byte, widened to unsigned char so the values run 0 to 255.
        for (char byte : bytes)
            file.NativeTypeWrite(static_cast<unsigned char>(byte));
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(bytes.size()));
}
BENCHMARK(BM_NativeTypeWrite);

void BM_NativeTypeRead(benchmark::State& state)
{
    const bool loaded = state.range(0) != 0;
    const std::vector<char> bytes = PhotoBytes();
    const std::string path = TempFile("native-read.txt");
    {
        IOBufferFile file(path, false, false, false);
        for (char byte : bytes)
            file.NativeTypeWrite(static_cast<unsigned char>(byte));
    }
    for (auto _ : state) {
        IOBufferFile file(path, true, loaded, false);
        unsigned char value = 0;
        // Exactly as many reads as values were written, so each pass consumes the whole file.
        for (size_t i = 0; i < bytes.size(); ++i) {
            file.NativeTypeRead(&value);
            benchmark::DoNotOptimize(value);
        }
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(bytes.size()));
    state.SetLabel(loaded ? "loaded into memory" : "through the file");
}
BENCHMARK(BM_NativeTypeRead)->Arg(0)->Arg(1);

} // namespace
