#include "arrays/BlasBufferRequest.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace {

using Oskavi::Core::Matrix::BlasBufferRequest;

const std::uint64_t kMiB = std::uint64_t(1) << 20;

// What a BLAS of another build might map for its buffer (and hand back).
void MapAndHandBack(std::uint64_t bytes)
{
    void* mapping =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping != MAP_FAILED)
        munmap(mapping, bytes);
}

// The first request for a mapping of 1 MiB or more is learnt before the
// system sees it: one far beyond the machine's memory, or of more than 4 GiB,
// is learnt like any other, and smaller mappings before it are let through.
// A call that asks for no such mapping is told apart from one that ends the
// process, and what the call changes stays in the child.
TEST(BlasBufferRequest, WatchLearnsTheFirstLargeRequestWithoutMakingIt)
{
    int changedByTheCall = 0;
    struct Case
    {
        const char* name;
        std::function<void()> call;
        std::uint64_t answer;
    } cases[] = {
        {"128 MiB", [] { MapAndHandBack(128 * kMiB); }, 128 * kMiB},
        {"the smallest watched", [] { MapAndHandBack(kMiB); }, kMiB},
        {"small mappings, then 7 MiB and 12 KiB, then 9 MiB",
         [] {
             MapAndHandBack(64 * 1024);
             MapAndHandBack(kMiB - 4096);
             MapAndHandBack(7 * kMiB + 12 * 1024);
             MapAndHandBack(9 * kMiB);
         },
         7 * kMiB + 12 * 1024},
        {"5 GiB", [] { MapAndHandBack(5120 * kMiB); }, 5120 * kMiB},
        {"64 TiB", [] { MapAndHandBack(std::uint64_t(64) << 40); }, std::uint64_t(64) << 40},
        {"no large mapping",
         [&] {
             MapAndHandBack(kMiB - 4096);
             changedByTheCall = 1;
         },
         BlasBufferRequest::sNoRequest},
        {"the process ends", [] { _exit(3); }, BlasBufferRequest::sUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlasBufferRequest::Watch(c.call), c.answer) << c.name;
    EXPECT_EQ(changedByTheCall, 0);
}

// Whatever the parent's signals and whatever the call does, a watch
// answers, or gives up within its time, and its child never runs on as a
// copy of the program: the probe's unflushed "before" is written once.
// - A call that throws: the exception stays in the child, and the watch
//   answers that nothing could be learnt.
// - A parent that blocks SIGSYS: the child still traps the request and
//   answers its size.
// - A parent that blocks or ignores SIGALRM: a request is still answered,
//   and a call that waits without end is given up after the 1 or 2 seconds
//   given, well before the default 10 seconds.
TEST(BlasBufferRequest, WatchAnswersOrGivesUpWhateverTheCallAndTheParentsSignals)
{
    if (!LumivexTest::PathExists("/usr/bin/timeout"))
        GTEST_SKIP() << "needs timeout (coreutils)";
    struct Case
    {
        const char* name;
        const char* out;
        double givenSeconds;
    } cases[] = {
        {"throws", "before\nanswer unknown\n", 0},
        {"blockSigsys", "before\nanswer 134217728\n", 0},
        {"blockSigalrm", "before\nanswer 134217728\nanswer unknown\n", 1},
        {"ignoreSigalrm", "before\nanswer 134217728\nanswer unknown\n", 2},
    };
    // A run that waits longer than the time given plus this has not given up
    // at that time: still far below the default's 10 seconds.
    const double slackSeconds = 5;
    static_assert(BlasBufferRequest::sGiveUpSeconds == 10, "the bound below assumes it");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumivexTest::TempDir dir;
        const auto start = std::chrono::steady_clock::now();
        // A child left waiting would hold the probe without end: the probe is
        // stopped after 20 seconds (exit status 124).
        const LumivexTest::ProcessResult result = LumivexTest::RunProcess(
            "/usr/bin/timeout", {"--kill-after=5", "20", LUMIVEX_WATCH_PROBE, c.name}, dir.Path());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        EXPECT_GE(seconds, c.givenSeconds);
        EXPECT_LT(seconds, c.givenSeconds + slackSeconds);
    }
}

} // namespace
