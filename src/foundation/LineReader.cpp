/*
 * Hands out the lines of an IOBuffer by reading it in 64 KiB pieces into one area, with mPos and
 * mEnd marking the unread part. Take serves the whole-line calls and NextPiece the pieced ones,
 * and both refill the area through Fill once it is spent. mTaken counts every byte pulled from the
 * buffer, so Position subtracts what is still unread in the area. A pieced line must be started by
 * BeginLine before NextPiece is called.
 */
#include "foundation/LineReader.h"

#include "foundation/StringUtil.h"

#include <algorithm>
#include <cstring>

namespace Oskavi {
namespace Util {

namespace {

// Bytes taken from the buffer at a time.
const std::size_t kPieceBytes = 65536;

} // namespace

// mTaken starts at the buffer's own position, so Position stays in buffer terms when the reader
// starts in the middle of a buffer.
LineReader::LineReader(IOBuffer* buf)
    : mBuf(buf), mArea(new char[kPieceBytes]), mTaken(buf->GetPosition())
{
}

bool LineReader::Fill()
{
    // The area is emptied before the read, so a failed or empty read leaves mPos == mEnd and the
    // next call simply tries again.
    mPos = 0;
    mEnd = 0;
    const long long got = mBuf->Read(mArea.get(), static_cast<long long>(kPieceBytes));
    if (got > 0) {
        mEnd = static_cast<std::size_t>(got);
        mTaken += got;
    }
    return mEnd > 0;
}

bool LineReader::Next(std::string& text)
{
    return Take(text, std::string::npos, false);
}

bool LineReader::Next(std::string& text, std::size_t keep)
{
    return Take(text, keep, false);
}

bool LineReader::NextCutAtReturnOrZero(std::string& text)
{
    return Take(text, std::string::npos, true);
}

bool LineReader::NextCutAtReturnOrZero(std::string& text, std::size_t keep)
{
    return Take(text, keep, true);
}

bool LineReader::Take(std::string& text, std::size_t keep, bool cutAtReturnOrZero)
{
    text.clear();
    // An empty line still returns true with empty text; only an exhausted buffer returns false.
    if (mPos == mEnd && !Fill())
        return false;
    mEndedByLineFeed = false;
    std::size_t lineLength = 0;
    do {
        const char* start = mArea.get() + mPos;
        const std::size_t held = mEnd - mPos;
        const void* lineFeed = std::memchr(start, '\n', held);
        const std::size_t length =
            lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - start) : held;
        // Once keep bytes are held, later pieces are still scanned for the line feed, but nothing
        // more is appended.
        if (text.size() < keep) {
            std::size_t taken = std::min(length, keep - text.size());
            if (cutAtReturnOrZero) {
                // The bytes from the cut on are passed over like those beyond
                // the bound: the text is never more than the part kept, so a
                // line of hundreds of megabytes after its cut costs nothing.
                const char* cut = std::find_if(start, start + taken, [](char c) {
                    return c == '\r' || c == '\0';
                });
                if (cut != start + taken) {
                    taken = static_cast<std::size_t>(cut - start);
                    // Shrinking keep to the text's size stops every later piece of this line from
                    // appending anything.
                    keep = text.size() + taken;
                }
            }
            text.append(start, taken);
        }
        // lineLength counts the whole line, kept or not: for "ab\r" with no bound, lineLength 3
        // equals the text size and the return is dropped; with keep 2 the text is "ab", 2 differs
        // from 3, and nothing is popped.
        lineLength += length;
        if (lineFeed) {
            mPos += length + 1;
            mEndedByLineFeed = true;
            break;
        }
        // With no line feed in this piece, the whole piece belongs to the line, and the loop takes
        // the next piece until a line feed or the buffer's end.
        mPos = mEnd;
    } while (Fill());
    // Only the line's own last byte is the carriage return of its line end.
    if (lineLength == text.size() && !text.empty() && text.back() == '\r')
        text.pop_back();
    ++mLinesRead;
    return true;
}

bool LineReader::BeginLine()
{
    mInPiecedLine = false;
    mReturnHeldBack = false;
    if (mPos == mEnd && !Fill())
        return false;
    mEndedByLineFeed = false;
    mInPiecedLine = true;
    return true;
}

void LineReader::EndPiecedLine(bool byLineFeed)
{
    mInPiecedLine = false;
    mReturnHeldBack = false;
    mEndedByLineFeed = byLineFeed;
    ++mLinesRead;
}

bool LineReader::NextPiece(const char*& begin, const char*& end)
{
    static const char kReturn = '\r';
    while (mInPiecedLine) {
        if (mPos == mEnd && !Fill()) {
            EndPiecedLine(false);
            return false;
        }
        if (mReturnHeldBack) {
            // The held-back return comes right before a line feed, possibly at the start of a new
            // piece, so it belonged to the line end and is dropped.
            if (mArea[mPos] == '\n') {
                ++mPos;
                EndPiecedLine(true);
                return false;
            }
            // More of the line follows: the carriage return is one of its
            // bytes.
            mReturnHeldBack = false;
            // A static byte is handed out because the piece that held the return has already been
            // overwritten by Fill.
            begin = &kReturn;
            end = begin + 1;
            return true;
        }
        const char* start = mArea.get() + mPos;
        const std::size_t held = mEnd - mPos;
        const void* lineFeed = std::memchr(start, '\n', held);
        std::size_t length =
            lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - start) : held;
        if (lineFeed) {
            mPos += length + 1;
            // The line is ended before its last piece is returned, so the next NextPiece call
            // returns false at once.
            EndPiecedLine(true);
            if (length > 0 && start[length - 1] == '\r')
                --length;
        } else {
            mPos = mEnd;
            // length is at least 1 here, because after Fill held is positive and this piece has no
            // line feed.
            if (start[length - 1] == '\r') {
                --length;
                mReturnHeldBack = true;
            }
        }
        // An empty piece is never returned: the loop goes on, or stops with false once the line
        // has ended.
        if (length > 0) {
            begin = start;
            end = start + length;
            return true;
        }
    }
    return false;
}

bool LineReader::SkipWhiteSpace()
{
    for (;;) {
        // Line feeds passed over count as ended lines, which keeps LinesRead in step with Next.
        for (; mPos < mEnd && IsTextBlank(mArea[mPos]); ++mPos)
            if (mArea[mPos] == '\n')
                ++mLinesRead;
        if (mPos < mEnd)
            return false;
        // The buffer is exhausted, and only white space was read.
        if (!Fill())
            return true;
    }
}

} // namespace Util
} // namespace Oskavi
