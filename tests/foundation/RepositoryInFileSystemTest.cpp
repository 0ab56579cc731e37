/*
 * Tests the repository singleton, which hands out one file system per locator text and resolves
 * file names through it. The fixture makes a fresh temporary folder and runs each test inside it,
 * so relative names such as "out/img.bin" land there. The tests check several behaviours. File
 * systems are cached by protocol and data set, and take their data paths from the options at
 * creation. Writing makes the folders of a name unless the call is silent. The override option
 * decides whether an existing file may be written. Missing or oddly named files are reported under
 * their shown names. Options must be set before the first GetFS of a protocol, so tests that set
 * them use a protocol from FreshProtocol.
 */
#include "foundation/RepositoryInFileSystem.h"

#include "foundation/FileSystem.h"
#include "foundation/IOBuffer.h"
#include "support/LogCapture.h"
#include "support/OptionSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

namespace {

using LumivexTest::LogCapture;
using Oskavi::Persistency::File;
using Oskavi::Persistency::FileLocator;
using Oskavi::Persistency::FileSystem;
using Oskavi::Persistency::Locator;
using Oskavi::Persistency::RepositoryGetFile;
using Oskavi::Persistency::RepositoryInFileSystem;

class RepositoryTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so mDir exists before its path is handed to mInDir.
    // They are destroyed in reverse order, so mInDir goes first.
    RepositoryTest() : mInDir(mDir.Path()) {}

    // A protocol of its own per call: the locator text keys the file systems,
    // and a test must see them made, with the options it set.
    static std::string FreshProtocol()
    {
        // Shared by every test in the process, so successive calls give "test1:", "test2:" and so
        // on, and no text repeats within a run.
        static int sCount = 0;
        return "test" + std::to_string(++sCount) + ":";
    }

    static bool IsFolder(const std::string& path)
    {
        struct stat status;
        // A failed stat, as for a missing path, gives false. S_ISDIR also rejects a regular file
        // of that name.
        return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    }

    LumivexTest::TempDir mDir;
    LumivexTest::ScopedWorkingDir mInDir;
};

TEST_F(RepositoryTest, OneFileSystemPerLocatorText)
{
    RepositoryInFileSystem* repository = RepositoryInFileSystem::GetInstance();
    // Each call returns the same instance.
    EXPECT_EQ(repository, RepositoryInFileSystem::GetInstance());
    // A plain file name resolves to the file system of "file:" with data set "direct" (checked
    // below). The file name is not part of the key, so "a.jpg" and "dir/b.jpg" share it.
    FileSystem* a = repository->GetFS(FileLocator("a.jpg"));
    FileSystem* b = repository->GetFS(FileLocator("dir/b.jpg"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, repository->GetFS(Locator("file:", "direct")));
    // A different data set text, even ".", gets a file system of its own.
    EXPECT_NE(a, repository->GetFS(Locator("file:", ".")));
    // The direct file system has no data path and a search path of one empty entry, so a name is
    // looked up as given, relative to the working directory.
    EXPECT_EQ(a->GetDataPath(), "");
    EXPECT_EQ(a->GetSearchPath(), std::list<std::string>{""});
}

TEST_F(RepositoryTest, DataPathsOfDataSets)
{
    // The options use ":" and ";" as separators, while every expected data path below is joined
    // with ";".
    LumivexTest::SetOption("data", ".:/data");
    LumivexTest::SetOption("data::photos", "/pics");
    LumivexTest::SetOption("config", "cfg1;cfg2");
    struct Case
    {
        const char* dataSet;
        const char* dataPath;
        bool reported;
    };
    // A data set name yields "../" plus its last component without extension, e.g.
    // "sets/holiday.v2" gives "../holiday", followed by the "data" option. A "data::<set>" option
    // replaces that first entry ("/pics"). "config" takes only its own option. The empty set gets
    // just the "data" option and no report, and "dot" and "abs" get an empty path and no report.
    const Case cases[] = {
        {"images", "../images;.;/data", true},
        {"sets/holiday.v2", "../holiday;.;/data", true},
        {"photos", "/pics;.;/data", true},
        {"config", "cfg1;cfg2", true},
        {"", ".;/data", false},
        {"dot", "", false},
        {"abs", "", false},
    };
    RepositoryInFileSystem* repository = RepositoryInFileSystem::GetInstance();
    const std::string protocol = FreshProtocol();
    for (const Case& c : cases) {
        // A fresh capture per case, so each case sees only the messages its own GetFS logged.
        LogCapture log;
        FileSystem* fileSystem = repository->GetFS(Locator(protocol, c.dataSet));
        EXPECT_EQ(fileSystem->GetDataPath(), c.dataPath) << c.dataSet;
        const std::string line = std::string("'data' for ") + c.dataSet + " is " + c.dataPath;
        EXPECT_EQ(log.Has("INFO", "Oskavi.Persistency.RepositoryInFileSystem", line), c.reported)
            << c.dataSet;
        // Made once: later option changes do not reach it.
        LumivexTest::SetOption("data", "changed");
        // The changed option is ignored because this locator text is already cached. Restoring the
        // option below lets the next data set, which is created anew, see the original value.
        EXPECT_EQ(repository->GetFS(Locator(protocol, c.dataSet)), fileSystem);
        LumivexTest::SetOption("data", ".:/data");
    }
}

TEST_F(RepositoryTest, WritingMakesTheFoldersOfTheName)
{
    // umask can only be read by setting it, so the mask is set to 0 and the old value is put
    // straight back.
    const mode_t mask = umask(0);
    umask(mask);
    // The flags ask for writing and for messages, which the silent case at the end turns off.
    const File file = RepositoryGetFile("out/img.bin", true, false);
    EXPECT_EQ(file.GetPath(), "out/img.bin");
    EXPECT_TRUE(file.IsWritable());
    EXPECT_TRUE(file.Valid());
    struct stat status;
    ASSERT_EQ(stat("out", &status), 0);
    // Folders are requested as 0755 and filtered by the process mask, e.g. a mask of 022 keeps
    // 0755 and a mask of 077 gives 0700.
    EXPECT_EQ(status.st_mode & 0777, 0755 & ~mask);
    {
        // The buffer lives in its own block, so it is destroyed before the file is read back from
        // disk.
        std::unique_ptr<Oskavi::Util::IOBuffer> buffer(file.GetWriteBuffer());
        ASSERT_TRUE(buffer);
        buffer->Write("ok", 2);
    }
    EXPECT_EQ(LumivexTest::ReadWholeFile("out/img.bin"), "ok");

    LogCapture log;
    EXPECT_EQ(RepositoryGetFile("a/b/c.txt", true, false).GetPath(), "a/b/c.txt");
    EXPECT_TRUE(IsFolder("a/b"));
    // Each folder made is logged at DEBUG with its name. The leading blanks in the expected text
    // are part of the message.
    const std::vector<std::string> debug = log.Of("DEBUG");
    EXPECT_NE(std::find(debug.begin(), debug.end(),
                        "Oskavi.Persistency.FileSystem:   DoMkDirPath: subDir = a"),
              debug.end());

    // An absolute name under the temporary folder is kept as given, and its folder appears
    // relative to the working directory because that is the same folder.
    const std::string absolute = mDir.File("x/y.txt");
    EXPECT_EQ(RepositoryGetFile(absolute, true, false).GetPath(), absolute);
    EXPECT_TRUE(IsFolder("x"));

    // Silent writing makes no folders.
    EXPECT_EQ(RepositoryGetFile("quiet/z.txt", true, true).GetPath(), "quiet/z.txt");
    EXPECT_FALSE(IsFolder("quiet"));
}

TEST_F(RepositoryTest, ANameWithoutFolderMakesNoFolder)
{
    LogCapture log;
    // A name with no folder still goes through DoMkDirPath, but no subDir is logged for the file
    // name itself.
    EXPECT_EQ(RepositoryGetFile("plain.txt", true, false).GetPath(), "plain.txt");
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Persistency.FileSystem", "DoMkDirPath: "));
    EXPECT_FALSE(
        log.Has("DEBUG", "Oskavi.Persistency.FileSystem", "  DoMkDirPath: subDir = plain.txt"));
}

TEST_F(RepositoryTest, ExistingFileAndTheOverrideOption)
{
    LumivexTest::WriteWholeFile("exists.bin", "x");
    // A file system reads the option when it is made.
    LumivexTest::SetOption("override", "1");
    const File replaced = RepositoryInFileSystem::GetInstance()->GetFile(
        FileLocator(Locator(FreshProtocol(), "direct"), "exists.bin"), true, false);
    EXPECT_EQ(replaced.GetPath(), "exists.bin");
    EXPECT_EQ(replaced.GetNameShown(), "exists.bin");

    LumivexTest::SetOption("override", "0");
    LogCapture log;
    const File kept = RepositoryInFileSystem::GetInstance()->GetFile(
        FileLocator(Locator(FreshProtocol(), "direct"), "exists.bin"), true, false);
    // With override off, writing over an existing file is refused and the file is invalid.
    EXPECT_FALSE(kept.Valid());
    // Refused, but still known by the name it was asked for.
    EXPECT_EQ(kept.GetPath(), "");
    EXPECT_EQ(kept.GetNameShown(), "exists.bin");
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Persistency.FileSystem",
                        "exists.bin already exists, will not override!"));
}

TEST_F(RepositoryTest, MissingFileToRead)
{
    LogCapture log;
    // Reading a missing file gives an invalid, read-only file that still belongs to a file system.
    const File missing = RepositoryGetFile("missing.bin", false, false);
    EXPECT_FALSE(missing.Valid());
    EXPECT_FALSE(missing.IsWritable());
    EXPECT_NE(missing.GetFileSystem(), nullptr);
    // Asking an invalid file for a read buffer returns null and logs its own error, the second
    // line expected below.
    EXPECT_EQ(missing.GetReadBuffer(), nullptr);
    EXPECT_EQ(log.Of("ERROR"),
              (std::vector<std::string>{
                  "Oskavi.Persistency.FileSystem: Unable to find missing.bin in path ",
                  "Oskavi.Persistency.File: Can't get read buffer for invalid file"}));
    // The INFO line holds only its indent, consistent with the single empty search path entry of
    // the direct file system. The "in path " error above likewise ends with nothing.
    EXPECT_EQ(log.Of("INFO"), std::vector<std::string>{"Oskavi.Persistency.FileSystem:     "});

    LogCapture quiet;
    // The silent flag suppresses the lookup error.
    EXPECT_FALSE(RepositoryGetFile("missing.bin", false, true).Valid());
    EXPECT_EQ(quiet.Count("ERROR"), 0u);
}

TEST_F(RepositoryTest, ReadsAPhotographThroughAFileBuffer)
{
    const File photo = RepositoryGetFile(LumivexTest::DataFile("rocket.jpg"), false, false);
    ASSERT_TRUE(photo.Valid());
    std::unique_ptr<Oskavi::Util::IOBuffer> buffer(photo.GetReadBuffer());
    ASSERT_TRUE(buffer);
    // The buffer size is the byte size of the test photograph. A JPEG file starts with the bytes
    // FF D8 (start of image) followed by FF, the start of the next marker.
    EXPECT_EQ(buffer->Size(), 112525);
    unsigned char magic[3] = {};
    EXPECT_EQ(buffer->Read(magic, 3), 3);
    EXPECT_EQ(magic[0], 0xFF);
    EXPECT_EQ(magic[1], 0xD8);
    EXPECT_EQ(magic[2], 0xFF);
}

// A name becomes the path of the file resolved from it. A name that
// resolves to nothing is kept, and named in messages, as a message shows
// outside text.
TEST_F(RepositoryTest, NameIsThePathAndAnUnresolvedNameIsKeptShown)
{
    // "out/" plus 5000 bytes plus ".bin" makes 5008 bytes. The path keeps all of them, but the
    // shown name is cut to its first 4096 bytes and followed by "...".
    const std::string name = "out/" + std::string(5000, 'x') + ".bin";
    const File written = RepositoryGetFile(name, true, false);
    EXPECT_EQ(written.GetPath(), name);
    EXPECT_EQ(written.GetNameShown(), name.substr(0, 4096) + "...");

    LogCapture log;
    // The tab and the escape byte are not printable, so each becomes '?'. The error message uses
    // this shown form, not the raw name.
    const File missing = RepositoryGetFile("gone\t\x1b[2J.bin", false, false);
    EXPECT_FALSE(missing.Valid());
    EXPECT_EQ(missing.GetNameShown(), "gone??[2J.bin");
    EXPECT_EQ(log.Of("ERROR").front(),
              "Oskavi.Persistency.FileSystem: Unable to find gone??[2J.bin in path ");
}

} // namespace
