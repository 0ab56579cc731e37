/*
 * Reads a count line that arrives in pieces through Take, which steps a small state machine
 * (blanks, optional sign, digits, trailing blanks, anything else) and hands each digit to
 * TakeDigit. Only the significant-digit count, a bounded magnitude and the first bytes of the line
 * and number are kept. The queries are meant for after the whole line has been taken.
 */
#include "features/Yorn1CountLine.h"

#include "foundation/StringUtil.h"

#include <algorithm>
#include <climits>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

// One byte past what a message shows, so the shown text can tell that more followed.
const std::size_t kShownBytes = kShownTextBytes + 1;

// The digits of INT_MAX: a number of more (after its leading zeros) is
// beyond a count, whatever they are.
const std::size_t kMostDigits = 10;

} // namespace

void Yorn1CountLine::Take(const char* begin, const char* end)
{
    const std::size_t bytes = static_cast<std::size_t>(end - begin);
    if (mLineStart.size() < kShownBytes)
        mLineStart.append(begin, std::min(bytes, kShownBytes - mLineStart.size()));
    // Once the line is known to be no number, later bytes are only kept for the message.
    for (const char* p = begin; p != end && mPart != Part::kOther; ++p) {
        const char c = *p;
        const bool digit = IsDecimalDigit(c);
        const bool blank = c == ' ' || c == '\t';
        switch (mPart) {
        case Part::kLead:
            if (c == '+' || c == '-') {
                mNegative = c == '-';
                mNumberStart += c;
                mPart = Part::kSign;
            } else if (digit) {
                TakeDigit(c);
                mPart = Part::kDigits;
            } else if (!blank) {
                mPart = Part::kOther;
            }
            break;
        case Part::kSign:
            if (digit)
                TakeDigit(c);
            mPart = digit ? Part::kDigits : Part::kOther;
            break;
        case Part::kDigits:
            if (digit)
                TakeDigit(c);
            else
                mPart = blank ? Part::kTrail : Part::kOther;
            break;
        case Part::kTrail:
            if (!blank)
                mPart = Part::kOther;
            break;
        case Part::kOther:
            break;
        }
    }
}

void Yorn1CountLine::TakeDigit(char c)
{
    if (mNumberStart.size() < kShownBytes)
        mNumberStart += c;
    // Leading zeros add no size: "007" counts one significant digit.
    if (mSignificantDigits == 0 && c == '0')
        return;
    // Digits past ten stop the sum, so it stays far below the long long limit; "2147483648" sums
    // to more than INT_MAX and fails IsCount.
    if (++mSignificantDigits <= kMostDigits)
        mMagnitude = mMagnitude * 10 + (c - '0');
}

bool Yorn1CountLine::IsWholeNumber() const
{
    // A lone sign stays in kSign, which is no number.
    return mPart == Part::kDigits || mPart == Part::kTrail;
}

bool Yorn1CountLine::IsCount() const
{
    return IsWholeNumber() && mSignificantDigits <= kMostDigits && mMagnitude <= INT_MAX;
}

int Yorn1CountLine::Count() const
{
    // "-0" gives 0.
    return static_cast<int>(mNegative ? -mMagnitude : mMagnitude);
}

std::string Yorn1CountLine::LineShown() const
{
    return StringShownInMessage(mLineStart);
}

std::string Yorn1CountLine::NumberShown() const
{
    return StringShownInMessage(mNumberStart);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
