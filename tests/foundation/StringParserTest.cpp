/*
 * Tests StringParser, which reads a value from a text up to a delimiter character, starting at a
 * cursor that each read moves on. The second argument of each read logs "delim not found" at INFO
 * when the delimiter is missing. For numbers, the third argument moves the cursor past the
 * delimiter instead of leaving it on it.
 */
#include "foundation/StringParser.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using Oskavi::Util::StringParser;

TEST(StringParser, IntsUpToADelimiter)
{
    LumivexTest::LogCapture log;
    StringParser parser(" 12, 7", 0);
    // Trace: the leading blank is ignored, "12" ends at the comma at index 3, and passing it
    // leaves the cursor at 4. The next read finds no comma, reads " 7" to the end, and leaves the
    // cursor at 6. It logs nothing because reporting is off.
    EXPECT_EQ(parser.GetInt(',', false, true), 12);
    EXPECT_EQ(parser.GetInt(',', false, true), 7);
    EXPECT_EQ(parser.GetCursor(), 6u);
    // At the end of the text a read gives 0.
    EXPECT_EQ(parser.GetInt(',', false, true), 0);
    EXPECT_EQ(log.Count("INFO"), 0u);
    // The same call with reporting on logs the missing delimiter.
    EXPECT_EQ(parser.GetInt(',', true, true), 0);
    EXPECT_TRUE(log.Has("INFO", "Oskavi.Util.StringParser", "[GetInt] delim not found"));
}

TEST(StringParser, StringThenDoubleOfAValueLine)
{
    StringParser parser("value: 1", 0);
    EXPECT_EQ(parser.GetString(':', true), "value");
    EXPECT_EQ(parser.GetCursor(), 6u); // on the blank after the colon
    // The blank at the cursor is the delimiter, so it is skipped as a leading one. "1" runs to the
    // end of the text, and the cursor ends at 8, the text length.
    EXPECT_EQ(parser.GetDouble(' ', false, false), 1.0);
    EXPECT_EQ(parser.GetCursor(), 8u);
}

TEST(StringParser, CursorStopsOnTheDelimiterUnlessAskedToPassIt)
{
    struct Case
    {
        const char* text;
        char first;
        char second;
        bool past;
        double a;
        double b;
        unsigned long long cursor; // after the first read
    };
    // In ";;7;8" the first ';' is skipped as leading and the piece before the second ';' is empty,
    // so it reads 0. Passing the second ';' leaves the cursor at 2, where "7" is read next. In "
    // -3x;4" the number stops at 'x'.
    const Case cases[] = {
        // Stopped on ";", the next read with ";" skips it as a leading delimiter.
        {"1.5;2.5", ';', ';', false, 1.5, 2.5, 3},
        // Stopped on ";", a read with "," does not skip it: its piece is ";2.5".
        {"1.5;2.5", ';', ',', false, 1.5, 0, 3},
        {"1.5;2.5", ';', ',', true, 1.5, 2.5, 4},
        {"  -3x;4", ';', ';', true, -3, 4, 6},
        {";;7;8", ';', ';', true, 0, 7, 2},
    };
    for (const Case& c : cases) {
        StringParser parser(c.text, 0);
        EXPECT_EQ(parser.GetDouble(c.first, false, c.past), c.a) << c.text;
        EXPECT_EQ(parser.GetCursor(), c.cursor) << c.text;
        EXPECT_EQ(parser.GetDouble(c.second, false, c.past), c.b) << c.text;
    }
}

TEST(StringParser, StartBeyondTheTextAndMissingDelimiters)
{
    LumivexTest::LogCapture log;
    // A start beyond the text is clamped to its length, here 3.
    StringParser parser("abc", 99);
    EXPECT_EQ(parser.GetCursor(), 3u);
    // Nothing is left to read, so the result is empty and the missing delimiter is logged.
    EXPECT_EQ(parser.GetString(':', true), "");
    StringParser rest("a:b", 2);
    // Starting at index 2, the read finds no ':' after it, so it returns the rest of the text,
    // "b", and logs. The double read that follows starts at the end, so it gives 0 and logs too.
    EXPECT_EQ(rest.GetString(':', true), "b");
    EXPECT_EQ(rest.GetDouble(':', true, false), 0.0);
    EXPECT_EQ(log.Of("INFO"), (std::vector<std::string>{
                                  "Oskavi.Util.StringParser: [GetString] delim not found",
                                  "Oskavi.Util.StringParser: [GetString] delim not found",
                                  "Oskavi.Util.StringParser: [GetDouble] delim not found"}));
}

} // namespace
