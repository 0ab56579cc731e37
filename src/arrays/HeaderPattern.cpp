/*
 * Matches header text against a scanf-like pattern in one pass, with the text position at and the
 * pattern position p moving forward together. A blank skips white space, "%lld" reads a signed
 * decimal, "%4s" reads a short word, and any other character must match one text character. The
 * outcome is reported in a HeaderMatch, whose number spans LastNumberWrittenEnd later uses to find
 * where the last number as written ends.
 */
#include "arrays/HeaderPattern.h"

#include "foundation/StringUtil.h"

#include <cerrno>
#include <cstdlib>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

// Each field's length comes from sizeof minus the terminator, so both fields span four pattern
// characters.
const char kNumberField[] = "%lld";
const char kWordField[] = "%4s";
const std::size_t kWordLength = 4;

std::size_t SkipBlanks(const std::string& text, std::size_t at)
{
    while (at < text.size() && IsTextBlank(text[at]))
        ++at;
    return at;
}

} // namespace

HeaderMatch MatchHeaderPattern(const std::string& text, const std::string& pattern,
                               const std::vector<long long*>& numbers, std::string* word)
{
    HeaderMatch match;
    std::size_t at = 0;
    std::size_t nextNumber = 0;
    // As scanf, a text that ends before the first field counts -1 fields.
    const auto endedEarly = [&]() {
        if (match.mFields == 0)
            match.mFields = -1;
        match.mEnd = at;
        return match;
    };
    for (std::size_t p = 0; p < pattern.size();) {
        if (IsTextBlank(pattern[p])) {
            at = SkipBlanks(text, at);
            ++p;
        } else if (pattern.compare(p, sizeof(kNumberField) - 1, kNumberField) == 0) {
            at = SkipBlanks(text, at);
            if (at == text.size())
                return endedEarly();
            std::size_t end = at;
            if (text[end] == '+' || text[end] == '-')
                ++end;
            const std::size_t digits = end;
            while (end < text.size() && IsDecimalDigit(text[end]))
                ++end;
            // mEnd is set before the digit check, so a failed number leaves it at the number's
            // start; a lone sign such as "+x" stops here with mFields unchanged.
            match.mEnd = at;
            if (end == digits)
                return match;
            // at() throws std::out_of_range when the pattern has more "%lld" fields than numbers
            // has entries.
            long long* const destination = numbers.at(nextNumber++);
            if (destination) {
                errno = 0;
                // The span is already known, so strtoll only supplies the value and ERANGE; a null
                // destination skips it, which is why a number of any length is taken there.
                const long long value = std::strtoll(text.c_str() + at, nullptr, 10);
                if (errno == ERANGE) {
                    match.mOutOfRange = true;
                    match.mOutOfRangeEnd = end;
                    return match;
                }
                *destination = value;
            }
            match.mNumberStarts.push_back(at);
            match.mNumberEnds.push_back(end);
            ++match.mFields;
            at = end;
            p += sizeof(kNumberField) - 1;
        } else if (pattern.compare(p, sizeof(kWordField) - 1, kWordField) == 0) {
            at = SkipBlanks(text, at);
            if (at == text.size())
                return endedEarly();
            std::size_t end = at;
            // At most four characters are taken: "abcdef" yields "abcd", and the next field starts
            // at 'e'.
            while (end < text.size() && end - at < kWordLength && !IsTextBlank(text[end]))
                ++end;
            match.mWordStart = at;
            if (word)
                *word = text.substr(at, end - at);
            ++match.mFields;
            at = end;
            p += sizeof(kWordField) - 1;
        } else {
            // A literal with no text left counts as an early end, not a mismatch.
            if (at == text.size())
                return endedEarly();
            if (text[at] != pattern[p]) {
                match.mEnd = at;
                return match;
            }
            ++at;
            ++p;
        }
    }
    match.mComplete = true;
    match.mEnd = at;
    return match;
}

std::size_t LastNumberWrittenEnd(const std::string& text, const HeaderMatch& match)
{
    // When no number was read, the scan starts from mEnd.
    std::size_t at = match.mNumberStarts.empty() ? match.mEnd : match.mNumberStarts.back();
    while (at < text.size() && text[at] != ',' && !IsTextBlank(text[at]))
        ++at;
    return at;
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
