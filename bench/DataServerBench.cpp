// Data-server client over loopback TCP against the tests' server: one small
// request and its reply, whole-file copies of a real photograph and of a large
// file into memory, and the write-back of the photograph.

#include "dataserver/Channel.h"
#include "dataserver/IOBufferChannel.h"
#include "dataserver/server/TestDataServer.h"
#include "foundation/IOBuffer.h"
#include "foundation/IOBufferFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Oskavi::Util::Channel;
using Oskavi::Util::IOBuffer;
using Oskavi::Util::IOBufferFile;
using Oskavi::Util::ReadIOBufferFromChannel;
using LumivexTest::TestDataServer;

// The photograph that is both served and uploaded; each call to PhotoBytes reads its bytes again
// from the test data directory.
const std::string kPhoto = std::string(LUMIVEX_TEST_DATA) + "/hubble_deep_field.jpg";
// 25 MiB, that is 26,214,400 bytes, all 'x', so the copy benchmark also times a transfer far
// larger than the photograph.
const long long kLargeFile = 25LL * 1024 * 1024;

// Reads the whole local file into a string sized from the file's reported size, both for storing
// on the server and for the upload benchmark.
std::string PhotoBytes()
{
    IOBufferFile file(kPhoto, true, true, false);
    std::string bytes(static_cast<size_t>(file.Size()), '\0');
    file.Read(&bytes[0], file.Size());
    return bytes;
}

// One server and one channel for the whole run, with the photograph and a
// large file in its store.
struct Loopback
{
    // The channel connects in the initializer list to the port the server already listens on; this
    // needs server to be declared before channel, so that it is constructed first.
    Loopback() : channel("127.0.0.1", server.Port())
    {
        server.SetRequestLog(false);
        server.PutFile("photo.jpg", PhotoBytes());
        server.PutFile("large.bin", std::string(static_cast<size_t>(kLargeFile), 'x'));
    }
    TestDataServer server;
    Channel channel;
};

Loopback& GetLoopback()
{
    // Built on the first call, so the first benchmark to run pays for starting the server and
    // storing both files before its timed loop; every later benchmark reuses the same connection.
    static Loopback sLoopback;
    return sLoopback;
}

void BM_ChannelRoundTrip(benchmark::State& state)
{
    Loopback& loopback = GetLoopback();
    Channel& channel = loopback.channel;
    int handle = -1;
    long long size = 0;
    const int opened = channel.SendRequest(channel.FormatRequest("openfilebuffer \"%s\" 1", "photo.jpg"));
    // The open reply's payload must hold a handle and a size; sscanf returns how many fields it
    // filled, so anything short of 2 skips the run.
    if (opened <= 0 || std::sscanf(channel.Payload(), "%d %lld", &handle, &size) != 2) {
        state.SkipWithError("cannot open the photograph on the server");
        return;
    }
    for (auto _ : state) {
        // Seeking the open buffer to offset 0 is one request with one reply, so each iteration
        // times a single round trip.
        const int r = channel.SendRequest(channel.FormatRequest("seekfilebuffer %d %lld %d", handle, 0LL, 0));
        benchmark::DoNotOptimize(r);
    }
    // Closed after the loop so the handle opened above does not stay open on the shared server.
    channel.SendRequest(channel.FormatRequest("closefilebuffer %d", handle));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("requests");
}
BENCHMARK(BM_ChannelRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReadIOBufferFromChannel(benchmark::State& state)
{
    Loopback& loopback = GetLoopback();
    const char* name = state.range(0) == 0 ? "photo.jpg" : "large.bin";
    long long bytes = 0;
    for (auto _ : state) {
        std::unique_ptr<IOBuffer> copy(ReadIOBufferFromChannel(&loopback.channel, name, ""));
        if (!copy) {
            state.SkipWithError("copy failed");
            return;
        }
        // Summed from each copy's own size, so the byte rate counts what actually arrived.
        bytes += copy->Size();
    }
    state.SetBytesProcessed(bytes);
    state.SetLabel(state.range(0) == 0 ? "hubble_deep_field.jpg" : "25 MiB file");
}
BENCHMARK(BM_ReadIOBufferFromChannel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteIOBufferToChannel(benchmark::State& state)
{
    Loopback& loopback = GetLoopback();
    const std::string photo = PhotoBytes();
    IOBuffer buffer(static_cast<long long>(photo.size()));
    buffer.Write(photo.data(), static_cast<long long>(photo.size()));
    buffer.BindToChannel(&loopback.channel, "upload.jpg", "");
    for (auto _ : state) {
        buffer.SetPosition(static_cast<long long>(photo.size()));
        if (!buffer.WriteIOBufferToChannel()) {
            state.SkipWithError("write-back failed");
            // Leaves the loop rather than returning, so that the unbinding below still runs.
            break;
        }
    }
    // Unbound, so that deleting the buffer sends nothing more.
    buffer.BindToChannel(nullptr, "", "");
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(photo.size()));
    state.SetLabel("hubble_deep_field.jpg");
}
BENCHMARK(BM_WriteIOBufferToChannel)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
