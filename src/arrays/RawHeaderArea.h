#pragma once

#include "arrays/RawArrayFormat.h"
#include "foundation/IOBuffer.h"

#include <cstddef>
#include <string>

namespace Oskavi {
namespace Core {
namespace Array {

// The bytes a header is read from: at most the 200 of the header area, up to
// the line feed that ends the header line. Reading them leaves the buffer
// after that line feed, or after the 200 bytes when the line goes on: what a
// text header line holds past the area is the record's first values.
class HeaderArea
{
public:
    explicit HeaderArea(Util::IOBuffer* buf);

    // The header text: its line up to the first zero byte.
    std::string Text() const;

    // The header text as far as its last number may run on: in the text
    // form, a line that goes on past the area takes the byte after it too.
    // A zero byte ends it in every form (the text a header's fields are read
    // from has always ended there).
    std::string TextToItsEnd(bool textForm) const;

    // The line of the buffer on which the byte at the offset from the
    // header's start stands. Leaves the position where it was.
    long long LineAt(long long offset) const;

private:
    Util::IOBuffer* mBuf;
    long long mStart;
    char mBytes[kRawHeaderBytes + 1];
    std::size_t mGot = 0;
    std::size_t mHeld = 0;
    std::size_t mLineEnd = 0;
};

} // namespace Array
} // namespace Core
} // namespace Oskavi
