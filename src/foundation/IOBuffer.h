#pragma once

// The byte stream that every reader and writer of the system works on: a size, a
// position and one virtual operation per kind of access. This class is itself
// the memory buffer (a fixed data area that never grows); IOBufferFile is the
// same stream over a local file and IOBufferChannel over a file on the data
// server. A memory or file buffer may be bound to a remote file, in which case
// its destructor sends the bytes written so far to that file.

#include <log4cpp/Category.hh>

#include <string>

namespace Oskavi {
namespace Util {

class Channel;

class IOBuffer
{
public:
    // A memory buffer of `size` bytes (contents not cleared), position 0. Not
    // valid when the area cannot be allocated.
    explicit IOBuffer(long long size);
    // Writes back to a bound remote file, frees the data area and removes the
    // temporary file, in that order.
    virtual ~IOBuffer();
    IOBuffer(const IOBuffer&) = delete;
    IOBuffer& operator=(const IOBuffer&) = delete;

    // The order of the virtual operations below is the order of the class's
    // table of virtual functions; derived buffers override the same slots.
    virtual bool Valid() const;
    // size - position; a position beyond the size is an ERROR and gives 0.
    virtual long long Available() const;
    virtual int AvailableInt32() const;
    virtual long long Size() const;
    // Sets the size only; the data area is not touched.
    virtual void SetSize(long long n);
    virtual long long Read(void* dst, long long n);
    // The next line without its line feed and without one trailing carriage return.
    virtual std::string ReadLine();
    virtual long long Gets(char* dst, long long n);
    // One number in text form ended by a blank, as NativeTypeWrite writes it.
    virtual void NativeTypeRead(char* value);
    virtual void NativeTypeRead(unsigned char* value);
    virtual void NativeTypeRead(short* value);
    virtual void NativeTypeRead(unsigned short* value);
    virtual void NativeTypeRead(int* value);
    virtual void NativeTypeRead(unsigned int* value);
    virtual void NativeTypeRead(long long* value);
    virtual void NativeTypeRead(unsigned long long* value);
    virtual void NativeTypeRead(float* value);
    virtual void NativeTypeRead(double* value);
    virtual long long Write(const void* src, long long n);
    // The text and a line feed; false when it had to be cut to fit.
    virtual bool Puts(const char* s);
    virtual bool Puts(const std::string& s);
    // The number in text form followed by one blank.
    virtual void NativeTypeWrite(char value);
    virtual void NativeTypeWrite(unsigned char value);
    virtual void NativeTypeWrite(short value);
    virtual void NativeTypeWrite(unsigned short value);
    virtual void NativeTypeWrite(int value);
    virtual void NativeTypeWrite(unsigned int value);
    virtual void NativeTypeWrite(long long value);
    virtual void NativeTypeWrite(unsigned long long value);
    virtual void NativeTypeWrite(float value);
    virtual void NativeTypeWrite(double value);
    // Refuses (ERROR, false) a position outside 0..size; the position then stays.
    virtual bool SetPosition(long long p);
    // position = p; the size grows to p when p lies beyond it.
    virtual void SetPositionAndSize(long long p);
    virtual long long GetPosition() const;
    virtual void Rewind();
    virtual void FastForward();
    // whence 0, 1, 2 as SEEK_SET, SEEK_CUR, SEEK_END; 0 on success, -1 when the
    // position is refused, -9 for any other whence.
    virtual int Seek(long long offset, int whence);
    // Completes what was written: a file buffer pushes its bytes to the file
    // and closes it (a staged file then takes its real name), and a buffer
    // bound to a remote file sends its contents there. False, after an ERROR,
    // when not every byte reached its place (a full disk shows only here).
    // Only deleting the buffer follows. A memory buffer has nothing to
    // complete and answers Valid().
    virtual bool Close();
    // The name of the file the buffer reads or writes, for messages; empty for
    // a memory buffer.
    virtual std::string GetFileName() const;
    // GetFileName, or "a memory buffer" where it is empty: what a reader's
    // message names as the place of damaged data.
    std::string GetNameForMessages() const;

    // Reads one zlib-compressed block of a raw array file at the position into
    // dst (at most capacity bytes); returns the bytes produced, 0 on refusal.
    long long ReadZlib(void* dst, long long capacity);

    // Sends the bytes from the start to the position to the bound remote file;
    // false when the file could not be opened or was not written whole. Only
    // the destructors call it.
    bool WriteIOBufferToChannel();

    // Binds the buffer to a remote file: deleting it sends its contents there and
    // then removes the local temporary file tmpName (none when empty).
    void BindToChannel(Channel* channel, const std::string& remoteName, const std::string& tmpName);

protected:
    // Runs the write-back of a bound buffer and lets go of its channel; the
    // destructors and Close call it while the buffer's own operations still
    // apply. False when the write-back failed; true for an unbound buffer.
    bool WriteBackAndUnbind();

    // An empty base for derived buffers: no data, size 0, position 0, unbound.
    IOBuffer();

    // The memory form of the native-type text operations, one instance per type.
    template <class T>
    void DoNativeTypeWrite(T value);
    template <class T>
    void DoNativeTypeRead(T* value);

    // Bytes of the data area from the position up to the end of the stream; never
    // more than the area holds, whatever the size was set to.
    long long StoredAfterPosition() const;

    char* mData;
    long long mSize;
    long long mPosition;
    Channel* mBoundChannel;
    std::string mRemoteFileName;
    std::string mTmpFileName;
    // Bytes allocated for mData: the size may be set beyond it, but memory
    // accesses must stay inside it.
    long long mDataCapacity;
    // The memory buffer's data area could not be allocated.
    bool mAllocationFailed;

    static log4cpp::Category& sLog;
};

} // namespace Util
} // namespace Oskavi
