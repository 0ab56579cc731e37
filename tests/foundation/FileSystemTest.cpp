/*
 * Tests how FileSystem turns a search path of semicolon-separated folders, which may hold ${NAME}
 * environment variables, into file paths to read or write, folders to make and buffers to open.
 * Reading walks the folders in order to the first readable file. Writing and MakeDir use the first
 * folder, and the override option decides whether an existing file may be named. A fixture gives
 * each test an empty temporary working folder so relative names land there, and LogCapture lets
 * the tests compare the messages each call logs, by level.
 */
#include "foundation/FileSystem.h"

#include "foundation/IOBuffer.h"
#include "foundation/IOBufferFile.h"
#include "support/LogCapture.h"
#include "support/OptionSupport.h"
#include "support/TestSupport.h"
#include "support/UnreadableNames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace {

using LumivexTest::LogCapture;
using LumivexTest::PathExists;
using Oskavi::Persistency::FileSystem;

// True only for an existing directory; a missing path fails stat and gives false.
bool IsFolder(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

class FileSystemTest : public ::testing::Test
{
protected:
    // mDir is declared before mInDir, so the folder exists before the working folder moves into
    // it, and it outlives mInDir.
    FileSystemTest() : mInDir(mDir.Path()) {}

    LumivexTest::TempDir mDir;
    LumivexTest::ScopedWorkingDir mInDir;
};

// An unset variable leaves its bare name. A value that holds ${...} is expanded in turn. A ${ with
// no closing brace is still expanded, so "x/${LVX_TEST_HOME" gives "x//home/u".
TEST_F(FileSystemTest, ExpandsEnvironmentVariablesInFolders)
{
    setenv("LVX_TEST_HOME", "/home/u", 1);
    // OUTER is set before INNER exists, so the nested expansion happens when the folder is
    // expanded, not when the variable is set.
    setenv("LVX_TEST_OUTER", "${LVX_TEST_INNER}/o", 1);
    setenv("LVX_TEST_INNER", "in", 1);
    // Unset explicitly so the case does not depend on the environment the test runs in.
    unsetenv("LVX_TEST_UNSET");
    struct Case
    {
        const char* folder;
        const char* expanded;
    };
    const Case cases[] = {
        {"${LVX_TEST_HOME}/data", "/home/u/data"},
        {"${LVX_TEST_UNSET}/data", "LVX_TEST_UNSET/data"},
        {"a/${LVX_TEST_OUTER}/b", "a/in/o/b"},
        {"${LVX_TEST_HOME}${LVX_TEST_UNSET}", "/home/uLVX_TEST_UNSET"},
        {"x/${LVX_TEST_HOME", "x//home/u"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystem::ExpandFolder(c.folder), c.expanded) << c.folder;
}

TEST_F(FileSystemTest, SelfReferringVariablesStopExpanding)
{
    // A variable whose value names itself would expand without end. Each of the two expansions
    // logs one warning and stops. The loop's result still starts with the name unexpanded, and the
    // doubling one stays under 200000 bytes instead of doubling on every pass.
    setenv("LVX_TEST_LOOP", "${LVX_TEST_LOOP}x", 1);
    setenv("LVX_TEST_DOUBLE", "${LVX_TEST_DOUBLE}${LVX_TEST_DOUBLE}", 1);
    LogCapture log;
    const std::string loop = FileSystem::ExpandFolder("${LVX_TEST_LOOP}");
    EXPECT_EQ(loop.substr(0, 16), "${LVX_TEST_LOOP}");
    const std::string twice = FileSystem::ExpandFolder("${LVX_TEST_DOUBLE}");
    EXPECT_LT(twice.size(), 200000u);
    EXPECT_EQ(log.Count("WARN"), 2u);
    // The folder is then searched as it stands, and the name is not found.
    FileSystem fileSystem("${LVX_TEST_LOOP}", "");
    // The last argument true asks for no error; the empty path means not found.
    EXPECT_EQ(fileSystem.GetFilePath("", "name", false, true), "");
}

TEST_F(FileSystemTest, ReadsTheFirstCandidateAlongTheSearchPath)
{
    setenv("LVX_TEST_NOWHERE", "/nonexistent-lumivex", 1);
    mkdir("second", 0755);
    mkdir("third", 0755);
    LumivexTest::WriteWholeFile("second/name.txt", "2");
    LumivexTest::WriteWholeFile("third/name.txt", "3");
    // The empty entry between the two semicolons is dropped, which leaves three folders.
    FileSystem fileSystem("${LVX_TEST_NOWHERE}/data;;second;third", "");
    EXPECT_EQ(fileSystem.GetSearchPath().size(), 3u);

    LogCapture log;
    // Folders are tried in order and the search stops at the first readable file, so third is
    // never tried. The DEBUG lines show the folder expanded.
    EXPECT_EQ(fileSystem.GetFilePath("", "name.txt", false, false), "second/name.txt");
    EXPECT_EQ(log.Of("DEBUG"),
              (std::vector<std::string>{
                  "Oskavi.Persistency.FileSystem: GetReadableFile: trying "
                  "/nonexistent-lumivex/data/name.txt",
                  "Oskavi.Persistency.FileSystem: GetReadableFile: trying second/name.txt"}));
    // The folder argument is joined to the name before the search.
    mkdir("second/sub", 0755);
    LumivexTest::WriteWholeFile("second/sub/n.txt", "");
    EXPECT_EQ(fileSystem.GetFilePath("sub", "n.txt", false, false), "second/sub/n.txt");
}

TEST_F(FileSystemTest, MissingFileToReadListsTheFoldersAsWritten)
{
    // Whether or not the variable is set, the INFO lines below show the folders as written.
    FileSystem fileSystem("${LVX_TEST_NOWHERE}/data;second", "");
    {
        LogCapture log;
        EXPECT_EQ(fileSystem.GetFilePath("", "nope.txt", false, false), "");
        // The error line ends with "path ", and the folders follow as one INFO line each.
        EXPECT_EQ(log.Of("ERROR"),
                  std::vector<std::string>{
                      "Oskavi.Persistency.FileSystem: Unable to find nope.txt in path "});
        EXPECT_EQ(log.Of("INFO"), (std::vector<std::string>{
                                      "Oskavi.Persistency.FileSystem:     ${LVX_TEST_NOWHERE}/data",
                                      "Oskavi.Persistency.FileSystem:     second"}));
    }
    LogCapture log;
    // Asked quietly, the same miss logs neither the error nor the folder list.
    EXPECT_EQ(fileSystem.GetFilePath("", "nope.txt", false, true), "");
    EXPECT_EQ(log.Count("ERROR") + log.Count("INFO"), 0u);
}

// An empty name to read is reported as the file buffer reports an empty path,
// and then as a name that is nowhere.
TEST_F(FileSystemTest, EmptyNameToReadIsReportedAsAnEmptyPath)
{
    FileSystem fileSystem("", "");
    LogCapture log;
    EXPECT_EQ(fileSystem.GetFilePath("", "", false, false), "");
    EXPECT_EQ(log.Of("ERROR"),
              (std::vector<std::string>{"Oskavi.Util.IOBufferFile: Cannot open file; path is empty",
                                        "Oskavi.Persistency.FileSystem: Unable to find  in path "}));
}

TEST_F(FileSystemTest, NameThatIsThereButCannotBeReadIsReportedWithItsReason)
{
    mkdir("a", 0755);
    mkdir("b", 0755);
    FileSystem fileSystem("a;b", "");
    // Each name made in a exists but cannot be read, and comes with the reason the read fails.
    for (const LumivexTest::UnreadableName& c : LumivexTest::MakeUnreadableNames("a")) {
        // Names this process can still read prove nothing here and are skipped.
        if (LumivexTest::Readable("a", c.name))
            continue;
        {
            LogCapture log;
            EXPECT_EQ(fileSystem.GetFilePath("", c.name, false, false), "") << c.name;
            // The error gives the path and its reason, and no folder list follows, since the name
            // was found.
            EXPECT_EQ(log.Of("ERROR"),
                      std::vector<std::string>{"Oskavi.Persistency.FileSystem: Cannot read a/" +
                                               c.name + ": " + c.reason});
            EXPECT_EQ(log.Count("INFO"), 0u) << c.name;
        }
        {
            LogCapture log;
            EXPECT_EQ(fileSystem.GetFilePath("", c.name, false, true), "") << c.name;
            EXPECT_EQ(log.Count("ERROR"), 0u) << c.name;
        }
        // A readable file further along the search path is still found.
        LumivexTest::WriteWholeFile("b/" + c.name, "y");
        EXPECT_EQ(fileSystem.GetFilePath("", c.name, false, false), "b/" + c.name);
    }
}

// The override option decides whether a writable path may name a file that already exists.
TEST_F(FileSystemTest, WritableFilesGoIntoTheFirstFolder)
{
    LumivexTest::SetOption("override", "0");
    FileSystem keep("out;other", "");
    LumivexTest::SetOption("override", "1");
    FileSystem replace("out;other", "");
    EXPECT_FALSE(keep.GetOverride()); // the option is read when the file system is made
    EXPECT_TRUE(replace.GetOverride());

    mkdir("out", 0755);
    EXPECT_EQ(keep.GetFilePath("", "x.txt", true, false), "out/x.txt");
    // A name that already starts with the first folder is not joined again: "out/y.txt" stays
    // "out/y.txt", not "out/out/y.txt".
    EXPECT_EQ(keep.GetFilePath("", "out/y.txt", true, false), "out/y.txt");
    // The folder argument goes between the first folder and the name, and the path comes back
    // although out/sub does not exist.
    EXPECT_EQ(keep.GetFilePath("sub", "y.txt", true, false), "out/sub/y.txt");

    LumivexTest::WriteWholeFile("out/x.txt", "old");
    {
        LogCapture log;
        // With override off, an existing file is refused with an empty path and one error.
        EXPECT_EQ(keep.GetFilePath("", "x.txt", true, false), "");
        EXPECT_EQ(
            log.Of("ERROR"),
            std::vector<std::string>{
                "Oskavi.Persistency.FileSystem: out/x.txt already exists, will not override!"});
    }
    // Asked quietly, the same file is not refused and its path comes back.
    EXPECT_EQ(keep.GetFilePath("", "x.txt", true, true), "out/x.txt");
    // With override on, the existing file's path is returned.
    EXPECT_EQ(replace.GetFilePath("", "x.txt", true, false), "out/x.txt");

    LogCapture log;
    const std::list<std::string> none;
    // An empty range of folders leaves nowhere to put the file, so the result is empty and an
    // error is logged.
    EXPECT_EQ(keep.GetWritableFileLocal(none.begin(), none.end(), "x", false), "");
    EXPECT_TRUE(
        log.Has("ERROR", "Oskavi.Persistency.FileSystem", "GetWritableFile: no search path"));
}

TEST_F(FileSystemTest, MakesFoldersOneLevelAtATime)
{
    // A umask can only be read by setting it, so it is set to 0 and put straight back. Expected
    // modes are 0755 less the mask; with 077, for example, that is 0700.
    const mode_t mask = umask(0);
    umask(mask);
    FileSystem fileSystem("", "");
    struct Case
    {
        std::string path;
        std::string made;
        std::vector<std::string> folders;
    };
    // A leading "./" is dropped, backslashes split levels as slashes do, and empty and "." levels
    // leave the returned text. ".." stays in it but the system resolves it, so x/y/../z makes x/z.
    // The absolute path's folders are checked relative to the working folder, which is mDir.
    const Case cases[] = {
        {"a/b/c", "a/b/c", {"a", "a/b", "a/b/c"}},
        {"./x\\y/../z", "x/y/../z", {"x", "x/y", "x/z"}},
        {"p//q/./", "p/q", {"p", "p/q"}},
        {mDir.Path() + "/abs/one", mDir.Path() + "/abs/one", {"abs", "abs/one"}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileSystem.DoMkDirPathLocal(c.path), c.made) << c.path;
        for (const std::string& folder : c.folders) {
            struct stat status;
            ASSERT_EQ(stat(folder.c_str(), &status), 0) << folder;
            EXPECT_TRUE(S_ISDIR(status.st_mode));
            EXPECT_EQ(status.st_mode & 0777, 0755 & ~mask) << folder;
        }
    }
    LogCapture log;
    fileSystem.DoMkDirPathLocal("k/./l");
    // The log lists every level of the path as given, "." included.
    EXPECT_EQ(log.Of("DEBUG"), (std::vector<std::string>{
                                   "Oskavi.Persistency.FileSystem: DoMkDirPath: k/./l",
                                   "Oskavi.Persistency.FileSystem:   DoMkDirPath: subDir = k",
                                   "Oskavi.Persistency.FileSystem:   DoMkDirPath: subDir = .",
                                   "Oskavi.Persistency.FileSystem:   DoMkDirPath: subDir = l"}));
}

// MakeDir creates its path under the first folder and returns it. The folder is taken as written,
// so a folder literally named ${LVX_TEST_HOME} is made in the working folder.
TEST_F(FileSystemTest, MakeDirWorksInTheFirstFolderAsWritten)
{
    FileSystem fileSystem("base;other", "");
    EXPECT_EQ(fileSystem.MakeDir("sub/dir"), "base/sub/dir");
    EXPECT_TRUE(IsFolder("base/sub/dir"));
    FileSystem unexpanded("${LVX_TEST_HOME}", "");
    EXPECT_EQ(unexpanded.MakeDir("d"), "${LVX_TEST_HOME}/d");
    EXPECT_TRUE(IsFolder("${LVX_TEST_HOME}/d"));
}

TEST_F(FileSystemTest, LocalBuffers)
{
    LumivexTest::WriteWholeFile("data.bin", "0123");
    FileSystem fileSystem("", "");
    std::unique_ptr<Oskavi::Util::IOBuffer> reader(
        fileSystem.GetIOBuffer("data.bin", true, false, "", 0, true));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Size(), 4);
    std::unique_ptr<Oskavi::Util::IOBuffer> loaded(
        fileSystem.GetIOBuffer("data.bin", true, true, "", 0, true));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->ReadLine(), "0123");

    LogCapture log;
    // A missing file gives nullptr; the file buffer logs the failed open and the file system logs
    // the request.
    EXPECT_EQ(fileSystem.GetIOBuffer("missing.bin", true, false, "", 0, true), nullptr);
    EXPECT_TRUE(
        log.Has("ERROR", "Oskavi.Util.IOBufferFile", "Failed to open (mode=rb) missing.bin"));
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Persistency.FileSystem", "GetIOBuffer [missing.bin]"));
}

TEST_F(FileSystemTest, UnreachableDataServerResolvesNothing)
{
    LogCapture log;
    // No host: the connection fails at once, without a name lookup.
    FileSystem remote("", ":9000");
    // The channel is null, but the server name stays as given.
    EXPECT_EQ(remote.GetChannel(), nullptr);
    EXPECT_EQ(remote.GetDataServer(), ":9000");
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Util.ChannelPool", "Failed to open channel to :9000"));
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Persistency.FileSystem",
                        "Retrieving channel to server :9000"));
    LumivexTest::WriteWholeFile("here.txt", "x");
    // With a server named, nothing is looked up locally: here.txt exists in the working folder and
    // is still not found, and no buffer or folder is made.
    EXPECT_EQ(remote.GetFilePath("", "here.txt", false, false), "");
    EXPECT_EQ(remote.GetFilePath("", "new.txt", true, false), "");
    EXPECT_EQ(remote.GetIOBuffer("here.txt", true, false, "", 0, true), nullptr);
    EXPECT_EQ(remote.GetIOBuffer("new.txt", false, false, "tmp", 0, false), nullptr);
    EXPECT_EQ(remote.MakeDir("m"), "");
    EXPECT_FALSE(PathExists("m"));
}

} // namespace
