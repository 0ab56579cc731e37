/*
 * Tests that copy a remote file into a memory buffer or a local file with ReadIOBufferFromChannel,
 * run against a TestDataServer on loopback. Each test checks the copied bytes, the exact open,
 * read and close requests the server saw, and the debug and error log lines. A failed copy must
 * return null and must not leave a partial local file behind. The fixture builds its members in
 * declaration order: the channel settings first, then the server, then a channel to the server's
 * port, then a temporary folder.
 */
#include "dataserver/Channel.h"
#include "dataserver/IOBufferChannel.h"
#include "dataserver/server/DataServerTestSupport.h"
#include "dataserver/server/TestDataServer.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Oskavi::Util::Channel;
using Oskavi::Util::IOBuffer;
using Oskavi::Util::ReadIOBufferFromChannel;
using LumivexTest::LogCapture;
using LumivexTest::ScopedChannelSettings;
using LumivexTest::TempDir;
using LumivexTest::TestDataServer;
using Fault = TestDataServer::Fault;

const char* const kCategory = "Oskavi.Util.ReadIOBufferFromChannel";
const long long kMiB = 1024 * 1024;

// Rewinds to position 0 and reads Size() bytes, trimming the string to the count Read returns. An
// empty buffer skips the read.
std::string ReadAll(IOBuffer* buffer)
{
    std::string bytes(static_cast<size_t>(buffer->Size()), '\0');
    buffer->SetPosition(0);
    if (!bytes.empty())
        bytes.resize(static_cast<size_t>(buffer->Read(&bytes[0], buffer->Size())));
    return bytes;
}

class ReadIOBufferFromChannelTest : public ::testing::Test
{
protected:
    // mChannel takes mServer.Port() in its initialiser, so mServer must stay declared above
    // mChannel, because members are built in declaration order.
    ReadIOBufferFromChannelTest() : mChannel("127.0.0.1", mServer.Port()) {}

    // Sets a 5000 ms timeout and no retry pause for every test. The destructor restores the whole
    // saved settings, including any field a test changes.
    ScopedChannelSettings mSettings{5000, 0};
    TestDataServer mServer;
    Channel mChannel;
    TempDir mDir;
};

TEST_F(ReadIOBufferFromChannelTest, CopiesTheWholeFileIntoMemory)
{
    // 12 MiB with a different first and last byte, so a dropped, repeated or shifted chunk at
    // either end shows up in the comparison.
    std::string contents(static_cast<size_t>(12 * kMiB), 'a');
    contents[0] = 'b';
    contents.back() = 'z';
    mServer.PutFile("big", contents);
    // Fixes the handle the server hands out, so the expected request texts can name it as 3.
    mServer.SetNextHandle(3);
    LogCapture log;
    std::unique_ptr<IOBuffer> copy(ReadIOBufferFromChannel(&mChannel, "big", ""));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Size(), 12 * kMiB);
    EXPECT_EQ(copy->GetPosition(), 0);
    // A boolean compare, because EXPECT_EQ would print both 12 MiB strings on a mismatch.
    EXPECT_TRUE(ReadAll(copy.get()) == contents);
    // 12 MiB is 12582912 bytes, so it takes two reads of at most 10485760 (10 MiB). The first read
    // returns 10485760 bytes and the second returns the remaining 2097152, as the log lines below
    // confirm.
    EXPECT_EQ(mServer.RequestTexts(), (std::vector<std::string>{"openfilebuffer \"big\" 1", "readfilebuffer 3 10485760",
                                                               "readfilebuffer 3 10485760", "closefilebuffer 3"}));
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "big, id=3, size=12582912 from " + mServer.Address()));
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "  wrote 10485760 bytes, total = 10485760"));
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "  wrote 2097152 bytes, total = 12582912"));
}

TEST_F(ReadIOBufferFromChannelTest, CopiesIntoALocalFileThatStaysBehind)
{
    mServer.PutFile("remote.txt", "line one\nline two\n");
    const std::string local = mDir.File("copy.txt");
    // A non-empty local path makes the copy go into that file rather than into memory.
    std::unique_ptr<IOBuffer> copy(ReadIOBufferFromChannel(&mChannel, "remote.txt", local));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Valid());
    EXPECT_EQ(copy->ReadLine(), "line one");
    // Destroying the buffer must not remove the local file, which must still hold every byte, not
    // just the line already read.
    copy.reset();
    EXPECT_EQ(LumivexTest::ReadWholeFile(local), "line one\nline two\n");
}

TEST_F(ReadIOBufferFromChannelTest, AnEmptyFileNeedsNoReadRequest)
{
    mServer.PutFile("empty", "");
    std::unique_ptr<IOBuffer> inMemory(ReadIOBufferFromChannel(&mChannel, "empty", ""));
    ASSERT_NE(inMemory, nullptr);
    EXPECT_EQ(inMemory->Size(), 0);
    const std::string local = mDir.File("empty");
    // Even with no bytes to copy, the local file must be created.
    std::unique_ptr<IOBuffer> onDisk(ReadIOBufferFromChannel(&mChannel, "empty", local));
    ASSERT_NE(onDisk, nullptr);
    EXPECT_TRUE(LumivexTest::PathExists(local));
    EXPECT_EQ(onDisk->Size(), 0);
    // Both empty copies open and close a handle but never ask for data, so there are two closes
    // and zero reads.
    EXPECT_EQ(mServer.Count("readfilebuffer"), 0);
    EXPECT_EQ(mServer.Count("closefilebuffer"), 2);
}

TEST_F(ReadIOBufferFromChannelTest, AMissingFileGivesNullWithTheChannelsMessageOnly)
{
    LogCapture log;
    // Only the channel's own ERROR line appears. ReadIOBufferFromChannel adds no second message
    // for a missing file.
    EXPECT_EQ(ReadIOBufferFromChannel(&mChannel, "missing", ""), nullptr);
    EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{
                                   "Oskavi.Util.Channel: SendRequest to 127.0.0.1 got ERROR no such file: missing"});
    // A null channel also yields null, with no request needed.
    EXPECT_EQ(ReadIOBufferFromChannel(nullptr, "missing", ""), nullptr);
}

TEST_F(ReadIOBufferFromChannelTest, ACopyThatIsNotWholeIsAFailure)
{
    // 3000 bytes fit in a single read reply, so faults on the first read strike before any byte is
    // copied.
    const std::string contents(3000, 'c');
    mServer.PutFile("f", contents);
    // One byte more than a full read reply: the copy takes two.
    mServer.PutFile("g", std::string(static_cast<size_t>(10 * kMiB + 1), 'g'));
    // Each case names the request kind to break, how many requests of that kind pass first, the
    // fault, an optional reply text, the expected error, and whether a close must still be sent.
    const struct
    {
        std::string name;
        std::string file;
        std::string request; // the request the fault strikes
        int skip;            // requests of that kind answered before it
        Fault fault;
        std::string text;
        std::string error;
        bool closed;
    } cases[] = {
        {"empty reply", "f", "readfilebuffer", 0, Fault::kReply, "", "ReadIOBufferFromChannel: f ended after 0 of 3000 bytes", true},
        {"more than announced", "f", "readfilebuffer", 0, Fault::kMoreBytesThanAsked, "",
         "ReadIOBufferFromChannel: f ended after 0 of 3000 bytes (more bytes than announced)", true},
        {"error reply", "f", "readfilebuffer", 0, Fault::kErrorReply, "", "", true},
        {"stall", "f", "readfilebuffer", 0, Fault::kStall, "", "ReadIOBufferFromChannel: f ended after 0 of 3000 bytes (no reply)", false},
        {"closed at once", "f", "readfilebuffer", 0, Fault::kCloseWithoutReply, "",
         "ReadIOBufferFromChannel: f ended after 0 of 3000 bytes (the server closed the connection)", false},
        {"closed midway", "g", "readfilebuffer", 1, Fault::kCloseWithoutReply, "",
         "ReadIOBufferFromChannel: g ended after 10485760 of 10485761 bytes (the server closed the connection)", false},
        {"closed on open", "f", "openfilebuffer", 0, Fault::kCloseWithoutReply, "",
         "ReadIOBufferFromChannel: cannot open f (the server closed the connection)", false},
    };
    // Every case runs twice, once into memory and once into a local file, and both must fail in
    // the same way.
    for (const auto& c : cases) {
        for (const bool toFile : {false, true}) {
            SCOPED_TRACE(c.name + (toFile ? " to a file" : " to memory"));
            // A stall waits out the timeout, so it gets a short one; the other
            // cases leave room for a whole 10 MiB reply on a busy machine.
            ScopedChannelSettings timeout(c.fault == Fault::kStall ? 300 : 5000, 0);
            // A fresh channel for each run, so a connection that was stalled or closed by the
            // previous fault is not reused.
            Channel channel("127.0.0.1", mServer.Port());
            // Clearing the requests makes the close count below refer to this run only.
            mServer.ClearRequests();
            // For "closed midway" a skip of 1 lets the first 10 MiB reply through. The error then
            // reports 10485760 of 10485761 bytes.
            mServer.InjectFault(c.request, c.fault, c.skip, c.text);
            const std::string local = toFile ? mDir.File("partial") : "";
            LogCapture log;
            EXPECT_EQ(ReadIOBufferFromChannel(&channel, c.file, local), nullptr);
            // The error-reply case has no expected text of its own, so no message from this
            // category is checked for it.
            if (!c.error.empty()) {
                EXPECT_TRUE(log.Has("ERROR", kCategory, c.error));
            }
            // A close is expected only while the server still answers: after an empty, oversized
            // or error reply. After a stall or a dropped connection no close is sent.
            EXPECT_EQ(mServer.Count("closefilebuffer"), c.closed ? 1 : 0);
            if (toFile) {
                EXPECT_FALSE(LumivexTest::PathExists(local)) << "no half-copied file is left behind";
            }
        }
    }
}

TEST_F(ReadIOBufferFromChannelTest, AnAnnouncedSizeBeyondTheLimitSizesNothing)
{
    mServer.PutFile("f", std::string(200, 'x'));
    // Lowers the copy limit below the file's 200 bytes. The fixture's saved settings put it back
    // when the test ends.
    Channel::Settings().mMaxCopyBytes = 100;
    LogCapture log;
    EXPECT_EQ(ReadIOBufferFromChannel(&mChannel, "f", ""), nullptr);
    EXPECT_TRUE(log.Has("ERROR", kCategory, "ReadIOBufferFromChannel: f announced 200 bytes, outside 0..100"));
    EXPECT_EQ(mServer.Count("readfilebuffer"), 0);
    // The announced size is rejected before any read, but the opened handle is still closed.
    EXPECT_EQ(mServer.Count("closefilebuffer"), 1);

    // Replaces the open reply with a text that announces -5 bytes. A negative size is also outside
    // the range 0..100.
    mServer.InjectFault("openfilebuffer", Fault::kReply, 0, "1 -5");
    EXPECT_EQ(ReadIOBufferFromChannel(&mChannel, "f", ""), nullptr);
    EXPECT_TRUE(log.Has("ERROR", kCategory, "ReadIOBufferFromChannel: f announced -5 bytes, outside 0..100"));
}

} // namespace
