#include "dataserver/IOBufferChannel.h"

#include "dataserver/Channel.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using namespace Oskavi::Util;

TEST(IOBufferChannel, RemoteBuffersNeverOpenInThisBuild)
{
    Channel channel("server", 9000);
    EXPECT_EQ(channel.GetServerInfo(), "server:9000");
    LumivexTest::LogCapture log;
    IOBuffer* remote = new IOBufferChannel("data/file.bin", true, &channel);
    EXPECT_FALSE(remote->Valid());
    delete remote;
    EXPECT_EQ(ReadIOBufferFromChannel(&channel, "data/file.bin", ""), nullptr);
    EXPECT_EQ(log.Of("ERROR"),
              (std::vector<std::string>{
                  "Oskavi.Util.IOBufferChannel: Failed to open data/file.bin",
                  "Oskavi.Util.ReadIOBufferFromChannel: Failed to open data/file.bin"}));
}

} // namespace
