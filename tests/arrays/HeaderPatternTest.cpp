#include "arrays/HeaderPattern.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Oskavi::Core::Array::HeaderMatch;
using Oskavi::Core::Array::LastNumberWrittenEnd;
using Oskavi::Core::Array::MatchHeaderPattern;

const char kPattern[] = "v: %lld, n: %lld";

// Where the pattern matches, the fields are counted as scanf counts them, and
// every number that scanf reads within its range is read the same; only
// numbers beyond 64 bits stop the match, and where the match stops is told.
TEST(HeaderPattern, MatchesAsScanfWithNumbersReadWhole)
{
    struct Case
    {
        const char* text;
        int fields;
        bool complete;
        std::size_t end;
        long long v, n;
    };
    const Case cases[] = {
        {"v: 1, n: 2", 2, true, 10, 1, 2},
        {"v:1,n:2", 2, true, 7, 1, 2},
        {"v: \t+01, n:\v -02 rest", 2, true, 16, 1, -2},
        {"v: 1, n: 2.5", 2, true, 10, 1, 2},
        {"v: 1.5, n: 2", 1, false, 4, 1, 0},
        {"v: 1 , n: 2", 1, false, 4, 1, 0},
        {"v: x, n: 2", 0, false, 3, 0, 0},
        {"v: +, n: 2", 0, false, 3, 0, 0},
        {"w: 1, n: 2", 0, false, 0, 0, 0},
        {"", -1, false, 0, 0, 0},
        {"v: ", -1, false, 3, 0, 0},
        {"v: 1, n:", 1, false, 8, 1, 0},
        {"v: 9223372036854775807, n: -9223372036854775808", 2, true, 47, 9223372036854775807LL,
         -9223372036854775807LL - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        long long v = 0, n = 0;
        const HeaderMatch match = MatchHeaderPattern(c.text, kPattern, {&v, &n});
        EXPECT_EQ(match.mFields, c.fields);
        EXPECT_EQ(match.mComplete, c.complete);
        EXPECT_EQ(match.mEnd, c.end);
        EXPECT_FALSE(match.mOutOfRange);
        EXPECT_EQ(v, c.v);
        EXPECT_EQ(n, c.n);
        long long sv = 0, sn = 0;
        EXPECT_EQ(std::sscanf(c.text, kPattern, &sv, &sn), c.fields);
    }
}

TEST(HeaderPattern, NumbersBeyond64BitsStopTheMatch)
{
    struct Case
    {
        const char* text;
        int fields;
        std::size_t end, outOfRangeEnd;
    };
    const Case cases[] = {
        {"v: 9223372036854775808, n: 2", 0, 3, 22},
        {"v: 1, n:  -9223372036854775809", 1, 10, 30},
        {"v: 1, n: 99999999999999999999999abc", 1, 9, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        long long v = 0, n = 0;
        const HeaderMatch match = MatchHeaderPattern(c.text, kPattern, {&v, &n});
        EXPECT_TRUE(match.mOutOfRange);
        EXPECT_FALSE(match.mComplete);
        EXPECT_EQ(match.mFields, c.fields);
        EXPECT_EQ(match.mEnd, c.end);
        EXPECT_EQ(match.mOutOfRangeEnd, c.outOfRangeEnd);
        EXPECT_EQ(n, 0);
    }
}

// A number that is not used (a null destination) is taken whatever its size:
// it counts as a field and the match goes on after it. Every number read is
// found where it stands in the text.
TEST(HeaderPattern, UnusedNumbersAreTakenWhateverTheirSize)
{
    struct Case
    {
        const char* text;
        int fields;
        bool complete;
        long long n;
        std::vector<std::size_t> starts, ends;
    };
    const Case cases[] = {
        {"v: 1, n: 2", 2, true, 2, {3, 9}, {4, 10}},
        {"v: -99999999999999999999, n: +2", 2, true, 2, {3, 29}, {24, 31}},
        {"v: 99999999999999999999, n 2", 1, false, 0, {3}, {23}},
        {"v: 99999999999999999999", 1, false, 0, {3}, {23}},
        {"v: x, n: 2", 0, false, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        long long n = 0;
        const HeaderMatch match = MatchHeaderPattern(c.text, kPattern, {nullptr, &n});
        EXPECT_EQ(match.mFields, c.fields);
        EXPECT_EQ(match.mComplete, c.complete);
        EXPECT_FALSE(match.mOutOfRange);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(match.mNumberStarts, c.starts);
        EXPECT_EQ(match.mNumberEnds, c.ends);
    }
    // A number that is used still stops the match beyond 64 bits.
    long long n = 0;
    const HeaderMatch match =
        MatchHeaderPattern("v: 1, n: 99999999999999999999", kPattern, {nullptr, &n});
    EXPECT_TRUE(match.mOutOfRange);
    EXPECT_EQ(match.mFields, 1);
}

// After the last number, text that a blank or a comma sets off is not part of
// it; text that runs on from it is, up to the next blank or comma.
TEST(HeaderPattern, LastNumberAsWritten)
{
    struct Case
    {
        const char* text;
        std::size_t end;
    };
    const Case cases[] = {
        {"v: 1, n: 2", 10},        {"v: 1, n: 2, m: 3", 10}, {"v: 1, n: 2 x", 10},
        {"v: 1, n: 2\tx", 10},     {"v: 1, n: 2\r\n", 10},   {"v: 1, n: 2,", 10},
        {"v: 1, n: 2x", 11},       {"v: 1, n: 2.9, m", 12},  {"v: 1, n: +2:", 12},
        {"v: 1, n: 2abc def", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        long long v = 0, n = 0;
        const HeaderMatch match = MatchHeaderPattern(c.text, kPattern, {&v, &n});
        ASSERT_TRUE(match.mComplete);
        EXPECT_EQ(LastNumberWrittenEnd(c.text, match), c.end);
    }
}

// "%4s" takes at most four characters that are not white space, as scanf's
// does, and counts as a field.
TEST(HeaderPattern, WordsOfAtMostFourCharacters)
{
    struct Case
    {
        const char* text;
        int fields;
        bool complete;
        const char* word;
        long long n;
    };
    const Case cases[] = {
        {"x, zlib: 3", 2, true, "zlib", 3},
        {"x,zlib:3", 2, true, "zlib", 3},
        {"x, zlibx: 3", 1, false, "zlib", 0},
        {"x, gz: 3", 1, false, "gz:", 0},
        {"x, zli:: 3", 2, true, "zli:", 3},
        {"x, ", -1, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string word;
        long long n = 0;
        const HeaderMatch match = MatchHeaderPattern(c.text, "x, %4s: %lld", {&n}, &word);
        EXPECT_EQ(match.mFields, c.fields);
        EXPECT_EQ(match.mComplete, c.complete);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(n, c.n);
        if (c.fields > 0) {
            EXPECT_EQ(match.mWordStart, std::string(c.text).find(c.word));
        }
        char scanned[5] = {};
        long long sn = 0;
        EXPECT_EQ(std::sscanf(c.text, "x, %4s: %lld", scanned, &sn), c.fields);
    }
}

} // namespace
