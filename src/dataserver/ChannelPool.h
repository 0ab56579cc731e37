#pragma once

// The process-wide source of channels to data servers.
//
// This build carries no data-server client yet: the pool yields no channel.

#include <log4cpp/Category.hh>

#include <string>

namespace Oskavi {
namespace Util {

class Channel;

class ChannelPool
{
public:
    static ChannelPool* Instance();

    // An open, authorised channel to host and port, kept under serverName when
    // usePool is set (the pool owns it), or null after a logged failure.
    Channel* Get(const std::string& host, int port, const std::string& serverName,
                 const std::string& passwordFile, bool usePool);
    // The same for a server text of host, ":" and port; always pooled.
    Channel* Get(const std::string& serverText, const std::string& passwordFile);

private:
    ChannelPool() = default;

    static log4cpp::Category& sLog;
};

} // namespace Util
} // namespace Oskavi
