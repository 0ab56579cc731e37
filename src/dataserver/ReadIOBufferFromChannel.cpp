#include "dataserver/Channel.h"
#include "dataserver/IOBufferChannel.h"
#include "foundation/IOBufferFile.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <cstdio>
#include <memory>

namespace Oskavi {
namespace Util {

namespace {

// Why a request got no reply (a negative result of SendRequest): the channel
// logs a closed connection at DEBUG only, so a copy that ends this way says so.
const char* NoReplyReason(int result)
{
    return result == Channel::sServerClosedConnection ? "the server closed the connection"
                                                      : "no reply";
}

} // namespace

IOBuffer* ReadIOBufferFromChannel(Channel* channel, std::string name, std::string localName)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Util.ReadIOBufferFromChannel");
    if (!channel)
        return nullptr;
    if (!Channel::CheckQuotedValue(name, "the file name"))
        return nullptr;
    const int openLength = channel->FormatRequest("openfilebuffer \"%s\" 1", name.c_str());
    const int opened = openLength < 0 ? -1 : channel->SendRequest(openLength);
    // An error reply has been logged by the channel already.
    if (opened < 0 || channel->IsErrorReply(opened)) {
        if (openLength >= 0 && opened < 0)
            LOG_ERROR(sLog, "ReadIOBufferFromChannel: cannot open " << NameShownInMessage(name)
                                                                    << " (" << NoReplyReason(opened)
                                                                    << ")");
        return nullptr;
    }
    int handle = 0;
    long long size = 0;
    if (std::sscanf(channel->Payload(), "%d %lld", &handle, &size) != 2) {
        handle = 0;
        size = 0;
    }
    LOG_DEBUG(sLog, NameShownInMessage(name) << ", id=" << handle << ", size=" << size << " from "
                                             << channel->GetServerInfo());

    // The size comes from the server: it is checked before it sizes anything.
    const long long limit = Channel::Settings().mMaxCopyBytes;
    bool failed = size < 0 || (localName.empty() && size > limit);
    if (failed)
        LOG_ERROR(sLog, "ReadIOBufferFromChannel: " << NameShownInMessage(name) << " announced "
                                                    << size << " bytes, outside 0.." << limit);

    std::unique_ptr<IOBuffer> target;
    if (!failed) {
        if (localName.empty())
            target.reset(new IOBuffer(size));
        else
            target.reset(new IOBufferFile(localName, false, false, false));
        failed = !target->Valid();
    }

    bool connectionLost = false;
    long long total = 0;
    while (!failed && total < size) {
        const int length = channel->FormatRequest("readfilebuffer %d %d", handle, Channel::sPayloadLength);
        const int r = length < 0 ? -1 : channel->SendRequest(length);
        connectionLost = r < 0;
        if (channel->IsErrorReply(r)) {
            failed = true;
            break;
        }
        // The copy must be the whole file: an early end, or bytes beyond the
        // size announced, make it a failure rather than a wrong file.
        if (r < 0) {
            LOG_ERROR(sLog, "ReadIOBufferFromChannel: "
                                << NameShownInMessage(name) << " ended after " << total << " of "
                                << size << " bytes (" << NoReplyReason(r) << ")");
            failed = true;
            break;
        }
        if (r == 0 || r > size - total) {
            LOG_ERROR(sLog, "ReadIOBufferFromChannel: "
                                << NameShownInMessage(name) << " ended after " << total << " of "
                                << size << " bytes"
                                << (r == 0 ? "" : " (more bytes than announced)"));
            failed = true;
            break;
        }
        if (target->Write(channel->Payload(), r) != r) {
            LOG_ERROR(sLog, "ReadIOBufferFromChannel: cannot store "
                                << NameShownInMessage(name) << " after " << total << " bytes");
            failed = true;
            break;
        }
        total += r;
        LOG_DEBUG(sLog, "  wrote " << r << " bytes, total = " << total);
    }

    if (!connectionLost) {
        const int length = channel->FormatRequest("closefilebuffer %d", handle);
        if (length > 0)
            channel->SendRequest(length);
    }

    if (failed) {
        // A half-copied local file is not left behind to be taken for the file.
        if (target && !localName.empty()) {
            target.reset();
            std::remove(localName.c_str());
        }
        return nullptr;
    }
    if (localName.empty()) {
        target->SetPosition(0);
        return target.release();
    }
    // Closing the written file before it is opened again for reading.
    target.reset();
    return new IOBufferFile(localName, true, false, false);
}

} // namespace Util
} // namespace Oskavi
