#include "arrays/RawHeaderArea.h"

#include "arrays/RawTextValues.h"

#include <algorithm>

namespace Oskavi {
namespace Core {
namespace Array {

HeaderArea::HeaderArea(Util::IOBuffer* buf) : mBuf(buf), mStart(buf->GetPosition())
{
    // One byte more than the area shows whether a text header's line,
    // and its last number, go on past it.
    mGot = static_cast<std::size_t>(std::max(0LL, buf->Read(mBytes, kRawHeaderBytes + 1)));
    mHeld = std::min(mGot, static_cast<std::size_t>(kRawHeaderBytes));
    mLineEnd = static_cast<std::size_t>(std::find(mBytes, mBytes + mHeld, '\n') - mBytes);
    buf->SetPosition(mStart + static_cast<long long>(mLineEnd + (mLineEnd < mHeld ? 1 : 0)));
}

std::string HeaderArea::Text() const
{
    return std::string(mBytes, std::find(mBytes, mBytes + mLineEnd, '\0'));
}

std::string HeaderArea::TextToItsEnd(bool textForm) const
{
    const std::size_t end = textForm && mLineEnd == mHeld ? mGot : mLineEnd;
    return std::string(mBytes, std::find(mBytes, mBytes + end, '\0'));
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
