#include "driver/BatchListLine.h"

#include <algorithm>
#include <cstring>

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

void BatchListLine::Take(const char* begin, const char* end)
{
    if (mCut)
        return;
    // The line ends at its first carriage return or zero byte.
    std::size_t length = static_cast<std::size_t>(end - begin);
    if (const void* cut = std::memchr(begin, '\r', length)) {
        length = static_cast<std::size_t>(static_cast<const char*>(cut) - begin);
        mCut = true;
    }
    if (const void* cut = std::memchr(begin, '\0', length)) {
        length = static_cast<std::size_t>(static_cast<const char*>(cut) - begin);
        mCut = true;
    }
    end = begin + length;
    if (mLength + length <= kNameKept) {
        // The line is all in mStart so far: its last part is looked for only
        // when it grows longer.
        mStart.append(begin, length);
        mLength += length;
        return;
    }
    if (mLength <= kNameKept) {
        // The line grows longer now: its last part is looked for from its
        // start on.
        const std::size_t fits = kNameKept - mLength;
        mStart.append(begin, fits);
        TakeForLastPart(mStart.data(), mStart.data() + mStart.size());
        begin += fits;
    }
    TakeForLastPart(begin, end);
    mLength += length;
}

void BatchListLine::TakeForLastPart(const char* begin, const char* end)
{
    // The last part starts after the bytes' last separator, when they have
    // one.
    const std::size_t length = static_cast<std::size_t>(end - begin);
    const char* slash = static_cast<const char*>(memrchr(begin, '/', length));
    const char* backslash = static_cast<const char*>(memrchr(begin, '\\', length));
    const char* separator = !slash ? backslash : !backslash ? slash : std::max(slash, backslash);
    if (separator) {
        begin = separator + 1;
        StartLastPart();
    }
    const std::size_t partLength = static_cast<std::size_t>(end - begin);
    if (const char* dot = static_cast<const char*>(memrchr(begin, '.', partLength)))
        mLastDot = mLastPartLength + static_cast<std::size_t>(dot - begin);
    if (mLastPart.size() < kNameKept)
        mLastPart.append(begin, std::min(partLength, kNameKept - mLastPart.size()));
    mLastPartLength += partLength;
}

std::string BatchListLine::Kept() const
{
    if (mLength <= kNameKept)
        return mStart;
    // The stem ends at the last part's last dot, or with the part.
    return mStart + "/" + mLastPart.substr(0, mLastDot) + ".";
}

bool BatchListLine::IsNameOfImage() const
{
    return !mStart.empty() && mStart[0] != '#';
}

void BatchListLine::StartLastPart()
{
    mLastPart.clear();
    mLastPartLength = 0;
    mLastDot = std::string::npos;
}

void BatchListLine::Clear()
{
    mStart.clear();
    mLength = 0;
    StartLastPart();
    mCut = false;
}

void ReadBatchList(Util::LineReader& lines, std::vector<std::string>& names)
{
    // One line's room serves every line: a comment costs no allocation.
    BatchListLine line;
    while (lines.NextInPieces(line)) {
        if (line.IsNameOfImage())
            names.push_back(line.Kept());
        line.Clear();
    }
}

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
