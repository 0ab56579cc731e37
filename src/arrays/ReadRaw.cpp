#include "arrays/ReadRaw.h"

#include "arrays/ArrayCreate.h"
#include "arrays/ArraySystem.h"
#include "arrays/HeaderPattern.h"
#include "arrays/RawArrayFormat.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

// What a header says about its record, and where the values start.
struct RawRecord
{
    long long mVersion = 0;
    long long mBinary = 0;
    long long mElemSize = 0;
    long long mWidth = 0;
    long long mHeight = 0;
    long long mNr = 0;
    long long mRowsPerBlock = 0;
    std::string mCompressor;
    long long mRowBytes = 0;
    long long mBlocksPerArray = 0;
};

// Whether count units of at least unitBytes each can start within the bytes
// left; the last one may be cut short (it is then reported as read short).
bool CountFitsData(long long count, long long unitBytes, long long available)
{
    if (count <= 1)
        return true;
    return count - 1 <= std::max(available, 0LL) / std::max(unitBytes, 1LL);
}

// Deflate makes at most this many bytes out of one compressed byte.
const long long kDeflateMaxRatio = 1032;

// Whether the compressed block at the position can give its wanted bytes,
// judged from its headers and piece lengths alone: the block says it holds
// them, its pieces are all there, and each piece is long enough to expand to
// its share. Leaves the position after the block.
bool CompressedBlockPresent(Util::IOBuffer* buf, long long wanted)
{
    std::uint32_t pieces = 0;
    long long total = 0;
    if (buf->Read(&pieces, sizeof(pieces)) != sizeof(pieces) ||
        buf->Read(&total, sizeof(total)) != sizeof(total) || total != wanted ||
        static_cast<long long>(pieces) * 4 > buf->Available())
        return false;
    long long remaining = total;
    for (std::uint32_t piece = 0; piece < pieces; ++piece) {
        std::int32_t length = 0;
        if (buf->Read(&length, sizeof(length)) != sizeof(length) || length < 0 ||
            length > buf->Available())
            return false;
        const long long share = std::min(remaining, kRawPieceBytes);
        if (length * kDeflateMaxRatio < share)
            return false;
        remaining -= share;
        buf->SetPosition(buf->GetPosition() + length);
    }
    return remaining == 0;
}

// Whether every compressed block of the record is there, checked before the
// destination is made: a few bytes declaring a huge array must not have it
// allocated. Sets recordEnd to the position after the last block, where the
// reading of the blocks ends too. Leaves the position where it was.
bool CompressedRecordPresent(Util::IOBuffer* buf, const RawRecord& r, long long dataStart,
                             long long* recordEnd)
{
    const long long back = buf->GetPosition();
    bool present = buf->SetPosition(dataStart);
    for (long long k = 0; present && k < r.mNr; ++k)
        for (long long y0 = 0; present && y0 < r.mHeight; y0 += r.mRowsPerBlock)
            present = CompressedBlockPresent(buf, std::min(r.mRowsPerBlock, r.mHeight - y0) *
                                                      r.mRowBytes);
    *recordEnd = buf->GetPosition();
    buf->SetPosition(back);
    return present;
}

// Whether all the values of the record follow, for the binary forms; logs why
// not. Plain values are counted; a short one is reported with the message of
// a short read, for the first array that falls short. Sets recordEnd to the
// position after the record's last byte.
bool BinaryRecordPresent(Util::IOBuffer* buf, const RawRecord& r, long long dataStart,
                         long long* recordEnd, log4cpp::Category& log)
{
    const long long available = std::max(buf->Size() - dataStart, 0LL);
    if (r.mRowsPerBlock >= 1) {
        if (CompressedRecordPresent(buf, r, dataStart, recordEnd))
            return true;
        LOG_ERROR(log, "Compressed blocks of " << r.mNr << " arrays of " << r.mWidth << " x "
                                               << r.mHeight << " are cut short or damaged");
        return false;
    }
    const long long arrayBytes = r.mRowBytes * r.mHeight;
    if (arrayBytes == 0 || r.mNr <= available / arrayBytes) {
        // The arrays were just seen to fit in the bytes available.
        *recordEnd = dataStart + r.mNr * arrayBytes;
        return true;
    }
    const long long whole = available / arrayBytes;
    LOG_ERROR(log, "read " << available - whole * arrayBytes << " bytes instead of "
                           << arrayBytes);
    return false;
}

// For a binary record that makes a whole file: whether the file ends where
// the record does. Bytes after it mean a wrong header (an image of twice the
// rows declared would be read as its top half) or a damaged file. False after
// an ERROR naming the file and the byte at which they begin.
bool NothingAfterBinaryRecord(Util::IOBuffer* buf, const RawRecord& r, long long recordEnd,
                              log4cpp::Category& log)
{
    const long long size = buf->Size();
    if (size <= recordEnd)
        return true;
    LOG_ERROR(log, "Bytes after the last value at byte "
                       << recordEnd << " of " << buf->GetNameForMessages() << ": "
                       << size - recordEnd << " bytes (the header declares "
                       << r.mWidth * r.mElemSize * r.mHeight * r.mNr << " values)");
    return false;
}

// Whether an array of the given size can exist at all, whatever the memory:
// sizes that the pixel loops count in 32 bits, and values whose bytes a
// 64-bit count holds.
template <class ArrayT>
bool ArraySizeCountable(long long width, long long height)
{
    if (width > INT32_MAX || height > INT32_MAX)
        return false;
    const std::int64_t count = ArrayStorageCount(width, height, 0, 0, ArrayT::N);
    std::int64_t bytes = 0;
    return count >= 0 &&
           !__builtin_mul_overflow(count,
                                   static_cast<std::int64_t>(sizeof(typename ArrayT::StorType)),
                                   &bytes);
}

// ReadRawHeader followed by the checks of everything that sizes the reading:
// the version must carry a size, the sizes must be sane and countable, the
// arrays (or compressed blocks) must fit in the bytes that follow, and one
// array must fit in memory. Empty arrays take no bytes, so nothing would
// bound their count: a record holds at most one. A binary record that makes
// a whole file must also end it (a text one is checked once its values are
// read).
template <class ArrayT>
bool ReadRecordHeader(Util::IOBuffer* buf, RawRecord& r, bool wholeFile, log4cpp::Category& log)
{
    const long long start = buf->GetPosition();
    if (!ReadRawHeader<ArrayT>(buf, &r.mVersion, &r.mBinary, &r.mElemSize, &r.mWidth, &r.mHeight,
                               &r.mNr, r.mCompressor, &r.mRowsPerBlock))
        return false;
    if (r.mVersion == 2) {
        LOG_ERROR(log, "Header type 2 holds no width and height: cannot read its arrays");
        return false;
    }
    const long long valueBytes = static_cast<long long>(sizeof(typename ArrayT::StorType));
    long long values = 0;
    long long records = 0;
    // Sizes no array can have, whatever the memory. Once they are known to
    // be countable, the products below cannot overflow. The rows per block
    // cut only binary values into blocks: text values are read as text.
    if (r.mWidth < 0 || r.mHeight < 0 || r.mNr < 0 || (r.mBinary != 0 && r.mRowsPerBlock < 0) ||
        !ArraySizeCountable<ArrayT>(r.mWidth, r.mHeight)) {
        LOG_ERROR(log, "Array of " << r.mWidth << " x " << r.mHeight << " (nr " << r.mNr
                                   << ") cannot be held");
        return false;
    }
    r.mRowBytes = r.mWidth * ArrayT::N * valueBytes;
    values = r.mWidth * ArrayT::N * r.mHeight;
    if (values == 0 && r.mNr > 1) {
        LOG_ERROR(log, "Header declares " << r.mNr << " empty arrays of " << r.mWidth << " x "
                                          << r.mHeight << "; a record holds at most one");
        return false;
    }
    const long long dataStart = r.mBinary != 0 ? start + kRawHeaderBytes : buf->GetPosition();
    const long long available = buf->Size() - dataStart;
    bool fits = false;
    if (r.mBinary == 0) {
        // Every text value takes at least its blank.
        fits = !__builtin_mul_overflow(values, r.mNr, &records) && CountFitsData(records, 1, available);
    } else if (r.mRowsPerBlock >= 1) {
        r.mBlocksPerArray = r.mHeight / r.mRowsPerBlock + (r.mHeight % r.mRowsPerBlock != 0);
        fits = !__builtin_mul_overflow(r.mBlocksPerArray, r.mNr, &records) &&
               CountFitsData(records, kRawBlockHeaderBytes, available);
    } else {
        fits = CountFitsData(r.mNr, r.mRowBytes * r.mHeight, available);
    }
    if (!fits) {
        LOG_ERROR(log, "Header declares " << r.mNr << " arrays of " << r.mWidth << " x "
                                          << r.mHeight << " but only " << available
                                          << " bytes follow");
        return false;
    }
    long long recordEnd = dataStart;
    if (r.mBinary != 0 && (!BinaryRecordPresent(buf, r, dataStart, &recordEnd, log) ||
                           (wholeFile && !NothingAfterBinaryRecord(buf, r, recordEnd, log))))
        return false;
    // Memory is weighed only once the file is known to hold the array, so
    // that a file cut short is reported as such whatever size it declares.
    // An array the file holds and memory cannot is refused as a block the
    // allocator refuses: the image fails for want of memory, not for its file.
    if (!ArrayFitsInMemory<ArrayT>(r.mWidth, r.mHeight)) {
        LOG_ERROR(log, "Array of " << r.mWidth << " x " << r.mHeight
                                   << " does not fit in memory");
        ArraySystem::Instance().ReportRefusal(static_cast<std::uint64_t>(values),
                                              static_cast<std::uint64_t>(valueBytes));
        return false;
    }
    return true;
}

// A destination that is given must take the values row after row as stored.
template <class ArrayT>
bool DestinationMatches(const ArrayT* dst, const RawRecord& r, log4cpp::Category& log)
{
    if (dst->Width() == r.mWidth && dst->Height() == r.mHeight && dst->BorderWidth() == 0 &&
        dst->Data())
        return true;
    LOG_ERROR(log, "Destination of " << dst->Width() << " x " << dst->Height() << " with border "
                                     << dst->BorderWidth() << " does not match the file's "
                                     << r.mWidth << " x " << r.mHeight);
    return false;
}

// The line of the buffer on which the byte at the position stands, counted
// from the buffer's start. Moves the buffer's position.
long long LineOfPosition(Util::IOBuffer* buf, long long position)
{
    long long line = 1;
    char chunk[4096];
    buf->SetPosition(0);
    for (long long done = 0; done < position;) {
        const long long n = buf->Read(chunk, std::min<long long>(sizeof(chunk), position - done));
        if (n <= 0)
            break;
        line += std::count(chunk, chunk + n, '\n');
        done += n;
    }
    return line;
}

// Bytes of the text form read at a time.
const std::size_t kTextArea = 65536;
// No number that the text form holds is longer: the buffers' text work area
// holds 1,023 characters, and the longest double printed with six decimals
// takes 317.
const std::size_t kLongestNumber = 1023;

// What a text token is.
enum class Parsed
{
    kValue,
    kNotANumber,
    // A number the array's type cannot hold.
    kOutOfRange
};

// Converts the token [begin, end), which is followed by white space or a zero
// byte and starts with no blank: a double as strtod reads it (decimal,
// exponent and hexadecimal notation, nan and inf), an integer as one decimal
// number with an optional sign. A number beyond the largest double is out of
// range; one too small for a double reads as the nearest value it holds (0
// or a denormal), as every reader of doubles rounds.
Parsed ParseTextValue(const char* begin, const char* end, double* value)
{
    char* stop = nullptr;
    errno = 0;
    *value = std::strtod(begin, &stop);
    if (stop != end)
        return Parsed::kNotANumber;
    // strtod signals underflow with the same ERANGE; only an infinity that
    // the text did not name is an overflow.
    return errno == ERANGE && std::isinf(*value) ? Parsed::kOutOfRange : Parsed::kValue;
}

// A whole number of at most 64 bits: strtoull takes a minus sign as the
// negation of what follows ("-1" would be the largest value), so a sign is
// good only before zero.
Parsed ParseUnsigned(const char* begin, const char* end, unsigned long long* value)
{
    char* stop = nullptr;
    errno = 0;
    *value = std::strtoull(begin, &stop, 10);
    if (stop != end)
        return Parsed::kNotANumber;
    if (errno == ERANGE || (*begin == '-' && *value != 0))
        return Parsed::kOutOfRange;
    return Parsed::kValue;
}

Parsed ParseTextValue(const char* begin, const char* end, unsigned long long* value)
{
    return ParseUnsigned(begin, end, value);
}

Parsed ParseTextValue(const char* begin, const char* end, unsigned char* value)
{
    unsigned long long wide = 0;
    const Parsed parsed = ParseUnsigned(begin, end, &wide);
    if (parsed != Parsed::kValue)
        return parsed;
    if (wide > UCHAR_MAX)
        return Parsed::kOutOfRange;
    *value = static_cast<unsigned char>(wide);
    return Parsed::kValue;
}

// The values of a text record: tokens separated by white space, each one
// whole number. The bytes are read in large pieces and taken apart here, not
// with one buffer call per value, and nothing is read twice, so a record costs
// one pass over its bytes whatever its arrays and blanks. The buffers' own
// text reading would take a token that is no number as 0.
class TextValues
{
public:
    enum class Got
    {
        kValue,
        kEnd,
        kNotANumber,
        kOutOfRange
    };

    explicit TextValues(Util::IOBuffer* buf)
        : mBuf(buf), mArea(new char[kTextArea + 1]), mBase(buf->GetPosition()),
          mValuesEnd(mBase)
    {
        mArea[0] = '\0';
    }

    // The next value: kEnd when only white space is left, kNotANumber when
    // the next token is not one whole number, kOutOfRange when it is one
    // the type cannot hold (the value is then undefined).
    template <class T>
    Got Next(T* value)
    {
        if (!SkipBlanks())
            return Got::kEnd;
        const std::size_t end = FindTokenEnd();
        if (end - mPos > kLongestNumber)
            return Got::kNotANumber;
        const Parsed parsed = ParseTextValue(mArea.get() + mPos, mArea.get() + end, value);
        if (parsed != Parsed::kValue)
            return parsed == Parsed::kOutOfRange ? Got::kOutOfRange : Got::kNotANumber;
        mPos = end;
        mValuesEnd = mBase + static_cast<long long>(end);
        return Got::kValue;
    }

    // Whether nothing but white space follows the last value, up to the end
    // of the buffer (which Finish then leaves the buffer at). When something
    // does, Token and TokenLine name its first word.
    bool OnlyBlanksFollow()
    {
        if (SkipBlanks()) {
            FindTokenEnd();
            return false;
        }
        mValuesEnd = mBase + static_cast<long long>(mEnd);
        return true;
    }

    // The same up to the end of the line of the last value: its line feed,
    // which Finish then leaves the buffer after, or the end of the buffer.
    // The line is looked at piece by piece, whatever its length.
    bool OnlyBlanksToLineEnd()
    {
        for (;;) {
            while (mPos < mEnd && mArea[mPos] != '\n' && IsTextBlank(mArea[mPos]))
                ++mPos;
            if (mPos < mEnd && mArea[mPos] == '\n') {
                mValuesEnd = mBase + static_cast<long long>(mPos + 1);
                return true;
            }
            if (mPos < mEnd) {
                FindTokenEnd();
                return false;
            }
            if (!ReadMore()) {
                mValuesEnd = mBase + static_cast<long long>(mEnd);
                return true;
            }
        }
    }

    // The token that was refused, as a message shows it.
    std::string Token() const
    {
        return Oskavi::StringShownInMessage(mArea.get() + mPos, mArea.get() + mTokenEnd);
    }

    // The buffer position at which that token starts.
    long long TokenPosition() const { return mBase + static_cast<long long>(mPos); }

    // The line of the buffer on which that token starts, counted from the
    // buffer's start. Moves the buffer's position.
    long long TokenLine() const { return LineOfPosition(mBuf, TokenPosition()); }

    // Leaves the buffer right after the last value read, where the buffers'
    // own text reading leaves it, or after the white space that
    // OnlyBlanksFollow or OnlyBlanksToLineEnd passed over.
    void Finish() { mBuf->SetPosition(mValuesEnd); }

private:
    // Moves past white space; false when nothing else is left.
    bool SkipBlanks()
    {
        for (;;) {
            while (mPos < mEnd && IsTextBlank(mArea[mPos]))
                ++mPos;
            if (mPos < mEnd)
                return true;
            if (!ReadMore())
                return false;
        }
    }

    // The end of the token at mPos (kept as mTokenEnd), reading on while it
    // runs past the bytes held, but no further than the longest number.
    std::size_t FindTokenEnd()
    {
        std::size_t end = mPos;
        for (;;) {
            while (end < mEnd && !IsTextBlank(mArea[end]) && end - mPos <= kLongestNumber)
                ++end;
            if (end < mEnd || end - mPos > kLongestNumber)
                break;
            const std::size_t length = end - mPos;
            const bool more = ReadMore();
            end = mPos + length;
            if (!more)
                break;
        }
        mTokenEnd = end;
        return end;
    }

    // Moves the bytes from mPos on to the start of the area and reads more
    // after them; false when no more came.
    bool ReadMore()
    {
        const std::size_t kept = mEnd - mPos;
        std::memmove(mArea.get(), mArea.get() + mPos, kept);
        mBase += static_cast<long long>(mPos);
        mPos = 0;
        mEnd = kept;
        const long long got =
            mAtEnd ? 0 : mBuf->Read(mArea.get() + mEnd, static_cast<long long>(kTextArea - mEnd));
        mAtEnd = got <= 0;
        if (!mAtEnd)
            mEnd += static_cast<std::size_t>(got);
        mArea[mEnd] = '\0';
        return !mAtEnd;
    }

    Util::IOBuffer* mBuf;
    std::unique_ptr<char[]> mArea;
    // The buffer position of mArea[0].
    long long mBase;
    std::size_t mPos = 0;
    std::size_t mEnd = 0;
    std::size_t mTokenEnd = 0;
    bool mAtEnd = false;
    long long mValuesEnd;
};

// The bytes a header is read from: at most the 200 of the header area, up to
// the line feed that ends the header line. Reading them leaves the buffer
// after that line feed, or after the 200 bytes when the line goes on: what a
// text header line holds past the area is the record's first values.
class HeaderArea
{
public:
    explicit HeaderArea(Util::IOBuffer* buf) : mBuf(buf), mStart(buf->GetPosition())
    {
        // One byte more than the area shows whether a text header's line,
        // and its last number, go on past it.
        mGot = static_cast<std::size_t>(std::max(0LL, buf->Read(mBytes, kRawHeaderBytes + 1)));
        mHeld = std::min(mGot, static_cast<std::size_t>(kRawHeaderBytes));
        mLineEnd = static_cast<std::size_t>(std::find(mBytes, mBytes + mHeld, '\n') - mBytes);
        buf->SetPosition(mStart + static_cast<long long>(mLineEnd + (mLineEnd < mHeld ? 1 : 0)));
    }

    // The header text: its line up to the first zero byte.
    std::string Text() const
    {
        return std::string(mBytes, std::find(mBytes, mBytes + mLineEnd, '\0'));
    }

    // The header text as far as its last number may run on: in the text
    // form, a line that goes on past the area takes the byte after it too.
    // A zero byte ends it in every form (the text a header's fields are read
    // from has always ended there).
    std::string TextToItsEnd(bool textForm) const
    {
        const std::size_t end = textForm && mLineEnd == mHeld ? mGot : mLineEnd;
        return std::string(mBytes, std::find(mBytes, mBytes + end, '\0'));
    }

    // The line of the buffer on which the byte at the offset from the
    // header's start stands. Leaves the position where it was.
    long long LineAt(long long offset) const
    {
        const long long back = mBuf->GetPosition();
        const long long line = LineOfPosition(mBuf, mStart + offset);
        mBuf->SetPosition(back);
        return line;
    }

private:
    Util::IOBuffer* mBuf;
    long long mStart;
    char mBytes[kRawHeaderBytes + 1];
    std::size_t mGot = 0;
    std::size_t mHeld = 0;
    std::size_t mLineEnd = 0;
};

// Reads the values of one array into dst (border-less, of the record's size).
// False, after an ERROR, when not all of them were there. Kept out of line:
// inlined into the record readers, its loop over text values takes about a
// tenth more instructions per value.
template <class ArrayT>
[[gnu::noinline]] bool ReadArrayValues(Util::IOBuffer* buf, const RawRecord& r, ArrayT* dst,
                                       TextValues* text, log4cpp::Category& log)
{
    if (r.mBinary == 0) {
        typename ArrayT::StorType* value = dst->Data();
        const long long count = r.mWidth * ArrayT::N * r.mHeight;
        for (long long i = 0; i < count; ++i) {
            const TextValues::Got got = text->Next(value + i);
            if (got == TextValues::Got::kValue)
                continue;
            if (got == TextValues::Got::kEnd) {
                LOG_ERROR(log, "read " << i << " values instead of " << count);
            } else if (got == TextValues::Got::kOutOfRange) {
                LOG_ERROR(log, "Out of the range of "
                                   << StorageTypeName<typename ArrayT::StorType>::Get() << " at line "
                                   << text->TokenLine() << " of " << buf->GetNameForMessages() << ": \""
                                   << text->Token() << "\" (value " << i + 1 << " of " << count << ")");
            } else {
                LOG_ERROR(log, "Not a number at line " << text->TokenLine() << " of "
                                                       << buf->GetNameForMessages()
                                                       << ": \"" << text->Token() << "\" (value "
                                                       << i + 1 << " of " << count << ")");
            }
            return false;
        }
        return true;
    }
    if (r.mRowsPerBlock < 1) {
        const long long wanted = r.mHeight * r.mRowBytes;
        const long long got = buf->Read(dst->Data(), wanted);
        if (got == wanted)
            return true;
        LOG_ERROR(log, "read " << got << " bytes instead of " << wanted);
        return false;
    }
    bool complete = true;
    for (long long y0 = 0; y0 < r.mHeight; y0 += r.mRowsPerBlock) {
        const long long n = std::min(r.mRowsPerBlock, r.mHeight - y0);
        const long long wanted = n * r.mRowBytes;
        const long long got = buf->ReadZlib(dst->RowPtr(y0), wanted);
        if (got != wanted) {
            LOG_ERROR(log, "read " << got << " bytes instead of " << wanted);
            complete = false;
        }
    }
    return complete;
}

// For a text record: whether nothing but white space follows its values, up
// to the end of the buffer for a record that makes a whole file, and up to the
// end of the last value's line for one among others (the next record of a
// table file starts on the line after it). More values than the header
// declares, or anything else after them, mean a wrong header or a damaged
// file. False after an ERROR naming the first word that follows.
bool OnlyBlanksAfterValues(Util::IOBuffer* buf, const RawRecord& r, TextValues* text,
                           bool wholeFile, log4cpp::Category& log)
{
    if (wholeFile ? text->OnlyBlanksFollow() : text->OnlyBlanksToLineEnd())
        return true;
    LOG_ERROR(log, "Text after the last value at line "
                       << text->TokenLine() << " of " << buf->GetNameForMessages() << ": \""
                       << text->Token() << "\" (the header declares "
                       << r.mWidth * r.mElemSize * r.mHeight * r.mNr << " values)");
    return false;
}

// ReadRaw, which takes a text record's last line to its end, and for a whole
// file (ReadRawFile) the one whose text record nothing but white space
// follows.
template <class ArrayT>
void ReadOneRecord(ArrayT*& dst, Util::IOBuffer* buf, bool wholeFile, log4cpp::Category& log)
{
    const long long start = buf->GetPosition();
    RawRecord r;
    if (!ReadRecordHeader<ArrayT>(buf, r, wholeFile, log))
        return;
    if (r.mNr == 0) {
        LOG_ERROR(log, "Header declares no arrays");
        return;
    }
    if (dst && !DestinationMatches(dst, r, log))
        return;
    std::unique_ptr<ArrayT> created;
    if (!dst) {
        created.reset(ArrayCreate<ArrayT>(r.mWidth, r.mHeight, 0, 0));
        if (!created->Data())
            return;
    }
    ArrayT* target = dst ? dst : created.get();
    std::unique_ptr<TextValues> text;
    if (r.mBinary != 0)
        buf->SetPosition(start + kRawHeaderBytes);
    else
        text.reset(new TextValues(buf));
    bool complete = true;
    for (long long k = 0; complete && k < r.mNr; ++k)
        complete = ReadArrayValues(buf, r, target, text.get(), log);
    if (text) {
        if (complete)
            complete = OnlyBlanksAfterValues(buf, r, text.get(), wholeFile, log);
        text->Finish();
    }
    // An array some of whose values were not there is not handed on.
    if (created && complete)
        dst = created.release();
}

// ReadRawList, and for a whole file (ReadRawListFile) the check that nothing
// but white space follows a text record.
template <class ArrayT>
void ReadOneRecordList(std::vector<ArrayT*>& list, Util::IOBuffer* buf, bool wholeFile,
                       log4cpp::Category& log)
{
    const long long start = buf->GetPosition();
    RawRecord r;
    if (!ReadRecordHeader<ArrayT>(buf, r, wholeFile, log))
        return;
    const std::size_t given = list.size();
    const std::size_t count = static_cast<std::size_t>(r.mNr);
    for (std::size_t k = 0; k < std::min(given, count); ++k)
        if (!list[k] || !DestinationMatches(list[k], r, log))
            return;
    // Every array is read into a new one, and the entries the list already
    // has take their values only once the whole record has been read: a
    // record found damaged part-way leaves the list as it was. (A list that
    // comes empty, as the program's do, holds nothing twice.) All the new
    // arrays together must fit.
    long long totalValues = 0;
    if (count > 0 &&
        (__builtin_mul_overflow(r.mWidth * ArrayT::N * r.mHeight, static_cast<long long>(count),
                                &totalValues) ||
         !ArraySystem::FitsInMemory(static_cast<std::uint64_t>(totalValues),
                                    sizeof(typename ArrayT::StorType)))) {
        LOG_ERROR(log, "Header declares " << r.mNr << " arrays of " << r.mWidth << " x "
                                           << r.mHeight << ": more than memory holds");
        return;
    }
    std::vector<std::unique_ptr<ArrayT>> read;
    bool complete = true;
    for (std::size_t k = 0; complete && k < count; ++k) {
        read.emplace_back(ArrayCreate<ArrayT>(r.mWidth, r.mHeight, 0, 0));
        complete = read.back()->Data() != nullptr;
    }
    std::unique_ptr<TextValues> text;
    if (complete && r.mBinary != 0)
        buf->SetPosition(start + kRawHeaderBytes);
    else if (complete)
        text.reset(new TextValues(buf));
    for (std::size_t k = 0; complete && k < count; ++k)
        complete = ReadArrayValues(buf, r, read[k].get(), text.get(), log);
    if (text && complete && wholeFile)
        complete = OnlyBlanksAfterValues(buf, r, text.get(), true, log);
    if (text)
        text->Finish();
    if (!complete)
        return;
    for (std::size_t k = 0; k < count; ++k) {
        if (k >= given) {
            list.push_back(read[k].release());
            continue;
        }
        for (long long y = 0; r.mRowBytes > 0 && y < r.mHeight; ++y)
            std::memcpy(list[k]->RowPtr(y), read[k]->RowPtr(y), static_cast<std::size_t>(r.mRowBytes));
    }
}

// A header's text as a message shows it: whole, since it is no longer than
// the header's area, with its control bytes as '?'.
std::string ShownHeader(const std::string& header)
{
    return StringShownInMessage(header, static_cast<std::size_t>(kRawHeaderBytes));
}

} // namespace

template <class ArrayT>
bool ReadRawHeader(Util::IOBuffer* buf, long long* version, long long* binary,
                   long long* elemSize, long long* width, long long* height, long long* nr,
                   std::string& compressor, long long* rowsPerBlock)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadRawHeader");
    HeaderArea area(buf);
    const std::string header = area.Text();
    *version = 0;
    if (std::sscanf(header.c_str(), "version: %lld", version) != 1) {
        LOG_ERROR(sLog, "Could not determine version");
        return false;
    }
    *rowsPerBlock = 0;
    *binary = 0;
    *elemSize = 0;
    *nr = 0;

    const std::string type = StorageTypeName<typename ArrayT::StorType>::Get();
    const long long expectedElemSize = ArrayT::N;
    int expectedFields = 0;
    std::string name;
    HeaderMatch match;
    if (*version == 1) {
        expectedFields = 5;
        match = MatchHeaderPattern(header,
                                   "version: 1, binary: %lld, type: " + type +
                                       ", elemSize: %lld, width: %lld, height: %lld, nr: %lld",
                                   {binary, elemSize, width, height, nr});
    } else if (*version == 2) {
        expectedFields = 3;
        match = MatchHeaderPattern(
            header, "version: 2, binary: %lld, type: " + type + ", elemSize: %lld, nr: %lld",
            {binary, elemSize, nr});
    } else if (*version == 3) {
        expectedFields = 7;
        match = MatchHeaderPattern(header,
                                   "version: 3, binary: %lld, type: " + type +
                                       ", elemSize: %lld, width: %lld, height: %lld, nr: %lld, "
                                       "%4s: %lld",
                                   {binary, elemSize, width, height, nr, rowsPerBlock}, &name);
        compressor = name;
    } else {
        LOG_ERROR(sLog, "Unknown version " << *version);
        return false;
    }
    if (match.mOutOfRange) {
        LOG_ERROR(sLog, "Out of the range of int64 at line "
                            << area.LineAt(match.mEnd) << " of " << buf->GetNameForMessages()
                            << ": \""
                            << StringShownInMessage(header.data() + match.mEnd,
                                                    header.data() + match.mNumberEnd)
                            << "\" (header type " << *version << ")");
        return false;
    }
    if (!match.mComplete || *elemSize != expectedElemSize) {
        LOG_ERROR(sLog, "Header type " << *version << " is not compatible: res==" << match.mFields
                                       << " (should be " << expectedFields << "), elemSize=="
                                       << *elemSize << " (should be " << expectedElemSize
                                       << "), buf==[" << ShownHeader(header) << "]");
        return false;
    }
    // Only zlib blocks are read. The text form holds no blocks, and with 0
    // rows per block the binary values are plain: there the name plays no
    // part, whatever it is.
    if (*version == 3 && *binary != 0 && *rowsPerBlock != 0 && name != "zlib") {
        LOG_ERROR(sLog, "Unknown compressor at line " << area.LineAt(match.mWordStart) << " of "
                                                      << buf->GetNameForMessages() << ": \""
                                                      << StringShownInMessage(name)
                                                      << "\" (only zlib is read)");
        return false;
    }
    const std::string text = area.TextToItsEnd(*binary == 0);
    const std::size_t lastEnd = LastNumberWrittenEnd(text, match);
    if (lastEnd != match.mEnd) {
        const std::size_t lastStart = match.mNumberStarts.back();
        LOG_ERROR(sLog, "Not a whole number at line "
                            << area.LineAt(static_cast<long long>(lastStart)) << " of "
                            << buf->GetNameForMessages() << ": \""
                            << StringShownInMessage(text.data() + lastStart, text.data() + lastEnd)
                            << "\" (the last field of header type " << *version << ")");
        return false;
    }
    return true;
}

bool StartsWithRawHeader(const char* bytes, long long size)
{
    // The header reader reads the version as scanf reads "version: %lld",
    // whose blank takes any white space, none included: a raw header opens
    // with "version:" alone, and the reader judges what follows.
    static const char kOpening[] = "version:";
    const long long length = static_cast<long long>(sizeof(kOpening) - 1);
    return size >= length && std::memcmp(bytes, kOpening, static_cast<std::size_t>(length)) == 0;
}

template <class ArrayT>
void ReadRaw(ArrayT*& dst, Util::IOBuffer* buf)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadRaw");
    ReadOneRecord(dst, buf, false, sLog);
}

template <class ArrayT>
void ReadRawFile(ArrayT*& dst, Util::IOBuffer* buf)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadRaw");
    ReadOneRecord(dst, buf, true, sLog);
}

template <class ArrayT>
void ReadRawList(std::vector<ArrayT*>& list, Util::IOBuffer* buf)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadRawList");
    ReadOneRecordList(list, buf, false, sLog);
}

template <class ArrayT>
void ReadRawListFile(std::vector<ArrayT*>& list, Util::IOBuffer* buf)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadRawList");
    ReadOneRecordList(list, buf, true, sLog);
}

template bool ReadRawHeader<Array2dScalarReal64>(Util::IOBuffer*, long long*, long long*,
                                                 long long*, long long*, long long*, long long*,
                                                 std::string&, long long*);
template bool ReadRawHeader<Array2dScalarUInt64>(Util::IOBuffer*, long long*, long long*,
                                                 long long*, long long*, long long*, long long*,
                                                 std::string&, long long*);
template bool ReadRawHeader<Array2dVec3UInt8>(Util::IOBuffer*, long long*, long long*, long long*,
                                              long long*, long long*, long long*, std::string&,
                                              long long*);
template void ReadRaw<Array2dScalarReal64>(Array2dScalarReal64*&, Util::IOBuffer*);
template void ReadRaw<Array2dScalarUInt64>(Array2dScalarUInt64*&, Util::IOBuffer*);
template void ReadRaw<Array2dVec3UInt8>(Array2dVec3UInt8*&, Util::IOBuffer*);
template void ReadRawFile<Array2dScalarReal64>(Array2dScalarReal64*&, Util::IOBuffer*);
template void ReadRawFile<Array2dVec3UInt8>(Array2dVec3UInt8*&, Util::IOBuffer*);
template void ReadRawList<Array2dScalarReal64>(std::vector<Array2dScalarReal64*>&,
                                               Util::IOBuffer*);
template void ReadRawListFile<Array2dScalarReal64>(std::vector<Array2dScalarReal64*>&,
                                                   Util::IOBuffer*);

} // namespace Array
} // namespace Core
} // namespace Oskavi
