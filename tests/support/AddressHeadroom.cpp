#include "support/AddressHeadroom.h"

#include "arrays/ArraySystem.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace LumivexTest {

namespace {

// The bytes of the VmSize line of /proc/self/status, or -1.
long long MappedBytes()
{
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
    int channel[2];
    if (pipe(channel) != 0) {
        ADD_FAILURE() << "pipe failed";
        return "";
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        close(channel[0]);
        close(channel[1]);
        return "";
    }
    if (child == 0) {
        close(channel[0]);
        // The allocator takes its ceiling from the limits it first sees: it
        // must see those of the test, not the child's own.
        Oskavi::Core::Array::ArraySystem::CeilingBytes();
        const long long mapped = MappedBytes();
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(mapped + headroom);
        if (mapped <= 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        const std::string text = call();
        std::size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = write(channel[1], text.data() + sent, text.size() - sent);
            if (n <= 0)
                _exit(1);
            sent += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(channel[0], chunk, sizeof(chunk));
        if (n > 0)
            text.append(chunk, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the child could not run the call under its address limit (status "
                      << status << ")";
        return "";
    }
    return text;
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
