#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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

} // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir, const std::vector<std::string>& extraEnv)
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

    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int nullFd = ::open("/dev/null", O_RDONLY);
        if (outFd < 0 || errFd < 0 || nullFd < 0 || ::chdir(workingDir.c_str()) != 0)
            ::_exit(127);
        ::dup2(nullFd, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ProcessResult result;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
                         const std::vector<std::string>& extraEnv)
{
    return RunProcess(ProgramPath(), args, workingDir, extraEnv);
}

} // namespace LumivexTest
