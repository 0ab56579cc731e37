#include "foundation/ConfigFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Entries = std::map<std::string, std::string>;

TEST(ConfigFile, Lines)
{
    struct Case
    {
        const char* text;
        Entries expected;
    };
    const Case cases[] = {
        {"  sigma   \"two words\" trailing\n", {{"sigma", "two words"}}},
        {"key value\n", {{"key", "value"}}},
        {"key value extra words\n", {{"key", "value"}}},
        {"keyonly\n", {}},
        {"key   \n", {{"key", ""}}},
        {"key \"\"\n", {{"key", ""}}},
        // A quoted value runs to the next double quote, or to the line end
        // when there is none, and the rest of the line is not read.
        {"key \"a\"b c\" d\n", {{"key", "a"}}},
        {"key \"12\"abc \"\n", {{"key", "12"}}},
        {"key \"20\"\t\n", {{"key", "20"}}},
        {"key \"q.txt\"\t# points\n", {{"key", "q.txt"}}},
        {"key \"16\n", {{"key", "16"}}},
        {"key \"two words\n", {{"key", "two words"}}},
        {"key \"\n", {{"key", ""}}},
        {"key \"a\"b\"\n", {{"key", "a"}}},
        {"key \"\" \"x\"\n", {{"key", ""}}},
        {"key \"a\" \"b\n", {{"key", "a"}}},
        // Two double quotes before text open the value too, up to the next
        // double quote; before a blank, a tab, a carriage return or another
        // control byte, or at the line end, they are the empty value and the
        // rest of the line is not read.
        {"key \"\"12\"\"\n", {{"key", "12"}}},
        {"key \"\"12\"\n", {{"key", "12"}}},
        {"key \"\"12\n", {{"key", "12"}}},
        {"key \"\"12\"\"x y\n", {{"key", "12"}}},
        {"key \"\"a b\"\" c\n", {{"key", "a b"}}},
        {"key \"\"a b\" c\"\n", {{"key", "a b"}}},
        {"key \"\"\"\"\n", {{"key", ""}}},
        {"key \"\"\"\n", {{"key", ""}}},
        {"key \"\" 12\n", {{"key", ""}}},
        {"key \"\"\t12\n", {{"key", ""}}},
        {"key \"\"\t# none yet\n", {{"key", ""}}},
        {"key \"\"\t\"x\"\n", {{"key", ""}}},
        {"key \"\"\r12\n", {{"key", ""}}},
        {"key \"\"\x01" "12\n", {{"key", ""}}},
        {"key \"\"\x1F" "12\n", {{"key", ""}}},
        {"key \"\"\x7F" "12\n", {{"key", ""}}},
        {"key \"\"\v12\n", {{"key", ""}}},
        {"key \"\"\r\n", {{"key", ""}}},
        {"key \"\"!12\n", {{"key", "!12"}}},
        {"key \"\"~\n", {{"key", "~"}}},
        {"key \"\"\xC3\xA9\"\"\n", {{"key", "\xC3\xA9"}}},
        {"key 12\"abc\n", {{"key", "12\"abc"}}},
        {"key \"12\"\r\n", {{"key", "12"}}},
        {"\rkey value\nb 2\n", {{"b", "2"}}},
        {"# key value\n", {}},
        {"   # key value\n", {{"#", "key"}}},
        {"key\tvalue\n", {}},
        {"key \tvalue\n", {{"key", "\tvalue"}}},
        {"a 1\r\nb 2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"a 1\na 2\n", {{"a", "2"}}},
        // A byte-order mark before the first line is passed over, and
        // nowhere else.
        {"\xEF\xBB\xBF" "a 1\nb 2\n", {{"a", "1"}, {"b", "2"}}},
        {"\xEF\xBB\xBF" "# a 1\nb 2\n", {{"b", "2"}}},
        {"\xEF\xBB\xBF" "\r\nb 2\n", {{"b", "2"}}},
        {"\xEF\xBB\xBF" "  a \"1\"\n", {{"a", "1"}}},
        {"a 1\n\xEF\xBB\xBF" "b 2\n", {{"a", "1"}, {"\xEF\xBB\xBF" "b", "2"}}},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "a 1\n", {{"\xEF\xBB\xBF" "a", "1"}}},
        {"\xEF\xBB" "a 1\n", {{"\xEF\xBB" "a", "1"}}},
        {"\n\n   \n", {}},
        {"", {}},
    };
    LumivexTest::TempDir dir;
    const std::string path = dir.File("prog.ini");
    for (const Case& c : cases) {
        LumivexTest::WriteWholeFile(path, c.text);
        EXPECT_EQ(Oskavi::ReadConfigFile(path), c.expected) << c.text;
    }
}

TEST(ConfigFile, MissingFileIsEmpty)
{
    LumivexTest::TempDir dir;
    EXPECT_TRUE(Oskavi::ReadConfigFile(dir.File("missing.ini")).empty());
    std::string error;
    EXPECT_TRUE(Oskavi::ReadConfigFile(dir.Path(), &error).empty());
    EXPECT_EQ(error, "");
}

// The tail of a line too long to read whole must not become an option of its
// own: the file gives no options and an error naming it and the line.
TEST(ConfigFile, LineTooLongIsRefused)
{
    LumivexTest::TempDir dir;
    const std::string path = dir.File("prog.ini");
    LumivexTest::WriteWholeFile(path, "verb 2\nlogFile " + std::string(99991, 'x') +
                                          "detector densesampling\n");
    std::string error;
    EXPECT_TRUE(Oskavi::ReadConfigFile(path, &error).empty());
    EXPECT_EQ(error, "Line 2 of ini file " + path + " is longer than 99999 bytes");
    EXPECT_TRUE(Oskavi::ReadConfigFile(path).empty());
}

// A line is measured without its line end, whether that is a line feed or a
// carriage return and a line feed: the longest line is read with either.
TEST(ConfigFile, LongestLineIsReadWithEitherLineEnd)
{
    const std::string longest = "logFile " + std::string(99991, 'x');
    ASSERT_EQ(longest.size(), 99999u);
    struct Case
    {
        const char* name;
        std::string text;
        long long refusedLine; // 0 when the file is read
    };
    const Case cases[] = {
        {"LF", "verb 2\n" + longest + "\nverb 3\n", 0},
        {"CR LF", "verb 2\r\n" + longest + "\r\nverb 3\r\n", 0},
        {"CR LF at the end of the file", "verb 2\r\nverb 3\r\n" + longest + "\r\n", 0},
        {"CR at the end of the file", "verb 2\nverb 3\n" + longest + "\r", 0},
        {"two CRs before the LF", "verb 2\n" + longest + "\r\r\nverb 3\n", 0},
        {"one byte more before the CR LF", "verb 2\r\n" + longest + "y\r\nverb 3\r\n", 2},
        {"a CR inside the line after the longest", "verb 2\n" + longest + "\ry\nverb 3\n", 2},
    };
    LumivexTest::TempDir dir;
    const std::string path = dir.File("prog.ini");
    for (const Case& c : cases) {
        LumivexTest::WriteWholeFile(path, c.text);
        std::string error;
        const Entries entries = Oskavi::ReadConfigFile(path, &error);
        if (c.refusedLine == 0) {
            EXPECT_EQ(error, "") << c.name;
            EXPECT_EQ(entries, (Entries{{"verb", "3"}, {"logFile", std::string(99991, 'x')}}))
                << c.name;
        } else {
            EXPECT_EQ(error, "Line " + std::to_string(c.refusedLine) + " of ini file " + path +
                                 " is longer than 99999 bytes")
                << c.name;
            EXPECT_TRUE(entries.empty()) << c.name;
        }
    }
}

// A line that sets something and holds a zero byte is not read up to it nor
// past it: the file gives no options and an error naming it and the line.
// A line that sets nothing may hold one.
TEST(ConfigFile, ZeroByteRefusesOnlyALineThatSetsSomething)
{
    using namespace std::string_literals;
    struct Case
    {
        std::string text;
        long long line; // the line refused, 0 when the file is read
        Entries expected;
    };
    const Case cases[] = {
        {"ds_spacing 1\0" "2\n"s, 1, {}},
        {"verb 2\n\n# comment\nds_spacing 1\0\n"s, 4, {}},
        {"ds_spacing \"12\"\0\n"s, 1, {}},
        {"ds_spacing 12 \0\n"s, 1, {}},
        {"key\0 value\n"s, 1, {}},
        {"\0 value\n"s, 1, {}},
        {"# \0\nverb 2\n"s, 0, {{"verb", "2"}}},
        {"verb 2\n# a comment\0here\n"s, 0, {{"verb", "2"}}},
        {"\0\nverb 2\n"s, 0, {{"verb", "2"}}},
        {"key\0value\nverb 2\n"s, 0, {{"verb", "2"}}},
        {"\r\0\nverb 2\n"s, 0, {{"verb", "2"}}},
        {"  \0\nverb 2\n"s, 0, {{"verb", "2"}}},
    };
    LumivexTest::TempDir dir;
    const std::string path = dir.File("prog.ini");
    for (const Case& c : cases) {
        LumivexTest::WriteWholeFile(path, c.text);
        std::string error;
        EXPECT_EQ(Oskavi::ReadConfigFile(path, &error), c.expected) << c.text;
        EXPECT_EQ(error, c.line == 0 ? std::string()
                                     : "Line " + std::to_string(c.line) + " of ini file " + path +
                                           " holds a zero byte")
            << c.text;
    }
}

} // namespace
