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
// after that line feed, or after the 200 bytes when the line goes on.
//
// The binary forms take the whole area as header text, since their values
// start after it. The text form's header text is the line's first 199 bytes
// at most, and a longer line holds the record's first values from byte 199
// on: a value that starts there reads whole, and one that runs across the
// cut (a byte that is neither white space nor zero on each side of it) is
// refused, never read as another value. Only a header that needs byte 199
// for its last field takes it from the whole area.
class HeaderArea
{
public:
    explicit HeaderArea(Util::IOBuffer* buf);

    // The header text of the binary forms: its line up to the first zero
    // byte.
    std::string Text() const;

    // The header text of the text form: its line, of at most 199 bytes, up
    // to the first zero byte.
    std::string TextFormText() const;

    // The text form's header text as far as its last number may run on,
    // when the header needs the area's last byte: a line that goes on past
    // the area takes the byte after it too. A zero byte ends it, as it ends
    // every header text.
    std::string TextToItsEnd() const;

    // Whether the text form's header line runs on past its 199 bytes with a
    // value across the cut: a byte that is neither white space nor zero on
    // each side of it.
    bool TextFormCutsAValue() const;

    // The cut value's bytes on each side of the cut, as a message shows them.
    // Leaves the position where it was.
    std::string CutValueBefore() const;
    std::string CutValueAfter() const;

    // Leaves the buffer where the text form's values start: after the header
    // line's line feed, or at byte 199 of a longer line.
    void StartTextValues() const;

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
