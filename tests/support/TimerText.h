#pragma once

// The elapsed times the program's timers write into its messages.

#include <cctype>
#include <cstddef>
#include <string>

namespace LumivexTest {

// Whether text[from, to) is one or more decimal digits.
inline bool IsDigits(const std::string& text, std::size_t from, std::size_t to)
{
    if (from >= to || to > text.size())
        return false;
    for (std::size_t i = from; i < to; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// Whether text is a time as the timers write it, "%dh%dm%.2fs": whole hours,
// whole minutes, then seconds with two decimals. Any number of hours and
// minutes passes, so that a run the machine kept waiting is no failure.
inline bool IsTimerText(const std::string& text)
{
    const std::size_t h = text.find('h');
    const std::size_t m = text.find('m', h == std::string::npos ? text.size() : h);
    const std::size_t dot = text.find('.', m == std::string::npos ? text.size() : m);
    return h != std::string::npos && m != std::string::npos && dot != std::string::npos &&
           IsDigits(text, 0, h) && IsDigits(text, h + 1, m) && IsDigits(text, m + 1, dot) &&
           text.size() == dot + 4 && IsDigits(text, dot + 1, dot + 3) && text.back() == 's';
}

} // namespace LumivexTest
