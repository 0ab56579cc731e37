#pragma once

// The values of a text raw record: tokens separated by white space, each one
// number that the array's type holds, read in large pieces of the buffer.

#include "foundation/IOBuffer.h"
#include "foundation/StringUtil.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace Oskavi {
namespace Core {
namespace Array {

// The line of the buffer on which the byte at the position stands, counted
// from the buffer's start. Moves the buffer's position.
long long LineOfPosition(Util::IOBuffer* buf, long long position);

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
inline Parsed ParseTextValue(const char* begin, const char* end, double* value)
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
Parsed ParseUnsigned(const char* begin, const char* end, unsigned long long* value);

inline Parsed ParseTextValue(const char* begin, const char* end, unsigned long long* value)
{
    return ParseUnsigned(begin, end, value);
}

inline Parsed ParseTextValue(const char* begin, const char* end, unsigned char* value)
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

} // namespace Array
} // namespace Core
} // namespace Oskavi
