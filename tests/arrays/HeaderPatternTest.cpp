#include "arrays/HeaderPattern.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Oskavi::Core::Array::HeaderMatch;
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
        std::size_t end, numberEnd;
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
        EXPECT_EQ(match.mNumberEnd, c.numberEnd);
        EXPECT_EQ(n, 0);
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
