#pragma once

// Yorn1CountLine: the descriptor-length or point-count line of a YORN1 file,
// read as the pieces of the line come, keeping only what decides it and what
// a message shows: a line of hundreds of megabytes (a count followed by
// blanks, or leading zeros) costs no more memory than a short one, and reads
// as it would whole.
//
// The line holds one whole number in decimal: blanks and tabs around it, an
// optional sign, then digits and nothing else. Its size is that of its
// digits after leading zeros, so "00000005" and "-0" are counts too; a count
// is at most INT_MAX on either side of zero.

#include <cstddef>
#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

class Yorn1CountLine
{
public:
    // The next bytes of the line.
    void Take(const char* begin, const char* end);

    // Whether the line is one whole number, blanks and tabs around it aside.
    bool IsWholeNumber() const;
    // Whether that number is at most INT_MAX on either side of zero.
    bool IsCount() const;
    // The count, for a line that is one.
    int Count() const;
    // The line, and the number without the blanks and tabs around it, as a
    // message shows them (StringShownInMessage).
    std::string LineShown() const;
    std::string NumberShown() const;

private:
    enum class Part
    {
        kLead,    // blanks and tabs before the number
        kSign,    // after its sign
        kDigits,  // its digits
        kTrail,   // blanks and tabs after them
        kOther,   // anything else: no whole number
    };

    // Adds a digit of the number.
    void TakeDigit(char c);

    Part mPart = Part::kLead;
    bool mNegative = false;
    // The digits after the leading zeros: how many, and their value while
    // they are few enough for an int to hold it.
    std::size_t mSignificantDigits = 0;
    long long mMagnitude = 0;
    // The first bytes of the line and of the number: as many as a message
    // shows, and one more, by which it tells that more followed.
    std::string mLineStart;
    std::string mNumberStart;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
