#pragma once

// The byte stream over a file on the data server: every read, write and seek
// is a request on a channel, and nothing is kept on this side but the size and
// the position. Also the two whole-file copies that move remote files in bulk:
// ReadIOBufferFromChannel here, and IOBuffer::WriteIOBufferToChannel, which the
// destructor of a buffer bound to a remote file runs.

#include "foundation/IOBuffer.h"

#include <log4cpp/Category.hh>

#include <string>

namespace Oskavi {
namespace Util {

class Channel;

class IOBufferChannel : public IOBuffer
{
public:
    // Opens the remote file name for reading or writing on channel, or on the
    // pool's channel for the options dataServer and passwordFile when channel
    // is null. Open when Valid() is true.
    IOBufferChannel(const std::string& name, bool readMode, Channel* channel);
    // Closes the remote file.
    ~IOBufferChannel() override;

    bool Valid() const override;
    // In requests of up to 10 MiB; 0 with the position unchanged on a failure.
    long long Read(void* buffer, long long n) override;
    // Lines longer than 16 KiB come back in parts, with an ERROR.
    std::string ReadLine() override;
    // Up to n bytes of one line; the newline is consumed, not copied, and no
    // zero byte is added.
    long long Gets(char* buffer, long long n) override;
    void NativeTypeRead(char* value) override;
    void NativeTypeRead(unsigned char* value) override;
    void NativeTypeRead(short* value) override;
    void NativeTypeRead(unsigned short* value) override;
    void NativeTypeRead(int* value) override;
    void NativeTypeRead(unsigned int* value) override;
    void NativeTypeRead(long long* value) override;
    void NativeTypeRead(unsigned long long* value) override;
    void NativeTypeRead(float* value) override;
    void NativeTypeRead(double* value) override;
    // Returns the bytes the server took; the position moves by n whatever.
    long long Write(const void* buffer, long long n) override;
    bool Puts(const char* text) override;
    using IOBuffer::Puts;
    // NativeTypeWrite is the memory buffer's: it formats the number and sends
    // the text through Write.
    // Moves the remote file's position; no request when p is the position.
    bool SetPosition(long long p) override;
    // The remote file's name, as it was opened.
    std::string GetFileName() const override;

private:
    template <class T>
    void DoNativeTypeRead(T* value);
    // Sends the seek for p; the position the server reports, or -1.
    long long SeekRemote(long long p);

    std::string mFileName;
    int mFileId;
    Channel* mChannel;

    static log4cpp::Category& sLog;
};

// A new buffer holding the whole remote file: a local file buffer reading
// localName, or a memory buffer when localName is empty; null when the file
// cannot be copied whole. The caller owns it.
IOBuffer* ReadIOBufferFromChannel(Channel* channel, std::string name, std::string localName);

} // namespace Util
} // namespace Oskavi
