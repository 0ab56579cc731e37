/*
 * Checks the client side of the framed request and reply protocol against TestDataServer: the
 * length written into each frame header, the zeroed header tail, replies read in place, error
 * replies and how their text is logged, broken or stalled replies, connect retries, request bounds
 * and shared ownership. Each test injects a fault into the server, sends a request through
 * SendText or SendRequest, then compares what the server recorded, the return code, GetErrorCount,
 * IsAlive and the log lines caught by LogCapture. RefusingPort supplies a port that refuses
 * connects, and ReleaseAfterFirstRead releases a held reply at a chosen moment.
 */
#include "dataserver/Channel.h"

#include "dataserver/server/DataServerTestSupport.h"
#include "dataserver/server/TestDataServer.h"
#include "support/LogCapture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <log4cpp/AppenderSkeleton.hh>
#include <log4cpp/Category.hh>
#include <log4cpp/LoggingEvent.hh>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Oskavi::Util::Channel;
using LumivexTest::LogCapture;
using LumivexTest::ScopedChannelSettings;
using LumivexTest::SendText;
using LumivexTest::TestDataServer;
using Fault = TestDataServer::Fault;

// A loopback port that is bound but not listening: every connect to it is
// refused, and no other process can take it while the object lives.
class RefusingPort
{
public:
    // Binds to loopback port 0 so the system picks a free port, then reads the chosen number back
    // with getsockname; if either call fails mPort stays 0, which the test using it checks before
    // going on.
    RefusingPort()
    {
        mFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(mFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            mPort = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(mFd); }
    int Port() const { return mPort; }

private:
    int mFd = -1;
    int mPort = 0;
};

// Releases the server's held reply from inside the client's first read: the
// client logs each read as it takes it, so the rest of the reply goes out only
// after the client has taken the first part on its own.
class ReleaseAfterFirstRead : public log4cpp::AppenderSkeleton
{
public:
    // Adds itself to the channel's log category on construction, so every message the channel logs
    // from then on passes through _append; the destructor removes it, and copying is deleted so
    // exactly one object is added and later removed.
    explicit ReleaseAfterFirstRead(TestDataServer& server)
        : log4cpp::AppenderSkeleton("LumivexTest.ReleaseAfterFirstRead"), mServer(server)
    {
        mCategory.addAppender(*this);
    }
    ~ReleaseAfterFirstRead() override { mCategory.removeAppender(this); }
    ReleaseAfterFirstRead(const ReleaseAfterFirstRead&) = delete;
    ReleaseAfterFirstRead& operator=(const ReleaseAfterFirstRead&) = delete;

    // The appender only watches messages and writes nothing, so close, setLayout and
    // requiresLayout do nothing.
    void close() override {}
    bool requiresLayout() const override { return false; }
    void setLayout(log4cpp::Layout*) override {}

protected:
    void _append(const log4cpp::LoggingEvent& event) override
    {
        // Matches the nine characters that begin the channel's per-read debug line, four spaces,
        // recv and a blank; mReleased limits the release to the first read, so later reads are
        // left alone.
        if (!mReleased && event.message.compare(0, 9, "    recv ") == 0) {
            mReleased = true;
            mServer.ReleaseHeldReply();
        }
    }

private:
    // Declared before mServer, so the category is bound before the constructor body adds the
    // appender to it.
    log4cpp::Category& mCategory = log4cpp::Category::getInstance("Oskavi.Util.Channel");
    TestDataServer& mServer;
    bool mReleased = false;
};

class ChannelTest : public ::testing::Test
{
protected:
    // Declared before mServer, so these settings are in force when the server is built and outlive
    // it.
    ScopedChannelSettings mSettings{5000, 0};
    TestDataServer mServer;
};

TEST_F(ChannelTest, FramesCarryTheirWholeLengthInTheHeader)
{
    Channel channel("127.0.0.1", mServer.Port());
    ASSERT_EQ(channel.GetErrorCount(), 0);
    EXPECT_TRUE(channel.IsAlive());

    // A 30-byte payload: a 29-character text and its zero byte.
    mServer.InjectFault("", Fault::kReply, 0, "");
    const std::string text(29, 'a');
    // The injected reply is empty, so the returned payload size is 0.
    EXPECT_EQ(SendText(channel, text), 0) << "a 20-byte reply frame carries no payload";
    mServer.InjectFault("", Fault::kReply, 0, "ok");
    // An empty request, answered by the injected "ok" as a 2-byte reply.
    EXPECT_EQ(channel.SendRequest(0), 2);

    const std::vector<TestDataServer::Request> requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The frame length is header plus payload: 20 + 30 = 50 for the text, and 20 + 0 for the empty
    // request, so the header takes 20 bytes.
    EXPECT_EQ(requests[0].header, "CTR 50");
    EXPECT_EQ(requests[0].frameLength, 50);
    EXPECT_EQ(requests[0].text, text);
    EXPECT_EQ(requests[1].header, "CTR 20");
    EXPECT_EQ(requests[1].frameLength, 20);
    EXPECT_EQ(channel.GetErrorCount(), 0);
}

// The header's bytes after its zero byte mean nothing to the server, but they
// leave the process: they are zeros, never what the channel's area held
// before, such as the server's own reply header, whose bytes there are '7's.
TEST_F(ChannelTest, FrameHeaderBytesAfterTheZeroByteAreZeros)
{
    Channel channel("127.0.0.1", mServer.Port());
    mServer.PutFile("f", "0123456789");
    ASSERT_EQ(SendText(channel, "openfilebuffer \"f\" 1"), 4);
    ASSERT_EQ(SendText(channel, "readfilebuffer 1 4"), 4);
    mServer.InjectFault("", Fault::kReply, 0, "ok");
    ASSERT_EQ(channel.SendRequest(0), 2);

    const std::vector<TestDataServer::Request> requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const TestDataServer::Request& request : requests) {
        std::string expected = request.header;
        // The expected bytes are the header text padded with zeros to the whole header length;
        // checking every request catches any byte left from an earlier reply in the channel's
        // area.
        expected.resize(Channel::sHeaderLength, '\0');
        EXPECT_EQ(request.headerBytes, expected) << request.text;
    }
}

TEST_F(ChannelTest, RepliesAreReadInPlaceAndEndWithAZeroByte)
{
    Channel channel("127.0.0.1", mServer.Port());
    mServer.PutFile("f", "0123456789");
    ASSERT_EQ(SendText(channel, "openfilebuffer \"f\" 1"), 4);
    // The open's 4-byte reply is read from the payload area, and the byte right after it must be
    // the zero that ends it.
    EXPECT_EQ(channel.ReplyText(4), "1 10");
    EXPECT_EQ(channel.Payload()[4], '\0');
    ASSERT_EQ(SendText(channel, "readfilebuffer 1 4"), 4);
    // The four file bytes arrive straight in the payload area.
    EXPECT_EQ(std::string(channel.Payload(), 4), "0123");
    // GetServerInfo joins the host and the port with a colon.
    EXPECT_EQ(channel.GetServerInfo(), "127.0.0.1:" + std::to_string(mServer.Port()));
}

TEST_F(ChannelTest, ErrorRepliesAreLoggedButLeaveTheChannelUsable)
{
    Channel channel("127.0.0.1", mServer.Port());
    LogCapture log;
    // 18 bytes that begin with ERROR.
    mServer.InjectFault("", Fault::kErrorReply, 0, "ERROR bad request!");
    EXPECT_EQ(SendText(channel, "anything"), 18);
    // IsErrorReply looks at the given count of payload bytes; the reply still returns its size,
    // 18, like any answer.
    EXPECT_TRUE(channel.IsErrorReply(18));
    EXPECT_EQ(log.Of("ERROR"),
              std::vector<std::string>{"Oskavi.Util.Channel: SendRequest to 127.0.0.1 got ERROR bad request!"});
    EXPECT_EQ(channel.GetErrorCount(), 0);
    EXPECT_TRUE(channel.IsAlive());

    // Three bytes are never an error reply, whatever the area held before.
    log.Clear();
    mServer.InjectFault("", Fault::kReply, 0, "ERR");
    EXPECT_EQ(SendText(channel, "anything"), 3);
    // After "ERR" the area still holds the rest of the earlier ERROR text, so the check looks only
    // at the 3 bytes it is given.
    EXPECT_FALSE(channel.IsErrorReply(3));
    EXPECT_EQ(log.Count("ERROR"), 0u);
}

// The server's text is shown as a name is: whole up to 4096 bytes, cut
// after them with "...", and each control or non-ASCII byte (an escape, a
// carriage return that would redraw the line, DEL, a UTF-8 letter) as '?'.
TEST_F(ChannelTest, ErrorRepliesAreShownBoundedWithControlBytesAsQuestionMarks)
{
    Channel channel("127.0.0.1", mServer.Port());
    // lead is 15 bytes and its shown form is also 15, one '?' for each of the escape, carriage
    // return, DEL and the two UTF-8 bytes, so the same filler count fits both.
    const std::string lead = "ERROR \x1b[2J\r\x7f\xc3\xa9 ";
    const std::string leadShown = "ERROR ?[2J???? ";
    for (const std::size_t length : {4095u, 4096u, 4097u, 100000u}) {
        SCOPED_TRACE(length);
        LogCapture log;
        mServer.InjectFault("", Fault::kErrorReply, 0,
                            lead + std::string(length - lead.size(), 'r'));
        EXPECT_EQ(SendText(channel, "anything"), static_cast<int>(length));
        // Worked case: at 4097 bytes, 4096 are shown, the 15-byte lead and 4081 'r's, then "...";
        // at 4095 all 4080 'r's show and no "..." follows.
        const std::size_t shown = std::min<std::size_t>(length, 4096);
        EXPECT_EQ(log.Of("ERROR"),
                  std::vector<std::string>{"Oskavi.Util.Channel: SendRequest to 127.0.0.1 got " +
                                           leadShown + std::string(shown - lead.size(), 'r') +
                                           (length > 4096 ? "..." : "")});
        // An error reply, however long, is never counted as a channel error.
        EXPECT_EQ(channel.GetErrorCount(), 0);
    }
}

TEST_F(ChannelTest, ServerClosingTheConnectionGivesMinus20WithoutAnError)
{
    Channel channel("127.0.0.1", mServer.Port());
    LogCapture log;
    mServer.InjectFault("", Fault::kCloseWithoutReply);
    // A read that gets 0 bytes gives -20; it is logged only at DEBUG and not counted, yet the
    // channel is no longer alive.
    EXPECT_EQ(SendText(channel, "closefilebuffer 1"), -20);
    EXPECT_EQ(channel.GetErrorCount(), 0);
    EXPECT_EQ(log.Count("ERROR"), 0u);
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Util.Channel", "recv got a 0 bytes message"));
    EXPECT_FALSE(channel.IsAlive());

    // The channel is never reconnected: a later request fails at once.
    EXPECT_EQ(SendText(channel, "closefilebuffer 1"), -21);
    // The server still counts one closefilebuffer, so the second request never left the client.
    EXPECT_EQ(mServer.Count("closefilebuffer"), 1);
}

TEST_F(ChannelTest, BrokenRepliesEndInAnErrorAndCloseTheConnection)
{
    // Replaces the fixture's settings for this test only.
    ScopedChannelSettings quick(300, 0);
    struct Case
    {
        Fault fault;
        std::string text;
        std::string error;
    };
    // undersized is 20 bytes whose header claims a 5-byte frame, shorter than a header; notAHeader
    // has a wrong tag; noZero fills the header tail with '1's, so no zero byte ends the header
    // text.
    const std::string undersized = std::string("CTR 5") + std::string(15, '\0');
    const std::string notAHeader = std::string("XYZ 40") + std::string(34, '\0');
    const std::string noZero = std::string("CTR 40") + std::string(34, '1');
    const Case cases[] = {
        {Fault::kTwoFrames, "", "received MORE bytes than expected!: Protocol error"},
        {Fault::kOversizedLength, "", "RecvLarge: invalid frame header"},
        {Fault::kRawBytes, undersized, "RecvLarge: invalid frame header"},
        {Fault::kRawBytes, notAHeader, "RecvLarge: invalid frame header"},
        {Fault::kRawBytes, noZero, "RecvLarge: invalid frame header"},
        {Fault::kStall, "", "RecvLarge: Connection timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A new channel for each case, since every case leaves its channel closed.
        Channel channel("127.0.0.1", mServer.Port());
        ASSERT_EQ(channel.GetErrorCount(), 0);
        LogCapture log;
        mServer.InjectFault("PortMode", c.fault, 0, c.text);
        EXPECT_EQ(SendText(channel, "PortMode read=\"\" write=\"\""), -21);
        // Unlike an ERROR reply or a closed peer, each broken frame counts one error, logs exactly
        // one ERROR line and leaves the channel dead.
        EXPECT_EQ(channel.GetErrorCount(), 1);
        EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{"Oskavi.Util.Channel: " + c.error});
        EXPECT_FALSE(channel.IsAlive());
    }
}

TEST_F(ChannelTest, AHeaderSplitOverTwoReadsIsReassembled)
{
    Channel channel("127.0.0.1", mServer.Port());
    LogCapture log;
    // The server holds back the rest of the header until the channel logs its first read, so the
    // client is sure to take the header in two parts.
    ReleaseAfterFirstRead release(mServer);
    mServer.InjectFault("PortMode", Fault::kSplitHeader);
    EXPECT_EQ(SendText(channel, "PortMode read=\"r\" write=\"w\""), 6);
    EXPECT_EQ(channel.ReplyText(6), "Static");
    EXPECT_EQ(channel.GetErrorCount(), 0);
    // The first read took 7 of the 20 header bytes; with the header whole, the channel expected 26
    // bytes: 20 of header and 6 of "Static".
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Util.Channel", "    recv 7 bytes"));
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Util.Channel", "recv expects 26 bytes"));
    EXPECT_TRUE(channel.IsAlive());
}

TEST(Channel, ARefusedPortIsTried101TimesOnNewSockets)
{
    // No fixture here: this test needs no server, so it sets the settings itself.
    ScopedChannelSettings settings(5000, 0);
    RefusingPort port;
    ASSERT_NE(port.Port(), 0);
    LogCapture log;
    Channel channel("127.0.0.1", port.Port());
    EXPECT_EQ(channel.GetErrorCount(), 1);
    std::vector<std::string> expected;
    // 99 down to 0 makes 100 retry lines, which with the first attempt makes 101 connects; only
    // the last failure logs an ERROR, and it is counted once.
    for (int n = 99; n >= 0; --n)
        expected.push_back("Oskavi.Util.Channel: Connect failed, re-trying " + std::to_string(n));
    EXPECT_EQ(log.Of("INFO"), expected);
    EXPECT_EQ(log.Of("ERROR"),
              std::vector<std::string>{"Oskavi.Util.Channel: InitSocket: connect socket: Connection refused"});
    EXPECT_FALSE(channel.IsAlive());
}

TEST(Channel, AHostThatCannotBeFoundFailsWithoutConnecting)
{
    LogCapture log;
    // An empty host name fails name lookup, so the channel counts one error, logs no retry lines
    // and still reports ":9000" as its server.
    Channel channel("", 9000);
    EXPECT_EQ(channel.GetErrorCount(), 1);
    EXPECT_EQ(channel.GetServerInfo(), ":9000");
    ASSERT_EQ(log.Count("ERROR"), 1u);
    EXPECT_EQ(log.Of("ERROR")[0].rfind("Oskavi.Util.Channel: InitSocket: gethostbyname", 0), 0u);
    EXPECT_EQ(log.Count("INFO"), 0u);
    // Requests on a failed channel fail at once.
    EXPECT_EQ(SendText(channel, "closefilebuffer 1"), -21);

    // 70000 lies beyond the 16-bit port range, so this channel too fails with one counted error.
    Channel outOfRange("127.0.0.1", 70000);
    EXPECT_EQ(outOfRange.GetErrorCount(), 1);
}

TEST_F(ChannelTest, RequestTextsAreBoundedAndQuotedValuesChecked)
{
    Channel channel("127.0.0.1", mServer.Port());
    LogCapture log;
    // The result counts the formatted text and its zero byte: 19 characters plus 1 is 20.
    EXPECT_EQ(channel.FormatRequest("readfilebuffer %d %d", 3, 10), 20);
    EXPECT_STREQ(channel.Payload(), "readfilebuffer 3 10");
    const std::string huge(Channel::sPayloadLength, 'x');
    // sPayloadLength 'x's plus the format's own text cannot fit, so formatting refuses with -1,
    // and a send one byte longer than the payload fails with -21; each logs an ERROR, and neither
    // reaches the server.
    EXPECT_EQ(channel.FormatRequest("openfilebuffer \"%s\" 1", huge.c_str()), -1);
    EXPECT_EQ(channel.SendRequest(Channel::sPayloadLength + 1), -21);
    EXPECT_EQ(log.Count("ERROR"), 2u);
    EXPECT_EQ(mServer.Requests().size(), 0u);

    const struct
    {
        std::string value;
        bool accepted;
    } values[] = {
        {"data/images/a b.jpg", true},
        {"", true},
        {"a\"b", false},
        {"a\nb", false},
        {"a\rb", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& v : values) {
        log.Clear();
        // The log is cleared each round, so a refused value logs exactly one ERROR, and an
        // accepted one, blanks and the empty string included, logs none.
        EXPECT_EQ(Channel::CheckQuotedValue(v.value, "the file name"), v.accepted) << v.value;
        EXPECT_EQ(log.Count("ERROR"), v.accepted ? 0u : 1u);
    }
    // After the loop the log holds only the last value's message, from the zero-byte case.
    EXPECT_EQ(log.Of("ERROR"),
              std::vector<std::string>{"Oskavi.Util.Channel: Request refused: the file name holds a double "
                                       "quote, a line break or a zero byte"});
}

TEST_F(ChannelTest, ADisposedChannelLivesUntilItsLastUserIsDone)
{
    LogCapture log;
    Channel* channel = new Channel("127.0.0.1", mServer.Port());
    Channel::AddUser(channel);
    Channel::AddUser(channel);
    Channel::Dispose(channel);
    // Two users, then Dispose and one RemoveUser: one user is left, so the channel must stay open
    // and usable.
    Channel::RemoveUser(channel);
    // Still usable by the user that is left.
    EXPECT_EQ(SendText(*channel, "PortMode read=\"\" write=\"\""), 6);
    const std::string closing = "Closing connection to 127.0.0.1:" + std::to_string(mServer.Port());
    EXPECT_FALSE(log.Has("DEBUG", "Oskavi.Util.Channel", closing));
    Channel::RemoveUser(channel);
    // Only removing the last user after Dispose closes the connection and logs the Closing line.
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Util.Channel", closing));
}

} // namespace
