#include "dataserver/ChannelPool.h"

#include "dataserver/Channel.h"
#include "dataserver/ChannelAuthorization.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Oskavi {
namespace Util {

namespace {

// The number at the start of text, 0 when there is none; values outside the
// int range give 0 too, and connecting to port 0 then fails.
int LeadingNumber(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const long value = std::strtol(start, &end, 10);
    if (end == start || value < -2147483647L - 1 || value > 2147483647L)
        return 0;
    return static_cast<int>(value);
}

// Splits a server text at its first ":": the host before it, the number at the
// start of the rest as the port; an empty host and port 0 without a colon.
void SplitServerText(const std::string& serverText, std::string* host, int* port)
{
    const size_t colon = serverText.find(':');
    *host = colon == std::string::npos ? std::string() : serverText.substr(0, colon);
    *port = colon == std::string::npos ? 0 : LeadingNumber(serverText.substr(colon + 1));
}

// Clears the request and reply that passed through the channel's area, so
// that no password stays behind in it.
void WipePayload(Channel* channel, int requestLength, int replyLength)
{
    const int length = std::max(requestLength, replyLength);
    if (length > 0)
        explicit_bzero(channel->Payload(), static_cast<size_t>(length));
}

} // namespace

log4cpp::Category& ChannelPool::sLog = Oskavi::GetLogCategory("Oskavi.Util.ChannelPool");

ChannelPool::ChannelPool() : mCache(sCapacity, true, &Channel::Dispose)
{
}

ChannelPool::~ChannelPool() = default;

ChannelPool* ChannelPool::Instance()
{
    static ChannelPool sPool;
    return &sPool;
}

Channel* ChannelPool::Get(const std::string& server, int port, const std::string& key,
                          const std::string& passwordFile, bool usePool)
{
    return GetChannel(server, port, key, passwordFile, usePool, 0);
}

Channel* ChannelPool::Get(const std::string& serverText, const std::string& passwordFile)
{
    std::string host;
    int port = 0;
    SplitServerText(serverText, &host, &port);
    return GetChannel(host, port, serverText, passwordFile, true, 0);
}

Channel* ChannelPool::GetChannel(const std::string& server, int port, const std::string& key,
                                 const std::string& passwordFile, bool usePool, int redirects)
{
    LOG_DEBUG(sLog, "Get for " << NameShownInMessage(key));
    if (usePool) {
        Channel* pooled = nullptr;
        if (mCache.GetElement(key, pooled)) {
            if (pooled->IsAlive()) {
                LOG_DEBUG(sLog, "Get: Returning channel from pool: " << pooled);
                return pooled;
            }
            // A channel that the server closed, or that fell out of step, would
            // fail every request: open a new one in its place.
            LOG_WARN(sLog, "Get: pooled channel to " << NameShownInMessage(key)
                                                     << " is no longer usable; reopening");
            mCache.RemoveElement(key);
        }
    }

    LOG_DEBUG(sLog, "Get: trying new Channel");
    Channel* channel = new Channel(server, port);
    if (channel->GetErrorCount() != 0) {
        LOG_ERROR(sLog, "Failed to open channel to " << NameShownInMessage(key));
        delete channel;
        return nullptr;
    }
    LOG_DEBUG(sLog, "Get: Opened channel to " << NameShownInMessage(key));

    std::string reply;
    std::string writePassword;
    {
        ChannelAuthorization authorization(passwordFile);
        if (!authorization.IsValid()) {
            LOG_ERROR(sLog, "Cannot open Channel without valid authorization");
            delete channel;
            return nullptr;
        }
        if (!Channel::CheckQuotedValue(authorization.GetReadPassword(), "the read password") ||
            !Channel::CheckQuotedValue(authorization.GetWritePassword(), "the write password")) {
            LOG_ERROR(sLog, "Cannot open Channel without valid authorization");
            delete channel;
            return nullptr;
        }
        const int length = channel->FormatRequest("PortMode read=\"%s\" write=\"%s\"",
                                                  authorization.GetReadPassword().c_str(),
                                                  authorization.GetWritePassword().c_str());
        const int r = length < 0 ? Channel::sNoReply : channel->SendRequest(length);
        if (r < 0) {
            LOG_ERROR(sLog, "PortMode request failed (" << r << "); closing channel");
            delete channel;
            return nullptr;
        }
        reply = channel->ReplyText(r);
        const bool refused = channel->IsErrorReply(r);
        WipePayload(channel, length, r);
        LOG_DEBUG(sLog, "Port mode response from server: (" << StringShownInMessage(reply) << ")");
        if (refused) {
            // The server turned the passwords down: nothing authorised is open.
            LOG_ERROR(sLog, "PortMode request refused by " << NameShownInMessage(key)
                                                           << "; closing channel");
            delete channel;
            return nullptr;
        }
        writePassword = authorization.GetWritePassword();
    }

    if (reply == "Permission denied") {
        ChannelAuthorization::Wipe(writePassword);
        LOG_ERROR(sLog, "Permission denied; closing channel");
        delete channel;
        return nullptr;
    }
    if (reply == "Dynamic") {
        channel = GetDynamicChannel(channel, reply, server, writePassword);
    } else if (StringStartsWith(reply, "Redirect")) {
        ChannelAuthorization::Wipe(writePassword);
        const size_t blank = reply.find(' ');
        const std::string target = blank == std::string::npos ? std::string() : reply.substr(blank + 1);
        delete channel;
        if (redirects >= sMaxRedirects) {
            LOG_ERROR(sLog, "Too many redirects (" << redirects << ") for "
                                                   << NameShownInMessage(key) << "; last to "
                                                   << NameShownInMessage(target));
            return nullptr;
        }
        // The request keeps its kind through every hop. A pooled one pools the
        // channel to the target under the target's own text, and the key asked
        // for gets no entry; a caller's own channel is never pooled, since the
        // caller deletes it and the pool would then hand out a freed channel.
        std::string host;
        int port = 0;
        SplitServerText(target, &host, &port);
        return GetChannel(host, port, target, passwordFile, usePool, redirects + 1);
    } else if (reply != "Static") {
        LOG_WARN(sLog, "Unexpected response to port mode request:" << StringShownInMessage(reply));
    }
    ChannelAuthorization::Wipe(writePassword);

    if (usePool && channel) {
        LOG_DEBUG(sLog, "Adding chan to " << NameShownInMessage(key) << " : " << channel);
        mCache.AddElement(key, channel);
    }
    return channel;
}

Channel* ChannelPool::GetDynamicChannel(Channel* channel, const std::string& /*reply*/,
                                        const std::string& server, const std::string& writePassword)
{
    LOG_DEBUG(sLog, "Requesting port assignment");
    if (!Channel::CheckQuotedValue(writePassword, "the write password")) {
        delete channel;
        return nullptr;
    }
    const int length = channel->FormatRequest("PortAssignment write=\"%s\"", writePassword.c_str());
    const int r = length < 0 ? Channel::sNoReply : channel->SendRequest(length);
    if (r < 0) {
        LOG_ERROR(sLog, "Port assignment request failed (" << r << "); closing channel");
        delete channel;
        return nullptr;
    }
    const std::string reply = channel->ReplyText(r);
    WipePayload(channel, length, r);
    if (StringStartsWith(reply, "NoPortAvailable")) {
        LOG_ERROR(sLog, "No free port available; closing channel");
        delete channel;
        return nullptr;
    }
    if (!StringStartsWith(reply, "PortAssigned=")) {
        LOG_ERROR(sLog, "Unexpected response to port assignment request ("
                            << StringShownInMessage(reply) << "); closing channel");
        delete channel;
        return nullptr;
    }
    const int port = LeadingNumber(reply.substr(reply.find('=') + 1));
    LOG_DEBUG(sLog, "Port assigned is " << port);
    LOG_DEBUG(sLog, "Closing channel to " << channel->GetServerInfo());
    delete channel;
    Channel* assigned = new Channel(server, port);
    if (assigned->GetErrorCount() != 0) {
        LOG_ERROR(sLog, "Failed to open channel to " << NameShownInMessage(server) << ":" << port);
        delete assigned;
        return nullptr;
    }
    LOG_DEBUG(sLog,
              "Opened channel to " << NameShownInMessage(server) << " at assigned port " << port);
    return assigned;
}

} // namespace Util
} // namespace Oskavi
