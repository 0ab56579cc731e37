#include "dataserver/Channel.h"

namespace Oskavi {
namespace Util {

Channel::Channel(const std::string& server, int port)
    : mBuffer(nullptr), mServer(server), mPort(port), mSocket(-1), mErrorCount(1)
{
}

Channel::~Channel()
{
    delete[] mBuffer;
}

int Channel::SendRequest(int /*payloadLength*/)
{
    // Never connected: no reply arrives.
    return -21;
}

std::string Channel::GetServerInfo() const
{
    return mServer + ":" + std::to_string(mPort);
}

} // namespace Util
} // namespace Oskavi
