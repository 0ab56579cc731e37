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
}

} // namespace
