#pragma once

// BatchListLine: one line of a batch list as the run keeps it, taken in the
// pieces a LineReader hands out, so that no line is ever held whole: a list
// line of hundreds of megabytes costs the 8 KiB the run keeps of it.
//
// A line ends at its line feed, or before it at its first carriage return or
// zero byte; the rest of it is passed over. A line of at most kNameKept bytes
// is kept as written. A longer one names no file: the run shows it, fails to
// open it, and names its point files after its stem (FileNameBase), which
// may be a short name after its last separator or run on far past the start.
// So it is kept as its first kNameKept bytes, "/", the first kNameKept bytes
// of its stem and ".", which leave that stem the stem of the name kept: each
// message, failure and point file is that of the whole line.

#include "foundation/LineReader.h"
#include "foundation/StringUtil.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

// Bytes of a list line kept as they are: every name that can name a file
// has fewer than kShownNameBytes bytes, and one more byte makes a message
// show a longer line as it shows the whole line, its first kShownNameBytes
// bytes and "...".
constexpr std::size_t kNameKept = kShownNameBytes + 1;

class BatchListLine
{
public:
    // The next bytes of the line.
    void Take(const char* begin, const char* end);

    // The name the run uses for the line, as above; empty for an empty line.
    std::string Kept() const;
    // Whether the line names an image: it is neither empty nor a comment
    // (its first byte a "#").
    bool IsNameOfImage() const;
    // Starts the next line, keeping the room the last one took.
    void Clear();

private:
    // Forgets the last part so far: a separator has come, or a line starts.
    void StartLastPart();

    // Takes the next bytes of a line longer than kNameKept, from its start
    // on, for its last part.
    void TakeForLastPart(const char* begin, const char* end);

    // The line's first kNameKept bytes.
    std::string mStart;
    // Of a line longer than kNameKept, the first kNameKept bytes of the part
    // after its last '/' or '\' so far.
    std::string mLastPart;
    // Bytes of the line up to the cut, and of a longer line's last part.
    std::size_t mLength = 0;
    std::size_t mLastPartLength = 0;
    // Where the last '.' of that last part is in it; npos without one.
    std::size_t mLastDot = std::string::npos;
    // The line's cut (a carriage return or zero byte) has come.
    bool mCut = false;
};

// The names of the list lines that `lines` gives, in order, each as
// BatchListLine keeps it, without the lines that name no image: the list
// costs the memory of the names it keeps.
void ReadBatchList(Util::LineReader& lines, std::vector<std::string>& names);

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
