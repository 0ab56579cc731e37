#include "dataserver/ChannelPool.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using Oskavi::Util::ChannelPool;

TEST(ChannelPool, YieldsNoChannelInThisBuild)
{
    ASSERT_EQ(ChannelPool::Instance(), ChannelPool::Instance());
    LumivexTest::LogCapture log;
    EXPECT_EQ(ChannelPool::Instance()->Get("host", 9000, "host:9000", ".passwords", true), nullptr);
    EXPECT_EQ(ChannelPool::Instance()->Get("other:1", ".passwords"), nullptr);
    EXPECT_EQ(log.Of("ERROR"),
              (std::vector<std::string>{"Oskavi.Util.ChannelPool: Failed to open channel to host:9000",
                                        "Oskavi.Util.ChannelPool: Failed to open channel to other:1"}));
}

} // namespace
