/*
 * Holds its own copy of the text and a cursor; every Get goes through NextPiece, which moves the
 * cursor, and then converts the piece. The cursor never passes the length, so a Get at the end
 * gives an empty piece.
 */
#include "foundation/StringParser.h"

#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <algorithm>

namespace Oskavi {
namespace Util {

log4cpp::Category& StringParser::sLog = Oskavi::GetLogCategory("Oskavi.Util.StringParser");

StringParser::StringParser(const std::string& text, unsigned long start)
    : mText(text), mLength(text.size()), mCursor(std::min<unsigned long long>(start, text.size()))
{
}

std::string StringParser::NextPiece(char delimiter, bool notice, bool pastDelimiter,
                                    const char* operation)
{
    // Only blanks are skipped, and only before the delimiter, so a piece may begin with blanks.
    while (mCursor < mLength && mText[mCursor] == ' ')
        ++mCursor;
    // This skips a delimiter left by a Get that stopped on it: in "1, 2", GetInt(',') gives 1 and
    // stops on the comma, and the next Get skips it and takes " 2", which reads as 2.
    if (mCursor < mLength && mText[mCursor] == delimiter)
        ++mCursor;
    const size_t found = mText.find(delimiter, mCursor);
    // Without a delimiter the rest of the text is the piece and the cursor goes to the end.
    if (found == std::string::npos) {
        if (notice)
            NoticeDelimiterNotFound(operation);
        const std::string piece = mText.substr(mCursor);
        mCursor = mLength;
        return piece;
    }
    const std::string piece = mText.substr(mCursor, found - mCursor);
    mCursor = pastDelimiter ? found + 1 : found;
    return piece;
}

void StringParser::NoticeDelimiterNotFound(const char* operation)
{
    LOG_INFO(sLog, "[" << operation << "] delim not found");
}

std::string StringParser::GetString(char delimiter, bool notice)
{
    return NextPiece(delimiter, notice, true, "GetString");
}

int StringParser::GetInt(char delimiter, bool notice, bool pastDelimiter)
{
    return Oskavi::atoi(NextPiece(delimiter, notice, pastDelimiter, "GetInt"));
}

double StringParser::GetDouble(char delimiter, bool notice, bool pastDelimiter)
{
    return Oskavi::atof(NextPiece(delimiter, notice, pastDelimiter, "GetDouble"));
}

} // namespace Util
} // namespace Oskavi
