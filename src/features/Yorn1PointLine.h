#pragma once

// Yorn1PointLine: one point line of a YORN1 file, read in one pass as the
// pieces of the line come, keeping only what is used of it: the values, and
// of everything else no more than a message shows (40 bytes) and the bytes
// that tell the region word. A line that runs on for hundreds of megabytes
// after a damage (zero bytes, say) costs no more memory than a short one,
// and a line of many values costs its longest value.
//
// The line is cut as the file format cuts it. Its region part runs from
// after its leading blanks and one leading ";" to the next ";" (or the line
// end): a region word, a blank, the point values up to ">", and nothing but
// blanks after the ">". Its descriptor part runs from after that ";", its
// leading blanks and one leading ";", to the next ";" (or the line end),
// and only blanks may follow it. Values are separated by blanks (spaces)
// only.
//
// The region word runs from the start of the region part to the first blank
// of the line. When the points are asked for and the word is whole (a blank
// follows it) but not "<CIRCLE", the line is of another region type:
// "Unsupported region: " and the region part are logged and the text
// "Unsupported serialization type!" is thrown. A line that ends before a
// blank follows its region word names no type, and is damaged (no point
// values). Where the points are not asked for, the word plays no part.
//
// Every other fault is logged once the line has ended, the first in the
// order the line is read, as "Damaged YORN1 file: line L of F: ..." (a last
// line cut short as "Truncated YORN1 file: ..."), and End returns false.

#include <log4cpp/Category.hh>

#include <cstddef>
#include <string>

namespace Oskavi {
namespace Core {
namespace Feature {

class Yorn1PointLine
{
public:
    // pointRow: where x, y, scale, orientation and cornerness go; null when
    // the points are not asked for (the region word is then not checked).
    // descriptorRow: where the first `length` descriptor values go; null
    // when they are not asked for (or there are none to read). Every line
    // is checked whole either way. line and file name the line in messages.
    Yorn1PointLine(double* pointRow, double* descriptorRow, int length, long long line,
                   const std::string& file, log4cpp::Category& log);

    // The next bytes of the line. Throws the region refusal as soon as it is
    // known.
    void Take(const char* begin, const char* end);

    // The line has ended: checks what is left and logs the first fault.
    // lastLine: the file's last point line; endedByLineFeed: whether a line
    // feed ended it. True when the line is good and its values are stored.
    bool End(bool lastLine, bool endedByLineFeed);

private:
    enum class Part
    {
        kLead,              // blanks before the region part, and one ";"
        kRegion,            // the region part
        kDescriptorLead,    // blanks before the descriptor part, and one ";"
        kDescriptorValues,  // the descriptor part
        kRest,              // after the ";" that closes the descriptor part
    };
    enum class PointPart
    {
        kWordLead,   // blanks at the start of the region part
        kWord,       // the region word, up to its blank
        kValues,     // the point values, up to ">"
        kAfterClose, // after the ">"
    };
    enum class Fault
    {
        kNone,
        kOtherRegion, // refused when the region part ends
        kPointNotANumber,
        kPointCount,
        kAfterPoints,
        kDescriptorNotANumber,
        kDescriptorCount,
        kAfterDescriptors,
    };

    // Reads the bytes of the region part in [begin, end), up to the ";" that
    // ends it; where they end.
    const char* TakeRegion(const char* begin, const char* end);
    void EndRegion(bool bySemicolon);
    // Reads the descriptor values of [begin, end) up to the ";" that closes
    // them or a fault (the value being read when it runs on after end); where
    // they end.
    const char* TakeDescriptorValues(const char* begin, const char* end);
    // Adds [begin, end) to the value being read.
    void TakeTokenBytes(const char* begin, const char* end);
    // Checks the value [begin, end) and stores it.
    void TakeValue(const char* begin, const char* end, bool descriptorPart);
    // Ends the value being read, if any: checks it and stores it.
    void EndToken(bool descriptorPart);
    void EndPointValues();
    void EndDescriptorValues();
    // Records the line's first fault (a later one changes nothing), with
    // the count its message names.
    void SetFault(Fault fault, int count);
    // Adds to the excerpt of the fault, up to what its message shows.
    void AddToExcerpt(char c);
    // The region word is whole and other than "<CIRCLE", where the points are
    // asked for: the line is of another region type.
    bool IsOtherRegion() const;
    // Throws the region refusal when the line is of another region type and
    // the region part has ended.
    void CheckRegionWord();
    std::string Where() const;

    double* mPointRow;
    double* mDescriptorRow;
    int mLength;
    long long mLine;
    const std::string& mFile;
    log4cpp::Category& mLog;

    Part mPart = Part::kLead;
    PointPart mPointPart;
    // The first bytes of the region part (as many as a message shows and one
    // more), and whether it has ended.
    std::string mRegionHead;
    bool mRegionEnded = false;
    // A blank has been seen since the region part began: the region word is
    // whole.
    bool mRegionWordWhole = false;
    // The last byte of the line other than a blank or carriage return is a
    // ";".
    bool mEndsWithSemicolon = false;
    bool mDescriptorPartClosed = false;

    // The value being read: its bytes while it can still begin a number,
    // then no more than its message shows.
    std::string mToken;
    std::size_t mNextTokenCheck;
    int mCount = 0;

    Fault mFault = Fault::kNone;
    int mFaultCount = 0;
    // What the fault's message quotes, and whether bytes still go to it.
    std::string mExcerpt;
    bool mExcerptOpen = false;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
