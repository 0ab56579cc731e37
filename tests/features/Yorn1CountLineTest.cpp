#include "features/Yorn1CountLine.h"

#include "foundation/DecimalText.h"
#include "foundation/StringUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Oskavi::Core::Feature::Yorn1CountLine;

// How a count line reads: a count, or which refusal and the text it shows.
struct Reading
{
    enum Kind
    {
        kCount,
        kNotOneWholeNumber,
        kOutOfRange,
    } kind;
    int count = 0;
    std::string shown;

    bool operator==(const Reading& other) const
    {
        return kind == other.kind && count == other.count && shown == other.shown;
    }
};

void PrintTo(const Reading& reading, std::ostream* out)
{
    *out << "{" << reading.kind << ", " << reading.count << ", \"" << reading.shown << "\"}";
}

// How the line read when it was held whole: blanks and tabs around it
// passed over, then one integer text, and strtoll's value within INT_MAX on
// either side of zero.
Reading OfWholeLine(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    while (end > p && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    const std::string number(p, end);
    if (!Oskavi::IsIntegerText(number))
        return {Reading::kNotOneWholeNumber, 0, Oskavi::StringShownInMessage(text)};
    errno = 0;
    const long long value = std::strtoll(number.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT_MAX || value < -INT_MAX)
        return {Reading::kOutOfRange, 0, Oskavi::StringShownInMessage(p, end)};
    return {Reading::kCount, static_cast<int>(value), ""};
}

Reading OfLine(const Yorn1CountLine& line)
{
    if (!line.IsWholeNumber())
        return {Reading::kNotOneWholeNumber, 0, line.LineShown()};
    if (!line.IsCount())
        return {Reading::kOutOfRange, 0, line.NumberShown()};
    return {Reading::kCount, line.Count(), ""};
}

// Count lines of every form, whole and in pieces of random sizes, read as
// they read whole: blanks, tabs and other white space around and inside,
// signs, leading zeros, the bounds of an int and of 64 bits, text after the
// number, zero bytes, and runs of each long past the 40 bytes a message
// shows; and random lines of those bytes.
TEST(Yorn1CountLine, ReadsAsTheWholeLineReadInAnyPieces)
{
    const std::string zeros(100, '0');
    const std::string blanks(100, ' ');
    const std::string digits(100, '7');
    std::vector<std::string> lines = {
        "", " ", "\t", " \t ", "5", " 5 ", "\t5\t", " \t5 \t", "+5", "-5", "-0", "+0", "0",
        "00000005", "2147483647", "+2147483647", "-2147483647", "2147483648", "-2147483648",
        "02147483647", "4294967301", "9999999999", "10000000000", "99999999999",
        "9223372036854775807", "9223372036854775808", "-9223372036854775809",
        "18446744073709551621", "5 5", "5\t5", "5x", "x5", "+", "-", " + ", "+-5", "-+5", "5+",
        "5-", "+ 5", "++5", "5\r", "\r5", "5\v", "\v5", "5\n", "0.9", "2abc", "1e3", "0x10",
        std::string("\0", 1), std::string("5\0", 2), std::string("\0005", 2),
        std::string(300, '\0'), "5" + std::string(300, '\0'), zeros + "5", zeros + "2147483647",
        zeros + "2147483648", "-" + zeros + "2147483647", "+" + zeros + "0", "5" + blanks,
        blanks + "5" + blanks, blanks + "\t-3\t" + blanks, digits, "-" + digits, blanks + digits,
        digits + "x", zeros + "x", "5" + blanks + "5", blanks + "x" + blanks,
    };
    // Texts that run up to and past the 40 bytes a message shows.
    for (std::size_t n = 37; n <= 43; ++n) {
        lines.push_back(std::string(n, '9'));
        lines.push_back("+" + std::string(n - 1, '9'));
        lines.push_back(std::string(n - 1, '0') + "1");
        lines.push_back(std::string(n, ' ') + "x");
        lines.push_back(std::string(n - 1, '9') + "x");
        lines.push_back(" " + std::string(n - 2, '9') + " ");
    }
    std::mt19937 random(46);
    const std::string bytes = std::string(" \t+-0123456789x.\r\v") + std::string(1, '\0');
    for (int i = 0; i < 20000; ++i) {
        std::string line(std::uniform_int_distribution<std::size_t>(0, 60)(random), ' ');
        // Some lines of the bytes a count is made of only, some of any.
        const std::size_t kinds = random() % 2 ? 14 : bytes.size();
        for (char& c : line)
            c = bytes[random() % kinds];
        lines.push_back(line);
    }
    for (const std::string& line : lines) {
        const Reading expected = OfWholeLine(line);
        // Whole, then three times in pieces of up to 3 bytes (empty ones
        // among them).
        for (int pass = 0; pass < 4; ++pass) {
            Yorn1CountLine count;
            std::uniform_int_distribution<std::size_t> size(0, 3);
            for (std::size_t at = 0; at < line.size();) {
                const std::size_t n = std::min(pass == 0 ? line.size() : size(random),
                                               line.size() - at);
                count.Take(line.data() + at, line.data() + at + n);
                at += n;
            }
            ASSERT_EQ(OfLine(count), expected)
                << "\"" << Oskavi::StringShownInMessage(line, 100) << "\", " << line.size()
                << " bytes";
        }
    }
}

} // namespace
