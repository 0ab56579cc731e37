#pragma once

// The first line of a raw array header or a table file header, matched
// against its pattern: a blank in the pattern takes any run of white space
// in the text (none included), "%lld" a number, "%4s" a word of at most four
// characters that are not white space, and every other character stands for
// itself. Files have been written to these patterns as scanf reads them, so
// the text is taken as scanf would take it, with one difference: a number is
// read whole. It is a decimal whole number with an optional sign, after
// optional white space, that 64 bits hold; one beyond them stops the match
// and is reported, where scanf would clamp it. Nothing after the last field
// is looked at here: the caller decides what may follow it, most often with
// LastNumberWrittenEnd.

#include <cstddef>
#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Array {

struct HeaderMatch
{
    // The fields read, counted as scanf counts them: -1 when the text ended
    // before the first one was read.
    int mFields = 0;
    // Whether the whole pattern matched.
    bool mComplete = false;
    // Where in the text the match stopped: after the last field when it is
    // complete, else where the text and the pattern part. At a number too
    // large for 64 bits, its first character.
    std::size_t mEnd = 0;
    // A number too large for 64 bits stopped the match. It starts at mEnd
    // and ends at mOutOfRangeEnd.
    bool mOutOfRange = false;
    std::size_t mOutOfRangeEnd = 0;
    // Where the "%4s" word starts in the text, when it was read.
    std::size_t mWordStart = 0;
    // Where each number that was read starts in the text (at its sign or its
    // first digit) and where it ends, in the order of the pattern; a number
    // too large for 64 bits is not among them.
    std::vector<std::size_t> mNumberStarts;
    std::vector<std::size_t> mNumberEnds;
};

// Matches the text from its start. The "%lld" fields are stored through
// numbers in turn, the "%4s" field in word; a field that is not read leaves
// its destination as it was. A null entry of numbers stands for a number that
// is not used: any whole number is taken there, however large, and nothing is
// stored.
HeaderMatch MatchHeaderPattern(const std::string& text, const std::string& pattern,
                               const std::vector<long long*>& numbers,
                               std::string* word = nullptr);

// For a complete match whose last field is a number: where that number ends
// as written, at the first blank or comma from its start on, or at the end of
// the text. A header may go on after its last field with text that a blank or
// a comma sets off (more keys, as of a writer that knew more), and that text
// is not read: then this is match.mEnd. Past it, the number runs on into
// other text ("2x", "2.9", "1abc"), is no whole number, and the header is
// refused.
std::size_t LastNumberWrittenEnd(const std::string& text, const HeaderMatch& match);

} // namespace Array
} // namespace Core
} // namespace Oskavi
