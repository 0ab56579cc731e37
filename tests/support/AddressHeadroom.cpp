/*
 * Runs a call in a child under an address-space limit and returns the text the call wrote back, or
 * builds from a log capture the text a refusal leaves. The child first has the allocator take its
 * ceiling, then reads its mapped size. It caps RLIMIT_AS at that size plus the headroom, runs the
 * call and writes the text to the channel. The parent takes any exit other than status 0 as a test
 * failure.
 */
#include "support/AddressHeadroom.h"

#include "arrays/ArraySystem.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace LumivexTest {

namespace {

// The bytes of the VmSize line of /proc/self/status, or -1.
long long MappedBytes()
{
    // VmSize is given in kB, so the number after the label is scaled by 1024, and stoll skips the
    // spaces before it; "VmSize:  204800 kB" gives 209715200. A missing file or line gives -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 7, "VmSize:") == 0)
            return std::stoll(line.substr(7)) * 1024;
    return -1;
}

} // namespace

std::string UnderAddressHeadroom(const std::function<std::string()>& call, long long headroom)
{
    const ChildResult result = RunInChild(
        [&](int channel) {
            // The allocator takes its ceiling from the limits it first sees:
            // it must see those of the test, not the child's own.
            Oskavi::Core::Array::ArraySystem::CeilingBytes();
            const long long mapped = MappedBytes();
            rlimit limit{};
            // Soft and hard limits are set alike, so the call cannot raise its limit again. With
            // 200 MiB mapped and a headroom of 64 MiB, the limit is 264 MiB.
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(mapped + headroom);
            // A size of -1 or 0 would give a limit that says nothing about the headroom, so the
            // child stops with status 2 before the call runs.
            if (mapped <= 0 || setrlimit(RLIMIT_AS, &limit) != 0)
                return 2;
            const std::string text = call();
            std::size_t sent = 0;
            // write may send only part of the text, so it loops until all is sent; a failed or
            // empty write ends the child with status 1.
            while (sent < text.size()) {
                const ssize_t n = write(channel, text.data() + sent, text.size() - sent);
                if (n <= 0)
                    return 1;
                sent += static_cast<std::size_t>(n);
            }
            return 0;
        },
        "a call under an address headroom of " + std::to_string(headroom) + " bytes");
    // Status 2, status 1 and a child ended by a signal all end here.
    if (!WIFEXITED(result.status) || WEXITSTATUS(result.status) != 0) {
        ADD_FAILURE() << "the child could not run the call under its address limit (status "
                      << result.status << ")";
        return "";
    }
    return result.written;
}

std::string RefusalLog(const LogCapture& log)
{
    std::string text;
    for (const std::string& error : log.Of("ERROR"))
        text += "\n" + error;
    for (const std::string& info : log.Of("INFO"))
        if (info.rfind("Oskavi.Process.MemoryInfo: At out of memory, usage = ", 0) == 0)
            text += "\nmemory report";
    return text;
}

} // namespace LumivexTest
