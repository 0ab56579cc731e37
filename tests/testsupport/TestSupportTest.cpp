// The tests' own helpers for starting processes: a run is held to its
// bounds, and no process of it outlives the run or the test.

#include "support/Sanitizer.h"
#include "support/TestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using LumivexTest::ProcessResult;
using LumivexTest::RunBounds;
using LumivexTest::TempDir;

const std::uint64_t kMiB = std::uint64_t(1) << 20;

// The numbers in a file, one a line.
std::vector<pid_t> PidsIn(const std::string& path)
{
    std::vector<pid_t> pids;
    std::ifstream in(path);
    pid_t pid = 0;
    while (in >> pid)
        pids.push_back(pid);
    return pids;
}

// Whether the process runs: it is there and not a zombie.
bool Runs(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return false;
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z' &&
           stat[end + 2] != 'X';
}

// The pids of `pids` that still run.
std::vector<pid_t> StillRunning(const std::vector<pid_t>& pids)
{
    std::vector<pid_t> running;
    for (pid_t pid : pids)
        if (Runs(pid))
            running.push_back(pid);
    return running;
}

// A field of this process's /proc status in bytes.
std::uint64_t OwnStatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(field), field) == 0)
            return std::stoull(line.substr(std::strlen(field))) * 1024;
    return 0;
}

// Each script writes to the file pids the shell's own pid, its parent's
// (the process that watches the run) and the pids of the processes it starts,
// among them a sleep that keeps to itself in the background, then waits for
// them. A run past a bound is killed with all of them; one that ends within
// its bounds takes what it left behind along.
TEST(RunProcess, ARunPastABoundFailsNamingItAndNoProcessOfARunOutlivesIt)
{
    const std::string start = "echo $$ >> pids; echo $PPID >> pids; sleep 1000 & echo $! >> pids; ";
    struct Case
    {
        const char* name;
        std::string script;
        RunBounds bounds;
        std::size_t pids;
        const char* failure; // none when the run stays within its bounds
        int exitStatus;
    };
    const Case cases[] = {
        {"past the time bound", start + "sleep 1000 & echo $! >> pids; wait", {1, 2048 * kMiB}, 4,
         "passed its time bound of 1 s; it was killed", -1},
        // tail holds the last 100 MB of what it reads, and cat never ends;
        // it starts once every pid of the run is written.
        {"past the memory bound",
         start + "sh -c 'echo $$ >> pids; until [ $(wc -l < pids) -ge 5 ]; do sleep 0.01; done; "
                 "exec cat /dev/zero' | tail -c 100000000 & echo $! >> pids; wait",
         {30, 16 * kMiB}, 5,
         LumivexTest::kUnderAddressSanitizer
             ? "passed its memory bound of 16 MiB of resident memory, reaching "
             : "passed its memory bound of 16 MiB of address space, reaching ",
         -1},
        {"within the bounds", start + "exit 3", RunBounds(), 3, nullptr, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ProcessResult result;
        if (c.failure)
            EXPECT_NONFATAL_FAILURE(
                result = LumivexTest::RunProcess("/bin/sh", {"-c", c.script}, dir.Path(), {},
                                                 c.bounds),
                "The run of /bin/sh -c " + c.script + " " + c.failure);
        else
            result = LumivexTest::RunProcess("/bin/sh", {"-c", c.script}, dir.Path(), {}, c.bounds);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
        const std::vector<pid_t> pids = PidsIn(dir.File("pids"));
        EXPECT_EQ(pids.size(), c.pids);
        EXPECT_EQ(StillRunning(pids), std::vector<pid_t>{});
    }
}

// Code run in a child of the test is held to the same bounds, the memory
// bound counting from what the child holds as a copy of the test; a child
// within its bounds hands back its exit status and what it wrote.
TEST(RunInChild, AChildPastABoundFailsNamingItAndOneWithinItsBoundsAnswers)
{
    const bool resident = LumivexTest::kUnderAddressSanitizer;
    // 32 MiB past what the test holds, in whole mebibytes.
    const std::uint64_t held = OwnStatusBytes(resident ? "VmHWM:" : "VmPeak:");
    const RunBounds memory{30, (held / kMiB + 33) * kMiB};
    struct Case
    {
        const char* name;
        std::function<int(int)> body;
        RunBounds bounds;
        std::string failure;
    };
    const Case cases[] = {
        {"past the time bound",
         [](int) {
             std::this_thread::sleep_for(std::chrono::seconds(1000));
             return 0;
         },
         {1, 2048 * kMiB}, "The run of a child passed its time bound of 1 s; it was killed"},
        // Grows by a mebibyte at a time, written so that it is resident, up
        // to 128 MiB at the most, then waits.
        {"past the memory bound",
         [](int) {
             std::vector<std::vector<char>> blocks;
             for (int i = 0; i < 128; ++i)
                 blocks.emplace_back(kMiB, static_cast<char>(i | 1));
             std::this_thread::sleep_for(std::chrono::seconds(1000));
             return blocks.size() == 128 ? 0 : 1;
         },
         memory,
         "The run of a child passed its memory bound of " +
             std::to_string(memory.memoryBytes >> 20) + " MiB of " +
             (resident ? "resident memory" : "address space") + ", reaching "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumivexTest::ChildResult result;
        EXPECT_NONFATAL_FAILURE(result = LumivexTest::RunInChild(c.body, "a child", c.bounds),
                                c.failure);
        EXPECT_EQ(result.status, -1);
    }
    const LumivexTest::ChildResult result = LumivexTest::RunInChild(
        [](int channel) { return ::write(channel, "answer", 6) == 6 ? 7 : 1; }, "an answer");
    EXPECT_TRUE(WIFEXITED(result.status));
    EXPECT_EQ(WEXITSTATUS(result.status), 7);
    EXPECT_EQ(result.written, "answer");
}

// A test process that dies, as one does that ctest kills past its time with
// SIGKILL, takes the processes it started along, and theirs: the test
// process is stood in for by a child, killed with SIGKILL once the run that
// its own child started, which would go on for 1000 s, has started every
// process of its own.
TEST(RunProcess, NoProcessOfARunOutlivesTheTestProcess)
{
    TempDir dir;
    const std::string script = "echo $$ >> pids; echo $PPID >> pids; sleep 1000 & echo $! >> pids; "
                               "sleep 1000 & echo $! >> pids; wait";
    // The pids of the stand-in's child, the shell, the process that watches
    // it and the two sleeps.
    const std::size_t runPids = 5;
    std::thread killer([&] {
        for (int wait = 0; wait < 6000 && PidsIn(dir.File("pids")).size() < runPids; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::vector<pid_t> standIn = PidsIn(dir.File("stand-in"));
        if (standIn.size() == 1)
            ::kill(standIn[0], SIGKILL);
    });
    const LumivexTest::ChildResult standIn = LumivexTest::RunInChild(
        [&](int) {
            std::ofstream(dir.File("stand-in")) << ::getpid() << "\n";
            // The run's output goes to a folder the test removes.
            ::setenv("TMPDIR", dir.Path().c_str(), 1);
            LumivexTest::RunInChild(
                [&](int) {
                    std::ofstream(dir.File("pids"), std::ios::app) << ::getpid() << "\n";
                    LumivexTest::RunProcess("/bin/sh", {"-c", script}, dir.Path());
                    return 0;
                },
                "a child of the stand-in");
            return 0;
        },
        "a stand-in for the test process");
    killer.join();
    EXPECT_TRUE(WIFSIGNALED(standIn.status) && WTERMSIG(standIn.status) == SIGKILL)
        << standIn.status;
    const std::vector<pid_t> pids = PidsIn(dir.File("pids"));
    ASSERT_EQ(pids.size(), runPids);
    // They die after the stand-in, each at the hands of a process that dies
    // before it, once the system has told that one.
    std::vector<pid_t> running = StillRunning(pids);
    for (int wait = 0; wait < 1000 && !running.empty(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        running = StillRunning(pids);
    }
    EXPECT_EQ(running, std::vector<pid_t>{});
}

} // namespace
