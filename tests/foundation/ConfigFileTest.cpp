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
        // A quoted value ends at a double quote that ends a word, and one
        // that starts with a double quote again loses a second pair, as on
        // the command line.
        {"key \"a\"b c\" d\n", {{"key", "a\"b c"}}},
        {"key \"12\"abc \"\n", {{"key", "12\"abc "}}},
        {"key \"\"12\"\"\n", {{"key", "12"}}},
        {"key \"\"a b\"\" c\n", {{"key", "a b"}}},
        {"key \"\"\"\"\n", {{"key", ""}}},
        {"key \"a\"b\"\n", {{"key", "a\"b"}}},
        {"key \"\" \"x\"\n", {{"key", ""}}},
        {"key \"a\" \"b\n", {{"key", "a"}}},
        {"key 12\"abc\n", {{"key", "12\"abc"}}},
        {"key \"12\"\r\n", {{"key", "12"}}},
        {"\rkey value\nb 2\n", {{"b", "2"}}},
        {"# key value\n", {}},
        {"   # key value\n", {{"#", "key"}}},
        {"key\tvalue\n", {}},
        {"key \tvalue\n", {{"key", "\tvalue"}}},
        {"a 1\r\nb 2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"a 1\na 2\n", {{"a", "2"}}},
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

// A file that cannot be read as it is written gives no options and an error
// naming it and the line: what a setting would be read as is never guessed.
TEST(ConfigFile, LinesThatCannotBeReadAsWrittenAreRefused)
{
    using namespace std::string_literals;
    const std::string unclosed =
        " holds a quoted string that is not terminated (no double quote after the opening one "
        "stands before a blank or at the line end)";
    const std::string innerUnclosed =
        " holds a quoted string that is not terminated (its value begins with a second double "
        "quote and does not end with one)";
    struct Case
    {
        std::string text;
        long long line;
        std::string fault;
    };
    const Case cases[] = {
        {"ds_spacing 1\0" "2\n"s, 1, " holds a zero byte"},
        {"verb 2\n\n# comment\nds_spacing 1\0\n"s, 4, " holds a zero byte"},
        {"# \0\nverb 2\n"s, 1, " holds a zero byte"},
        {"\0\n"s, 1, " holds a zero byte"},
        {"verb 2\nds_spacing \"12\n", 2, unclosed},
        {"ds_spacing \"12\"abc\n", 1, unclosed},
        {"key \"unclosed value\n", 1, unclosed},
        {"key \"\n", 1, unclosed},
        {"key \"12\"\tx\n", 1, unclosed},
        {"key \"\"abc\n", 1, unclosed},
        {"a 1\n# \"\nkey \"x\"y\r\nb 2\n", 3, unclosed},
        // The inner pair goes only when it is one: ""12" is never 1.
        {"ds_spacing \"\"12\"\n", 1, innerUnclosed},
        {"verb 2\ndescriptor \"\"opponentsiftX\" x\n", 2, innerUnclosed},
        {"output \"\"o.txtZ\"\r\n", 1, innerUnclosed},
        {"key \"\"\"\n", 1, innerUnclosed},
        {"key \"\"a b\" c\"\n", 1, innerUnclosed},
    };
    LumivexTest::TempDir dir;
    const std::string path = dir.File("prog.ini");
    for (const Case& c : cases) {
        LumivexTest::WriteWholeFile(path, c.text);
        std::string error;
        EXPECT_TRUE(Oskavi::ReadConfigFile(path, &error).empty()) << c.text;
        EXPECT_EQ(error, "Line " + std::to_string(c.line) + " of ini file " + path + c.fault)
            << c.text;
        EXPECT_TRUE(Oskavi::ReadConfigFile(path).empty()) << c.text;
    }
}

} // namespace
