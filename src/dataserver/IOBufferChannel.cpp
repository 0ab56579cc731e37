/*
 * Presents a remote file on the data server as an IOBuffer. The constructor opens the file with an
 * openfilebuffer request and keeps the handle and size from the reply; every later read, write and
 * seek is a request carrying that handle. Gets, ReadLine and the native-type reads all go through
 * Read. They read ahead, then move the position back to just past what they used, through
 * SetPosition, which asks the server to seek only when the position changes. When no channel is
 * given, one comes from the pool; AddUser holds it until the destructor closes the handle and
 * releases it.
 */
#include "dataserver/IOBufferChannel.h"

#include "dataserver/Channel.h"
#include "dataserver/ChannelPool.h"
#include "foundation/CmdOptions.h"
#include "foundation/Log.h"
#include "foundation/NativeTypeText.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Oskavi {
namespace Util {

namespace {

// The line area of ReadLine, one per process (the system reads on one thread).
const int kLineArea = 16384;
// ReadLine copies the line into a string before it returns, so nothing in this area is needed
// between calls.
char gChannelLineArea[kLineArea];

// The largest native-type text read at once.
const int kNativeTextArea = 1024;

} // namespace

log4cpp::Category& IOBufferChannel::sLog = Oskavi::GetLogCategory("Oskavi.Util.IOBufferChannel");

IOBufferChannel::IOBufferChannel(const std::string& name, bool readMode, Channel* channel)
    : mFileName(name), mFileId(-1), mChannel(channel)
{
    if (!mChannel) {
        const CmdOptions* options = CmdOptions::GetInstance();
        mChannel = ChannelPool::Instance()->Get(options->GetString("dataServer", ""),
                                                options->GetString("passwordFile", ""));
        if (!mChannel)
            return;
    }
    // The channel stays alive for this buffer even when the pool lets it go.
    Channel::AddUser(mChannel);

    // Example: the reply "7 1024" gives handle 7 and size 1024. In write mode the reply "7" alone
    // is enough, since only one field is needed there.
    const int length = Channel::CheckQuotedValue(name, "the file name")
                           ? mChannel->FormatRequest("openfilebuffer \"%s\" %d", name.c_str(), readMode ? 1 : 0)
                           : -1;
    const int r = length < 0 ? -1 : mChannel->SendRequest(length);
    int handle = -1;
    long long size = 0;
    const int fields = r < 0 || mChannel->IsErrorReply(r)
                           ? 0
                           : std::sscanf(mChannel->Payload(), "%d %lld", &handle, &size);
    // A reply without a handle, or with a size that no file has, opens nothing.
    if (fields < 1 || handle == -1 || (readMode && (fields < 2 || size < 0))) {
        LOG_ERROR(sLog, "Failed to open " << NameShownInMessage(name));
        return;
    }
    mFileId = handle;
    if (readMode) {
        mSize = size;
        LOG_DEBUG(sLog, NameShownInMessage(name) << ", id = " << mFileId << ", size = " << mSize);
    } else {
        LOG_DEBUG(sLog, NameShownInMessage(name) << ", id = " << mFileId);
    }
}

IOBufferChannel::~IOBufferChannel()
{
    // A buffer that never opened sends no close request, and after the close mFileId is -1 again.
    if (mFileId != -1) {
        const int length = mChannel->FormatRequest("closefilebuffer %d", mFileId);
        if (length > 0)
            mChannel->SendRequest(length);
        mFileId = -1;
    }
    Channel::RemoveUser(mChannel);
}

bool IOBufferChannel::Valid() const
{
    return mFileId != -1;
}

long long IOBufferChannel::SeekRemote(long long p)
{
    // Returns the position parsed from the server's reply. An unsent request, an error reply or an
    // unparsable reply all give -1.
    const int length = mChannel->FormatRequest("seekfilebuffer %d %lld %d", mFileId, p, 0);
    const int r = length < 0 ? -1 : mChannel->SendRequest(length);
    long long position = -1;
    if (r < 0 || mChannel->IsErrorReply(r) || std::sscanf(mChannel->Payload(), "%lld", &position) != 1)
        return -1;
    return position;
}

bool IOBufferChannel::SetPosition(long long p)
{
    if (p == mPosition)
        return true;
    // A position the buffer refuses is never sent: the server's position must
    // stay where this buffer believes it is.
    if (mFileId == -1 || p < 0 || p > mSize)
        return IOBuffer::SetPosition(p);
    const long long position = SeekRemote(p);
    if (position < 0) {
        LOG_ERROR(sLog, "Failed to seek");
        return false;
    }
    return IOBuffer::SetPosition(position);
}

std::string IOBufferChannel::GetFileName() const
{
    return mFileName;
}

long long IOBufferChannel::Read(void* buffer, long long n)
{
    if (mFileId == -1 || n <= 0)
        return 0;
    char* target = static_cast<char*>(buffer);
    long long done = 0;
    bool failed = false;
    while (done < n) {
        // Each request asks for at most one payload, so 25 MiB with a 10 MiB payload is asked for
        // as 10, 10 and 5 MiB.
        const int asked = static_cast<int>(std::min<long long>(n - done, Channel::sPayloadLength));
        const int length = mChannel->FormatRequest("readfilebuffer %d %d", mFileId, asked);
        const int r = length < 0 ? -1 : mChannel->SendRequest(length);
        if (r < 0 || mChannel->IsErrorReply(r)) {
            failed = true;
            break;
        }
        if (r > asked) {
            // The server broke its word: what else it sent cannot be trusted.
            LOG_ERROR(sLog, "Read: " << mChannel->GetServerInfo() << " sent " << r << " bytes where "
                                     << asked << " were asked for");
            failed = true;
            break;
        }
        // A zero-byte reply means the end of the file, so a short count is returned as success.
        if (r == 0)
            break;
        std::memcpy(target + done, mChannel->Payload(), static_cast<size_t>(r));
        done += r;
    }
    if (failed) {
        // The server's position has moved over the chunks received before the
        // failure; it is put back where this buffer stands, so that the next
        // access starts at the right byte.
        if (done > 0)
            SeekRemote(mPosition);
        return 0;
    }
    // Reading moved the server by done bytes while mPosition stayed put. This call records the new
    // position, and when done is not zero it also sends a seek to where the server already stands.
    SetPosition(mPosition + done);
    return done;
}

long long IOBufferChannel::Write(const void* buffer, long long n)
{
    if (mFileId == -1 || n <= 0)
        return 0;
    const char* source = static_cast<const char*>(buffer);
    long long done = 0;
    while (done < n) {
        // The request text is formatted again on each round because the data of the previous chunk
        // sit right after it in the same payload area.
        const int textLength = mChannel->FormatRequest("writefilebuffer %d", mFileId);
        if (textLength < 0)
            break;
        // Text, zero and data together never exceed the 10 MiB payload.
        const long long chunk = std::min<long long>(n - done, Channel::sPayloadLength - textLength);
        std::memcpy(mChannel->Payload() + textLength, source + done, static_cast<size_t>(chunk));
        const int r = mChannel->SendRequest(textLength + static_cast<int>(chunk));
        if (r < 0 || mChannel->IsErrorReply(r))
            break;
        done += chunk;
    }
    SetPositionAndSize(mPosition + n);
    return done;
}

long long IOBufferChannel::Gets(char* buffer, long long n)
{
    const long long k = std::min(Available(), n);
    if (k <= 0)
        return 0;
    const long long start = mPosition;
    // Example: reading "ab\ncd" finds the newline at 2, so the position moves to start+3 and 2 is
    // returned.
    const long long got = Read(buffer, k);
    const void* newline = got > 0 ? std::memchr(buffer, '\n', static_cast<size_t>(got)) : nullptr;
    if (newline) {
        const long long i = static_cast<const char*>(newline) - buffer;
        SetPosition(start + i + 1);
        return i;
    }
    // Only the bytes that arrived count, so a short read never hands back
    // bytes that were not filled.
    SetPosition(start + got);
    return got;
}

std::string IOBufferChannel::ReadLine()
{
    const long long start = mPosition;
    const long long asked = std::min<long long>(Available() + 1, kLineArea);
    const long long got = Read(gChannelLineArea, asked);
    const void* newline = got > 0 ? std::memchr(gChannelLineArea, '\n', static_cast<size_t>(got)) : nullptr;
    long long length = got;
    if (newline) {
        length = static_cast<const char*>(newline) - gChannelLineArea;
        SetPosition(start + length + 1);
    } else {
        // A full area with no newline means the line was cut; the next call returns the rest.
        if (got == kLineArea)
            LOG_ERROR(sLog, "[ReadLine]: line larger than buffer");
        SetPosition(start + got);
    }
    // A trailing carriage return is dropped, so "abc\r\n" gives "abc".
    if (length > 0 && gChannelLineArea[length - 1] == '\r')
        --length;
    return std::string(gChannelLineArea, static_cast<size_t>(length));
}

bool IOBufferChannel::Puts(const char* text)
{
    std::string line(text);
    line += '\n';
    // The result of Write is not checked, so Puts reports true even when the server took fewer
    // bytes.
    Write(line.data(), static_cast<long long>(line.size()));
    return true;
}

template <class T>
void IOBufferChannel::DoNativeTypeRead(T* value)
{
    using Text = NativeTypeText<T>;
    char area[kNativeTextArea + 1];
    const long long start = mPosition;
    const long long got = Read(area, kNativeTextArea);
    // got is at most kNativeTextArea, so the terminator always fits in the extra byte.
    area[got] = '\0';
    long long k = got;
    // When the text starts with a blank, k stays 0 and only that blank is consumed. With no blank
    // after the first byte, everything read counts as the token.
    if (got == 0 || area[0] == ' ') {
        k = 0;
    } else {
        const void* blank = std::memchr(area + 1, ' ', static_cast<size_t>(got - 1));
        if (blank)
            k = static_cast<const char*>(blank) - area;
    }
    // Nothing to parse stores 0.
    typename Text::ReadAs parsed = 0;
    if (std::sscanf(area, Text::ReadFormat(), &parsed) != 1)
        parsed = 0;
    *value = static_cast<T>(parsed);
    // Example: reading "42 17" finds the blank at 2, stores 42 and moves the position to start+3,
    // just past the blank.
    SetPosition(start + k + 1);
    if (got == 0)
        LOG_ERROR(sLog, "DoNativeTypeRead read 0 bytes");
}

// Each overload passes its pointer to DoNativeTypeRead, which parses with that type's
// NativeTypeText format.
void IOBufferChannel::NativeTypeRead(char* value) { DoNativeTypeRead(value); }
void IOBufferChannel::NativeTypeRead(unsigned char* value) { DoNativeTypeRead(value); }
void IOBufferChannel::NativeTypeRead(short* value) { DoNativeTypeRead(value); }
void IOBufferChannel::NativeTypeRead(unsigned short* value) { DoNativeTypeRead(value); }
void IOBufferChannel::NativeTypeRead(int* value) { DoNativeTypeRead(value); }
void IOBufferChannel::NativeTypeRead(unsigned int* value) { DoNativeTypeRead(value); }
void IOBufferChannel::NativeTypeRead(long long* value) { DoNativeTypeRead(value); }
void IOBufferChannel::NativeTypeRead(unsigned long long* value) { DoNativeTypeRead(value); }
void IOBufferChannel::NativeTypeRead(float* value) { DoNativeTypeRead(value); }
void IOBufferChannel::NativeTypeRead(double* value) { DoNativeTypeRead(value); }

} // namespace Util
} // namespace Oskavi
