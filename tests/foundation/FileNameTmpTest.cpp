/*
 * Tests the temporary folder chosen from the --tmpPath option and the temporary file names made in
 * it. Each case does its checks inside EXPECT_EXIT and reports them as exit code 0 or 1. The
 * parent then checks on disk what the child left behind.
 */
#include "foundation/FileNameTmp.h"

#include "foundation/CmdOptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace {

// The temporary folder is decided once per process, so every case runs in a
// child process of its own.
void SetTmpPathOption(const std::string& value)
{
    Oskavi::CmdOptions* options = Oskavi::CmdOptions::GetInstance();
    options->Initialise(false, false, false);
    // The parser's output is captured and dropped so it stays out of the test log.
    testing::internal::CaptureStdout();
    const std::string error = options->DoParseArgs({"lumivexTmpTest", "--tmpPath", value, "x"}, 1);
    testing::internal::GetCapturedStdout();
    // Exit code 3 tells a parse failure apart from the 1 of a failed check.
    if (!error.empty())
        std::_Exit(3);
}

std::string HostName()
{
    // One byte less than the buffer is passed, so the last zero stays and the name is terminated
    // even when it is cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

TEST(FileNameTmp, CreatesTheFolderLevelByLevel)
{
    LumivexTest::TempDir dir;
    // Neither level exists beforehand. The option is given with a trailing slash, which the
    // returned path drops, and a second call gives the same path.
    const std::string folder = dir.Path() + "/tmp/work";
    EXPECT_EXIT(
        {
            SetTmpPathOption(folder + "/");
            const bool ok = Oskavi::GetTmpPath() == folder && LumivexTest::PathExists(folder) &&
                            Oskavi::GetTmpPath() == folder;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // The folder made in the child stays after the child exits.
    EXPECT_TRUE(LumivexTest::PathExists(folder));
}

TEST(FileNameTmp, NamesAreNumberedInTheFolder)
{
    LumivexTest::TempDir dir;
    const std::string folder = dir.Path() + "/t";
    // Names are the folder, "tmpFile_", the host, the process id and a counter, which goes 0 then
    // 1 over two calls.
    const std::string prefix = folder + "/tmpFile_" + HostName() + "_";
    EXPECT_EXIT(
        {
            SetTmpPathOption(folder);
            const std::string stem = prefix + std::to_string(::getpid()) + "_";
            const bool ok = Oskavi::FileNameTmp() == stem + "0" && Oskavi::FileNameTmp() == stem + "1";
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(FileNameTmp, UncreatableFolderFallsBackToTheWorkingFolder)
{
    LumivexTest::TempDir dir;
    // A plain file where a folder must go makes the folder impossible to create, so the working
    // folder "." is used.
    const std::string blocker = dir.File("plainfile");
    LumivexTest::WriteWholeFile(blocker, "x");
    EXPECT_EXIT(
        {
            SetTmpPathOption(blocker + "/sub");
            std::_Exit(Oskavi::GetTmpPath() == "." ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // A folder name with shell syntax is only ever a name.
    const std::string odd = dir.Path() + "/a b;touch injected";
    EXPECT_EXIT(
        {
            SetTmpPathOption(odd);
            std::_Exit(Oskavi::GetTmpPath() == odd ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // The folder is made under the whole odd name, and no file named injected appears beside it.
    EXPECT_TRUE(LumivexTest::PathExists(odd));
    EXPECT_FALSE(LumivexTest::PathExists(dir.File("injected")));
}

TEST(FileNameTmp, NoOptionMeansTheWorkingFolder)
{
    // With no --tmpPath the folder is empty, and names start with "tmpFile_" with no folder before
    // them.
    EXPECT_EXIT(
        {
            Oskavi::CmdOptions::GetInstance()->Initialise(false, false, false);
            const bool ok = Oskavi::GetTmpPath().empty() &&
                            Oskavi::FileNameTmp().rfind("tmpFile_", 0) == 0;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
