#pragma once

// A cursor over a text that hands out the next piece up to a delimiter
// character, as text, int or double.

#include <log4cpp/Category.hh>

#include <string>

namespace Oskavi {
namespace Util {

class StringParser
{
public:
    // The cursor starts at the smaller of start and the text's length.
    StringParser(const std::string& text, unsigned long start);

    // Every Get skips blanks and then one delimiter at the cursor, and takes the
    // piece up to the next delimiter (or the rest of the text, with an INFO
    // notice when asked for). GetString always moves past that delimiter;
    // GetInt and GetDouble stop on it unless pastDelimiter is set. Numbers that
    // cannot be read are 0.
    std::string GetString(char delimiter, bool notice);
    int GetInt(char delimiter, bool notice, bool pastDelimiter);
    double GetDouble(char delimiter, bool notice, bool pastDelimiter);

    unsigned long long GetCursor() const { return mCursor; }

    // The INFO notice of a Get (named by operation, "GetString") that found
    // no delimiter, for a reader that cuts a text as a Get would without
    // holding it.
    static void NoticeDelimiterNotFound(const char* operation);

private:
    std::string NextPiece(char delimiter, bool notice, bool pastDelimiter, const char* operation);

    std::string mText;
    unsigned long long mLength;
    unsigned long long mCursor;

    static log4cpp::Category& sLog;
};

} // namespace Util
} // namespace Oskavi
