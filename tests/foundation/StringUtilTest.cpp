/*
 * Tests the free string helpers of Oskavi: prefix and suffix checks, replacing every occurrence
 * from a start index with or without repeat, the tail after a character, int formatting, showing
 * text safely in messages up to a byte bound, C-style number reading including non-finite words,
 * splitting that keeps empty pieces, and taking off a quote pair. Most checks are tables run in a
 * loop, with the inputs put in the failure message.
 */
#include "foundation/StringUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(StringUtil, PrefixAndSuffixTests)
{
    struct Case
    {
        const char* text;
        const char* affix;
        bool startsWith;
        bool endsWith;
    };
    // An empty affix matches both ends of any text, even an empty one. An affix longer than the
    // text matches neither end.
    const Case cases[] = {
        {"lumivex.ini", "lumivex", true, false},
        {"lumivex.ini", ".ini", false, true},
        {"abc", "", true, true},
        {"", "", true, true},
        {"ab", "abc", false, false},
        {"abc", "abc", true, true},
        {"", "a", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Oskavi::StringStartsWith(c.text, c.affix), c.startsWith) << c.text << " / " << c.affix;
        EXPECT_EQ(Oskavi::StringEndsWith(c.text, c.affix), c.endsWith) << c.text << " / " << c.affix;
    }
}

TEST(StringUtil, ReplaceAll)
{
    struct Case
    {
        const char* text;
        const char* searched;
        const char* replacement;
        bool repeat;
        size_t start;
        const char* expected;
    };
    // A start index beyond the text leaves it unchanged. Trace of "aaaab" from 2 with repeat: "ab"
    // at index 3 becomes "b", giving "aaab". Then the new "ab" at index 2 becomes "b", giving
    // "aab". The "ab" that would be next begins at index 1, before the start, so it stays.
    const Case cases[] = {
        // The system's own use: a category or search path list with ":" as separator.
        {"a:b::c", ":", ";", false, 0, "a;b;;c"},
        {"a:b:c", ":", ";", false, 2, "a:b;c"},
        {"a:b", ":", ";", false, 10, "a:b"},
        {"", ":", ";", false, 0, ""},
        // Without repeat the search resumes after the inserted text...
        {"aaa", "a", "aa", false, 0, "aaaaaa"},
        {"xaab", "ab", "b", false, 0, "xab"},
        // The pipeline's own use: the "+" of a cell list dropped, "#" made "x".
        {"+P2x2#0++P1x1#0+", "+", "", false, 0, "P2x2#0P1x1#0"},
        {"P2x2#0#1", "#", "x", false, 5, "P2x2#0x1"},
        // ...with repeat an occurrence formed by a replacement is replaced too.
        {"xaab", "ab", "b", true, 0, "xb"},
        {"aaaab", "ab", "b", true, 2, "aab"},
        {"abcabc", "abc", "", true, 0, ""},
        // Requests that could never finish return the text unchanged.
        {"abc", "", "x", false, 0, "abc"},
        {"abc", "", "x", true, 0, "abc"},
        {"abc", "b", "bb", true, 0, "abc"},
        {"abc", "b", "b", true, 0, "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Oskavi::StringReplaceAll(c.text, c.searched, c.replacement, c.repeat, c.start),
                  c.expected)
            << c.text << " / " << c.searched << " -> " << c.replacement;
}

TEST(StringUtil, Tail)
{
    // The tail begins after the first separator, and the flag keeps the separator. A text without
    // the separator, or with nothing after it, gives an empty tail.
    EXPECT_EQ(Oskavi::StringTail("key=value", '=', false), "value");
    EXPECT_EQ(Oskavi::StringTail("key=value", '=', true), "=value");
    EXPECT_EQ(Oskavi::StringTail("a=b=c", '=', false), "b=c");
    EXPECT_EQ(Oskavi::StringTail("key", '=', true), "");
    EXPECT_EQ(Oskavi::StringTail("key=", '=', false), "");
}

TEST(StringUtil, MakeString)
{
    EXPECT_EQ(Oskavi::MakeString(0), "0");
    EXPECT_EQ(Oskavi::MakeString(-42), "-42");
    // INT_MIN is the one int whose negation cannot be represented as an int, yet it is printed
    // whole.
    EXPECT_EQ(Oskavi::MakeString(INT_MIN), "-2147483648");
}

TEST(StringUtil, ShownInMessage)
{
    // The default bound is 40 bytes. Tab, NUL, DEL and a byte above 0x7F each become '?', and the
    // length-7 constructor keeps the embedded NUL. In the last case the first '\n' fills the 40th
    // byte as '?', and the second one is cut and replaced by "...".
    const struct
    {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {std::string("a\tb\0c\x7f\xe9", 7), "a?b?c??"},
        {std::string(40, 'x'), std::string(40, 'x')},
        {std::string(41, 'x'), std::string(40, 'x') + "..."},
        {std::string(39, 'x') + "\n\n", std::string(39, 'x') + "?..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Oskavi::StringShownInMessage(c.text.data(), c.text.data() + c.text.size()),
                  c.shown)
            << c.text;
}

// A bound other than the 40 bytes of a value: a name is shown up to 4096
// bytes (whole, for every name that can name a file), with the same '?' for
// bytes that are not printable ASCII.
TEST(StringUtil, ShownInMessageUpToABound)
{
    // With a bound of 0, a non-empty text shows only "...", while an empty text never gets the
    // marker.
    const struct
    {
        std::string text;
        std::size_t bound;
        std::string shown;
    } cases[] = {
        {"abc", 2, "ab..."},
        {"abc", 3, "abc"},
        {"abc", 0, "..."},
        {"", 0, ""},
        {std::string("\x1b[2J\r\n", 6), 100, "?[2J??"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Oskavi::StringShownInMessage(c.text.data(), c.text.data() + c.text.size(),
                                               c.bound),
                  c.shown)
            << c.text;
        // The std::string overload gives the same result as the pointer-range one.
        EXPECT_EQ(Oskavi::StringShownInMessage(c.text, c.bound), c.shown) << c.text;
    }
    const std::string path = "photos/" + std::string(4082, 'x') + ".jpg";
    // 7 + 4082 + 4 bytes, just under the 4096-byte bound for names, so the whole name is shown.
    ASSERT_EQ(path.size(), 4093u);
    EXPECT_EQ(Oskavi::NameShownInMessage(path), path);
    // Adding "xyz\t" makes 4097 bytes. The first 4096 end with "xyz" and are kept, and the tab is
    // cut off rather than shown as '?'.
    EXPECT_EQ(Oskavi::NameShownInMessage(path + "xyz\t"), path + "xyz...");
    // The two bytes above 0x7F and the escape byte each become '?', giving three in a row.
    EXPECT_EQ(Oskavi::NameShownInMessage("caf\xc3\xa9\x1b.jpg"), "caf???.jpg");
    // Quoted text uses the 40-byte bound and puts the "..." inside the quotes.
    EXPECT_EQ(Oskavi::StringShownQuoted(std::string(41, 'x') + "\t"),
              "\"" + std::string(40, 'x') + "...\"");
}

TEST(StringUtil, NumberParsing)
{
    struct Case
    {
        const char* text;
        int asInt;
        long long asLong;
        double asDouble;
    };
    // Reading works like the C functions: leading whitespace and a sign are accepted, reading
    // stops at the first unusable character, and a text without digits gives 0. The whole-number
    // readers stop at '.' and 'e', so "1e3" is 1 for them. A value beyond int's range reads as
    // INT_MAX for atoi, while atol keeps it whole.
    const Case cases[] = {
        {"12abc", 12, 12, 12.0},
        {"abc", 0, 0, 0.0},
        {" 7", 7, 7, 7.0},
        {"\t-3x", -3, -3, -3.0},
        {"+5", 5, 5, 5.0},
        {"1e3", 1, 1, 1000.0},
        {"2.75", 2, 2, 2.75},
        {"", 0, 0, 0.0},
        {"8589934592", INT_MAX, 8589934592LL, 8589934592.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Oskavi::atoi(c.text), c.asInt) << '"' << c.text << '"';
        EXPECT_EQ(Oskavi::atol(c.text), c.asLong) << '"' << c.text << '"';
        EXPECT_EQ(Oskavi::atof(c.text), c.asDouble) << '"' << c.text << '"';
    }
}

// The words in which the C library prints non-finite doubles, and numbers
// beyond the range of a double, read back as those values; a number too small
// reads as the nearest double (0 or a denormal).
TEST(StringUtil, NonFiniteAndOutOfRangeDoubles)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* text;
        double expected;
    };
    // "1.7976931348623159e308" rounds above the largest double and becomes inf, while "...157e308"
    // is exactly the largest. "1e-400" and "-1e-400" round to zeros that keep their sign, which
    // the signbit check tells apart. A number reading stops at the word after it, so "1.5nan"
    // gives 1.5.
    const Case cases[] = {
        {"nan", nan},
        {"NaN", nan},
        {"-nan", -nan},
        {"+NAN", nan},
        {"nan(123)", nan},
        {"inf", inf},
        {"-inf", -inf},
        {"INF", inf},
        {" \t-Inf>", -inf},
        {"infinity", inf},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1.7976931348623159e308", inf},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
        // Texts that name no number still read as 0.
        {"na", 0.0},
        {"in", 0.0},
        {"-", 0.0},
        {"x nan", 0.0},
        {"1e", 0.0},
        {"1.5nan", 1.5},
        {"12inf", 12.0},
    };
    for (const Case& c : cases) {
        const double value = Oskavi::atof(c.text);
        // NaN is unequal even to itself, so NaN-ness is compared first and values only when the
        // expected one is not NaN. The sign bit is compared in every case, which also checks -0.0
        // and "-nan".
        EXPECT_EQ(std::isnan(value), std::isnan(c.expected)) << '"' << c.text << '"';
        if (!std::isnan(c.expected)) {
            EXPECT_EQ(value, c.expected) << '"' << c.text << '"';
        }
        EXPECT_EQ(std::signbit(value), std::signbit(c.expected)) << '"' << c.text << '"';
    }
    // Whole numbers are read as before.
    EXPECT_EQ(Oskavi::atoi("nan"), 0);
    EXPECT_EQ(Oskavi::atol("-inf"), 0);
}

TEST(StringUtil, PiecesKeepEveryEmptyOne)
{
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(Oskavi::StringPieces("a+b", '+'), (Pieces{"a", "b"}));
    // Every separator starts a new piece, so there is one more piece than separators: "a--b-" has
    // three separators and four pieces, including the empty one at the end.
    EXPECT_EQ(Oskavi::StringPieces("a--b-", '-'), (Pieces{"a", "", "b", ""}));
    EXPECT_EQ(Oskavi::StringPieces("+", '+'), (Pieces{"", ""}));
    EXPECT_EQ(Oskavi::StringPieces("", '+'), (Pieces{""}));
}

TEST(StringUtil, SecondQuotePairGoesOnlyWhenItIsAPair)
{
    struct Case
    {
        const char* value;
        bool taken;
        const char* result;
    };
    // The quotes go only when the value both starts and ends with one and is at least two bytes
    // long, so a lone "\"" is refused. A value that does not start with a quote is accepted
    // unchanged, even with quotes inside it.
    const Case cases[] = {
        {"12", true, "12"},       {"\"12\"", true, "12"}, {"\"\"", true, ""},
        {"", true, ""},           {"\"12", false, "\"12"}, {"\"", false, "\""},
        {"1\"2\"", true, "1\"2\""},
    };
    for (const Case& c : cases) {
        std::string value = c.value;
        EXPECT_EQ(Oskavi::StripSecondQuotePair(value), c.taken) << c.value;
        EXPECT_EQ(value, c.result) << c.value;
    }
}

} // namespace
