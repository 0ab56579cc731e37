#include "foundation/StringUtil.h"

#include <sstream>

namespace Oskavi {

namespace {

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
    while (pos != std::string::npos) {
        text.replace(pos, searched.size(), replacement);
        const size_t next = repeat ? start : pos + replacement.size();
        pos = text.find(searched, next);
    }
    return text;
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
