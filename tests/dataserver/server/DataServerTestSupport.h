#pragma once

// Helpers shared by the data-server client tests.

#include "dataserver/Channel.h"

#include <string>

namespace LumivexTest {

// Sets the channel settings of the process for the life of the object: a
// short timeout, so that a stalled server fails a test in moments, and no
// pause between connection attempts.
class ScopedChannelSettings
{
public:
    explicit ScopedChannelSettings(int timeoutMilliseconds = 5000, int retryPauseMilliseconds = 0)
        : mSaved(Oskavi::Util::Channel::Settings())
    {
        Oskavi::Util::Channel::Settings().mTimeoutMilliseconds = timeoutMilliseconds;
        Oskavi::Util::Channel::Settings().mConnectRetryPauseMilliseconds = retryPauseMilliseconds;
    }
    ~ScopedChannelSettings() { Oskavi::Util::Channel::Settings() = mSaved; }
    ScopedChannelSettings(const ScopedChannelSettings&) = delete;
    ScopedChannelSettings& operator=(const ScopedChannelSettings&) = delete;

private:
    Oskavi::Util::ChannelSettings mSaved;
};

// Writes a request text into the channel's payload area and sends it; the
// reply's payload length or the negative result of SendRequest.
inline int SendText(Oskavi::Util::Channel& channel, const std::string& text)
{
    text.copy(channel.Payload(), text.size());
    channel.Payload()[text.size()] = '\0';
    return channel.SendRequest(static_cast<int>(text.size()) + 1);
}

} // namespace LumivexTest
