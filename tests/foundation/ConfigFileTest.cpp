#include "foundation/ConfigFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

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
        {"key \"unclosed value\n", {{"key", "unclosed value"}}},
        {"key \"\"\n", {{"key", ""}}},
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

} // namespace
