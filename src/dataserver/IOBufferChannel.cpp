#include "dataserver/IOBufferChannel.h"

#include "foundation/Log.h"

namespace Oskavi {
namespace Util {

log4cpp::Category& IOBufferChannel::sLog = Oskavi::GetLogCategory("Oskavi.Util.IOBufferChannel");

IOBufferChannel::IOBufferChannel(const std::string& name, bool readMode, Channel* channel)
    : mReadMode(readMode), mFileId(-1), mChannel(channel)
{
    LOG_ERROR(sLog, "Failed to open " << name);
}

IOBufferChannel::~IOBufferChannel() = default;

bool IOBufferChannel::Valid() const
{
    return mFileId != -1;
}

IOBuffer* ReadIOBufferFromChannel(Channel* /*channel*/, std::string remoteName,
                                  std::string /*localName*/)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Util.ReadIOBufferFromChannel");
    LOG_ERROR(sLog, "Failed to open " << remoteName);
    return nullptr;
}

bool IOBuffer::WriteIOBufferToChannel()
{
    LOG_ERROR(sLog, "WriteIOBufferToChannel: open failed for [" << mRemoteFileName << "]");
    return false;
}

} // namespace Util
} // namespace Oskavi
