#pragma once

// The byte stream over a local file, read and written through the standard
// buffered file streams, or, for reading, loaded whole into memory when it is
// opened ("memory mode", in which it behaves as a memory buffer).
//
// A write buffer may be staged: it writes a file of its own beside the file
// it stands for, and only a successful Close moves that file onto the final
// name, so a write that fails half-way never leaves a truncated file there.

#include "foundation/IOBuffer.h"

#include <log4cpp/Category.hh>

#include <cstdio>
#include <string>

namespace Oskavi {
namespace Util {

class IOBufferFile : public IOBuffer
{
public:
    // Opens "rb" when readMode, else "r+b" when keepContents, else "w+b". The
    // caller checks Valid() and deletes the buffer when it is false.
    IOBufferFile(const std::string& name, bool readMode, bool useMemory, bool keepContents);
    // Writes back to a bound remote file while the file is still open, then
    // closes the file.
    ~IOBufferFile() override;

    bool Valid() const override;
    long long Read(void* dst, long long n) override;
    // Lines longer than the 1 MiB line area come back in parts, with an ERROR.
    std::string ReadLine() override;
    long long Gets(char* dst, long long n) override;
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
    // Writes at the position; the file grows past its end.
    long long Write(const void* src, long long n) override;
    bool Puts(const char* s) override;
    using IOBuffer::Puts;
    void NativeTypeWrite(char value) override;
    void NativeTypeWrite(unsigned char value) override;
    void NativeTypeWrite(short value) override;
    void NativeTypeWrite(unsigned short value) override;
    void NativeTypeWrite(int value) override;
    void NativeTypeWrite(unsigned int value) override;
    void NativeTypeWrite(long long value) override;
    void NativeTypeWrite(unsigned long long value) override;
    void NativeTypeWrite(float value) override;
    void NativeTypeWrite(double value) override;
    bool SetPosition(long long p) override;
    // Pushes the bytes written to the file and closes it; a staged file then
    // replaces the file of its final name. False after an ERROR when a byte
    // could not be stored or the file could not be moved; a staged file is
    // then removed and the final name keeps what it held.
    bool Close() override;
    std::string GetFileName() const override;

    // Stages this write buffer for finalName (see above). Deleting a staged
    // buffer without a successful Close removes its file.
    void StageFor(const std::string& finalName);

private:
    template <class T>
    void FileNativeTypeRead(T* value);
    template <class T>
    void FileNativeTypeWrite(T value);

    // Moves the file to the buffer position before a read, unless it stands
    // there already after a read or a seek (a seek would drop the stream's
    // read-ahead on every call).
    bool SeekForRead();
    // Moves the file to the buffer position before a write: the standard
    // streams need a seek between a read and a following write, and Rewind,
    // FastForward and SetPositionAndSize move only the buffer position.
    void SeekForWrite();
    // The buffer position follows the file after a read of unknown length.
    void TakeFilePosition();
    // The buffer position, and the size where it grows past it, follow a
    // write: by the bytes written when the write was complete, else to where
    // the file stands.
    void FollowWrite(long long written, bool complete);
    bool LoadIntoMemory();

    bool mReadMode;
    bool mUseMemory;
    FILE* mFile;
    std::string mFileName;
    // Staged: the name the file takes when Close succeeds; otherwise empty.
    std::string mFinalName;
    enum class Access
    {
        kSeek,
        kRead,
        kWrite
    };

    // Where the file stands, as far as this buffer moved it, and how it got
    // there: the standard streams need a seek between a read and a write.
    long long mFilePosition;
    Access mLastAccess;

    static log4cpp::Category& sLog;
};

} // namespace Util
} // namespace Oskavi
