/*
 * Recognises decimal number texts and reads their values, always over the whole text.
 * SplitDecimalNumber breaks a text into its digits without the point, the count of digits before
 * the point, and the exponent. IsDecimalNumber and IsWholeDecimalNumber are built on that split.
 * Each reader first checks that the text has the expected form and only then hands it to strtod,
 * so strtod never stops early on a tail the check would have refused.
 */
#include "foundation/DecimalText.h"

#include "foundation/StringUtil.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace Oskavi {

namespace {

// The parts of a decimal number: its digits without the point, how many of
// them stand before the point, and the exponent. False when the text is no
// decimal number.
bool SplitDecimalNumber(const std::string& text, std::string& digits, long long& pointAt,
                        long long& exponent)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    digits.clear();
    pointAt = -1;
    // Only the first point is taken; a second one ends the loop, and the text then fails at the
    // final check. For "12.5", digits become "125" and pointAt becomes 2.
    for (; i < n && (IsDecimalDigit(text[i]) || (text[i] == '.' && pointAt < 0)); ++i) {
        if (text[i] == '.')
            pointAt = static_cast<long long>(digits.size());
        else
            digits += text[i];
    }
    if (digits.empty())
        return false;
    if (pointAt < 0)
        pointAt = static_cast<long long>(digits.size());
    exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        // An exponent mark or sign with nothing after it, as in "1e" or "1e+", is no number.
        if (i == n)
            return false;
        for (; i < n && IsDecimalDigit(text[i]); ++i) {
            // Beyond this the value is 0 or infinite whatever the digits;
            // stopping the growth keeps the sum below from overflowing.
            if (exponent < 1000000000)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    // Anything left over, such as a second point or a letter, makes the whole text no number.
    return i == n;
}

} // namespace

bool IsDecimalNumber(const std::string& text)
{
    std::string digits;
    long long pointAt = 0;
    long long exponent = 0;
    return SplitDecimalNumber(text, digits, pointAt, exponent);
}

bool IsWholeDecimalNumber(const std::string& text)
{
    std::string digits;
    long long pointAt = 0;
    long long exponent = 0;
    if (!SplitDecimalNumber(text, digits, pointAt, exponent))
        return false;
    // The count of digits that stand before the point once the exponent moves it. For "1250e-2":
    // pointAt 4, exponent -2, so 2 whole digits; the '5' at index 2 fails. For "1250e-1" the count
    // is 3, and only the '0' at index 3 follows it.
    const long long wholeDigits = pointAt + exponent;
    for (std::size_t k = 0; k < digits.size(); ++k)
        if (static_cast<long long>(k) >= wholeDigits && digits[k] != '0')
            return false;
    return true;
}

bool IsIntegerText(const std::string& text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!IsDecimalDigit(text[i]))
            return false;
    return true;
}

bool IsInfinityWord(const std::string& text)
{
    // The bool converts to 0 or 1, so substr skips exactly one sign character when there is one.
    const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-');
    std::string word = text.substr(sign);
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word == "inf" || word == "infinity";
}

std::string WithoutSurroundingBlanks(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsTextBlank(text[begin]))
        ++begin;
    while (end > begin && IsTextBlank(text[end - 1]))
        --end;
    // A text of blanks only leaves begin equal to end and gives "".
    return text.substr(begin, end - begin);
}

bool ReadWholeDecimalText(const std::string& text, long long least, long long most,
                          long long& value)
{
    if (!IsWholeDecimalNumber(text))
        return false;
    // strtod rounds correctly, and a whole number within bounds that a
    // double holds exactly is read exactly.
    const double read = std::strtod(text.c_str(), nullptr);
    // A text such as "1e999" reads as infinity and fails this bound check.
    if (!(read >= static_cast<double>(least) && read <= static_cast<double>(most)))
        return false;
    // The value is whole and within bounds that a double holds exactly, so the cast loses nothing.
    value = static_cast<long long>(read);
    return true;
}

bool ReadFiniteDecimalText(const std::string& text, double& value)
{
    if (!IsDecimalNumber(text))
        return false;
    const double read = std::strtod(text.c_str(), nullptr);
    // "1e400" reads as HUGE_VAL and is refused here; "1e-400" underflows to a finite value and is
    // accepted.
    if (!std::isfinite(read))
        return false;
    value = read;
    return true;
}

} // namespace Oskavi
