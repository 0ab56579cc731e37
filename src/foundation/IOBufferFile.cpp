/*
 * Streams a local file through the IOBuffer interface. It works either directly through stdio or,
 * for reads with useMemory, by loading the whole file into the inherited data area and handing
 * every operation to IOBuffer. In the stdio form, mPosition is the logical position, mFilePosition
 * is where the stream stands, and mLastAccess is the last kind of access. SeekForRead and
 * SeekForWrite use these to reposition the stream when the kind of access changes or the two
 * positions differ. A file opened under a temporary name can be staged for a final name, which
 * Close gives it only when everything completed.
 */
#include "foundation/IOBufferFile.h"

#include "foundation/File.h"
#include "foundation/Log.h"
#include "foundation/NativeTypeText.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

namespace Oskavi {
namespace Util {

namespace {

// One line area for every file buffer's ReadLine; the operation is therefore
// not re-entrant (the system reads files on one thread).
const int kLineArea = 1048576;
char gReadLineArea[kLineArea];

} // namespace

log4cpp::Category& IOBufferFile::sLog = Oskavi::GetLogCategory("Oskavi.Util.IOBufferFile");

// mUseMemory starts false and becomes true only in LoadIntoMemory; every failure below leaves
// mFile null, so Valid() is false and nothing is thrown.
IOBufferFile::IOBufferFile(const std::string& name, bool readMode, bool useMemory,
                           bool keepContents)
    : mReadMode(readMode), mUseMemory(false), mFile(nullptr), mFileName(name),
      mFilePosition(0), mLastAccess(Access::kSeek)
{
    // Loading into memory is only for reading an existing file, so a write-mode request is refused
    // before any file is opened.
    if (!readMode && useMemory) {
        LOG_ERROR(sLog, "useMemory not supported for write mode");
        return;
    }
    // In fopen terms, r+b keeps an existing file's contents and w+b creates or empties it; both
    // allow reading the file back, which a write-back to a bound remote file does.
    const char* mode = readMode ? "rb" : (keepContents ? "r+b" : "w+b");
    if (name.empty()) {
        LOG_ERROR(sLog, "Cannot open file; path is empty");
        return;
    }
    mFile = OpenFileNotFolder(name, mode);
    if (!mFile) {
        LOG_ERROR(sLog, "Failed to open (mode=" << mode << ") " << NameShownInMessage(name));
        return;
    }
    // A file just emptied by w+b keeps size 0 from the base constructor; otherwise the size is
    // measured at the end and the stream is put back at 0, where mFilePosition already says it is.
    if (readMode || keepContents) {
        const bool measured = fseeko(mFile, 0, SEEK_END) == 0;
        const off_t length = measured ? ftello(mFile) : -1;
        if (length < 0 || fseeko(mFile, 0, SEEK_SET) != 0) {
            LOG_ERROR(sLog, "Failed to determine the size of " << NameShownInMessage(name));
            std::fclose(mFile);
            mFile = nullptr;
            return;
        }
        mSize = length;
    }
    // A file that cannot be loaded is closed too, so that mFile and mData are both null.
    if (useMemory && !LoadIntoMemory()) {
        std::fclose(mFile);
        mFile = nullptr;
    }
}

// Reads the whole file into an area of exactly mSize bytes and closes the stream; after success
// mFile stays null and every operation goes to the memory base class.
bool IOBufferFile::LoadIntoMemory()
{
    if (mSize > 0) {
        mData = new (std::nothrow) char[mSize];
        if (!mData) {
            LOG_ERROR(sLog, "Cannot allocate " << mSize << " bytes for "
                                               << NameShownInMessage(mFileName));
            return false;
        }
        mDataCapacity = mSize;
        // A short read frees the area again, so that a partly filled area never passes as loaded.
        if (static_cast<long long>(std::fread(mData, 1, static_cast<size_t>(mSize), mFile)) !=
            mSize) {
            LOG_ERROR(sLog,
                      "Failed to read " << mSize << " bytes of " << NameShownInMessage(mFileName));
            delete[] mData;
            mData = nullptr;
            mDataCapacity = 0;
            return false;
        }
    } else {
        // An empty file still gives a valid (empty) memory buffer.
        mData = new char[1];
        mDataCapacity = 0;
    }
    std::fclose(mFile);
    mFile = nullptr;
    mUseMemory = true;
    return true;
}

IOBufferFile::~IOBufferFile()
{
    // The write-back reads this buffer's own file, so it runs before the close.
    WriteBackAndUnbind();
    // A failed close can only be logged here; the base destructor's own write-back call then finds
    // the buffer unbound and does nothing more.
    if (mFile && std::fclose(mFile) != 0)
        LOG_ERROR(sLog, "Failed to complete " << NameShownInMessage(mFileName));
    mFile = nullptr;
    // A staged file that was never completed is no result.
    if (!mFinalName.empty())
        std::remove(mFileName.c_str());
}

// From now on the file under mFileName is temporary: a complete Close renames it to finalName, and
// a failed Close or the destructor removes it.
void IOBufferFile::StageFor(const std::string& finalName)
{
    mFinalName = finalName;
}

bool IOBufferFile::Close()
{
    // In memory mode there is no stream to flush; the base Close writes back a bound buffer and
    // answers Valid().
    if (mUseMemory)
        return IOBuffer::Close();
    // A second Close, or one on a buffer whose file never opened, finds no stream and reports
    // failure.
    if (!mFile)
        return false;
    // The write-back runs while the stream is still open, as in the destructor.
    bool complete = WriteBackAndUnbind();
    // Buffered bytes reach the disk only here: a full disk shows in the flush.
    if (!mReadMode && (std::fflush(mFile) != 0 || std::ferror(mFile)))
        complete = false;
    if (std::fclose(mFile) != 0)
        complete = false;
    mFile = nullptr;
    if (!complete)
        LOG_ERROR(sLog, "Failed to complete " << NameShownInMessage(mFileName));
    // Without staging the outcome is final here. With staging, the rename happens only when every
    // step succeeded, and any failure, the rename's included, removes the temporary file.
    if (mFinalName.empty())
        return complete;
    if (complete && std::rename(mFileName.c_str(), mFinalName.c_str()) != 0) {
        LOG_ERROR(sLog, "Failed to move " << NameShownInMessage(mFileName) << " to "
                                          << NameShownInMessage(mFinalName) << ": "
                                          << std::strerror(errno));
        complete = false;
    }
    if (!complete)
        std::remove(mFileName.c_str());
    // Cleared so that the destructor does not remove mFileName a second time.
    mFinalName.clear();
    return complete;
}

std::string IOBufferFile::GetFileName() const
{
    return mFileName;
}

// After a successful Close the stream form is no longer valid, since mFile is null.
bool IOBufferFile::Valid() const
{
    return mUseMemory ? mData != nullptr : mFile != nullptr;
}

// C stdio requires a positioning call between a write and a following read on one stream, so a
// read after a write always seeks, even at the same position. A failed seek returns false and
// leaves mLastAccess and mFilePosition unchanged.
bool IOBufferFile::SeekForRead()
{
    if (mLastAccess == Access::kWrite || mFilePosition != mPosition) {
        if (fseeko(mFile, mPosition, SEEK_SET) != 0)
            return false;
        mFilePosition = mPosition;
    }
    mLastAccess = Access::kRead;
    return true;
}

// The same rule for a write after a read; a failed seek is not reported, and mFilePosition then
// keeps its old value.
void IOBufferFile::SeekForWrite()
{
    if (mLastAccess == Access::kRead || mFilePosition != mPosition) {
        if (fseeko(mFile, mPosition, SEEK_SET) == 0)
            mFilePosition = mPosition;
    }
    mLastAccess = Access::kWrite;
}

// Used after stdio calls whose byte count is not known here (fgets, fscanf, an incomplete write).
// When ftello fails the old position stays; both positions are declared equal either way.
void IOBufferFile::TakeFilePosition()
{
    const off_t position = ftello(mFile);
    if (position >= 0)
        mPosition = position;
    mFilePosition = mPosition;
}

// A complete write moves the position by written and grows the size with it: 10 bytes at position
// 95 of a 100-byte file give position 105 and size 105. An incomplete one takes the position from
// the stream and grows the size only to that.
void IOBufferFile::FollowWrite(long long written, bool complete)
{
    if (!complete) {
        TakeFilePosition();
        SetPositionAndSize(mPosition);
        return;
    }
    SetPositionAndSize(mPosition + written);
    mFilePosition = mPosition;
}

long long IOBufferFile::Read(void* dst, long long n)
{
    if (mUseMemory)
        return IOBuffer::Read(dst, n);
    // Limited to size minus position, so a read never goes past the size measured at opening or
    // grown by writes.
    const long long m = std::min(n, Available());
    if (m < 1 || !mFile || !SeekForRead())
        return 0;
    const long long got =
        static_cast<long long>(std::fread(dst, 1, static_cast<size_t>(m), mFile));
    // The file now stands right after the bytes read.
    mPosition += got;
    mFilePosition = mPosition;
    return got;
}

std::string IOBufferFile::ReadLine()
{
    if (mUseMemory)
        return IOBuffer::ReadLine();
    if (!mFile || !SeekForRead())
        return std::string();
    const long long start = mPosition;
    gReadLineArea[0] = '\n';
    const char* got = std::fgets(gReadLineArea, kLineArea - 1, mFile);
    TakeFilePosition();
    if (!got)
        return std::string();
    // fgets stops at kLineArea - 2 bytes; a line that has not ended there (no
    // line feed read, and the file goes on) is longer than the area.
    const long long consumed = mPosition - start;
    if (consumed >= kLineArea - 2 && gReadLineArea[consumed - 1] != '\n' && mPosition < mSize)
        LOG_ERROR(sLog, "[ReadLine]: line larger than buffer");
    // The line ends at the first carriage return, line feed or zero byte, so "ab\r\n" gives "ab";
    // unlike the memory form, a carriage return inside the line also ends it.
    const size_t length = std::strcspn(gReadLineArea, "\r\n");
    return std::string(gReadLineArea, length);
}

long long IOBufferFile::Gets(char* dst, long long n)
{
    if (mUseMemory)
        return IOBuffer::Gets(dst, n);
    // Returns m, the bytes allowed, not the bytes fgets stored. With n = 5, at most 4 characters
    // and a zero are stored, and a line feed that was read stays in dst, unlike in the memory
    // form.
    const long long m = std::min(n, Available());
    if (m < 1 || !mFile || !SeekForRead())
        return 0;
    // fgets takes an int limit, so larger counts are held at INT_MAX.
    const int limit = static_cast<int>(std::min(m, static_cast<long long>(INT_MAX)));
    if (!std::fgets(dst, limit, mFile))
        dst[0] = '\0';
    TakeFilePosition();
    return m;
}

// The position afterwards is taken from the stream, wherever fscanf stopped; a failed parse, or a
// buffer without a stream, stores 0.
template <class T>
void IOBufferFile::FileNativeTypeRead(T* value)
{
    if (mUseMemory) {
        IOBuffer::NativeTypeRead(value);
        return;
    }
    using Text = NativeTypeText<T>;
    typename Text::ReadAs parsed = 0;
    if (mFile && SeekForRead()) {
        if (std::fscanf(mFile, Text::ReadFormat(), &parsed) != 1)
            parsed = 0;
        TakeFilePosition();
    }
    *value = static_cast<T>(parsed);
}

void IOBufferFile::NativeTypeRead(char* value) { FileNativeTypeRead(value); }
void IOBufferFile::NativeTypeRead(unsigned char* value) { FileNativeTypeRead(value); }
void IOBufferFile::NativeTypeRead(short* value) { FileNativeTypeRead(value); }
void IOBufferFile::NativeTypeRead(unsigned short* value) { FileNativeTypeRead(value); }
void IOBufferFile::NativeTypeRead(int* value) { FileNativeTypeRead(value); }
void IOBufferFile::NativeTypeRead(unsigned int* value) { FileNativeTypeRead(value); }
void IOBufferFile::NativeTypeRead(long long* value) { FileNativeTypeRead(value); }
void IOBufferFile::NativeTypeRead(unsigned long long* value) { FileNativeTypeRead(value); }
void IOBufferFile::NativeTypeRead(float* value) { FileNativeTypeRead(value); }
void IOBufferFile::NativeTypeRead(double* value) { FileNativeTypeRead(value); }

// Unlike Read, a file write is not limited by Available: it may run past the size, and FollowWrite
// then grows the size.
long long IOBufferFile::Write(const void* src, long long n)
{
    // A buffer loaded into memory has no file to write to; it takes writes as a
    // memory buffer does, inside its data area.
    if (mUseMemory)
        return IOBuffer::Write(src, n);
    if (n < 1 || !mFile)
        return 0;
    SeekForWrite();
    const long long written =
        static_cast<long long>(std::fwrite(src, 1, static_cast<size_t>(n), mFile));
    if (written != n)
        LOG_ERROR(sLog, "Bytes written to file (" << written << ") differs from bytes to write ("
                                                  << n << ")");
    // After a short write the position is the one the stream actually reached, so the next
    // operation starts after the bytes that did get written.
    FollowWrite(written, written == n);
    return written;
}

// fprintf counts the line feed, so "abc" advances the position by 4; a negative result is treated
// as incomplete. Unlike the memory form the text is never cut, so true only says fprintf
// succeeded.
bool IOBufferFile::Puts(const char* s)
{
    if (mUseMemory)
        return IOBuffer::Puts(s);
    if (!mFile)
        return false;
    SeekForWrite();
    const int written = std::fprintf(mFile, "%s\n", s);
    FollowWrite(written, written >= 0);
    return written >= 0;
}

// The text goes straight to the stream with no work-area limit, and the position follows fprintf's
// count as in Puts.
template <class T>
void IOBufferFile::FileNativeTypeWrite(T value)
{
    if (mUseMemory) {
        IOBuffer::NativeTypeWrite(value);
        return;
    }
    if (!mFile)
        return;
    using Text = NativeTypeText<T>;
    SeekForWrite();
    const int written =
        std::fprintf(mFile, Text::WriteFormat(), static_cast<typename Text::PrintAs>(value));
    FollowWrite(written, written >= 0);
}

void IOBufferFile::NativeTypeWrite(char value) { FileNativeTypeWrite(value); }
void IOBufferFile::NativeTypeWrite(unsigned char value) { FileNativeTypeWrite(value); }
void IOBufferFile::NativeTypeWrite(short value) { FileNativeTypeWrite(value); }
void IOBufferFile::NativeTypeWrite(unsigned short value) { FileNativeTypeWrite(value); }
void IOBufferFile::NativeTypeWrite(int value) { FileNativeTypeWrite(value); }
void IOBufferFile::NativeTypeWrite(unsigned int value) { FileNativeTypeWrite(value); }
void IOBufferFile::NativeTypeWrite(long long value) { FileNativeTypeWrite(value); }
void IOBufferFile::NativeTypeWrite(unsigned long long value) { FileNativeTypeWrite(value); }
void IOBufferFile::NativeTypeWrite(float value) { FileNativeTypeWrite(value); }
void IOBufferFile::NativeTypeWrite(double value) { FileNativeTypeWrite(value); }

// An unchanged position returns at once, with no seek and mLastAccess untouched, so that a switch
// between reading and writing still gets its seek.
bool IOBufferFile::SetPosition(long long p)
{
    if (p == mPosition)
        return true;
    if (mUseMemory || !mFile)
        return IOBuffer::SetPosition(p);
    // The stream moves first. fseeko accepts a place beyond the end of a file, so a p above the
    // size fails only the base check, after which the stream is put back; a negative p fails here
    // with no ERROR.
    if (fseeko(mFile, p, SEEK_SET) != 0)
        return false;
    // kSeek is neither read nor write, so after this seek the next access of either kind needs no
    // extra seek while the positions match.
    mLastAccess = Access::kSeek;
    mFilePosition = p;
    if (IOBuffer::SetPosition(p))
        return true;
    // Refused: the file goes back to where the buffer says it is.
    if (fseeko(mFile, mPosition, SEEK_SET) == 0)
        mFilePosition = mPosition;
    return false;
}

} // namespace Util
} // namespace Oskavi
