#pragma once

// The byte stream over a file on the data server, and the whole-file copy of a
// remote file into a local file or a memory buffer.
//
// This build carries no data-server client yet: a remote buffer never opens
// and a copy is never made.

#include "foundation/IOBuffer.h"

#include <log4cpp/Category.hh>

#include <string>

namespace Oskavi {
namespace Util {

class Channel;

class IOBufferChannel : public IOBuffer
{
public:
    // Opens the remote file name on channel (one from the pool when null).
    IOBufferChannel(const std::string& name, bool readMode, Channel* channel);
    ~IOBufferChannel() override;

    bool Valid() const override;

private:
    bool mReadMode;
    int mFileId;
    Channel* mChannel;

    static log4cpp::Category& sLog;
};

// A new buffer holding the whole remote file (a local file buffer on localName,
// or a memory buffer when localName is empty), or null. The caller owns it.
IOBuffer* ReadIOBufferFromChannel(Channel* channel, std::string remoteName, std::string localName);

} // namespace Util
} // namespace Oskavi
