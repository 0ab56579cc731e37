/*
 * Tests ChannelPool::Get against local TestDataServer instances. It covers the PortMode handshake
 * sent with the file's passwords, the Static, Dynamic, Redirect and failing replies, and the
 * redirect depth. It also covers pooling by server text with least-recently-used eviction,
 * reopening a dead channel, and unpooled channels that the caller owns. The fixture writes a 0600
 * password file and starts one server. The pool is one instance for the whole process, so entries
 * left by earlier tests carry over, and the eviction test allows for that.
 */
#include "dataserver/ChannelPool.h"

#include "dataserver/Channel.h"
#include "dataserver/IOBufferChannel.h"
#include "dataserver/server/DataServerTestSupport.h"
#include "dataserver/server/TestDataServer.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <poll.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Oskavi::Util::Channel;
using Oskavi::Util::ChannelPool;
using Oskavi::Util::IOBufferChannel;
using LumivexTest::LogCapture;
using LumivexTest::ScopedChannelSettings;
using LumivexTest::TempDir;
using LumivexTest::TestDataServer;
using Fault = TestDataServer::Fault;

const char* const kCategory = "Oskavi.Util.ChannelPool";

class ChannelPoolTest : public ::testing::Test
{
protected:
    ChannelPoolTest()
    {
        mPasswordFile = mDir.File("passwords");
        LumivexTest::WriteWholeFile(mPasswordFile, "read=reader\nwrite=writer\n");
        chmod(mPasswordFile.c_str(), 0600);
    }

    ChannelPool* Pool() { return ChannelPool::Instance(); }

    ScopedChannelSettings mSettings{5000, 0};
    TempDir mDir;
    std::string mPasswordFile;
    TestDataServer mServer;
};

TEST_F(ChannelPoolTest, TheSameServerTextGivesTheSameChannel)
{
    mServer.SetPasswords("reader", "writer");
    LogCapture log;
    // The first Get opens one connection and sends one PortMode request with both passwords
    // quoted.
    Channel* first = Pool()->Get(mServer.Address(), mPasswordFile);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mServer.RequestTexts(), std::vector<std::string>{"PortMode read=\"reader\" write=\"writer\""});
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "Port mode response from server: (Static)"));

    // The same text again returns the pooled pointer, with no new connection or request.
    Channel* second = Pool()->Get(mServer.Address(), mPasswordFile);
    EXPECT_EQ(second, first);
    EXPECT_EQ(mServer.Requests().size(), 1u) << "a pooled channel is not authorised again";
    EXPECT_EQ(mServer.ConnectionCount(), 1);
    std::ostringstream pointer;
    pointer << static_cast<const void*>(first);
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "Get: Returning channel from pool: " + pointer.str()));
    EXPECT_EQ(log.Count("ERROR"), 0u);
    // The passwords are never logged.
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("writer"), std::string::npos) << line;
}

TEST_F(ChannelPoolTest, SettlesTheChannelAsThePortModeReplySays)
{
    struct Case
    {
        std::string name;
        Fault fault;
        std::string reply;
        bool channel;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
    };
    // Each case gives the fault injected on PortMode, the reply, whether a channel is expected,
    // and the ERROR and WARN lines expected without the "Oskavi.Util." prefix; KEY stands for the
    // server's address. Static and an unknown reply both give a channel, the unknown one with a
    // warning. A denial, an ERROR reply or a dropped connection give none.
    const std::vector<Case> cases = {
        {"static", Fault::kReply, "Static", true, {}, {}},
        {"denied", Fault::kReply, "Permission denied", false, {"ChannelPool: Permission denied; closing channel"}, {}},
        {"refused",
         Fault::kErrorReply,
         "ERROR who are you",
         false,
         {"Channel: SendRequest to 127.0.0.1 got ERROR who are you", "ChannelPool: PortMode request refused by KEY; closing channel"},
         {}},
        {"unexpected", Fault::kReply, "Maybe later", true, {}, {"ChannelPool: Unexpected response to port mode request:Maybe later"}},
        {"closed", Fault::kCloseWithoutReply, "", false, {"ChannelPool: PortMode request failed (-20); closing channel"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDataServer server;
        const std::string key = server.Address();
        server.InjectFault("PortMode", c.fault, 0, c.reply);
        LogCapture log;
        Channel* channel = Pool()->Get(key, mPasswordFile);
        EXPECT_EQ(channel != nullptr, c.channel);
        std::vector<std::string> errors;
        for (std::string error : c.errors) {
            const size_t at = error.find("KEY");
            if (at != std::string::npos)
                error.replace(at, 3, key);
            errors.push_back("Oskavi.Util." + error);
        }
        EXPECT_EQ(log.Of("ERROR"), errors);
        std::vector<std::string> warnings;
        for (const std::string& warning : c.warnings)
            warnings.push_back("Oskavi.Util." + warning);
        EXPECT_EQ(log.Of("WARN"), warnings);

        // Only a channel that was handed out is pooled.
        Pool()->Get(key, mPasswordFile);
        // The second Get reconnects only when the first produced no pooled channel, so the count
        // is 1 when a channel was pooled and 2 when none was.
        EXPECT_EQ(server.ConnectionCount(), c.channel ? 1 : 2);
    }
}

TEST_F(ChannelPoolTest, ADynamicPortMovesTheChannelToTheAssignedPort)
{
    TestDataServer assigned;
    // A Dynamic reply makes the pool send PortAssignment with the write password only, then open a
    // new channel to the port named after "PortAssigned=".
    mServer.SetPortModeReply("Dynamic");
    mServer.SetPortAssignmentReply("PortAssigned=" + std::to_string(assigned.Port()));
    LogCapture log;
    Channel* channel = Pool()->Get(mServer.Address(), mPasswordFile);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->GetServerInfo(), assigned.Address());
    EXPECT_EQ(mServer.RequestTexts(), (std::vector<std::string>{"PortMode read=\"reader\" write=\"writer\"",
                                                               "PortAssignment write=\"writer\""}));
    EXPECT_TRUE(assigned.Requests().empty()) << "the assigned port gets no handshake of its own";
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "Port assigned is " + std::to_string(assigned.Port())));
    EXPECT_TRUE(log.Has("DEBUG", kCategory, "Opened channel to 127.0.0.1 at assigned port " + std::to_string(assigned.Port())));
    // Pooled under the text asked for.
    EXPECT_EQ(Pool()->Get(mServer.Address(), mPasswordFile), channel);

    // Each bad assignment reply makes Get fail. An empty port after "PortAssigned=" leads to an
    // attempt on port 0, which cannot connect.
    const struct
    {
        std::string reply;
        std::string error;
    } failures[] = {
        {"NoPortAvailable, sorry", "No free port available; closing channel"},
        {"Later", "Unexpected response to port assignment request (Later); closing channel"},
        {"PortAssigned=", "Failed to open channel to 127.0.0.1:0"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.reply);
        TestDataServer server;
        server.SetPortModeReply("Dynamic");
        server.SetPortAssignmentReply(f.reply);
        LogCapture failureLog;
        EXPECT_EQ(Pool()->Get(server.Address(), mPasswordFile), nullptr);
        ASSERT_FALSE(failureLog.Of("ERROR").empty());
        EXPECT_EQ(failureLog.Of("ERROR").back(), std::string("Oskavi.Util.ChannelPool: ") + f.error);
    }
}

TEST_F(ChannelPoolTest, RedirectsAreFollowedAtMostFiveDeep)
{
    TestDataServer target;
    // The channel ends up connected to the redirect target and is pooled under the target's
    // address, not under the text asked for. Asking for mServer again is therefore redirected
    // again and sends a second PortMode.
    mServer.SetPortModeReply("Redirect " + target.Address());
    Channel* channel = Pool()->Get(mServer.Address(), mPasswordFile);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->GetServerInfo(), target.Address());
    // Pooled under the target's own text; the text asked for gets no entry.
    EXPECT_EQ(Pool()->Get(target.Address(), mPasswordFile), channel);
    EXPECT_EQ(target.Count("PortMode"), 1);
    Pool()->Get(mServer.Address(), mPasswordFile);
    EXPECT_EQ(mServer.Count("PortMode"), 2);

    // A server that redirects to itself.
    TestDataServer loop;
    // A server that redirects to itself gets six PortMode requests before Get gives up. The error
    // names both the text asked for and the last target.
    loop.SetPortModeReply("Redirect " + loop.Address());
    LogCapture log;
    EXPECT_EQ(Pool()->Get(loop.Address(), mPasswordFile), nullptr);
    EXPECT_EQ(loop.Count("PortMode"), 6) << "the first request and five redirects";
    EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{"Oskavi.Util.ChannelPool: Too many redirects (5) for " +
                                                        loop.Address() + "; last to " + loop.Address()});

    // A caller's own request is bounded the same way.
    log.Clear();
    // An unpooled request (last argument false) is cut off the same way, adding six more requests
    // for 12 in all.
    EXPECT_EQ(Pool()->Get("127.0.0.1", loop.Port(), "mine", mPasswordFile, false), nullptr);
    EXPECT_EQ(loop.Count("PortMode"), 12);
    EXPECT_EQ(log.Of("ERROR"), std::vector<std::string>{"Oskavi.Util.ChannelPool: Too many redirects (5) for " +
                                                        loop.Address() + "; last to " + loop.Address()});
}

TEST_F(ChannelPoolTest, ServerTextsWithoutHostOrPortFailToConnect)
{
    TestDataServer bare;
    bare.SetPortModeReply("Redirect");
    // A text with no port, or a bare "Redirect" with no target, fails to connect. The empty key in
    // the second case shows that the redirect target was taken as empty.
    const struct
    {
        std::string text;
        std::string key;
    } cases[] = {
        {"localhost", "localhost"},
        {bare.Address(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        EXPECT_EQ(Pool()->Get(c.text, mPasswordFile), nullptr);
        ASSERT_FALSE(log.Of("ERROR").empty());
        EXPECT_EQ(log.Of("ERROR").back(), "Oskavi.Util.ChannelPool: Failed to open channel to " + c.key);
        EXPECT_TRUE(log.Has("DEBUG", kCategory, "Get for " + c.key));
    }
}

TEST_F(ChannelPoolTest, RefusesWithoutAUsablePasswordFile)
{
    const std::string quoted = mDir.File("quoted");
    LumivexTest::WriteWholeFile(quoted, "read=a\"b\nwrite=w\n");
    chmod(quoted.c_str(), 0600);
    // An empty name, a file that does not exist, and a file whose read password holds a double
    // quote are each refused before the server is contacted.
    for (const std::string& file : {std::string(), mDir.File("missing"), quoted}) {
        SCOPED_TRACE(file);
        LogCapture log;
        EXPECT_EQ(Pool()->Get(mServer.Address(), file), nullptr);
        ASSERT_FALSE(log.Of("ERROR").empty());
        EXPECT_EQ(log.Of("ERROR").back(), "Oskavi.Util.ChannelPool: Cannot open Channel without valid authorization");
    }
    EXPECT_TRUE(mServer.Requests().empty());
}

TEST_F(ChannelPoolTest, EvictionSparesChannelsInUseAndRecentlyFoundOnes)
{
    mServer.PutFile("kept", "still here");
    // Keys that differ only after the port all reach the same server.
    auto key = [this](int i) { return mServer.Address() + "/" + std::to_string(i); };
    // Channels that earlier tests of this process left in the pool go first.
    for (int i = 0; i < ChannelPool::sCapacity; ++i)
        ASSERT_NE(Pool()->Get(key(1000 + i), mPasswordFile), nullptr);
    // base counts connections after the pool has been filled with keys of this test alone, so
    // later counts reflect only the Gets that follow.
    const int base = mServer.ConnectionCount();

    Channel* first = Pool()->Get(key(0), mPasswordFile);
    ASSERT_NE(first, nullptr);
    // The buffer reads file "kept" over key 0's channel, which keeps that channel in use while the
    // pool evicts it.
    std::unique_ptr<IOBufferChannel> user(new IOBufferChannel("kept", true, first));
    ASSERT_TRUE(user->Valid());
    for (int i = 1; i < ChannelPool::sCapacity; ++i)
        ASSERT_NE(Pool()->Get(key(i), mPasswordFile), nullptr);
    // Found again: key 1 is now the most recent, key 0 the oldest.
    ASSERT_NE(Pool()->Get(key(1), mPasswordFile), nullptr);
    // There are sCapacity distinct keys and so sCapacity connections; finding key 1 again opened
    // none.
    EXPECT_EQ(mServer.ConnectionCount(), base + ChannelPool::sCapacity);

    LogCapture log;
    // Two new keys overflow the pool twice. The oldest, key 0, is dropped first but not closed,
    // because user still reads through it. Key 2 is dropped next and closed.
    ASSERT_NE(Pool()->Get(key(ChannelPool::sCapacity), mPasswordFile), nullptr);
    ASSERT_NE(Pool()->Get(key(ChannelPool::sCapacity + 1), mPasswordFile), nullptr);
    EXPECT_EQ(mServer.ConnectionCount(), base + ChannelPool::sCapacity + 2);
    // Key 0 was dropped, but its buffer still works on it.
    char bytes[10];
    EXPECT_EQ(user->Read(bytes, 10), 10);
    EXPECT_EQ(std::string(bytes, 10), "still here");
    const std::string closing = "Closing connection to " + mServer.Address();
    int closings = 0;
    for (const std::string& line : log.Of("DEBUG"))
        closings += line == "Oskavi.Util.Channel: " + closing;
    EXPECT_EQ(closings, 1) << "key 2 was deleted; key 0 lives on for its buffer";
    // Releasing the buffer closes key 0's channel, which gives the second closing line.
    user.reset();
    closings = 0;
    for (const std::string& line : log.Of("DEBUG"))
        closings += line == "Oskavi.Util.Channel: " + closing;
    EXPECT_EQ(closings, 2);

    // Key 1 survived both evictions, key 2 did not.
    const int connections = mServer.ConnectionCount();
    // Key 1 is still pooled, so no connection is opened; key 2 was dropped and must reconnect.
    Pool()->Get(key(1), mPasswordFile);
    EXPECT_EQ(mServer.ConnectionCount(), connections);
    Pool()->Get(key(2), mPasswordFile);
    EXPECT_EQ(mServer.ConnectionCount(), connections + 1);
}

TEST_F(ChannelPoolTest, AChannelTheServerClosedIsReopened)
{
    Channel* channel = Pool()->Get(mServer.Address(), mPasswordFile);
    ASSERT_NE(channel, nullptr);
    // CloseConnections drops the server side, and the loop then polls every 5 ms until the channel
    // notices.
    mServer.CloseConnections();
    // Wait for the close to arrive; the wait is bounded by the test's timeout.
    while (channel->IsAlive())
        poll(nullptr, 0, 5);
    LogCapture log;
    // Get finds the pooled channel dead, logs a warning, then opens and authorises a new one: a
    // second connection and a second PortMode.
    Channel* reopened = Pool()->Get(mServer.Address(), mPasswordFile);
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->IsAlive());
    EXPECT_EQ(mServer.ConnectionCount(), 2);
    EXPECT_EQ(mServer.Count("PortMode"), 2);
    EXPECT_EQ(log.Of("WARN"), std::vector<std::string>{"Oskavi.Util.ChannelPool: Get: pooled channel to " +
                                                       mServer.Address() + " is no longer usable; reopening"});
}

TEST_F(ChannelPoolTest, WithoutThePoolTheChannelBelongsToTheCaller)
{
    // With the last argument false, each Get makes a new channel that the caller must delete, and
    // the pool keeps neither.
    Channel* own = Pool()->Get("127.0.0.1", mServer.Port(), "mine", mPasswordFile, false);
    ASSERT_NE(own, nullptr);
    Channel* again = Pool()->Get("127.0.0.1", mServer.Port(), "mine", mPasswordFile, false);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(own, again);
    EXPECT_EQ(mServer.ConnectionCount(), 2);
    delete own;
    delete again;
}

TEST_F(ChannelPoolTest, ACallersChannelStaysTheCallersThroughRedirects)
{
    // The caller's request is redirected twice: to middle, then to target.
    TestDataServer target;
    TestDataServer middle;
    middle.SetPortModeReply("Redirect " + target.Address());
    mServer.SetPortModeReply("Redirect " + middle.Address());
    LogCapture log;
    Channel* own = Pool()->Get("127.0.0.1", mServer.Port(), "mine", mPasswordFile, false);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetServerInfo(), target.Address());
    EXPECT_EQ(target.Count("PortMode"), 1);
    // No "Adding chan to" debug line means that no hop of the redirected request entered the pool.
    for (const std::string& line : log.Of("DEBUG"))
        EXPECT_EQ(line.find("Adding chan to"), std::string::npos) << "nothing is pooled: " << line;

    // The pool has no entry for any hop: a pooled request opens its own channel.
    Channel* pooled = Pool()->Get(target.Address(), mPasswordFile);
    ASSERT_NE(pooled, nullptr);
    EXPECT_NE(pooled, own);
    EXPECT_EQ(target.ConnectionCount(), 2);
    // Asking for middle is redirected to target, and the pool hands back the channel already
    // pooled there without connecting again.
    Channel* pooledMiddle = Pool()->Get(middle.Address(), mPasswordFile);
    EXPECT_EQ(pooledMiddle, pooled) << "a pooled request that is redirected finds the target's pooled channel";
    EXPECT_EQ(target.ConnectionCount(), 2);

    // The caller deletes its channel; what the pool hands out is untouched.
    delete own;
    // Deleting the caller's channel leaves the pooled channel to the same server alive and still
    // handed out.
    EXPECT_EQ(Pool()->Get(target.Address(), mPasswordFile), pooled);
    EXPECT_TRUE(pooled->IsAlive());
    EXPECT_EQ(target.ConnectionCount(), 2);
}

} // namespace
