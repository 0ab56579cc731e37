#include "arrays/BlasBufferRequest.h"

// Linux system calls, a filter on them and x86-64 registers: elsewhere
// nothing is watched.
#if defined(__linux__) && defined(__x86_64__)
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#endif

namespace Oskavi {
namespace Core {
namespace Matrix {

const std::uint64_t BlasBufferRequest::sWatchedFromBytes;
const std::uint64_t BlasBufferRequest::sNoRequest;
const std::uint64_t BlasBufferRequest::sUnknown;
const unsigned BlasBufferRequest::sGiveUpSeconds;

namespace {

#if defined(__linux__) && defined(__x86_64__)

// The child's end of the pipe, for its signal handler.
int gRequestChannel = -1;

[[noreturn]] void WriteAndEnd(std::uint64_t bytes)
{
    const char* data = reinterpret_cast<const char*>(&bytes);
    std::size_t sent = 0;
    while (sent < sizeof(bytes)) {
        const ssize_t n = write(gRequestChannel, data + sent, sizeof(bytes) - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(1);
        sent += static_cast<std::size_t>(n);
    }
    _exit(0);
}

// The filter traps the request before the system sees it: the length is the
// second argument of mmap, in rsi.
void OnTrappedRequest(int, siginfo_t*, void* context)
{
    const ucontext_t* state = static_cast<const ucontext_t*>(context);
    WriteAndEnd(static_cast<std::uint64_t>(state->uc_mcontext.gregs[REG_RSI]));
}

// Traps mmap with a length of sWatchedFromBytes or more (SIGSYS), lets every
// other call through.
bool TrapLargeMappings()
{
    const std::uint32_t watched = static_cast<std::uint32_t>(BlasBufferRequest::sWatchedFromBytes);
    const std::uint32_t lengthLow = offsetof(seccomp_data, args[1]);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 6),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mmap, 0, 4),
        // The length in two 32-bit halves: any high bit, or a low half of
        // the watched size or more.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, lengthLow + 4),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, lengthLow),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, watched, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
    };
    sock_fprog program{};
    program.len = static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0]));
    program.filter = filter;
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// In the child: only calls that are safe after a fork, and the call. The
// child ends here whatever the call does: an exception let out would unwind
// into the caller's handlers, and the child would run on as a second copy of
// the program, flushing the parent's buffered output again at its exit.
[[noreturn]] void WatchCall(const std::function<void()>& call, int channel, unsigned seconds)
{
    gRequestChannel = channel;
    // The parent may ignore or block the alarm's signal, and SIGSYS: the
    // child takes both back, or it could wait without end, or be ended by
    // the first trapped request instead of answering.
    std::signal(SIGALRM, SIG_DFL);
    // alarm(0) would set none.
    alarm(seconds > 0 ? seconds : 1);
    struct sigaction action = {};
    action.sa_sigaction = OnTrappedRequest;
    action.sa_flags = SA_SIGINFO;
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGSYS);
    sigaddset(&signals, SIGALRM);
    if (sigaction(SIGSYS, &action, nullptr) != 0 ||
        sigprocmask(SIG_UNBLOCK, &signals, nullptr) != 0 || !TrapLargeMappings())
        _exit(1);
    try {
        call();
    } catch (...) {
        _exit(1);
    }
    WriteAndEnd(BlasBufferRequest::sNoRequest);
}

#endif

} // namespace

std::uint64_t BlasBufferRequest::Watch(const std::function<void()>& call, unsigned giveUpSeconds)
{
#if defined(__linux__) && defined(__x86_64__)
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0)
        return sUnknown;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        WatchCall(call, channel[1], giveUpSeconds);
    }
    close(channel[1]);
    std::uint64_t bytes = 0;
    std::size_t got = 0;
    while (child > 0 && got < sizeof(bytes)) {
        const ssize_t n = read(channel[0], reinterpret_cast<char*>(&bytes) + got,
                               sizeof(bytes) - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(channel[0]);
    if (child < 0)
        return sUnknown;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return got == sizeof(bytes) ? bytes : sUnknown;
#else
    (void)call;
    (void)giveUpSeconds;
    return sUnknown;
#endif
}

} // namespace Matrix
} // namespace Core
} // namespace Oskavi
