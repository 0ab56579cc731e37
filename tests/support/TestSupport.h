#pragma once

// Helpers shared by the tests: temporary folders, fixture paths, file contents
// and running the built program as a separate process.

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

// Runs a program (no shell) with the given arguments in the given folder and
// collects its output. The child inherits the environment; an extra entry
// "NAME=value" sets NAME, a bare "NAME" leaves it unset.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir,
                         const std::vector<std::string>& extraEnv = {});

// Runs the built lumivex program.
ProcessResult RunLumivex(const std::vector<std::string>& args, const std::string& workingDir,
                         const std::vector<std::string>& extraEnv = {});

} // namespace LumivexTest
