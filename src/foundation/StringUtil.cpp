#include "foundation/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <sstream>
#include <type_traits>

namespace Oskavi {

namespace {

// The value a text names when it begins, after white space and a sign, with
// "nan" or "inf" in any case (so also "infinity" and "nan(...)"): the words in
// which the C library and the point file writer print such values. False for
// any other text.
bool ReadNonFinite(const std::string& text, double* value)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (text.size() - at < 3)
        return false;
    char word[4] = {0, 0, 0, 0};
    for (int k = 0; k < 3; ++k)
        word[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at + k])));
    double magnitude;
    if (std::strcmp(word, "nan") == 0)
        magnitude = std::numeric_limits<double>::quiet_NaN();
    else if (std::strcmp(word, "inf") == 0)
        magnitude = std::numeric_limits<double>::infinity();
    else
        return false;
    *value = negative ? -magnitude : magnitude;
    return true;
}

template <class Number>
Number ReadNumber(const std::string& text)
{
    // A failed extraction stores 0 (and an out-of-range one the nearest
    // limit), so the value is always defined.
    // One stream per thread, reset for every text: making a stream (and its
    // locale) costs more than reading the number.
    thread_local std::istringstream in;
    in.clear();
    in.str(text);
    Number value = 0;
    in >> value;
    if constexpr (std::is_floating_point_v<Number>) {
        // Every double the system writes must read back as itself: a number
        // beyond the range, which the stream stores as the largest finite
        // value, is the infinity of its sign, and the stream does not read
        // "nan" and "inf" at all. Only failed reads pay for the checks.
        if (in.fail()) {
            const Number largest = std::numeric_limits<Number>::max();
            if (value == largest || value == -largest)
                return value > 0 ? std::numeric_limits<Number>::infinity()
                                 : -std::numeric_limits<Number>::infinity();
            double named = 0.0;
            if (ReadNonFinite(text, &named))
                return static_cast<Number>(named);
        }
    }
    return value;
}

} // namespace

bool StringStartsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool StringEndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string StringReplaceAll(std::string text, const std::string& searched,
                             const std::string& replacement, bool repeat, size_t start)
{
    if (searched.empty())
        return text;
    if (repeat && replacement.find(searched) != std::string::npos)
        return text;
    size_t pos = text.find(searched, start);
    if (!repeat) {
        if (pos == std::string::npos)
            return text;
        // Built in one pass: replacing in place would move the rest of the
        // text once per occurrence.
        std::string result;
        result.reserve(text.size());
        size_t from = 0;
        while (pos != std::string::npos) {
            result.append(text, from, pos - from);
            result += replacement;
            from = pos + searched.size();
            pos = text.find(searched, from);
        }
        result.append(text, from, std::string::npos);
        return result;
    }
    while (pos != std::string::npos) {
        text.replace(pos, searched.size(), replacement);
        pos = text.find(searched, start);
    }
    return text;
}

std::vector<std::string> StringPieces(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::string::size_type from = 0;
    for (;;) {
        const std::string::size_type at = text.find(separator, from);
        pieces.push_back(text.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos)
            return pieces;
        from = at + 1;
    }
}

bool StripSecondQuotePair(std::string& value)
{
    if (value.empty() || value[0] != '"')
        return true;
    if (value.size() < 2 || value.back() != '"')
        return false;
    value = value.substr(1, value.size() - 2);
    return true;
}

std::string StringTail(const std::string& text, char c, bool withChar)
{
    const size_t pos = text.find(c);
    if (pos == std::string::npos)
        return std::string();
    return text.substr(withChar ? pos : pos + 1);
}

std::string MakeString(int value)
{
    return std::to_string(value);
}

std::string StringShownInMessage(const char* begin, const char* end, std::size_t bound)
{
    const std::size_t length = static_cast<std::size_t>(end - begin);
    std::string shown(begin, std::min(length, bound));
    for (char& c : shown)
        if (c < 0x20 || c > 0x7e)
            c = '?';
    return length > shown.size() ? shown + "..." : shown;
}

std::string StringShownInMessage(const std::string& text, std::size_t bound)
{
    return StringShownInMessage(text.data(), text.data() + text.size(), bound);
}

std::string StringShownQuoted(const std::string& text)
{
    return "\"" + StringShownInMessage(text) + "\"";
}

std::string NameShownInMessage(const std::string& name)
{
    return StringShownInMessage(name, kShownNameBytes);
}

std::string LibraryTextShownInMessage(const char* text)
{
    return StringShownInMessage(text, text + std::strlen(text), kShownNameBytes);
}

int atoi(const std::string& text)
{
    return ReadNumber<int>(text);
}

long long atol(const std::string& text)
{
    return ReadNumber<long long>(text);
}

double atof(const std::string& text)
{
    return ReadNumber<double>(text);
}

} // namespace Oskavi
