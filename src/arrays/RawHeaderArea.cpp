#include "arrays/RawHeaderArea.h"

#include "arrays/RawTextValues.h"
#include "foundation/StringUtil.h"

#include <algorithm>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

const std::size_t kTextHeaderBytes = static_cast<std::size_t>(kRawTextHeaderBytes);

// A byte that a text value may hold: white space separates values, and a
// zero byte ends a header text and is no part of a number.
bool IsValueByte(char c)
{
    return c != '\0' && !IsTextBlank(c);
}

} // namespace

HeaderArea::HeaderArea(Util::IOBuffer* buf) : mBuf(buf), mStart(buf->GetPosition())
{
    // One byte more than the area shows whether a text header's line, and
    // a last number that takes the area's last byte, go on past it.
    mGot = static_cast<std::size_t>(std::max(0LL, buf->Read(mBytes, kRawHeaderBytes + 1)));
    mHeld = std::min(mGot, static_cast<std::size_t>(kRawHeaderBytes));
    mLineEnd = static_cast<std::size_t>(std::find(mBytes, mBytes + mHeld, '\n') - mBytes);
    buf->SetPosition(mStart + static_cast<long long>(mLineEnd + (mLineEnd < mHeld ? 1 : 0)));
}

std::string HeaderArea::Text() const
{
    return std::string(mBytes, std::find(mBytes, mBytes + mLineEnd, '\0'));
}

std::string HeaderArea::TextFormText() const
{
    const std::size_t end = std::min(mLineEnd, kTextHeaderBytes);
    return std::string(mBytes, std::find(mBytes, mBytes + end, '\0'));
}

std::string HeaderArea::TextToItsEnd() const
{
    const std::size_t end = mLineEnd == mHeld ? mGot : mLineEnd;
    return std::string(mBytes, std::find(mBytes, mBytes + end, '\0'));
}

bool HeaderArea::TextFormCutsAValue() const
{
    // Past the header line's line feed, the bytes are values of their own.
    return mLineEnd > kTextHeaderBytes && IsValueByte(mBytes[kTextHeaderBytes - 1]) &&
           IsValueByte(mBytes[kTextHeaderBytes]);
}

std::string HeaderArea::CutValueBefore() const
{
    std::size_t begin = kTextHeaderBytes;
    while (begin > 0 && IsValueByte(mBytes[begin - 1]))
        --begin;
    return StringShownInMessage(mBytes + begin, mBytes + kTextHeaderBytes);
}

std::string HeaderArea::CutValueAfter() const
{
    // The value may run on past the area: a message shows at most its first
    // bytes, and no more are read.
    char after[kShownTextBytes + 1];
    const long long back = mBuf->GetPosition();
    mBuf->SetPosition(mStart + kRawTextHeaderBytes);
    const long long got = std::max(0LL, mBuf->Read(after, sizeof(after)));
    mBuf->SetPosition(back);
    const char* end = std::find_if(after, after + got, [](char c) { return !IsValueByte(c); });
    return StringShownInMessage(after, end);
}

void HeaderArea::StartTextValues() const
{
    const std::size_t start =
        mLineEnd < mHeld ? mLineEnd + 1 : std::min(mHeld, kTextHeaderBytes);
    mBuf->SetPosition(mStart + static_cast<long long>(start));
}

long long HeaderArea::LineAt(long long offset) const
{
    const long long back = mBuf->GetPosition();
    const long long line = LineOfPosition(mBuf, mStart + offset);
    mBuf->SetPosition(back);
    return line;
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
