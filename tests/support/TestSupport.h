#pragma once

// Helpers shared by the tests: temporary folders, fixture paths, file contents
// and running the built program as a separate process.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace LumivexTest {

// A fresh folder under the system's temporary folder, removed with its contents
// when the object goes out of scope.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// Changes the working folder for the life of the object.
class ScopedWorkingDir
{
public:
    explicit ScopedWorkingDir(const std::string& path);
    ~ScopedWorkingDir();
    ScopedWorkingDir(const ScopedWorkingDir&) = delete;
    ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

private:
    std::string mPrevious;
};

// Path of a fixture committed in tests/data.
std::string DataFile(const std::string& name);
// Path of a file in the shared test-data folder, or "" when that folder is absent.
std::string SharedDataFile(const std::string& name);
// Path of a file of the repository, such as "README.md".
std::string SourceFile(const std::string& name);
// Path of the built lumivex program.
std::string ProgramPath();

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& contents);
bool PathExists(const std::string& path);
// The names in a folder, sorted; empty when it cannot be read.
std::vector<std::string> ListFolder(const std::string& path);

// Removes the time stamp that the system's log layouts put at the start of a
// line ("Sun13 14:32:40,103 ") from every line that begins with one.
std::string StripLogTimeStamps(const std::string& text);

struct ProcessResult
{
    int exitStatus = -1; // exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// What a process that a test starts may take: a run that passes a bound fails
// the test with a message that names the bound, and is killed with every
// process it started. The bounds are watched from the test, not set as
// resource limits, which the program reads and would run otherwise. The
// defaults are far above what any passing run takes (seconds, and below
// 1 GiB); a run that legitimately needs more passes a larger bound of its own.
struct RunBounds
{
    // From the start of the run.
    double seconds = 120;
    // The largest peak of any one of the run's processes, in bytes of address
    // space; under AddressSanitizer, whose shadow memory takes terabytes of
    // address space, in bytes of resident memory.
    std::uint64_t memoryBytes = std::uint64_t(2) << 30;
};

// Runs a program (no shell) with the given arguments in the given folder and
// collects its output. The child inherits the environment; an extra entry
// "NAME=value" sets NAME, a bare "NAME" leaves it unset.
//
// The program runs under the bounds, in a process group of its own, started
// by a process that kills the group when the program ends, when a bound is
// passed, and when the test process dies, even by SIGKILL: no process of the
// run outlives the call, or the test.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir,
                         const std::vector<std::string>& extraEnv = {},
                         const RunBounds& bounds = RunBounds());

// Runs the built lumivex program.
ProcessResult RunLumivex(const std::vector<std::string>& args, const std::string& workingDir,
                         const std::vector<std::string>& extraEnv = {},
                         const RunBounds& bounds = RunBounds());

struct ChildResult
{
    int status = -1; // the wait status, or -1 when a bound was passed
    std::string written;
};

// Runs body in a forked child of the test process under the bounds, naming
// the run by what in a failure. The child dies with the test process, and
// runs in a process group of its own, killed when it ends or passes a bound.
// Its exit status is what body returns; what it writes to the descriptor it
// is given comes back in written. The child is a copy of the test process
// holding only the calling thread; test failures in it are lost.
ChildResult RunInChild(const std::function<int(int)>& body, const std::string& what,
                       const RunBounds& bounds = RunBounds());

} // namespace LumivexTest
