#include "features/Yorn1PointLine.h"

#include "foundation/Log.h"
#include "foundation/StringParser.h"
#include "foundation/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

// The bytes of an outside text that a message shows, and one more, by
// which it tells that more followed.
const std::size_t kShownBytes = kShownTextBytes + 1;

// A value is held whole up to this length; beyond it, it is checked to
// still begin a number each time its length doubles, and no more of it is
// held once it cannot.
const std::size_t kFirstTokenCheck = 64;

// What the region part of a point of this system begins with.
const char kCircleWord[] = "<CIRCLE ";
const std::size_t kCircleWordLength = sizeof(kCircleWord) - 1;

// Past an optional sign at p.
const char* PassSign(const char* p, const char* end)
{
    return p < end && (*p == '+' || *p == '-') ? p + 1 : p;
}

// Past the decimal digits at p.
const char* PassDigits(const char* p, const char* end)
{
    while (p < end && IsDecimalDigit(*p))
        ++p;
    return p;
}

// Past the mantissa at p: digits with at most one point among them;
// `digits` receives how many digits it holds. Inlined: every value of a
// point file passes here, and as a call it cost 1.4% of loading one.
[[gnu::always_inline]] inline const char* PassMantissa(const char* p, const char* end, int& digits)
{
    const char* q = PassDigits(p, end);
    digits = static_cast<int>(q - p);
    if (q < end && *q == '.') {
        const char* fraction = q + 1;
        q = PassDigits(fraction, end);
        digits += static_cast<int>(q - fraction);
    }
    return q;
}

// Whether the letters [begin, end) begin `word` (lower case), in any case.
bool BeginsWord(const char* begin, const char* end, const char* word)
{
    for (; begin < end; ++begin, ++word)
        if (*word == '\0' || std::tolower(static_cast<unsigned char>(*begin)) != *word)
            return false;
    return true;
}

// How far [begin, end) goes in one of the words that a value may be instead
// of digits: "inf", "infinity" and "nan" in any case, and "nan" with a
// parenthesised tag of letters, digits and "_", as some C libraries print it.
enum class NumberWord
{
    kNone,  // no word begins so
    kBegun, // a word begins so, and is not whole yet
    kWhole, // a whole word ("inf", which "infinity" may still go on from)
};

NumberWord ReadNumberWord(const char* begin, const char* end)
{
    const std::size_t length = static_cast<std::size_t>(end - begin);
    if (BeginsWord(begin, end, "infinity"))
        return length == 3 || length == 8 ? NumberWord::kWhole : NumberWord::kBegun;
    if (BeginsWord(begin, end, "nan"))
        return length == 3 ? NumberWord::kWhole : NumberWord::kBegun;
    if (length < 4 || !BeginsWord(begin, begin + 4, "nan("))
        return NumberWord::kNone;
    for (const char* p = begin + 4; p < end; ++p) {
        if (*p == ')')
            return p + 1 == end ? NumberWord::kWhole : NumberWord::kNone;
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_')
            return NumberWord::kNone;
    }
    return NumberWord::kBegun;
}

// Whether [begin, end) is one number as the point file writers print it:
// decimal or exponent notation with an optional sign, or one of the words
// above with an optional sign. The value reader reads such a text whole;
// anything else ("abc", "12abc", "0x1p3", "1e") it would read as 0 or as the
// number the text begins with. The words are told apart out of line, so
// that the test of a plain number, made for every value of a file, stays
// small.
bool IsNumber(const char* begin, const char* end)
{
    const char* mantissa = PassSign(begin, end);
    int digits = 0;
    const char* p = PassMantissa(mantissa, end, digits);
    if (digits > 0) {
        if (p < end && (*p == 'e' || *p == 'E')) {
            const char* exponent = PassSign(p + 1, end);
            p = PassDigits(exponent, end);
            if (p == exponent)
                return false;
        }
        return p == end;
    }
    if (p != mantissa)
        return false; // a point without digits
    return ReadNumberWord(p, end) == NumberWord::kWhole;
}

// Whether some text that begins with [begin, end) is a number as IsNumber
// reads it. A value that cannot be one is damaged whatever follows it, so
// no more of it needs to be held than its message shows.
bool CanBeginNumber(const char* begin, const char* end)
{
    const char* mantissa = PassSign(begin, end);
    int digits = 0;
    const char* p = PassMantissa(mantissa, end, digits);
    if (p == end)
        return true;
    if (digits > 0) {
        if (*p != 'e' && *p != 'E')
            return false;
        return PassDigits(PassSign(p + 1, end), end) == end;
    }
    if (p != mantissa)
        return false; // a point without digits, then more
    return ReadNumberWord(p, end) != NumberWord::kNone;
}

// The last byte of [begin, end) other than a blank or a carriage return;
// null when there is none.
const char* LastByteNotBlank(const char* begin, const char* end)
{
    for (const char* q = end; q > begin; --q)
        if (q[-1] != ' ' && q[-1] != '\r')
            return q - 1;
    return nullptr;
}

} // namespace

Yorn1PointLine::Yorn1PointLine(double* pointRow, double* descriptorRow, int length,
                               long long line, const std::string& file, log4cpp::Category& log)
    : mPointRow(pointRow),
      mDescriptorRow(descriptorRow),
      mLength(length),
      mLine(line),
      mFile(file),
      mLog(log),
      mPointPart(PointPart::kWordLead),
      mNextTokenCheck(kFirstTokenCheck)
{
}

std::string Yorn1PointLine::Where() const
{
    return "line " + std::to_string(mLine) + " of " + mFile;
}

void Yorn1PointLine::SetFault(Fault fault, int count)
{
    if (mFault != Fault::kNone)
        return;
    mFault = fault;
    mFaultCount = count;
}

void Yorn1PointLine::AddToExcerpt(char c)
{
    mExcerpt.push_back(c);
    // Bytes beyond these change nothing in the message.
    if (mExcerpt.size() >= kShownBytes)
        mExcerptOpen = false;
}

bool Yorn1PointLine::IsOtherRegion() const
{
    return mPointRow && mRegionWordWhole &&
           mRegionHead.compare(0, kCircleWordLength, kCircleWord) != 0;
}

void Yorn1PointLine::CheckRegionWord()
{
    if (!mRegionEnded || !IsOtherRegion())
        return;
    LOG_ERROR(mLog, "Unsupported region: " << StringShownInMessage(mRegionHead));
    throw "Unsupported serialization type!";
}

void Yorn1PointLine::TakeTokenBytes(const char* begin, const char* end)
{
    mToken.append(begin, static_cast<std::size_t>(end - begin));
    if (mToken.size() < mNextTokenCheck)
        return;
    if (CanBeginNumber(mToken.data(), mToken.data() + mToken.size())) {
        while (mNextTokenCheck <= mToken.size())
            mNextTokenCheck *= 2;
        return;
    }
    // Damaged whatever follows: the message shows the value's first bytes.
    SetFault(mPart == Part::kRegion ? Fault::kPointNotANumber : Fault::kDescriptorNotANumber, 0);
    mExcerpt = mToken.substr(0, kShownBytes);
    mToken.clear();
}

void Yorn1PointLine::TakeValue(const char* begin, const char* end, bool descriptorPart)
{
    if (!IsNumber(begin, end)) {
        SetFault(descriptorPart ? Fault::kDescriptorNotANumber : Fault::kPointNotANumber, 0);
        mExcerpt.assign(begin, std::min<std::size_t>(end - begin, kShownBytes));
        return;
    }
    double* row = descriptorPart ? mDescriptorRow : mPointRow;
    const int wanted = descriptorPart ? mLength : 5;
    if (row && mCount < wanted)
        row[mCount] = Oskavi::atof(std::string(begin, end));
    if (mCount < INT_MAX)
        ++mCount;
}

void Yorn1PointLine::EndToken(bool descriptorPart)
{
    if (mToken.empty())
        return;
    TakeValue(mToken.data(), mToken.data() + mToken.size(), descriptorPart);
    mToken.clear();
    mNextTokenCheck = kFirstTokenCheck;
}

void Yorn1PointLine::EndPointValues()
{
    if (mFault == Fault::kNone && mCount < 5)
        SetFault(Fault::kPointCount, mCount);
    mCount = 0;
}

void Yorn1PointLine::EndDescriptorValues()
{
    if (mFault == Fault::kNone && mCount != mLength)
        SetFault(Fault::kDescriptorCount, mCount);
}

const char* Yorn1PointLine::TakeDescriptorValues(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && mFault == Fault::kNone) {
        if (*p == ' ') {
            if (!mToken.empty())
                EndToken(true);
            ++p;
            continue;
        }
        if (*p == ';')
            break;
        const char* valueEnd = p + 1;
        while (valueEnd < end && *valueEnd != ' ' && *valueEnd != ';')
            ++valueEnd;
        if (valueEnd == end || !mToken.empty()) {
            // A value that runs on past these bytes, or on from earlier ones.
            TakeTokenBytes(p, valueEnd);
            if (valueEnd < end)
                EndToken(true);
        } else {
            TakeValue(p, valueEnd, true);
        }
        p = valueEnd;
    }
    if (LastByteNotBlank(begin, p))
        mEndsWithSemicolon = false;
    return p;
}

const char* Yorn1PointLine::TakeRegion(const char* begin, const char* end)
{
    const char* regionEnd = static_cast<const char*>(
        std::memchr(begin, ';', static_cast<std::size_t>(end - begin)));
    if (!regionEnd)
        regionEnd = end;
    const std::size_t bytes = static_cast<std::size_t>(regionEnd - begin);
    if (mRegionHead.size() < kShownBytes)
        mRegionHead.append(begin, std::min(bytes, kShownBytes - mRegionHead.size()));
    if (!mRegionWordWhole && std::memchr(begin, ' ', bytes))
        mRegionWordWhole = true;
    // A whole word of another region refuses the line once the part has
    // ended; its values are not read.
    if (IsOtherRegion())
        SetFault(Fault::kOtherRegion, 0);
    if (LastByteNotBlank(begin, regionEnd))
        mEndsWithSemicolon = false;
    const char* p = begin;
    while (p < regionEnd && mFault == Fault::kNone) {
        switch (mPointPart) {
        case PointPart::kWordLead:
            while (p < regionEnd && *p == ' ')
                ++p;
            if (p < regionEnd)
                mPointPart = PointPart::kWord;
            break;
        case PointPart::kWord: {
            const char* blank = static_cast<const char*>(
                std::memchr(p, ' ', static_cast<std::size_t>(regionEnd - p)));
            p = blank ? blank + 1 : regionEnd;
            if (blank)
                mPointPart = PointPart::kValues;
            break;
        }
        case PointPart::kValues:
            if (*p == '>') {
                EndToken(false);
                EndPointValues();
                mPointPart = PointPart::kAfterClose;
                ++p;
            } else if (*p == ' ') {
                EndToken(false);
                ++p;
            } else {
                const char* valueEnd = p + 1;
                while (valueEnd < regionEnd && *valueEnd != ' ' && *valueEnd != '>')
                    ++valueEnd;
                // A value that ends within these bytes is read where it
                // stands.
                if (mToken.empty() && valueEnd < regionEnd)
                    TakeValue(p, valueEnd, false);
                else
                    TakeTokenBytes(p, valueEnd);
                p = valueEnd;
            }
            break;
        case PointPart::kAfterClose:
            while (p < regionEnd && *p == ' ')
                ++p;
            if (p < regionEnd) {
                SetFault(Fault::kAfterPoints, 0);
                mExcerptOpen = true;
            }
            break;
        }
    }
    // Text after the point values is shown up to the end of the part.
    if (mExcerptOpen && mFault == Fault::kAfterPoints) {
        const std::size_t shown = std::min(static_cast<std::size_t>(regionEnd - p),
                                           kShownBytes - mExcerpt.size());
        mExcerpt.append(p, shown);
        if (mExcerpt.size() >= kShownBytes)
            mExcerptOpen = false;
    }
    return regionEnd;
}

void Yorn1PointLine::EndRegion(bool bySemicolon)
{
    mRegionEnded = true;
    mPart = Part::kDescriptorLead;
    if (mFault == Fault::kNone) {
        // A region part without a blank after its word holds no values.
        if (mPointPart == PointPart::kValues)
            EndToken(false);
        if (mPointPart != PointPart::kAfterClose)
            EndPointValues();
    }
    mCount = 0;
    if (mFault == Fault::kAfterPoints)
        mExcerptOpen = false;
    if (!bySemicolon)
        Util::StringParser::NoticeDelimiterNotFound("GetString");
    CheckRegionWord();
}

void Yorn1PointLine::Take(const char* begin, const char* end)
{
    for (const char* p = begin; p < end; ++p) {
        const char c = *p;
        if (mFault != Fault::kNone && mRegionEnded && !mExcerptOpen) {
            // After a fault, only what decides the messages is left to see:
            // a blank that makes the region word whole, the ";" that closes
            // the descriptor part, and whether the line ends with its ";".
            // The line is not read any more, however long it runs on. A
            // region part that ended before a blank holds no point values,
            // which is a fault: only here can a blank be the first after the
            // region part.
            if (mPart == Part::kDescriptorValues && std::memchr(p, ';', end - p)) {
                mDescriptorPartClosed = true;
                mPart = Part::kRest;
            }
            if (!mRegionWordWhole && std::memchr(p, ' ', end - p)) {
                mRegionWordWhole = true;
                CheckRegionWord();
            }
            if (const char* last = LastByteNotBlank(p, end))
                mEndsWithSemicolon = *last == ';';
            return;
        }
        if (c == ';')
            mEndsWithSemicolon = true;
        else if (c != ' ' && c != '\r')
            mEndsWithSemicolon = false;
        switch (mPart) {
        case Part::kLead:
            if (c == ';') {
                mPart = Part::kRegion;
            } else if (c != ' ') {
                mPart = Part::kRegion;
                p = TakeRegion(p, end) - 1;
            }
            break;
        case Part::kRegion:
            if (c == ';')
                EndRegion(true);
            else
                p = TakeRegion(p, end) - 1;
            break;
        case Part::kDescriptorLead:
            if (c == ';') {
                mPart = Part::kDescriptorValues;
            } else if (c != ' ') {
                mPart = Part::kDescriptorValues;
                p = TakeDescriptorValues(p, end) - 1;
            }
            break;
        case Part::kDescriptorValues:
            if (c == ';') {
                EndToken(true);
                EndDescriptorValues();
                mDescriptorPartClosed = true;
                mPart = Part::kRest;
            } else {
                // Lines of many values are read mostly here.
                p = TakeDescriptorValues(p, end) - 1;
            }
            break;
        case Part::kRest:
            if (mExcerptOpen) {
                AddToExcerpt(c);
            } else if (mFault == Fault::kNone && c != ' ') {
                SetFault(Fault::kAfterDescriptors, 0);
                mExcerptOpen = true;
                AddToExcerpt(c);
            }
            break;
        }
    }
}

bool Yorn1PointLine::End(bool lastLine, bool endedByLineFeed)
{
    if (!mRegionEnded)
        EndRegion(false);
    if (lastLine && !endedByLineFeed && !mEndsWithSemicolon) {
        LOG_ERROR(mLog, "Truncated YORN1 file: " << Where()
                                                 << ", the last point line, is cut short");
        return false;
    }
    const auto shown = [this] {
        return StringShownInMessage(mExcerpt);
    };
    switch (mFault) {
    case Fault::kPointNotANumber:
        LOG_ERROR(mLog, "Damaged YORN1 file: " << Where() << ": \"" << shown()
                                               << "\" is not a number");
        return false;
    case Fault::kPointCount:
        LOG_ERROR(mLog, "Damaged YORN1 file: " << Where() << ": " << mFaultCount
                                               << " point values, fewer than the 5 of x, y, "
                                                  "scale, orientation and cornerness");
        return false;
    case Fault::kAfterPoints:
        LOG_ERROR(mLog, "Damaged YORN1 file: " << Where() << ": \"" << shown()
                                               << "\" after the point values");
        return false;
    default:
        break;
    }
    // A line whose descriptor part was not asked for is not noticed for a
    // missing ";", as it never was.
    if (!mDescriptorPartClosed) {
        if (mDescriptorRow)
            Util::StringParser::NoticeDelimiterNotFound("GetString");
        if (mPart == Part::kDescriptorValues)
            EndToken(true);
        EndDescriptorValues();
    }
    switch (mFault) {
    case Fault::kDescriptorNotANumber:
        LOG_ERROR(mLog, "Damaged YORN1 file: " << Where() << ": \"" << shown()
                                               << "\" is not a number");
        return false;
    case Fault::kDescriptorCount:
        LOG_ERROR(mLog, "Damaged YORN1 file: " << Where() << ": " << mFaultCount
                                               << " descriptor values, not the " << mLength
                                               << " of the header");
        return false;
    case Fault::kAfterDescriptors:
        LOG_ERROR(mLog, "Damaged YORN1 file: " << Where() << ": \"" << shown()
                                               << "\" after the descriptor values");
        return false;
    default:
        return true;
    }
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
