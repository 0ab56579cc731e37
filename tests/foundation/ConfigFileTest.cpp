#include "foundation/ConfigFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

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

// Every line of the key "ini" is kept, in line order, whatever the map keeps:
// an empty value too, and none of a file that gives no entries.
TEST(ConfigFile, IniValuesInLineOrder)
{
    using namespace std::string_literals;
    struct Case
    {
        std::string text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"x 1\n", {}},
        {"ini b.ini\nx 1\nini \"\"\nini   \nini\nini c d\nini b.ini\n",
         {"b.ini", "", "", "c", "b.ini"}},
        {"ini \"b c.ini\"\r\nini d.ini\r\n", {"b c.ini", "d.ini"}},
        {"  ini b.ini\n# ini c.ini\nini\td.ini\nini \"\"\t# none\n", {"b.ini", ""}},
        {"ini b.ini\nx 1\0" "2\n"s, {}},
    };
    LumivexTest::TempDir dir;
    const std::string path = dir.File("prog.ini");
    for (const Case& c : cases) {
        LumivexTest::WriteWholeFile(path, c.text);
        std::vector<std::string> values = {"left over"};
        std::string error;
        Oskavi::ReadConfigFile(path, &error, &values);
        EXPECT_EQ(values, c.expected) << c.text;
    }
    std::vector<std::string> values = {"left over"};
    Oskavi::ReadConfigFile(dir.File("missing.ini"), nullptr, &values);
    EXPECT_TRUE(values.empty());
}

// An ini file names others with the key "ini", from the working folder, one
// a line. The entries of a file come first, then those of each file it
// names, in line order, each followed by those of the files that it names
// in turn (depth first); an empty value names none. A named file that cannot
// be opened, and a file read already under any name, end the chain with an
// error naming both files; so does a file that cannot be read whole. What
// was read before the end is returned, and no file after it is read.
TEST(ConfigFile, ChainOfFilesNamedByTheKeyIni)
{
    using Files = std::vector<std::pair<std::string, std::string>>;
    struct Case
    {
        const char* name;
        Files files; // written in the working folder before the chain is read
        std::vector<Entries> expected;
        std::string error;
    };
    const std::string tooLong = "logFile " + std::string(99992, 'x') + "\n";
    const Case cases[] = {
        {"no key", {{"a.ini", "verb 1\n"}}, {{{"verb", "1"}}}, ""},
        {"three files",
         {{"a.ini", "verb 1\nini b.ini\nx 1\n"}, {"b.ini", "verb 2\nini c.ini\n"},
          {"c.ini", "x 3\n"}},
         {{{"verb", "1"}, {"ini", "b.ini"}, {"x", "1"}}, {{"verb", "2"}, {"ini", "c.ini"}},
          {{"x", "3"}}},
         ""},
        {"quoted name", {{"a.ini", "ini \"b c.ini\"\n"}, {"b c.ini", "x 2\n"}},
         {{{"ini", "b c.ini"}}, {{"x", "2"}}}, ""},
        {"empty value", {{"a.ini", "ini \"\"\nx 1\n"}}, {{{"ini", ""}, {"x", "1"}}}, ""},
        {"blanks only", {{"a.ini", "ini   \n"}}, {{{"ini", ""}}}, ""},
        {"key alone", {{"a.ini", "ini\nx 1\n"}}, {{{"x", "1"}}}, ""},
        {"two lines", {{"a.ini", "ini b.ini\nini c.ini\nx 1\n"}, {"b.ini", "x 2\n"},
                       {"c.ini", "x 3\n"}},
         {{{"ini", "c.ini"}, {"x", "1"}}, {{"x", "2"}}, {{"x", "3"}}}, ""},
        {"depth first", {{"a.ini", "ini b.ini\nini c.ini\n"}, {"b.ini", "ini d.ini\ny 2\n"},
                         {"c.ini", "y 3\n"}, {"d.ini", "y 4\n"}},
         {{{"ini", "c.ini"}}, {{"ini", "d.ini"}, {"y", "2"}}, {{"y", "4"}}, {{"y", "3"}}}, ""},
        {"an empty value after a name", {{"a.ini", "ini b.ini\nini \"\"\n"}, {"b.ini", "x 2\n"}},
         {{{"ini", ""}}, {{"x", "2"}}}, ""},
        {"an empty value between two names",
         {{"a.ini", "ini b.ini\nini   \nini c.ini\n"}, {"b.ini", "x 2\n"}, {"c.ini", "y 3\n"}},
         {{{"ini", "c.ini"}}, {{"x", "2"}}, {{"y", "3"}}}, ""},
        {"the first of two missing",
         {{"a.ini", "ini missing.ini\nini b.ini\n"}, {"b.ini", "x 2\n"}}, {{{"ini", "b.ini"}}},
         "Couldn't open ini file missing.ini, named in ini file a.ini"},
        {"the second of two missing",
         {{"a.ini", "ini b.ini\nini missing.ini\n"}, {"b.ini", "x 2\n"}},
         {{{"ini", "missing.ini"}}, {{"x", "2"}}},
         "Couldn't open ini file missing.ini, named in ini file a.ini"},
        {"one file named twice", {{"a.ini", "ini b.ini\nini b.ini\n"}, {"b.ini", "x 2\n"}},
         {{{"ini", "b.ini"}}, {{"x", "2"}}},
         "Ini file b.ini, named in ini file a.ini, is read already"},
        {"two files naming one",
         {{"a.ini", "ini b.ini\nini c.ini\n"}, {"b.ini", "ini d.ini\n"},
          {"c.ini", "ini ./d.ini\n"}, {"d.ini", "x 4\n"}},
         {{{"ini", "c.ini"}}, {{"ini", "d.ini"}}, {{"x", "4"}}, {{"ini", "./d.ini"}}},
         "Ini file ./d.ini, named in ini file c.ini, is d.ini, read already"},
        {"a later line's file too long",
         {{"a.ini", "ini b.ini\nini c.ini\n"}, {"b.ini", "x 2\n"}, {"c.ini", "y 3\n" + tooLong}},
         {{{"ini", "c.ini"}}, {{"x", "2"}}}, "Line 2 of ini file c.ini is longer than 99999 bytes"},
        {"missing", {{"a.ini", "x 1\nini missing.ini\n"}}, {{{"x", "1"}, {"ini", "missing.ini"}}},
         "Couldn't open ini file missing.ini, named in ini file a.ini"},
        {"missing further on", {{"a.ini", "ini b.ini\n"}, {"b.ini", "ini c.ini\n"}},
         {{{"ini", "b.ini"}}, {{"ini", "c.ini"}}},
         "Couldn't open ini file c.ini, named in ini file b.ini"},
        {"folder", {{"a.ini", "ini folder\n"}}, {{{"ini", "folder"}}},
         "Couldn't open ini file folder, named in ini file a.ini"},
        {"itself", {{"a.ini", "ini a.ini\n"}}, {{{"ini", "a.ini"}}},
         "Ini file a.ini, named in ini file a.ini, is read already"},
        {"itself by another path", {{"a.ini", "ini ./a.ini\n"}}, {{{"ini", "./a.ini"}}},
         "Ini file ./a.ini, named in ini file a.ini, is a.ini, read already"},
        {"a loop of two", {{"a.ini", "ini b.ini\n"}, {"b.ini", "ini ../w/a.ini\n"}},
         {{{"ini", "b.ini"}}, {{"ini", "../w/a.ini"}}},
         "Ini file ../w/a.ini, named in ini file b.ini, is a.ini, read already"},
        {"a link", {{"a.ini", "ini link.ini\n"}}, {{{"ini", "link.ini"}}},
         "Ini file link.ini, named in ini file a.ini, is a.ini, read already"},
        {"a named file too long", {{"a.ini", "ini b.ini\nx 1\n"}, {"b.ini", "y 2\n" + tooLong}},
         {{{"ini", "b.ini"}, {"x", "1"}}}, "Line 2 of ini file b.ini is longer than 99999 bytes"},
    };
    for (const Case& c : cases) {
        LumivexTest::TempDir dir;
        const std::string work = dir.File("w");
        ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((work + "/folder").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("a.ini", (work + "/link.ini").c_str()), 0);
        LumivexTest::ScopedWorkingDir cwd(work);
        for (const auto& [name, text] : c.files)
            LumivexTest::WriteWholeFile(name, text);
        std::string error;
        EXPECT_EQ(Oskavi::ReadConfigFileChain("a.ini", error), c.expected) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }

    // The first file may be absent.
    LumivexTest::TempDir dir;
    LumivexTest::ScopedWorkingDir cwd(dir.Path());
    std::string error;
    EXPECT_TRUE(Oskavi::ReadConfigFileChain("a.ini", error).empty());
    EXPECT_EQ(error, "");
}

} // namespace
