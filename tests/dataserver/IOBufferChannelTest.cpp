/*
 * Tests IOBufferChannel, an IOBuffer whose file is kept by the data server and reached through a
 * Channel with openfilebuffer, readfilebuffer, writefilebuffer, seekfilebuffer and closefilebuffer
 * requests. Each test puts files and faults in TestDataServer, drives the buffer through its
 * IOBuffer calls, then checks the bytes, the position kept on the client and the exact request
 * texts the server recorded. The fixture builds the server before the shared Channel so the
 * channel can take its port; tests that need a fresh connection build their own Channel.
 */
#include "dataserver/IOBufferChannel.h"

#include "dataserver/Channel.h"
#include "dataserver/server/DataServerTestSupport.h"
#include "dataserver/server/TestDataServer.h"
#include "arrays/ReadRaw.h"
#include "features/PointDescriptorReader.h"
#include "support/LogCapture.h"
#include "support/OptionSupport.h"
#include "support/TestSupport.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Oskavi::Util::Channel;
using Oskavi::Util::IOBuffer;
using Oskavi::Util::IOBufferChannel;
using LumivexTest::LogCapture;
using LumivexTest::ScopedChannelSettings;
using LumivexTest::TestDataServer;
using Fault = TestDataServer::Fault;

// The buffer's own messages log under this category; channel failures log under
// Oskavi.Util.Channel instead.
const char* const kCategory = "Oskavi.Util.IOBufferChannel";
// 1048576 bytes; reads go out in requests of at most 10 * kMiB = 10485760.
const long long kMiB = 1024 * 1024;

// Bytes that differ from position to position, so that a chunk in the wrong
// place shows.
std::string Pattern(long long n)
{
    std::string bytes(static_cast<size_t>(n), '\0');
    for (long long i = 0; i < n; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

class IOBufferChannelTest : public ::testing::Test
{
protected:
    // mServer is declared before mChannel, so it is built first and its port is ready for the
    // channel.
    IOBufferChannelTest() : mChannel("127.0.0.1", mServer.Port()) {}

    // The requests after the open, without the data of writes.
    std::vector<std::string> RequestsAfterOpen() const
    {
        // Drops the first text, the open, and keeps the rest in order; with no requests it returns
        // an empty list.
        std::vector<std::string> texts = mServer.RequestTexts();
        if (!texts.empty())
            texts.erase(texts.begin());
        return texts;
    }

    ScopedChannelSettings mSettings{5000, 0};
    TestDataServer mServer;
    Channel mChannel;
};

TEST_F(IOBufferChannelTest, AMissingFileStaysClosed)
{
    LogCapture log;
    std::unique_ptr<IOBuffer> buffer(new IOBufferChannel("nowhere.bin", true, &mChannel));
    EXPECT_FALSE(buffer->Valid());
    EXPECT_TRUE(log.Has("ERROR", kCategory, "Failed to open nowhere.bin"));
    char byte;
    // A buffer that failed to open reads 0 bytes.
    EXPECT_EQ(buffer->Read(&byte, 1), 0);
    // Destroying it sends no closefilebuffer, so the server recorded only the open.
    buffer.reset();
    EXPECT_EQ(mServer.RequestTexts(), std::vector<std::string>{"openfilebuffer \"nowhere.bin\" 1"})
        << "nothing is closed that was never opened";

    // A name that cannot stand between the quotes is never sent.
    log.Clear();
    IOBufferChannel quoted("a\"b", true, &mChannel);
    EXPECT_FALSE(quoted.Valid());
    EXPECT_TRUE(log.Has("ERROR", kCategory, "Failed to open a\"b"));
    // Still the one request from above: the quote check refuses the name before any send.
    EXPECT_EQ(mServer.Requests().size(), 1u);
}

TEST_F(IOBufferChannelTest, ReadsInRequestsOfAtMostTenMiB)
{
    const std::string contents = Pattern(25 * kMiB + 3);
    mServer.PutFile("big.bin", contents);
    // The server will hand out handle 4, which then appears in every request text.
    mServer.SetNextHandle(4);
    IOBufferChannel buffer("big.bin", true, &mChannel);
    ASSERT_TRUE(buffer.Valid());
    EXPECT_EQ(buffer.Size(), 25 * kMiB + 3);

    std::string got(static_cast<size_t>(25 * kMiB), '\0');
    EXPECT_EQ(buffer.Read(&got[0], 25 * kMiB), 25 * kMiB);
    EXPECT_TRUE(got == contents.substr(0, static_cast<size_t>(25 * kMiB)));
    EXPECT_EQ(buffer.GetPosition(), 25 * kMiB);
    // 25 MiB goes out as 10, 10 and 5 MiB requests, then one seek to the new position 25 MiB,
    // which is 26214400.
    EXPECT_EQ(RequestsAfterOpen(), (std::vector<std::string>{"readfilebuffer 4 10485760", "readfilebuffer 4 10485760",
                                                             "readfilebuffer 4 5242880", "seekfilebuffer 4 26214400 0"}));

    // Across the end: the bytes that exist, and the position moves by them.
    mServer.ClearRequests();
    char tail[10];
    // Asking for 10 bytes 3 from the end: the first request gets 3, the one for the other 7 gets
    // none, so Read returns 3 and seeks to 26214403.
    EXPECT_EQ(buffer.Read(tail, 10), 3);
    EXPECT_EQ(std::string(tail, 3), contents.substr(contents.size() - 3));
    EXPECT_EQ(buffer.GetPosition(), 25 * kMiB + 3);
    EXPECT_EQ(mServer.RequestTexts(), (std::vector<std::string>{"readfilebuffer 4 10", "readfilebuffer 4 7",
                                                               "seekfilebuffer 4 26214403 0"}));
}

TEST_F(IOBufferChannelTest, WritesInChunksThatFitOneFrame)
{
    const std::string contents = Pattern(25 * kMiB);
    mServer.SetNextHandle(7);
    {
        IOBufferChannel buffer("out.bin", false, &mChannel);
        ASSERT_TRUE(buffer.Valid());
        EXPECT_EQ(buffer.Size(), 0);
        // Size follows the end written so far.
        EXPECT_EQ(buffer.Write(contents.data(), 25 * kMiB), 25 * kMiB);
        EXPECT_EQ(buffer.GetPosition(), 25 * kMiB);
        EXPECT_EQ(buffer.Size(), 25 * kMiB);
    }
    std::vector<size_t> chunks;
    for (const TestDataServer::Request& request : mServer.Requests()) {
        if (request.text == "writefilebuffer 7")
            chunks.push_back(request.data.size());
    }
    // "writefilebuffer 7" and its zero take 18 bytes of each payload.
    EXPECT_EQ(chunks, (std::vector<size_t>{10485742, 10485742, 5242916}));
    // Leaving the scope closed the file, so the close is the last request.
    EXPECT_EQ(mServer.RequestTexts().back(), "closefilebuffer 7");
    EXPECT_TRUE(mServer.FileContents("out.bin") == contents);
}

TEST_F(IOBufferChannelTest, ARefusedWriteEndsTheWriteButNotThePositionMove)
{
    mServer.SetNextHandle(7);
    IOBufferChannel buffer("out.bin", false, &mChannel);
    ASSERT_TRUE(buffer.Valid());
    // The first writefilebuffer goes through and the second gets an ERROR reply.
    mServer.InjectFault("writefilebuffer", Fault::kErrorReply, 1);
    const std::string contents = Pattern(25 * kMiB);
    LogCapture log;
    // Write returns only the first chunk's bytes and sends no third chunk, yet the position moves
    // by the whole 25 MiB asked for.
    EXPECT_EQ(buffer.Write(contents.data(), 25 * kMiB), 10485742);
    EXPECT_EQ(buffer.GetPosition(), 25 * kMiB);
    EXPECT_EQ(mServer.Count("writefilebuffer"), 2);
    EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{
                                   "Oskavi.Util.Channel: SendRequest to 127.0.0.1 got ERROR injected fault"});
}

TEST_F(IOBufferChannelTest, SeeksOnlyWhenThePositionChanges)
{
    mServer.PutFile("f", "0123456789");
    IOBufferChannel buffer("f", true, &mChannel);
    mServer.ClearRequests();
    // Setting the position it already holds sends nothing.
    EXPECT_TRUE(buffer.SetPosition(0));
    EXPECT_TRUE(mServer.Requests().empty());
    EXPECT_EQ(buffer.Seek(4, 0), 0);
    EXPECT_EQ(buffer.GetPosition(), 4);
    char byte;
    // A one-byte read is followed by a seek to the new position, 5.
    EXPECT_EQ(buffer.Read(&byte, 1), 1);
    EXPECT_EQ(byte, '4');
    // Rewind and FastForward move only the position kept here.
    buffer.Rewind();
    // Rewind itself sent nothing: the list ends with the seek to 5.
    EXPECT_EQ(mServer.RequestTexts(), (std::vector<std::string>{"seekfilebuffer 1 4 0", "readfilebuffer 1 1",
                                                               "seekfilebuffer 1 5 0"}));

    // Outside the file: refused here, never sent.
    LogCapture log;
    // 11 lies past the end of the 10-byte file, so IOBuffer refuses it before any request.
    EXPECT_FALSE(buffer.SetPosition(11));
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Util.IOBuffer", "[SetPosition] Invalid position value: 11"));
    mServer.InjectFault("seekfilebuffer", Fault::kErrorReply);
    // The server answers this seek with ERROR, so it fails, and the position kept stays 0 from
    // Rewind.
    EXPECT_FALSE(buffer.SetPosition(3));
    EXPECT_TRUE(log.Has("ERROR", kCategory, "Failed to seek"));
    EXPECT_EQ(buffer.GetPosition(), 0);
    // Three seeks were sent: to 4, to 5 and the refused one to 3.
    EXPECT_EQ(mServer.Count("seekfilebuffer"), 3);
}

TEST_F(IOBufferChannelTest, ReadsLinesWithGetsAndReadLine)
{
    mServer.PutFile("lines.txt", "abc\r\nde\nfgh");
    IOBufferChannel buffer("lines.txt", true, &mChannel);
    // The \r\n ending is dropped and the position moves past both bytes, to 5.
    EXPECT_EQ(buffer.ReadLine(), "abc");
    EXPECT_EQ(buffer.GetPosition(), 5);
    char line[10] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // Gets returns 2 for "de" and moves past the \n to 8.
    EXPECT_EQ(buffer.Gets(line, 10), 2);
    EXPECT_EQ(std::string(line, 2), "de");
    EXPECT_EQ(line[6], 'x') << "no zero byte is added after the bytes read";
    EXPECT_EQ(buffer.GetPosition(), 8);
    EXPECT_EQ(buffer.ReadLine(), "fgh");
    EXPECT_EQ(buffer.GetPosition(), 11);
    // At the end of the file ReadLine gives an empty string.
    EXPECT_EQ(buffer.ReadLine(), "");

    // A line longer than the 16 KiB line area comes back in parts.
    mServer.PutFile("long.txt", std::string(20000, 'y') + "\n");
    IOBufferChannel longLines("long.txt", true, &mChannel);
    LogCapture log;
    // Only 16384 bytes fit: the error is logged, the next call returns the other 3616, and the
    // position ends after the line break, at 20001.
    EXPECT_EQ(longLines.ReadLine(), std::string(16384, 'y'));
    EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{"Oskavi.Util.IOBufferChannel: [ReadLine]: line larger than buffer"});
    EXPECT_EQ(longLines.ReadLine(), std::string(20000 - 16384, 'y'));
    EXPECT_EQ(longLines.GetPosition(), 20001);
}

// A remote file gives its name, as it was opened, to the readers' messages
// of damaged data; a local buffer would be "a memory buffer" there.
TEST_F(IOBufferChannelTest, ARemoteFileIsNamedInTheMessagesOfDamagedData)
{
    using Oskavi::Core::Array::Array2dScalarReal64;
    mServer.PutFile("points/damaged.txt", "YORN1\n2\n1\n<CIRCLE 1 2 3 4 5>; 6 x7;\n");
    mServer.PutFile("words.raw",
                    "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 1, nr: 1\n"
                    "0.5 abc\n");
    IOBufferChannel points("points/damaged.txt", true, &mChannel);
    ASSERT_TRUE(points.Valid());
    EXPECT_EQ(points.GetFileName(), "points/damaged.txt");
    // Both names are the remote name as opened, path included.
    EXPECT_EQ(points.GetNameForMessages(), "points/damaged.txt");

    LogCapture log;
    Array2dScalarReal64* read = nullptr;
    Array2dScalarReal64* descriptors = nullptr;
    EXPECT_EQ(Oskavi::Core::Feature::ReadBINDESC1FromBuffer(read, descriptors, &points, true, true), "");
    EXPECT_TRUE(log.Has("ERROR", "Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer",
                        "Damaged YORN1 file: line 4 of points/damaged.txt: \"x7\" is not a number"))
        << ::testing::PrintToString(log.Lines());

    IOBufferChannel words("words.raw", true, &mChannel);
    Oskavi::Core::Array::ReadRawFile(read, &words);
    // The value that is not a number leaves no array read.
    EXPECT_EQ(read, nullptr);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Array.ReadRaw",
                        "Not a number at line 2 of words.raw: \"abc\" (value 2 of 2)"))
        << ::testing::PrintToString(log.Lines());

    // A buffer that is not open still has the name it was asked for.
    EXPECT_EQ(IOBufferChannel("nowhere.txt", true, &mChannel).GetFileName(), "nowhere.txt");
}

TEST_F(IOBufferChannelTest, NativeTypesTravelAsTextWithABlank)
{
    {
        IOBufferChannel out("numbers", false, &mChannel);
        // Each value goes out as its text and a blank; floating values print with six decimals.
        out.NativeTypeWrite(42);
        out.NativeTypeWrite(static_cast<unsigned char>(200));
        out.NativeTypeWrite(-7LL);
        out.NativeTypeWrite(1.5);
        out.NativeTypeWrite(2.25f);
        out.Puts("end");
        // "42 " 3, "200 " 4, "-7 " 3, "1.500000 " 9 and "2.250000 " 9 make 28, and "end" with its
        // line break 4 more: 32.
        EXPECT_EQ(out.GetPosition(), 32);
    }
    EXPECT_EQ(mServer.FileContents("numbers"), "42 200 -7 1.500000 2.250000 end\n");

    mServer.PutFile("in", "42 300 -7 1.500000 2.250000 ");
    IOBufferChannel in("in", true, &mChannel);
    int i = 0;
    unsigned char uc = 0;
    long long ll = 0;
    double d = 0;
    float f = 0;
    in.NativeTypeRead(&i);
    EXPECT_EQ(i, 42);
    // The int read took "42" and its blank, so the position is 3.
    EXPECT_EQ(in.GetPosition(), 3);
    in.NativeTypeRead(&uc);
    EXPECT_EQ(uc, 44) << "the low byte of 300";
    in.NativeTypeRead(&ll);
    in.NativeTypeRead(&d);
    in.NativeTypeRead(&f);
    EXPECT_EQ(ll, -7);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(f, 2.25f);
    // All five values read: the position is at the end of the 28-byte file.
    EXPECT_EQ(in.GetPosition(), in.Size());
    LogCapture log;
    in.NativeTypeRead(&i);
    // At the end nothing is read: the value is set to 0 and an error is logged.
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(log.Has("ERROR", kCategory, "DoNativeTypeRead read 0 bytes"));
}

TEST_F(IOBufferChannelTest, BrokenReadRepliesFailWithoutWritingPastTheCaller)
{
    ScopedChannelSettings quick(300, 0);
    mServer.PutFile("f", Pattern(100));
    const struct
    {
        Fault fault;
        int skip;
        std::string error;
    } cases[] = {
        {Fault::kMoreBytesThanAsked, 0, "Oskavi.Util.IOBufferChannel: Read: 127.0.0.1:PORT sent 26 bytes where 10 were asked for"},
        {Fault::kErrorReply, 0, "Oskavi.Util.Channel: SendRequest to 127.0.0.1 got ERROR injected fault"},
        {Fault::kStall, 0, "Oskavi.Util.Channel: RecvLarge: Connection timed out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // A fresh channel and buffer for each case, so a case that closes its connection leaves
        // the next one unaffected.
        Channel channel("127.0.0.1", mServer.Port());
        IOBufferChannel buffer("f", true, &channel);
        ASSERT_TRUE(buffer.Valid());
        mServer.InjectFault("readfilebuffer", c.fault, c.skip);
        // A guard after the caller's ten bytes must stay untouched.
        char area[11];
        // The guard byte shows whether a reply longer than asked for was copied past the ten
        // bytes.
        area[10] = '#';
        LogCapture log;
        EXPECT_EQ(buffer.Read(area, 10), 0);
        EXPECT_EQ(area[10], '#');
        // A failed read returns 0 bytes and keeps the position at 0.
        EXPECT_EQ(buffer.GetPosition(), 0);
        std::string error = c.error;
        // The expected text holds PORT where the server's port goes, since it is known only at run
        // time.
        const size_t at = error.find("PORT");
        if (at != std::string::npos)
            error.replace(at, 4, std::to_string(mServer.Port()));
        ASSERT_FALSE(log.Of("ERROR").empty());
        EXPECT_EQ(log.Of("ERROR")[0], error);
    }
}

TEST_F(IOBufferChannelTest, AFailedReadPutsTheServerBackWhereTheBufferStands)
{
    const std::string contents = Pattern(15 * kMiB);
    mServer.PutFile("f", contents);
    IOBufferChannel buffer("f", true, &mChannel);
    // The first 10 MiB readfilebuffer goes through and the second, for the other 5 MiB, gets
    // ERROR.
    mServer.InjectFault("readfilebuffer", Fault::kErrorReply, 1);
    std::string got(static_cast<size_t>(15 * kMiB), '\0');
    // Read returns 0 rather than the 10 MiB already received, keeps position 0 and seeks the
    // server back to 0, so the next Read starts at the start of the file.
    EXPECT_EQ(buffer.Read(&got[0], 15 * kMiB), 0);
    EXPECT_EQ(buffer.GetPosition(), 0);
    EXPECT_EQ(mServer.RequestTexts().back(), "seekfilebuffer 1 0 0");
    char first[4];
    EXPECT_EQ(buffer.Read(first, 4), 4);
    EXPECT_EQ(std::string(first, 4), contents.substr(0, 4));
}

TEST_F(IOBufferChannelTest, WithoutAChannelItAsksThePoolForTheConfiguredServer)
{
    LumivexTest::TempDir dir;
    const std::string passwords = dir.File("passwords");
    LumivexTest::WriteWholeFile(passwords, "read=r\nwrite=w\n");
    chmod(passwords.c_str(), 0600);
    LumivexTest::SetOption("dataServer", mServer.Address());
    // Options name the test server and a password file with a read and a write line, readable by
    // its owner only.
    LumivexTest::SetOption("passwordFile", passwords);
    mServer.PutFile("remote", "hello");
    // With no channel given, the buffer takes one from the pool for the configured dataServer; the
    // single PortMode request shows it was set up once.
    IOBufferChannel buffer("remote", true, nullptr);
    ASSERT_TRUE(buffer.Valid());
    char bytes[5];
    EXPECT_EQ(buffer.Read(bytes, 5), 5);
    EXPECT_EQ(std::string(bytes, 5), "hello");
    EXPECT_EQ(mServer.Count("PortMode"), 1);
}

} // namespace
