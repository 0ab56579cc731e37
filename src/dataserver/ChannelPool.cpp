#include "dataserver/ChannelPool.h"

#include "foundation/Log.h"

namespace Oskavi {
namespace Util {

log4cpp::Category& ChannelPool::sLog = Oskavi::GetLogCategory("Oskavi.Util.ChannelPool");

ChannelPool* ChannelPool::Instance()
{
    static ChannelPool sPool;
    return &sPool;
}

Channel* ChannelPool::Get(const std::string& /*host*/, int /*port*/, const std::string& serverName,
                          const std::string& /*passwordFile*/, bool /*usePool*/)
{
    LOG_ERROR(sLog, "Failed to open channel to " << serverName);
    return nullptr;
}

Channel* ChannelPool::Get(const std::string& serverText, const std::string& passwordFile)
{
    return Get(std::string(), 0, serverText, passwordFile, true);
}

} // namespace Util
} // namespace Oskavi
