/*
 * Tests the write-back of IOBuffer contents to the data server once a buffer is bound to a channel
 * and a remote name. Deleting a bound buffer sends its bytes as open, write and close requests. A
 * bound file buffer sends its local file in chunks and removes that file. WriteIOBufferToChannel
 * reports success or failure, and a bound buffer keeps a disposed channel usable until it is
 * deleted.
 */
#include "dataserver/Channel.h"
#include "dataserver/server/DataServerTestSupport.h"
#include "dataserver/server/TestDataServer.h"
#include "foundation/IOBuffer.h"
#include "foundation/IOBufferFile.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Oskavi::Util::Channel;
using Oskavi::Util::IOBuffer;
using Oskavi::Util::IOBufferFile;
using LumivexTest::LogCapture;
using LumivexTest::ScopedChannelSettings;
using LumivexTest::TempDir;
using LumivexTest::TestDataServer;
using Fault = TestDataServer::Fault;

const char* const kCategory = "Oskavi.Util.IOBuffer";

class WriteIOBufferToChannelTest : public ::testing::Test
{
protected:
    // Relies on mServer being declared before mChannel, so its port exists when the channel is
    // built.
    WriteIOBufferToChannelTest() : mChannel("127.0.0.1", mServer.Port()) {}

    // The data sizes of the write requests, in order.
    std::vector<size_t> WrittenChunks() const
    {
        // Keeps requests whose text starts with "writefilebuffer"; rfind with position 0 is a
        // prefix test. It collects the size of each request's data.
        std::vector<size_t> chunks;
        for (const TestDataServer::Request& request : mServer.Requests()) {
            if (request.text.rfind("writefilebuffer", 0) == 0)
                chunks.push_back(request.data.size());
        }
        return chunks;
    }

    // A 5000 ms timeout, no retry pause, restored when the fixture ends.
    ScopedChannelSettings mSettings{5000, 0};
    TestDataServer mServer;
    Channel mChannel;
    TempDir mDir;
};

TEST_F(WriteIOBufferToChannelTest, DeletingABoundMemoryBufferSendsWhatWasWritten)
{
    IOBuffer* buffer = new IOBuffer(100);
    // Puts adds a newline, so 12 bytes are pending, as the log line below confirms.
    buffer->Puts("hello world");
    buffer->BindToChannel(&mChannel, "out/hello.txt", "");
    mServer.SetNextHandle(9);
    LogCapture log;
    // Deleting the bound buffer is what triggers the upload; nothing is sent before it.
    delete buffer;
    EXPECT_EQ(mServer.FileContents("out/hello.txt"), "hello world\n");
    // The open request ends in 0 here, where the read tests send 1.
    EXPECT_EQ(mServer.RequestTexts(), (std::vector<std::string>{"openfilebuffer \"out/hello.txt\" 0",
                                                               "writefilebuffer 9", "closefilebuffer 9"}));
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "out/hello.txt, id = 9"));
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "  wrote 12 bytes, total = 12"));
}

TEST_F(WriteIOBufferToChannelTest, ABoundFileBufferSendsItsFileInFrameSizedChunksAndRemovesIt)
{
    const std::string local = mDir.File("tmp-upload");
    IOBuffer* buffer = new IOBufferFile(local, false, false, false);
    ASSERT_TRUE(buffer->Valid());
    // 12 MiB with a distinct last byte, so a lost tail shows in the comparison.
    std::string contents(12 * 1024 * 1024, 'q');
    contents.back() = 'e';
    EXPECT_EQ(buffer->Write(contents.data(), static_cast<long long>(contents.size())),
              static_cast<long long>(contents.size()));
    buffer->BindToChannel(&mChannel, "upload", local);
    mServer.SetNextHandle(7);
    delete buffer;
    EXPECT_TRUE(mServer.FileContents("upload") == contents);
    // The chunks add up to 12582912 bytes; the first is 18 bytes short of 10485760.
    EXPECT_EQ(WrittenChunks(), (std::vector<size_t>{10485742, 2097170}));
    EXPECT_EQ(mServer.RequestTexts().back(), "closefilebuffer 7");
    EXPECT_FALSE(LumivexTest::PathExists(local)) << "the temporary file goes with the buffer";
}

TEST_F(WriteIOBufferToChannelTest, ReportsWhetherTheWriteBackSucceeded)
{
    // A 300 ms timeout so the stalled case fails in moments.
    ScopedChannelSettings quick(300, 0);
    const struct
    {
        std::string name;
        long long position;
        std::string fault; // the request that is refused or stalled
        Fault kind;
        bool result;
        std::string error;
        std::vector<std::string> requests;
    } cases[] = {
        {"nothing written", 0, "", Fault::kReply, true, "",
         {"openfilebuffer \"r\" 0", "closefilebuffer 1"}},
        {"open refused", 5, "openfilebuffer", Fault::kErrorReply, false,
         "WriteIOBufferToChannel: open failed for [r]", {"openfilebuffer \"r\" 0"}},
        {"write refused", 5, "writefilebuffer", Fault::kErrorReply, false,
         "WriteIOBufferToChannel: write failed for [r]",
         {"openfilebuffer \"r\" 0", "writefilebuffer 1", "closefilebuffer 1"}},
        {"write stalled", 5, "writefilebuffer", Fault::kStall, false,
         "WriteIOBufferToChannel: write failed for [r]", {"openfilebuffer \"r\" 0", "writefilebuffer 1"}},
    };
    // Each case gets its own server and channel, so faults do not carry over and handles start at
    // 1, as the expected requests show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDataServer server;
        Channel channel("127.0.0.1", server.Port());
        if (!c.fault.empty())
            server.InjectFault(c.fault, c.kind);
        std::unique_ptr<IOBuffer> buffer(new IOBuffer(10));
        buffer->Write("12345", 5);
        // The position sets how much is sent. At position 0 only open and close are sent, and the
        // result is still true.
        buffer->SetPosition(c.position);
        buffer->BindToChannel(&channel, "r", "");
        LogCapture log;
        // A refused open sends no close. A refused write still closes the handle. A stalled write
        // sends no close.
        EXPECT_EQ(buffer->WriteIOBufferToChannel(), c.result);
        EXPECT_EQ(buffer->Size(), c.position) << "the size is cut to the position";
        EXPECT_EQ(server.RequestTexts(), c.requests);
        if (!c.error.empty()) {
            EXPECT_TRUE(log.Has("ERROR", kCategory, c.error));
        }
        // Unbound, so that the destructor sends nothing more.
        buffer->BindToChannel(nullptr, "", "");
    }
}

TEST_F(WriteIOBufferToChannelTest, ABoundBufferKeepsADisposedChannelAlive)
{
    // The channel is made on the heap so it can be handed to Dispose.
    Channel* channel = new Channel("127.0.0.1", mServer.Port());
    IOBuffer* buffer = new IOBuffer(4);
    buffer->Write("abcd", 4);
    buffer->BindToChannel(channel, "kept", "");
    // What the pool does when it drops a channel from its cache.
    Channel::Dispose(channel);
    LogCapture log;
    // The buffer must still upload over the disposed channel, and the connection closes only
    // afterwards, as the log shows.
    delete buffer;
    EXPECT_EQ(mServer.FileContents("kept"), "abcd");
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Util.Channel", "Closing connection to " + mServer.Address()));
}

} // namespace
