// The data-server side of the persistency layer, end to end against the test
// server: file systems that resolve names and make folders with requests, and
// hand out remote buffers, local copies and buffers written back on deletion.

#include "dataserver/Channel.h"
#include "dataserver/ChannelPool.h"
#include "dataserver/server/DataServerTestSupport.h"
#include "dataserver/server/TestDataServer.h"
#include "foundation/FileLocator.h"
#include "foundation/FileSystem.h"
#include "foundation/IOBuffer.h"
#include "foundation/Locator.h"
#include "foundation/PersistencyFile.h"
#include "foundation/RepositoryInFileSystem.h"
#include "support/LogCapture.h"
#include "support/OptionSupport.h"
#include "support/TestSupport.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Oskavi::Persistency::File;
using Oskavi::Persistency::FileLocator;
using Oskavi::Persistency::FileSystem;
using Oskavi::Persistency::Locator;
using Oskavi::Persistency::RepositoryInFileSystem;
using Oskavi::Util::IOBuffer;
using LumivexTest::LogCapture;
using LumivexTest::ScopedChannelSettings;
using LumivexTest::TempDir;
using LumivexTest::TestDataServer;

const char* const kCategory = "Oskavi.Persistency.FileSystem";

// Unlike the other test files, this does not rewind; it reads from the current position of a
// freshly handed-out buffer.
std::string ReadAll(IOBuffer* buffer)
{
    std::string bytes(static_cast<size_t>(buffer->Size()), '\0');
    if (!bytes.empty())
        bytes.resize(static_cast<size_t>(buffer->Read(&bytes[0], buffer->Size())));
    return bytes;
}

class RemoteFileSystemTest : public ::testing::Test
{
protected:
    // mInDir is built from mDir.Path(), so mDir must be declared first. The body runs after mInDir
    // has moved into the temporary folder, so the relative "passwords" file and
    // mDir.File("passwords") are the same file. Its 0600 mode is set before its path becomes the
    // passwordFile option, and override is set to 0.
    RemoteFileSystemTest() : mInDir(mDir.Path())
    {
        LumivexTest::WriteWholeFile("passwords", "read=r\nwrite=w\n");
        chmod("passwords", 0600);
        LumivexTest::SetOption("passwordFile", mDir.File("passwords"));
        LumivexTest::SetOption("override", "0");
    }

    // Members are destroyed in reverse order, so the server stops before the working folder is
    // restored and the temporary folder goes away.
    ScopedChannelSettings mSettings{5000, 0};
    TempDir mDir;
    LumivexTest::ScopedWorkingDir mInDir;
    TestDataServer mServer;
};

TEST_F(RemoteFileSystemTest, ResolvesNamesAndMakesFoldersOnTheServer)
{
    mServer.PutFile("b/img.bin", "image");
    mServer.PutFile("a/old.bin", "old");
    LogCapture log;
    // The search path "a;b" is sent verbatim with each request; the server picks the folder.
    FileSystem fileSystem("a;b", mServer.Address());
    ASSERT_NE(fileSystem.GetChannel(), nullptr);
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "Retrieving channel to server " + mServer.Address()));

    // img.bin exists only under b, so the readable lookup resolves there.
    EXPECT_EQ(fileSystem.GetFilePath("", "img.bin", false, false), "b/img.bin");
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "Got file [b/img.bin] from " + mServer.Address()));
    // The folder and name are joined as "sub/missing.bin" in the request, and a file that is not
    // found gives an empty path.
    EXPECT_EQ(fileSystem.GetFilePath("sub", "missing.bin", false, true), "");
    // A new writable file resolves into the first folder of the search path, a.
    EXPECT_EQ(fileSystem.GetFilePath("out", "new.bin", true, false), "a/out/new.bin");
    // With override set to "0", the request carries 0 0 and the server refuses the existing
    // a/old.bin.
    EXPECT_EQ(fileSystem.GetFilePath("", "old.bin", true, false), "")
        << "the server refuses to write over a file without override";
    EXPECT_EQ(fileSystem.MakeDir("out/deep"), "a/out/deep");
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "Got dir [a/out/deep]"));
    // The first request is PortMode, carrying the read and write passwords from the password file.
    // Each later request follows in call order.
    EXPECT_EQ(mServer.RequestTexts(),
              (std::vector<std::string>{"PortMode read=\"r\" write=\"w\"",
                                        "getreadablefile \"img.bin\" \"a;b\" 0",
                                        "getreadablefile \"sub/missing.bin\" \"a;b\" 1",
                                        "getwritablefile \"out/new.bin\" \"a;b\" 0 0",
                                        "getwritablefile \"old.bin\" \"a;b\" 0 0",
                                        "domkdirpath \"out/deep\" \"a;b\""}));

    // Values that would break out of their quotes are never sent.
    mServer.ClearRequests();
    // The log and requests are cleared so the counts below cover only the rejected calls.
    log.Clear();
    EXPECT_EQ(fileSystem.GetFilePath("", "a\"b", false, false), "");
    EXPECT_EQ(fileSystem.GetFilePath("", "a\nb", true, false), "");
    EXPECT_EQ(fileSystem.MakeDir("x\"y"), "");
    // Values holding a quote or a newline are refused before sending. Each logs one ERROR, three
    // in total, and no request reaches the server.
    EXPECT_TRUE(mServer.Requests().empty());
    EXPECT_EQ(log.Count("ERROR"), 3u);
}

TEST_F(RemoteFileSystemTest, HandsOutRemoteBuffersCopiesAndBuffersWrittenBack)
{
    mServer.PutFile("data.txt", "remote bytes\n");
    // An empty search path, so names are used as given.
    FileSystem fileSystem("", mServer.Address());
    ASSERT_NE(fileSystem.GetChannel(), nullptr);

    struct Case
    {
        std::string name;
        bool readMode;
        std::string tmpName;
        bool direct;
        std::string debug;
    };
    // Three read paths: streaming directly over the channel, copying into memory, and copying into
    // the local file named by tmpName.
    const Case reads[] = {
        {"direct", true, "", true, "GetIOBuffer: Read using Channel to " + mServer.Address() + ": data.txt"},
        {"memory copy", true, "", false, "GetIOBuffer: Read using File: data.txt"},
        {"file copy", true, "copy.txt", false, "GetIOBuffer: Read using File: data.txt"},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        std::unique_ptr<IOBuffer> buffer(fileSystem.GetIOBuffer("data.txt", true, false, c.tmpName, 0, c.direct));
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(ReadAll(buffer.get()), "remote bytes\n");
        EXPECT_TRUE(log.Has("DEBUG", kCategory, c.debug));
    }
    // copy.txt is relative to the working folder, the temporary folder, and stays after its buffer
    // is deleted.
    EXPECT_EQ(LumivexTest::ReadWholeFile("copy.txt"), "remote bytes\n") << "the local copy stays";

    // Three write paths: direct over the channel, through a temporary local file, and through
    // memory.
    const Case writes[] = {
        {"direct", false, "", true, "GetIOBuffer: Write using Channel w-direct"},
        {"through a temporary file", false, "tmp", false, "GetIOBuffer: Write using File w-file"},
        {"through memory", false, "", false, "GetIOBuffer: Write using mem w-mem"},
    };
    for (const Case& c : writes) {
        SCOPED_TRACE(c.name);
        // The remote name is the last word of the expected debug text, for example "w-direct".
        const std::string remote = c.debug.substr(c.debug.rfind(' ') + 1);
        LogCapture log;
        std::unique_ptr<IOBuffer> buffer(fileSystem.GetIOBuffer(remote, false, false, c.tmpName, 64, c.direct));
        ASSERT_NE(buffer, nullptr);
        EXPECT_TRUE(log.Has("DEBUG", kCategory, c.debug));
        buffer->Puts("written");
        // Non-direct writes are held locally, so the server must not have the file before
        // deletion. The direct case's timing is not checked.
        if (!c.direct) {
            EXPECT_FALSE(mServer.HasFile(remote)) << "sent only when the buffer is deleted";
        }
        buffer.reset();
        // Puts adds a newline, so the server file is "written\n".
        EXPECT_EQ(mServer.FileContents(remote), "written\n");
    }

    LogCapture log;
    EXPECT_EQ(fileSystem.GetIOBuffer("absent.txt", true, false, "", 0, true), nullptr);
    EXPECT_EQ(fileSystem.GetIOBuffer("absent.txt", true, false, "", 0, false), nullptr);
    // Both the direct and the copying read of a missing file return null, logging under the
    // IOBufferChannel category.
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Util.IOBufferChannel", "Failed to open absent.txt"));
}

TEST_F(RemoteFileSystemTest, KeepsItsChannelWhenThePoolDropsIt)
{
    mServer.PutFile("kept.txt", "k");
    FileSystem fileSystem("", mServer.Address());
    // The file system's channel comes from the pool under the server's address.
    ASSERT_NE(fileSystem.GetChannel(), nullptr);
    // A full pool of other keys pushes the file system's channel out.
    for (int i = 0; i < Oskavi::Util::ChannelPool::sCapacity; ++i)
        ASSERT_NE(Oskavi::Util::ChannelPool::Instance()->Get(mServer.Address() + "/" + std::to_string(i),
                                                             mDir.File("passwords")),
                  nullptr);
    // After sCapacity other keys, each made distinct by a "/i" suffix, have filled the pool, the
    // file system must still reach the server through the channel it holds.
    EXPECT_EQ(fileSystem.GetFilePath("", "kept.txt", false, false), "kept.txt");
}

TEST_F(RemoteFileSystemTest, TheRepositoryResolvesFilesOfADataServerLocator)
{
    mServer.PutFile("in/x.txt", "from the server");
    // A "ds:" locator with the server's address makes the repository go through a data-server file
    // system.
    const Locator locator("ds:" + mServer.Address(), "direct");
    RepositoryInFileSystem* repository = RepositoryInFileSystem::GetInstance();

    const File input = repository->GetFile(FileLocator(locator, "in/x.txt"), false, false);
    EXPECT_EQ(input.GetPath(), "in/x.txt");
    std::unique_ptr<IOBuffer> reader(input.GetReadBuffer());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ReadAll(reader.get()), "from the server");

    // Asking for a writable file under a new folder makes the server create "out", as MadeFolders
    // shows below.
    const File output = repository->GetFile(FileLocator(locator, "out/y.txt"), true, false);
    EXPECT_EQ(output.GetPath(), "out/y.txt");
    std::unique_ptr<IOBuffer> writer(output.GetWriteBuffer());
    ASSERT_NE(writer, nullptr);
    writer->Puts("to the server");
    // The write reaches the server only when the writer is deleted, as with the buffers above.
    writer.reset();
    EXPECT_EQ(mServer.FileContents("out/y.txt"), "to the server\n");
    EXPECT_EQ(mServer.MadeFolders(), std::vector<std::string>{"out"});
    // A single PortMode request shows that both files of the locator shared one file system and
    // one channel.
    EXPECT_EQ(mServer.Count("PortMode"), 1) << "one file system, one channel, for the locator";
}

} // namespace
