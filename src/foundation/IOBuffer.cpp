#include "foundation/IOBuffer.h"

#include "dataserver/Channel.h"
#include "foundation/Log.h"
#include "foundation/NativeTypeText.h"
#include "foundation/StringUtil.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace Oskavi {
namespace Util {

namespace {

// Size of the text work area of the native-type operations.
const int kNativeTextArea = 1024;

// The largest uncompressed piece the raw array writer produces.
const long long kZlibPiece = 16777216;

// a + b, held at the limits of long long instead of overflowing, so that a
// hostile offset ends as a refused position rather than undefined behaviour.
long long SaturatingAdd(long long a, long long b)
{
    long long sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? LLONG_MAX : LLONG_MIN;
    return sum;
}

} // namespace

log4cpp::Category& IOBuffer::sLog = Oskavi::GetLogCategory("Oskavi.Util.IOBuffer");

IOBuffer::IOBuffer()
    : mData(nullptr), mSize(0), mPosition(0), mBoundChannel(nullptr), mDataCapacity(0),
      mAllocationFailed(false)
{
}

IOBuffer::IOBuffer(long long size)
    : mData(nullptr), mSize(size), mPosition(0), mBoundChannel(nullptr), mDataCapacity(0),
      mAllocationFailed(false)
{
    if (size > 0)
        mData = new (std::nothrow) char[size];
    if (size < 0 || (size > 0 && !mData)) {
        // A size that cannot be held leaves an empty buffer that is not valid,
        // rather than ending the process.
        LOG_ERROR(sLog, "IOBuffer: cannot allocate " << size << " bytes");
        mSize = 0;
        mAllocationFailed = true;
        return;
    }
    mDataCapacity = size;
}

IOBuffer::~IOBuffer()
{
    WriteBackAndUnbind();
    delete[] mData;
    if (!mTmpFileName.empty())
        std::remove(mTmpFileName.c_str());
}

void IOBuffer::BindToChannel(Channel* channel, const std::string& remoteName,
                             const std::string& tmpName)
{
    // The buffer counts as a user of the channel until it is deleted, so that
    // the pool never frees a channel that a write-back still needs.
    Channel::AddUser(channel);
    Channel::RemoveUser(mBoundChannel);
    mBoundChannel = channel;
    mRemoteFileName = remoteName;
    mTmpFileName = tmpName;
}

bool IOBuffer::WriteBackAndUnbind()
{
    if (!mBoundChannel)
        return true;
    const bool sent = WriteIOBufferToChannel();
    Channel::RemoveUser(mBoundChannel);
    mBoundChannel = nullptr;
    return sent;
}

bool IOBuffer::Close()
{
    const bool sent = WriteBackAndUnbind();
    return Valid() && sent;
}

long long IOBuffer::StoredAfterPosition() const
{
    const long long end = std::min(mSize, mData ? mDataCapacity : 0LL);
    if (mPosition < 0 || mPosition >= end)
        return 0;
    return end - mPosition;
}

std::string IOBuffer::GetFileName() const
{
    return std::string();
}

std::string IOBuffer::GetNameForMessages() const
{
    const std::string name = GetFileName();
    return name.empty() ? "a memory buffer" : NameShownInMessage(name);
}

bool IOBuffer::Valid() const
{
    return !mAllocationFailed;
}

long long IOBuffer::Available() const
{
    const long long d = mSize - mPosition;
    if (d < 0) {
        LOG_ERROR(sLog, "Available: position beyond size");
        return 0;
    }
    return d;
}

int IOBuffer::AvailableInt32() const
{
    return static_cast<int>(std::min(Available(), static_cast<long long>(INT_MAX)));
}

long long IOBuffer::Size() const
{
    return mSize;
}

void IOBuffer::SetSize(long long n)
{
    mSize = n;
}

long long IOBuffer::Read(void* dst, long long n)
{
    const long long m = std::min({n, Available(), StoredAfterPosition()});
    if (m <= 0)
        return 0;
    std::memcpy(dst, mData + mPosition, static_cast<size_t>(m));
    mPosition += m;
    return m;
}

std::string IOBuffer::ReadLine()
{
    const long long m = std::min(Available(), StoredAfterPosition());
    if (m <= 0)
        return std::string();
    const char* start = mData + mPosition;
    const void* lineFeed = std::memchr(start, '\n', static_cast<size_t>(m));
    long long length = m;
    if (lineFeed) {
        length = static_cast<const char*>(lineFeed) - start;
        mPosition += length + 1;
    } else {
        mPosition += length;
    }
    if (length > 0 && start[length - 1] == '\r')
        --length;
    return std::string(start, static_cast<size_t>(length));
}

long long IOBuffer::Gets(char* dst, long long n)
{
    const long long m = std::min({n, Available(), StoredAfterPosition()});
    long long count = 0;
    if (m > 0) {
        const char* source = mData + mPosition;
        while (count < m && source[count] != '\n') {
            dst[count] = source[count];
            ++count;
        }
        mPosition += count;
    }
    // The line feed that ends the line is consumed but not copied.
    if (StoredAfterPosition() > 0 && mData[mPosition] == '\n')
        ++mPosition;
    return count;
}

long long IOBuffer::Write(const void* src, long long n)
{
    const long long m = std::min({n, Available(), StoredAfterPosition()});
    if (m <= 0)
        return 0;
    std::memcpy(mData + mPosition, src, static_cast<size_t>(m));
    SetPosition(mPosition + m);
    return m;
}

bool IOBuffer::Puts(const char* s)
{
    const long long length = static_cast<long long>(std::strlen(s));
    const long long a = std::min(Available(), StoredAfterPosition());
    if (length < a) {
        std::memcpy(mData + mPosition, s, static_cast<size_t>(length));
        mData[mPosition + length] = '\n';
        mPosition += length + 1;
        return true;
    }
    if (a <= 0)
        return false;
    // Cut to fill the buffer exactly, the line feed included.
    std::memcpy(mData + mPosition, s, static_cast<size_t>(a - 1));
    mData[mPosition + a - 1] = '\n';
    mPosition += a;
    return false;
}

bool IOBuffer::Puts(const std::string& s)
{
    return Puts(s.c_str());
}

template <class T>
void IOBuffer::DoNativeTypeWrite(T value)
{
    using Text = NativeTypeText<T>;
    char area[kNativeTextArea];
    const int length = std::snprintf(area, sizeof(area), Text::WriteFormat(),
                                     static_cast<typename Text::PrintAs>(value));
    if (length <= 0)
        return;
    Write(area, std::min(length, kNativeTextArea - 1));
}

template <class T>
void IOBuffer::DoNativeTypeRead(T* value)
{
    using Text = NativeTypeText<T>;
    // The token runs from the position to the next blank, and never past the
    // stored data: a token without a blank ends at the end of the data.
    const long long stored = std::min(Available(), StoredAfterPosition());
    const char* start = stored > 0 ? mData + mPosition : nullptr;
    const void* blank = start ? std::memchr(start, ' ', static_cast<size_t>(stored)) : nullptr;
    const long long length = blank ? static_cast<const char*>(blank) - start : stored;

    char area[kNativeTextArea];
    const long long copied = std::min(length, static_cast<long long>(kNativeTextArea - 1));
    if (copied > 0)
        std::memcpy(area, start, static_cast<size_t>(copied));
    area[copied] = '\0';

    // A token that holds no number stores 0.
    typename Text::ReadAs parsed = 0;
    if (std::sscanf(area, Text::ReadFormat(), &parsed) != 1)
        parsed = 0;
    *value = static_cast<T>(parsed);
    SetPosition(mPosition + length + (blank ? 1 : 0));
}

void IOBuffer::NativeTypeRead(char* value) { DoNativeTypeRead(value); }
void IOBuffer::NativeTypeRead(unsigned char* value) { DoNativeTypeRead(value); }
void IOBuffer::NativeTypeRead(short* value) { DoNativeTypeRead(value); }
void IOBuffer::NativeTypeRead(unsigned short* value) { DoNativeTypeRead(value); }
void IOBuffer::NativeTypeRead(int* value) { DoNativeTypeRead(value); }
void IOBuffer::NativeTypeRead(unsigned int* value) { DoNativeTypeRead(value); }
void IOBuffer::NativeTypeRead(long long* value) { DoNativeTypeRead(value); }
void IOBuffer::NativeTypeRead(unsigned long long* value) { DoNativeTypeRead(value); }
void IOBuffer::NativeTypeRead(float* value) { DoNativeTypeRead(value); }
void IOBuffer::NativeTypeRead(double* value) { DoNativeTypeRead(value); }

void IOBuffer::NativeTypeWrite(char value) { DoNativeTypeWrite(value); }
void IOBuffer::NativeTypeWrite(unsigned char value) { DoNativeTypeWrite(value); }
void IOBuffer::NativeTypeWrite(short value) { DoNativeTypeWrite(value); }
void IOBuffer::NativeTypeWrite(unsigned short value) { DoNativeTypeWrite(value); }
void IOBuffer::NativeTypeWrite(int value) { DoNativeTypeWrite(value); }
void IOBuffer::NativeTypeWrite(unsigned int value) { DoNativeTypeWrite(value); }
void IOBuffer::NativeTypeWrite(long long value) { DoNativeTypeWrite(value); }
void IOBuffer::NativeTypeWrite(unsigned long long value) { DoNativeTypeWrite(value); }
void IOBuffer::NativeTypeWrite(float value) { DoNativeTypeWrite(value); }
void IOBuffer::NativeTypeWrite(double value) { DoNativeTypeWrite(value); }

bool IOBuffer::SetPosition(long long p)
{
    if (p < 0 || p > mSize) {
        LOG_ERROR(sLog, "[SetPosition] Invalid position value: " << p);
        return false;
    }
    mPosition = p;
    return true;
}

void IOBuffer::SetPositionAndSize(long long p)
{
    mPosition = p;
    if (p > mSize)
        mSize = p;
}

long long IOBuffer::GetPosition() const
{
    return mPosition;
}

void IOBuffer::Rewind()
{
    mPosition = 0;
}

void IOBuffer::FastForward()
{
    mPosition = mSize;
}

int IOBuffer::Seek(long long offset, int whence)
{
    long long target;
    switch (whence) {
    case 0:
        target = offset;
        break;
    case 1:
        target = SaturatingAdd(GetPosition(), offset);
        break;
    case 2:
        target = SaturatingAdd(Size(), offset);
        break;
    default:
        return -9;
    }
    return SetPosition(target) ? 0 : -1;
}

long long IOBuffer::ReadZlib(void* dst, long long capacity)
{
    uint32_t nrPieces = 0;
    long long total = 0;
    if (Read(&nrPieces, sizeof(nrPieces)) != sizeof(nrPieces) ||
        Read(&total, sizeof(total)) != sizeof(total)) {
        LOG_ERROR(sLog, "ReadZlib: Truncated block header");
        return 0;
    }
    if (total < 0) {
        LOG_ERROR(sLog, "ReadZlib: Invalid uncompressed size " << total);
        return 0;
    }
    if (total > capacity) {
        LOG_ERROR(sLog, "ReadZlib: Buffer to small");
        return 0;
    }
    // Every piece starts with its 4-byte length, so a count that needs more
    // bytes than are left cannot be right.
    if (static_cast<long long>(nrPieces) * 4 > Available()) {
        LOG_ERROR(sLog, "ReadZlib: Invalid piece count " << nrPieces);
        return 0;
    }
    if (nrPieces == 0)
        return 0;

    // One scratch area for the compressed bytes of one piece, never larger than
    // the largest piece the writer produces. It grows to the largest piece met,
    // so files of many small pieces (one row each) do not pay for the maximum.
    const long long scratchSize = static_cast<long long>(compressBound(kZlibPiece)) + 32;
    std::unique_ptr<Bytef[]> scratch;
    long long scratchHeld = 0;

    long long remaining = total;
    long long produced = 0;
    Bytef* target = static_cast<Bytef*>(dst);
    for (uint32_t piece = 0; piece < nrPieces; ++piece) {
        int32_t length = 0;
        if (Read(&length, sizeof(length)) != sizeof(length)) {
            LOG_ERROR(sLog, "ReadZlib: Truncated block");
            return 0;
        }
        if (length < 0 || length > scratchSize) {
            LOG_ERROR(sLog, "ReadZlib: Invalid piece length " << length);
            return 0;
        }
        if (length > scratchHeld || !scratch) {
            const long long size = length > 0 ? length : 1;
            scratch.reset(new (std::nothrow) Bytef[size]);
            scratchHeld = scratch ? size : 0;
            if (!scratch) {
                LOG_ERROR(sLog, "ReadZlib: Cannot allocate " << length << " bytes");
                return 0;
            }
        }
        if (Read(scratch.get(), length) != length) {
            LOG_ERROR(sLog, "ReadZlib: Truncated block");
            return 0;
        }
        const long long want = std::min(remaining, kZlibPiece);
        uLongf got = static_cast<uLongf>(want);
        const int code = uncompress(target, &got, scratch.get(), static_cast<uLong>(length));
        long long advance = want;
        if (code == Z_OK) {
            advance = static_cast<long long>(got);
            produced += advance;
        } else {
            // A damaged piece counts no bytes, but its share of the output is
            // skipped so that the next piece lands where it belongs.
            LOG_ERROR(sLog, "ReadZlib: Decompression failed (" << length << " " << remaining << " "
                                                              << want << " " << code << ")");
        }
        target += advance;
        remaining -= advance;
    }
    return produced;
}

} // namespace Util
} // namespace Oskavi
