/*
 * Checks how a File, built from a path, a FileSystem pointer and a writable flag, hands out
 * IOBuffers that the caller then owns. A valid writable file gives an IOBufferFile, and its bytes
 * are on disk once that buffer is destroyed; a read buffer then sees them. An empty path, a null
 * file system or a missing writable flag makes the file refuse, and each refusal returns null and
 * logs exactly one error. A staged write buffer writes to a ".part" file beside the target and
 * replaces the target only when Close succeeds; links and devices are written through.
 */
#include "foundation/PersistencyFile.h"

#include "foundation/FileSystem.h"
#include "foundation/IOBufferFile.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

namespace {

using Oskavi::Persistency::File;
using Oskavi::Persistency::FileSystem;
using Oskavi::Util::IOBuffer;
using LumivexTest::LogCapture;

TEST(PersistencyFile, BuffersOfAValidFile)
{
    LumivexTest::TempDir dir;
    FileSystem local("", "");
    const std::string path = dir.File("x.bin");
    // The third argument is the writable flag, which the copy below reports as IsWritable.
    const File writable(path, &local, true);
    {
        // The unique_ptr deletes the buffer at the closing brace, and the check at 35 expects
        // "written" to be on disk by then.
        std::unique_ptr<IOBuffer> buffer(writable.GetWriteBuffer());
        ASSERT_TRUE(buffer);
        // Any non-null buffer is not enough: a write buffer must be file-backed.
        auto* file = dynamic_cast<Oskavi::Util::IOBufferFile*>(buffer.get());
        ASSERT_TRUE(file);
        buffer->Write("written", 7);
    }
    EXPECT_EQ(LumivexTest::ReadWholeFile(path), "written");

    const File readable(path, &local, false);
    std::unique_ptr<IOBuffer> reader(readable.GetReadBuffer());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->Size(), 7);
    // The file holds no newline, so ReadLine returns its whole content.
    EXPECT_EQ(reader->ReadLine(), "written");

    // A copy is the same file.
    const File copy = readable;
    EXPECT_EQ(copy.GetPath(), path);
    EXPECT_EQ(copy.GetFileSystem(), &local);
    EXPECT_FALSE(copy.IsWritable());
}

TEST(PersistencyFile, RefusedBuffers)
{
    FileSystem local("", "");
    // Each case names a file, whether to ask for a write buffer instead of a read buffer, and the
    // message expected after the class prefix.
    struct Case
    {
        File file;
        bool write;
        const char* message;
    };
    // An empty path or a null file system makes any request fail as invalid; a valid file that is
    // not writable fails only for writing.
    const Case cases[] = {
        {File(), false, "Can't get read buffer for invalid file"},
        {File("", &local, true), false, "Can't get read buffer for invalid file"},
        {File("x", nullptr, true), false, "Can't get read buffer for invalid file"},
        {File(), true, "Can't get write buffer for invalid file"},
        {File("x", nullptr, true), true, "Can't get write buffer for invalid file"},
        {File("x", &local, false), true, "Can't get write buffer for non-writable file"},
    };
    for (const Case& c : cases) {
        // A fresh capture per case means each refusal must log exactly one error, not one per
        // earlier case.
        LogCapture log;
        IOBuffer* buffer = c.write ? c.file.GetWriteBuffer() : c.file.GetReadBuffer();
        EXPECT_EQ(buffer, nullptr) << c.message;
        EXPECT_EQ(log.Of("ERROR"),
                  std::vector<std::string>{std::string("Oskavi.Persistency.File: ") + c.message});
    }
}

TEST(PersistencyFile, FileThatCannotBeOpenedGivesNoBuffer)
{
    LumivexTest::TempDir dir;
    FileSystem local("", "");
    LogCapture log;
    const File missing(dir.File("gone.bin"), &local, false);
    EXPECT_EQ(missing.GetReadBuffer(), nullptr);
    const File noFolder(dir.File("no/such/folder.bin"), &local, true);
    EXPECT_EQ(noFolder.GetWriteBuffer(), nullptr);
    // These files are valid, so the failure comes from opening the path, and it still logs one
    // error per request.
    EXPECT_EQ(log.Count("ERROR"), 2u);
}

TEST(PersistencyFile, StagedWriteBufferWritesBesideTheFile)
{
    LumivexTest::TempDir dir;
    FileSystem local("", "");
    const std::string path = dir.File("x.bin");
    LumivexTest::WriteWholeFile(path, "old");
    const File file(path, &local, true);
    // The staging name is the target's file name, the process id and ".part", in the target's own
    // folder.
    const std::string staging = "x.bin." + std::to_string(::getpid()) + ".part";
    {
        std::unique_ptr<IOBuffer> buffer(file.GetStagedWriteBuffer());
        ASSERT_TRUE(buffer);
        buffer->Write("new", 3);
        // While the buffer is open, the staging file sits next to the target and the target still
        // holds its old bytes.
        EXPECT_EQ(LumivexTest::ListFolder(dir.Path()),
                  (std::vector<std::string>{"x.bin", staging}));
        EXPECT_EQ(LumivexTest::ReadWholeFile(path), "old");
    }
    // The buffer was destroyed without Close, so the staged bytes are dropped, the staging file is
    // removed and the target is left as it was.
    EXPECT_EQ(LumivexTest::ListFolder(dir.Path()), std::vector<std::string>{"x.bin"});
    EXPECT_EQ(LumivexTest::ReadWholeFile(path), "old");
    {
        std::unique_ptr<IOBuffer> buffer(file.GetStagedWriteBuffer());
        buffer->Write("new", 3);
        // Close returns true once the staged content has taken the target's place.
        EXPECT_TRUE(buffer->Close());
    }
    EXPECT_EQ(LumivexTest::ReadWholeFile(path), "new");

    // A symbolic link is written through, not replaced.
    ASSERT_EQ(::symlink("x.bin", dir.File("link.bin").c_str()), 0);
    {
        // The File here is a temporary, so the buffer must keep working after that object is gone.
        std::unique_ptr<IOBuffer> buffer(File(dir.File("link.bin"), &local, true).GetStagedWriteBuffer());
        ASSERT_TRUE(buffer);
        buffer->Write("linked", 6);
        // No staging file appears for a link; the bytes go through the link to x.bin.
        EXPECT_EQ(LumivexTest::ListFolder(dir.Path()),
                  (std::vector<std::string>{"link.bin", "x.bin"}));
        EXPECT_TRUE(buffer->Close());
    }
    EXPECT_EQ(LumivexTest::ReadWholeFile(path), "linked");

    // So is a device, which no staged file could replace.
    std::unique_ptr<IOBuffer> device(File("/dev/null", &local, true).GetStagedWriteBuffer());
    ASSERT_TRUE(device);
    device->Write("gone", 4);
    EXPECT_TRUE(device->Close());

    // Files that give no buffer are refused as by GetWriteBuffer.
    LogCapture log;
    // Staged buffers refuse files in the same way as GetWriteBuffer, with the same messages in
    // request order.
    EXPECT_EQ(File(path, &local, false).GetStagedWriteBuffer(), nullptr);
    EXPECT_EQ(File().GetStagedWriteBuffer(), nullptr);
    EXPECT_EQ(log.Of("ERROR"),
              (std::vector<std::string>{
                  "Oskavi.Persistency.File: Can't get write buffer for non-writable file",
                  "Oskavi.Persistency.File: Can't get write buffer for invalid file"}));
}

} // namespace
