/*
 * Sends the written contents of a bound IOBuffer to a remote file buffer using three requests.
 * First, openfilebuffer with the quoted remote name returns a handle. Next, each writefilebuffer
 * request carries that handle, followed by raw bytes in the same payload. Finally, closefilebuffer
 * ends the transfer. FormatRequest writes each request's text into the channel's payload and
 * returns its length; SendRequest sends it, and the reply is read back from that same payload.
 */
#include "dataserver/Channel.h"
#include "foundation/IOBuffer.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cstdio>

namespace Oskavi {
namespace Util {

bool IOBuffer::WriteIOBufferToChannel()
{
    Channel* channel = mBoundChannel;
    if (!channel) {
        LOG_ERROR(sLog, "WriteIOBufferToChannel: no channel for ["
                            << NameShownInMessage(mRemoteFileName) << "]");
        return false;
    }
    // The bytes written so far are the contents to send.
    SetSize(GetPosition());

    // A name that fails the quoting check is never formatted. In that case -1 marks a failed open,
    // just as a negative format length does.
    const int openLength = Channel::CheckQuotedValue(mRemoteFileName, "the remote file name")
                               ? channel->FormatRequest("openfilebuffer \"%s\" 0", mRemoteFileName.c_str())
                               : -1;
    // A negative SendRequest result means the exchange itself failed, which is kept apart from an
    // error reply.
    const int opened = openLength < 0 ? -1 : channel->SendRequest(openLength);
    int handle = -1;
    long long size = 0;
    // sscanf returns less than 1 when the reply does not begin with a number for the handle.
    if (opened < 0 || channel->IsErrorReply(opened) ||
        std::sscanf(channel->Payload(), "%d %lld", &handle, &size) < 1) {
        LOG_ERROR(sLog, "WriteIOBufferToChannel: open failed for ["
                            << NameShownInMessage(mRemoteFileName) << "]");
        return false;
    }
    LOG_DEBUG(sLog, NameShownInMessage(mRemoteFileName) << ", id = " << handle);

    // Rewinds so that Read starts at the first byte; Available then counts the bytes still to
    // send.
    SetPosition(0);
    bool written = true;
    bool connectionLost = false;
    long long total = 0;
    while (Available() > 0) {
        const int textLength = channel->FormatRequest("writefilebuffer %d", handle);
        if (textLength < 0) {
            written = false;
            break;
        }
        // Each chunk fills the payload after the request text. For example, if sPayloadLength were
        // 65536 and the text were 20 bytes, at most 65516 bytes would go in one request.
        const long long chunk = std::min<long long>(Available(), Channel::sPayloadLength - textLength);
        // The buffer's own Read: a file buffer reads back its file.
        if (Read(channel->Payload() + textLength, chunk) != chunk) {
            LOG_ERROR(sLog, "WriteIOBufferToChannel: cannot read back the contents for ["
                                << NameShownInMessage(mRemoteFileName) << "]");
            written = false;
            break;
        }
        const int r = channel->SendRequest(textLength + static_cast<int>(chunk));
        if (r < 0 || channel->IsErrorReply(r)) {
            LOG_ERROR(sLog, "WriteIOBufferToChannel: write failed for ["
                                << NameShownInMessage(mRemoteFileName) << "]");
            // Only a failed exchange counts as a lost connection. After an error reply the channel
            // still answers, so the close below is still sent.
            connectionLost = r < 0;
            written = false;
            break;
        }
        total += chunk;
        LOG_DEBUG(sLog, "  wrote " << chunk << " bytes, total = " << total);
    }

    // The close's reply is not checked, so the result reflects only the open and the writes.
    if (!connectionLost) {
        const int length = channel->FormatRequest("closefilebuffer %d", handle);
        if (length > 0)
            channel->SendRequest(length);
    }
    return written;
}

} // namespace Util
} // namespace Oskavi
