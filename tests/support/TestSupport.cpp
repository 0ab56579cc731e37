#include "support/TestSupport.h"

#include "support/Sanitizer.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace LumivexTest {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumivex-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    mPath = buffer.data();
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

ScopedWorkingDir::ScopedWorkingDir(const std::string& path)
{
    mPrevious = std::filesystem::current_path().string();
    std::filesystem::current_path(path);
}

ScopedWorkingDir::~ScopedWorkingDir()
{
    std::error_code ignored;
    std::filesystem::current_path(mPrevious, ignored);
}

std::string DataFile(const std::string& name)
{
    return std::string(LUMIVEX_TEST_DATA) + "/" + name;
}

std::string SharedDataFile(const std::string& name)
{
    const std::string path = std::string(LUMIVEX_SHARED_TEST_DATA) + "/" + name;
    return PathExists(path) ? path : std::string();
}

std::string SourceFile(const std::string& name)
{
    return std::string(LUMIVEX_SOURCE_DIR) + "/" + name;
}

std::string ProgramPath()
{
    return LUMIVEX_BINARY;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void WriteWholeFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

bool PathExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// "%d{%a%d %H:%M:%S,%l} " in the C locale: A upper-case letter, a lower-case
// letter, 9 digit, anything else itself.
bool StartsWithLogTimeStamp(const std::string& line)
{
    static const std::string sMask = "Aaa99 99:99:99,999 ";
    if (line.size() < sMask.size())
        return false;
    for (size_t i = 0; i < sMask.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        const bool ok = sMask[i] == 'A'   ? std::isupper(c) != 0
                        : sMask[i] == 'a' ? std::islower(c) != 0
                        : sMask[i] == '9' ? std::isdigit(c) != 0
                                          : line[i] == sMask[i];
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

std::string StripLogTimeStamps(const std::string& text)
{
    std::string result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        result += StartsWithLogTimeStamp(line) ? line.substr(19) : line;
        start = end;
    }
    return result;
}

namespace {

std::string ReadAllFromFd(int fd)
{
    std::string text;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0)
            text.append(chunk, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    return text;
}

// The memory bound counts the peak of a process, which /proc keeps after it
// has passed, so that a peak between two looks is seen.
const char* const kPeakField = kUnderAddressSanitizer ? "VmHWM:" : "VmPeak:";
const char* const kMemoryMeasure = kUnderAddressSanitizer ? "resident memory" : "address space";
// How often a run is looked at.
const int kLookMilliseconds = 10;

// A field of /proc/<pid>/status in bytes; 0 once the process is gone.
std::uint64_t StatusBytes(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const size_t length = std::strlen(field);
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::stoull(line.substr(length)) * 1024;
    return 0;
}

std::string ExecutableOf(const std::string& pid)
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + pid + "/exe", error).string();
}

// The largest memory peak among the processes that pid started, and theirs
// in turn, with pid's own when withSelf. A process that runs `skipped` is
// left out: a child of the test process that has not yet started its
// program holds a copy of the test, not what the run takes.
std::uint64_t LargestPeak(pid_t pid, bool withSelf, const std::string& skipped)
{
    const std::string self = std::to_string(pid);
    std::uint64_t largest = 0;
    if (withSelf && (skipped.empty() || ExecutableOf(self) != skipped))
        largest = StatusBytes(pid, kPeakField);
    const std::string tasks = "/proc/" + self + "/task";
    DIR* folder = ::opendir(tasks.c_str());
    if (!folder)
        return largest;
    std::vector<pid_t> children;
    while (const dirent* task = ::readdir(folder)) {
        if (task->d_name[0] == '.')
            continue;
        std::ifstream list(tasks + "/" + task->d_name + "/children");
        pid_t child = 0;
        while (list >> child)
            children.push_back(child);
    }
    ::closedir(folder);
    for (pid_t child : children)
        largest = std::max(largest, LargestPeak(child, true, skipped));
    return largest;
}

// Rounded up, so that a figure past a bound never reads as the bound.
std::string MiB(std::uint64_t bytes)
{
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB";
}

// The program and its arguments, as a failure names the run.
std::string Described(const std::string& program, const std::vector<std::string>& args)
{
    std::string text = program;
    for (const std::string& a : args)
        text += " " + a;
    return text.size() > 300 ? text.substr(0, 300) + "..." : text;
}

// Whether pid, a child of this process, has ended; it is left to be reaped.
bool HasEnded(pid_t pid)
{
    siginfo_t ended{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           ended.si_pid == pid;
}

// Reads what fd holds without waiting.
void ReadWhatIsThere(int fd, std::string& text)
{
    pollfd ready{fd, POLLIN, 0};
    char chunk[65536];
    while (::poll(&ready, 1, 0) > 0) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0)
            return;
        text.append(chunk, static_cast<size_t>(got));
    }
}

// Reads fd into text until `watched`, a child of this process, ends, while
// the run stays within its bounds: the run is the processes that `watched`
// started, and theirs in turn, with `watched` itself when withWatched,
// leaving out those that run `skipped`. A run that passes a bound fails the
// test with a message that names the run, the bound and what the run
// reached, and is stopped, which ends `watched`; should it not, `watched` is
// killed. Returns whether a bound was passed.
bool ReadWithinBounds(int fd, std::string& text, pid_t watched, bool withWatched,
                      const std::string& skipped, const RunBounds& bounds,
                      const std::string& what, const std::function<void()>& stop)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point stopped;
    bool passed = false;
    bool killed = false;
    bool endOfFile = false;
    // Readable when `watched` ends, so that the wait for it ends at once.
    const int ending = static_cast<int>(::syscall(SYS_pidfd_open, watched, 0));
    for (;;) {
        pollfd ready[2] = {{endOfFile ? -1 : fd, POLLIN, 0}, {ending, POLLIN, 0}};
        if (::poll(ready, 2, kLookMilliseconds) > 0 && ready[0].revents != 0) {
            char chunk[65536];
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got > 0)
                text.append(chunk, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR)
                endOfFile = true;
        }
        if (HasEnded(watched)) {
            // What it wrote last; a process it left may hold fd open.
            if (!endOfFile)
                ReadWhatIsThere(fd, text);
            break;
        }
        if (passed) {
            if (!killed && Clock::now() - stopped > std::chrono::seconds(10)) {
                ::kill(watched, SIGKILL);
                killed = true;
            }
            continue;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const std::uint64_t peak = LargestPeak(watched, withWatched, skipped);
        if (seconds > bounds.seconds) {
            ADD_FAILURE() << "The run of " << what << " passed its time bound of "
                          << bounds.seconds << " s; it was killed";
            passed = true;
        } else if (peak > bounds.memoryBytes) {
            ADD_FAILURE() << "The run of " << what << " passed its memory bound of "
                          << MiB(bounds.memoryBytes) << " of " << kMemoryMeasure
                          << ", reaching " << MiB(peak) << "; it was killed";
            passed = true;
        }
        if (passed) {
            stopped = Clock::now();
            stop();
        }
    }
    if (ending >= 0)
        ::close(ending);
    return passed;
}

// Kills what is left of the process group of child, which has ended or is
// ending, and reaps child. Until it is reaped, child holds its group's
// number, so that the kill cannot reach a group that took the number since.
int KillGroupAndReap(pid_t child)
{
    siginfo_t ended{};
    while (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    ::kill(-child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Kills and reaps every child of this process, a process of one thread,
// until it has none: those that die of the kill leave theirs to it, as it
// is their subreaper. Only calls that are safe after a fork.
void KillAndReapEveryChild()
{
    for (;;) {
        char list[4096];
        ssize_t length = 0;
        const int fd = ::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            length = ::read(fd, list, sizeof list);
            ::close(fd);
        }
        long pid = 0;
        for (ssize_t i = 0; i < length; ++i) {
            if (list[i] >= '0' && list[i] <= '9') {
                pid = pid * 10 + (list[i] - '0');
            } else {
                if (pid > 0)
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
                pid = 0;
            }
        }
        if (pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        if (::waitpid(-1, nullptr, 0) < 0 && errno == ECHILD)
            return;
    }
}

// In the watch process of a run, a child of the test process: starts the
// program in a process group of its own, kills the group when the test
// process dies (its death signal is SIGUSR1) or asks for it (with SIGUSR1),
// and at the program's end, then hands the program's wait status to the
// test through doneFd. Only calls that are safe after a fork: the test
// process may hold other threads.
[[noreturn]] void WatchProgram(pid_t test, const sigset_t& original, const sigset_t& watchSignals,
                               int doneFd, const char* program, char* const* argv,
                               char* const* envp, const char* workingDir, const char* outPath,
                               const char* errPath)
{
    ::sigprocmask(SIG_BLOCK, &watchSignals, nullptr);
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGCHLD, &byDefault, nullptr);
    // A group of its own: a kill aimed at the test's group, or at that of a
    // child the test runs this in, leaves it to kill the program's group.
    ::setpgid(0, 0);
    // The test may have died before the death signal was set. As subreaper
    // this process receives what the program starts and leaves, rather than
    // the system's first process, out of reach.
    if (::prctl(PR_SET_PDEATHSIG, SIGUSR1) != 0 || ::getppid() != test ||
        ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        ::_exit(127);
    const pid_t self = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        // The death signal outlives the exec, and a wrapper such as prlimit
        // that execs the program in turn; the group reaches what the program
        // forks, such as timeout's child.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != self)
            ::_exit(127);
        ::sigprocmask(SIG_SETMASK, &original, nullptr);
        int outFd = ::open(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int errFd = ::open(errPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int nullFd = ::open("/dev/null", O_RDONLY);
        if (outFd < 0 || errFd < 0 || nullFd < 0 || ::chdir(workingDir) != 0)
            ::_exit(127);
        ::dup2(nullFd, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ::execve(program, argv, envp);
        ::_exit(127);
    }
    if (child < 0)
        ::_exit(127);
    // Set from both sides, so that the group exists before either goes on.
    ::setpgid(child, child);
    for (;;) {
        siginfo_t info{};
        if (::sigwaitinfo(&watchSignals, &info) == SIGUSR1)
            ::kill(-child, SIGKILL);
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT | WNOHANG) == 0 &&
            ended.si_pid == child)
            break;
    }
    const int status = KillGroupAndReap(child);
    // Processes of the run that left its group, and those of the group that
    // are still dying, are gone before the test goes on.
    KillAndReapEveryChild();
    const ssize_t written = ::write(doneFd, &status, sizeof status);
    ::_exit(written == static_cast<ssize_t>(sizeof status) ? 0 : 127);
}

} // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir, const std::vector<std::string>& extraEnv,
                         const RunBounds& bounds)
{
    // Output goes to temporary files rather than pipes, so a chatty child can
    // never block on a full pipe while we wait for it.
    TempDir capture;
    const std::string outPath = capture.File("stdout");
    const std::string errPath = capture.File("stderr");

    // An extra entry replaces the inherited variable of its name (a child's
    // getenv takes the first of two), and a bare name removes it.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const bool replaced =
            std::any_of(extraEnv.begin(), extraEnv.end(),
                        [&](const std::string& extra) { return nameOf(extra) == nameOf(entry); });
        if (!replaced)
            envStrings.push_back(entry);
    }
    for (const std::string& extra : extraEnv)
        if (extra.find('=') != std::string::npos)
            envStrings.push_back(extra);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    sigset_t original;
    sigset_t watchSignals;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &original);
    sigemptyset(&watchSignals);
    sigaddset(&watchSignals, SIGCHLD);
    sigaddset(&watchSignals, SIGUSR1);
    int done[2];
    if (::pipe2(done, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t test = ::getpid();
    const pid_t watch = ::fork();
    if (watch < 0) {
        ::close(done[0]);
        ::close(done[1]);
        throw std::runtime_error("fork failed");
    }
    if (watch == 0) {
        ::close(done[0]);
        WatchProgram(test, original, watchSignals, done[1], program.c_str(), argv.data(),
                     envp.data(), workingDir.c_str(), outPath.c_str(), errPath.c_str());
    }
    ::close(done[1]);
    std::string statusBytes;
    // What a copy of the test runs, read from the watch process, one such
    // copy: under valgrind the test's own /proc/self/exe names the test, but
    // its copies show valgrind's tool.
    const std::string copyOfTheTest = ExecutableOf(std::to_string(watch));
    const bool passed =
        ReadWithinBounds(done[0], statusBytes, watch, false, copyOfTheTest, bounds,
                         Described(program, args), [watch] { ::kill(watch, SIGUSR1); });
    ::close(done[0]);
    int watchStatus = 0;
    while (::waitpid(watch, &watchStatus, 0) < 0 && errno == EINTR) {
    }
    int status = 0;
    const bool known = statusBytes.size() == sizeof status;
    if (known)
        std::memcpy(&status, statusBytes.data(), sizeof status);
    ProcessResult result;
    result.exitStatus = !passed && known && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    int outFd = ::open(outPath.c_str(), O_RDONLY);
    int errFd = ::open(errPath.c_str(), O_RDONLY);
    if (outFd >= 0) {
        result.out = ReadAllFromFd(outFd);
        ::close(outFd);
    }
    if (errFd >= 0) {
        result.err = ReadAllFromFd(errFd);
        ::close(errFd);
    }
    return result;
}

ProcessResult RunLumivex(const std::vector<std::string>& args, const std::string& workingDir,
                         const std::vector<std::string>& extraEnv, const RunBounds& bounds)
{
    return RunProcess(ProgramPath(), args, workingDir, extraEnv, bounds);
}

ChildResult RunInChild(const std::function<int(int)>& body, const std::string& what,
                       const RunBounds& bounds)
{
    ChildResult result;
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed for " << what;
        return result;
    }
    // Output still buffered would be written twice, by the child too.
    std::fflush(nullptr);
    const pid_t test = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed for " << what;
        ::close(channel[0]);
        ::close(channel[1]);
        return result;
    }
    if (child == 0) {
        ::close(channel[0]);
        ::setpgid(0, 0);
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != test)
            ::_exit(127);
        // An exception let out would unwind into the test's own frames, and
        // the child would go on as a second copy of the test.
        int code = 126;
        try {
            code = body(channel[1]);
        } catch (...) {
        }
        ::_exit(code);
    }
    ::close(channel[1]);
    ::setpgid(child, child);
    const bool passed =
        ReadWithinBounds(channel[0], result.written, child, true, std::string(), bounds, what,
                         [child] { ::kill(-child, SIGKILL); });
    ::close(channel[0]);
    const int status = KillGroupAndReap(child);
    result.status = passed ? -1 : status;
    return result;
}

} // namespace LumivexTest
