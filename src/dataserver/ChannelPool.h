#pragma once

// The process-wide source of channels to data servers. Asked for a server, it
// returns the channel it keeps for it, or opens a new one, authorises it with
// the two passwords of the password file and settles it as the server answers
// (keep the port, move to an assigned port, follow a redirect, or give up).
// It keeps at most 100 channels, most recently used first.

#include "dataserver/Cache.h"

#include <log4cpp/Category.hh>

#include <string>

namespace Oskavi {
namespace Util {

class Channel;

class ChannelPool
{
public:
    static constexpr int sCapacity = 100;
    // Redirects followed for one request before giving up.
    static constexpr int sMaxRedirects = 5;

    static ChannelPool* Instance();
    // Lets go of every pooled channel, the least recently used first.
    ~ChannelPool();
    ChannelPool(const ChannelPool&) = delete;
    ChannelPool& operator=(const ChannelPool&) = delete;

    // An open, authorised channel to server and port, or null after a logged
    // failure. With usePool the channel comes from, or goes into, the pool
    // under key and the pool owns it; otherwise it belongs to the caller. A
    // redirect keeps that: a pooled request pools the target's channel under
    // the target's own text, a caller's request returns a channel the pool
    // never holds. A pooled channel found dead is replaced by a new one.
    Channel* Get(const std::string& server, int port, const std::string& key,
                 const std::string& passwordFile, bool usePool);
    // The same for a server text of host, ":" and port; always pooled.
    Channel* Get(const std::string& serverText, const std::string& passwordFile);

    // After a "Dynamic" answer: asks for a port and returns a channel to it, or
    // null. Always disposes of the channel it is given. reply is not used.
    Channel* GetDynamicChannel(Channel* channel, const std::string& reply, const std::string& server,
                               const std::string& writePassword);

private:
    ChannelPool();

    Channel* GetChannel(const std::string& server, int port, const std::string& key,
                        const std::string& passwordFile, bool usePool, int redirects);

    Cache<std::string, Channel*> mCache;

    static log4cpp::Category& sLog;
};

} // namespace Util
} // namespace Oskavi
