#pragma once

// LineReader: the lines of a buffer, of any length, from the buffer's position
// on. A line is the bytes up to a line feed, without it and without one
// carriage return before it (so files with either line end read alike); the
// last line may end with the buffer instead. Unlike the buffers' own
// ReadLine, which a file buffer does in a fixed area, no line is too long:
// the files the system writes itself (a point file with a descriptor of a
// million values) have lines of many megabytes. Memory held is the part of
// one line that is kept and one piece of the buffer.
//
// The bytes are taken through Read in large pieces, so the buffer's position
// runs ahead of the lines handed out; a caller that goes on reading the
// buffer itself must not use the reader any more.

#include "foundation/IOBuffer.h"

#include <cstddef>
#include <memory>
#include <string>

namespace Oskavi {
namespace Util {

class LineReader
{
public:
    explicit LineReader(IOBuffer* buf);

    // The next line into text; false, with text empty, when no byte is left.
    bool Next(std::string& text);
    // The same, keeping at most keep bytes of the line in text: the rest of
    // it is passed over, so a line that is short by design costs no more
    // memory, however long a damaged file makes it.
    bool Next(std::string& text, std::size_t keep);
    // The next line as the file buffers' ReadLine gives it, but of any
    // length: it ends at its line feed, or before it at its first carriage
    // return or zero byte. The rest of the line is passed over without being
    // held, so memory stays that of the part kept, however long the line
    // runs on after its cut. False, with text empty, when no byte is left.
    bool NextCutAtReturnOrZero(std::string& text);
    // The same, keeping at most keep bytes of the line's part before its cut.
    bool NextCutAtReturnOrZero(std::string& text, std::size_t keep);
    // The next line in pieces, for a reader that goes through a line once
    // and keeps only what it uses of it, however long the line: BeginLine
    // starts the line (false when no byte is left), and each NextPiece then
    // gives the next of its bytes, held by the reader until the next call,
    // until it returns false at the line's end. The bytes are those Next
    // would give: without the line feed and one carriage return before it.
    bool BeginLine();
    bool NextPiece(const char*& begin, const char*& end);
    // The next line handed, in those pieces, to line.Take(begin, end), for a
    // reader of a line that keeps only what it uses of it; false when no
    // byte is left.
    template <class Line>
    bool NextInPieces(Line& line)
    {
        if (!BeginLine())
            return false;
        const char* begin;
        const char* end;
        while (NextPiece(begin, end))
            line.Take(begin, end);
        return true;
    }
    // Whether the line Next (or NextPiece) gave last was ended by a line
    // feed, rather than by the end of the buffer.
    bool EndedByLineFeed() const { return mEndedByLineFeed; }
    // The lines ended so far, by Next or by the line feeds SkipWhiteSpace
    // passed over: the next line Next gives is line LinesRead() + 1 of the
    // text the reader started at.
    long long LinesRead() const { return mLinesRead; }

    // The buffer position of the next byte the reader gives (the reader has
    // taken bytes beyond it from the buffer).
    long long Position() const { return mTaken - static_cast<long long>(mEnd - mPos); }

    // Passes over white space (blanks, tabs, carriage returns, line feeds,
    // vertical tabs and form feeds) and true when nothing else is left.
    // Otherwise false, and the next line Next gives begins at the first
    // byte that is not white space.
    bool SkipWhiteSpace();

private:
    // The next line into text, at most keep bytes of it, and with
    // cutAtReturnOrZero only the bytes before its first carriage return or
    // zero byte; false, with text empty, when no byte is left.
    bool Take(std::string& text, std::size_t keep, bool cutAtReturnOrZero);
    // Takes the next piece of the buffer; false when no byte came.
    bool Fill();
    // Ends the line that NextPiece gives.
    void EndPiecedLine(bool byLineFeed);

    IOBuffer* mBuf;
    std::unique_ptr<char[]> mArea;
    // The buffer position after the last piece taken.
    long long mTaken;
    std::size_t mPos = 0;
    std::size_t mEnd = 0;
    bool mEndedByLineFeed = false;
    long long mLinesRead = 0;
    // A line is being given by NextPiece.
    bool mInPiecedLine = false;
    // The last byte of the piece NextPiece gave was a carriage return, held
    // back: it is the line's own last byte, and no part of it, only when
    // the line ends right after it.
    bool mReturnHeldBack = false;
};

} // namespace Util
} // namespace Oskavi
