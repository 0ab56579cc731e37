/*
 * Tests the command-line option table: parsing of arguments, quoting and dashes, ini files and
 * their chains, the usage text, the registered groups, name lookup, defaults from the environment,
 * the boolean rule and positional arguments. Parse tests run in a fresh working folder, and each
 * case builds its own table. DoParseArgs(args, nrRequired) returns "" on success, "help" for a
 * help request, or the error text. Options set before the error keep their values. Ini files are
 * read before the command line, whose values replace theirs.
 */
#include "foundation/CmdOptions.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace {

using Args = std::vector<std::string>;
using Values = std::map<std::string, std::string>;

// A table as the program has it before its own options: the constructor's
// options and the common ones.
struct Table
{
    // Registers the common options only: 13 + 4 in all, as RegisteredGroups counts them.
    Table() { options.Initialise(false, false, false); }
    Oskavi::CmdOptions options;
};

// Parses in a fresh working folder, so that no stray ini file takes part.
class CmdOptionsParse : public testing::Test
{
protected:
    // Declared before mCwd, so the folder object is built before mCwd takes its path and is
    // destroyed after mCwd.
    LumivexTest::TempDir mDir;
    LumivexTest::ScopedWorkingDir mCwd{mDir.Path()};
};

// Each row gives the arguments, the expected error, some option values and the positional
// arguments left. Only the names listed in a row are checked.
TEST_F(CmdOptionsParse, ArgumentTable)
{
    struct Case
    {
        Args args;
        std::string error;
        Values values;
        Args positional;
    };
    // One to three dashes name an option; four are refused and reported with one dash dropped. A
    // value that starts with a dash counts as missing. Flags such as --debug take no value. A
    // quote opened in one word runs over following words, joined by blanks, until a word ends with
    // a quote.
    const Case cases[] = {
        {{"prog", "img.jpg"}, "", {{"verb", "0"}, {"debug", "0"}}, {"img.jpg"}},
        {{"prog", "-v", "2", "a"}, "", {{"verb", "2"}}, {"a"}},
        {{"prog", "--v", "2", "a"}, "", {{"verb", "2"}}, {"a"}},
        {{"prog", "-verb", "2", "a"}, "", {{"verb", "2"}}, {"a"}},
        {{"prog", "---verb", "2", "a"}, "", {{"verb", "2"}}, {"a"}},
        {{"prog", "----verb", "2", "a"}, "Unknown option ---verb", {{"verb", "0"}}, {}},
        {{"prog", "a", "--verb", "-1"}, "Missing value for --verb", {{"verb", "0"}}, {"a"}},
        {{"prog", "a", "--logFlushOutput"}, "Missing value for --logFlushOutput", {}, {"a"}},
        {{"prog", "a", "--logFlushOutput", "1", "--debug", "--cudaOff"},
         "",
         {{"logFlushOutput", "1"}, {"debug", "1"}, {"cudaOff", "1"}},
         {"a"}},
        {{"prog", "--logFile", "\"a", "b", "c\"", "x"}, "", {{"logFile", "a b c"}}, {"x"}},
        {{"prog", "--logFile", "\"\"a b\"\"", "x"}, "", {{"logFile", "a b"}}, {"x"}},
        {{"prog", "--logFile", "plain\"", "x"}, "", {{"logFile", "plain\""}}, {"x"}},
        {{"prog", "--logFile", "\"a", "b"}, "Quoted string not terminated", {}, {}},
        {{"prog", "--logFile", "", "x"}, "", {{"logFile", ""}}, {"x"}},
        // A quote is closed by another one, and an inner pair goes only
        // when it is a pair: nothing is read with a character cut off.
        {{"prog", "--logFile", "\"\"", "x"}, "", {{"logFile", ""}}, {"x"}},
        {{"prog", "--logFile", "\"\"\"\"", "x"}, "", {{"logFile", ""}}, {"x"}},
        {{"prog", "--logFile", "\"\"12\"\"", "x"}, "", {{"logFile", "12"}}, {"x"}},
        {{"prog", "--logFile", "\"a\"b\"", "x"}, "", {{"logFile", "a\"b"}}, {"x"}},
        {{"prog", "--logFile", "\"", "x\"", "a"}, "", {{"logFile", " x"}}, {"a"}},
        {{"prog", "--logFile", "\"", "x"}, "Quoted string not terminated", {}, {}},
        {{"prog", "--logFile", "\"\"12\"", "x"}, "Quoted string not terminated", {}, {}},
        {{"prog", "--logFile", "\"\"a", "b\"", "x"}, "Quoted string not terminated", {}, {}},
        {{"prog", "--logFile", "\"\"\"", "x"}, "Quoted string not terminated", {}, {}},
        {{"prog", "\"my image.jpg\""}, "", {}, {"my image.jpg"}},
        {{"prog", "\"\"a.jpg\""}, "", {}, {"\"a.jpg"}},
        {{"prog", "\"\""}, "", {}, {""}},
        {{"prog", "\"abc"}, "Quoted string not terminated", {}, {}},
        {{"prog", "\"rr.jpgX"}, "Quoted string not terminated", {}, {}},
        {{"prog", "\""}, "Quoted string not terminated", {}, {}},
        {{"prog", "a", "\"x"}, "Quoted string not terminated", {}, {"a"}},
        {{"prog", "a", "b"}, "", {}, {"a", "b"}},
        {{"prog", "-h"}, "help", {}, {}},
        {{"prog", "a", "--help", "--nosuch"}, "help", {}, {"a"}},
        {{"prog", "a", "--version"}, "Unknown option --version", {}, {"a"}},
        {{"prog", "--nosuch", "a"}, "Unknown option --nosuch", {}, {}},
        {{"prog", "-", "a"}, "Unknown option --", {}, {}},
        {{"prog", "--verb", "2"}, "Need more arguments", {{"verb", "2"}}, {}},
        // Options set before an error keep their values.
        {{"prog", "--verb", "3", "--bad", "a"}, "Unknown option --bad", {{"verb", "3"}}, {}},
        {{"prog", "--ini"}, "Missing value for --ini", {}, {}},
        {{"prog", "a", "--ini", "-v"}, "Missing value for --ini", {}, {"a"}},
        {{"prog", "a", "--ini", "missing.ini"}, "Couldn't open ini file missing.ini", {}, {"a"}},
        // One, two or three dashes name an ini file, as they name any option.
        {{"prog", "-ini", "missing.ini", "a"}, "Couldn't open ini file missing.ini", {}, {"a"}},
        {{"prog", "a", "---ini", "missing.ini"}, "Couldn't open ini file missing.ini", {}, {"a"}},
        {{"prog", "a", "-ini"}, "Missing value for --ini", {}, {"a"}},
        {{"prog", "a", "----ini", "x"}, "Unknown option ---ini", {}, {"a"}},
        // Only a word that the parser takes as an option names an ini file:
        // not one that continues a quoted value. The search goes on past a
        // word that the parser refuses.
        {{"prog", "--logFile", "\"o", "-ini", "x.txt\"", "a"},
         "", {{"logFile", "o -ini x.txt"}}, {"a"}},
        {{"prog", "--logFile", "\"o", "--ini", "x.txt\"", "a"},
         "", {{"logFile", "o --ini x.txt"}}, {"a"}},
        {{"prog", "a", "--logFile", "\"--ini", "x\""}, "", {{"logFile", "--ini x"}}, {"a"}},
        {{"prog", "a", "--logFile", "\"o", "--ini", "missing.ini"},
         "Quoted string not terminated", {}, {"a"}},
        {{"prog", "--nosuch", "\"o", "--ini", "x\"", "a"}, "Unknown option --nosuch", {}, {}},
        {{"prog", "--data::x", "\"o", "--ini", "x\"", "a"}, "", {{"data::x", "o --ini x"}}, {"a"}},
        {{"prog", "--nosuch", "--ini", "missing.ini", "a"},
         "Couldn't open ini file missing.ini", {}, {}},
        {{"prog", "--debug", "\"o", "--ini", "missing.ini\""},
         "Couldn't open ini file missing.ini\"", {}, {}},
        {{"prog", "--help", "--ini", "missing.ini"}, "Couldn't open ini file missing.ini", {}, {}},
        {{"prog", "--data::images", "/srv/img", "a"}, "", {{"data::images", "/srv/img"}}, {"a"}},
        {{"prog", "--dataServer::b", "host:1", "a"}, "", {{"dataServer::b", "host:1"}}, {"a"}},
    };
    // A new table for each row, so no value carries from one row to the next.
    for (const Case& c : cases) {
        Table table;
        // Stdout is captured so that help output stays off the test log, then thrown away.
        testing::internal::CaptureStdout();
        // One positional is required, so "--verb 2" alone gives "Need more arguments".
        EXPECT_EQ(table.options.DoParseArgs(c.args, 1), c.error) << c.args[1];
        testing::internal::GetCapturedStdout();
        for (const auto& [name, value] : c.values)
            EXPECT_EQ(table.options.GetString(name, "<none>"), value) << c.args[1] << " " << name;
        // ASSERT stops the test before GetArgument is called past the end, which would print a
        // message, as PositionalArguments shows.
        ASSERT_EQ(table.options.GetNrArguments(), static_cast<int>(c.positional.size())) << c.args[1];
        for (size_t i = 0; i < c.positional.size(); ++i)
            EXPECT_EQ(table.options.GetArgument(static_cast<int>(i)), c.positional[i]) << c.args[1];
    }
}

// The count found leaves out the program name, so empty args gives -1 found. Each argument is
// echoed to stdout on its own line.
TEST_F(CmdOptionsParse, TooFewEntriesAreEchoed)
{
    struct Case
    {
        Args args;
        int nrRequired;
        std::string error;
        std::string echo;
    };
    const Case cases[] = {
        {{"prog"}, 1, "Need more arguments: 0 found, 1 expected", "prog\n"},
        {{"prog", "-v", "1"}, 3, "Need more arguments: 2 found, 3 expected", "prog\n-v\n1\n"},
        {{}, 0, "Need more arguments: -1 found, 0 expected", ""},
    };
    for (const Case& c : cases) {
        Table table;
        testing::internal::CaptureStdout();
        EXPECT_EQ(table.options.DoParseArgs(c.args, c.nrRequired), c.error);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.echo);
    }
}

// "tools/my.prog.x" gives the base name my.prog, so my.prog.ini is read. A quoted value is taken
// and the text after it dropped. A "#" line is skipped. The short letter v sets verb. A bare
// "debug" leaves it 0. An unknown key is added. A key followed only by a blank gets "".
TEST_F(CmdOptionsParse, ProgramIniFileIsMerged)
{
    // The ini file takes the program's base name without its extension.
    LumivexTest::WriteWholeFile("my.prog.ini",
                                "  logFile   \"two words\" trailing\n"
                                "# verb 9\n"
                                "v 4\n"
                                "debug\n"
                                "customKey  custom\n"
                                "logLayout \n");
    Table table;
    EXPECT_EQ(table.options.DoParseArgs({"tools/my.prog.x", "a"}, 1), "");
    EXPECT_EQ(table.options.GetString("logFile", ""), "two words");
    EXPECT_EQ(table.options.GetString("verb", ""), "4");
    EXPECT_EQ(table.options.GetString("debug", ""), "0");
    EXPECT_EQ(table.options.GetString("customKey", ""), "custom");
    EXPECT_EQ(table.options.GetString("logLayout", "<none>"), "");

    // The command line wins over the ini file.
    Table other;
    // verb comes out 7 from the command line whatever any ini file holds.
    EXPECT_EQ(other.options.DoParseArgs({"/opt/my.prog", "--verb", "7", "a"}, 1), "");
    EXPECT_EQ(other.options.GetString("verb", ""), "7");
}

TEST_F(CmdOptionsParse, ExplicitIniFileReplacesTheProgramOne)
{
    // This prog.ini is not read once --ini names a file: verb comes out 2, never 1.
    LumivexTest::WriteWholeFile("prog.ini", "verb 1\n");
    LumivexTest::WriteWholeFile("run.ini", "verb 2\n");
    for (const char* dashes : {"-ini", "--ini", "---ini"}) {
        Table table;
        EXPECT_EQ(table.options.DoParseArgs({"prog", "a", dashes, "run.ini"}, 1), "") << dashes;
        EXPECT_EQ(table.options.GetString("verb", ""), "2") << dashes;
        // The ini option keeps the file named.
        EXPECT_EQ(table.options.GetString("ini", ""), "run.ini") << dashes;
    }
}

// Every ini file named is one the run is expected to read, so a second one
// ends the parse instead of being passed over, also when it is the same.
TEST_F(CmdOptionsParse, IniFileNamedTwice)
{
    LumivexTest::WriteWholeFile("a.ini", "verb 1\n");
    LumivexTest::WriteWholeFile("b.ini", "verb 2\n");
    struct Case
    {
        Args args;
        std::string error;
    };
    const Case cases[] = {
        {{"prog", "x", "--ini", "a.ini", "--ini", "b.ini"}, "--ini given more than once: a.ini and b.ini"},
        {{"prog", "x", "--ini", "a.ini", "--ini", "a.ini"}, "--ini given more than once: a.ini and a.ini"},
        {{"prog", "-ini", "b.ini", "x", "---ini", "a.ini"}, "--ini given more than once: b.ini and a.ini"},
        {{"prog", "--ini", "missing.ini", "x", "-ini", "a.ini"},
         "--ini given more than once: missing.ini and a.ini"},
        {{"prog", "--ini", "a.ini", "--ini", "b.ini", "--ini", "c.ini", "x"},
         "--ini given more than once: a.ini and b.ini"},
        {{"prog", "--ini", "a.ini", "x", "--ini"}, "Missing value for --ini"},
    };
    for (const Case& c : cases) {
        Table table;
        EXPECT_EQ(table.options.DoParseArgs(c.args, 1), c.error) << c.args[2];
        // verb stays 0: a second --ini ends the parse before any ini file is read. The missing.ini
        // row shows that this check comes before opening. With three files, only the first two are
        // named, and a last --ini without a value reports the missing value instead.
        EXPECT_EQ(table.options.GetString("verb", ""), "0") << c.args[2];
    }
}

// An ini file that cannot be used ends the parse: a folder named with --ini,
// or a line too long to read whole, in the named file or the program's own.
TEST_F(CmdOptionsParse, IniFileThatCannotBeUsed)
{
    const std::string tooLong = "verb 2\nlogFile " + std::string(100000, 'x') + "\n";
    LumivexTest::WriteWholeFile("long.ini", tooLong);
    // A folder named with --ini cannot be opened, but a program named "folder" passes its own
    // folder.ini over without an error.
    ASSERT_EQ(::mkdir("folder.ini", 0755), 0);
    struct Case
    {
        Args args;
        std::string error;
    };
    const Case cases[] = {
        {{"prog", "a", "--ini", "folder.ini"}, "Couldn't open ini file folder.ini"},
        {{"prog", "a", "--ini", "long.ini"}, "Line 2 of ini file long.ini is longer than 99999 bytes"},
        {{"long", "a"}, "Line 2 of ini file long.ini is longer than 99999 bytes"},
        // The program's own ini file may be absent, and a folder is no ini file.
        {{"folder", "a"}, ""},
    };
    for (const Case& c : cases) {
        Table table;
        EXPECT_EQ(table.options.DoParseArgs(c.args, 1), c.error) << c.args[0] << " " << c.args.back();
        EXPECT_EQ(table.options.GetString("verb", ""), "0") << c.args[0] << " " << c.args.back();
    }
}

// The command line is read also when the ini file cannot be used, so that
// its logging options take effect before that error is logged; the ini
// file's error is the one told, and the ini file sets nothing.
TEST_F(CmdOptionsParse, CommandLineIsReadAfterARefusedIniFile)
{
    using namespace std::string_literals;
    // The s suffix keeps the zero byte and the newline after it in the string. Without it, the
    // literal would end at the zero byte.
    LumivexTest::WriteWholeFile("bad.ini", "verb 3\nnoErrorLog 0\nlogFile x\0\n"s);
    struct Case
    {
        Args args;
        std::string error;
        Values values;
    };
    // The command-line values apply while verb stays 0, so the refused file sets nothing, not even
    // its first line.
    const Values set = {{"noErrorLog", "1"}, {"logFile", "run.log"}, {"verb", "0"}};
    // Every row reports the ini error, even after an unknown option, a bad value or --help on the
    // command line.
    const Case cases[] = {
        {{"bad", "--noErrorLog", "--logFile", "run.log", "a"}, "Line 3 of ini file bad.ini holds a zero byte", set},
        {{"prog", "--noErrorLog", "--ini", "bad.ini", "a", "--logFile", "run.log"},
         "Line 3 of ini file bad.ini holds a zero byte", set},
        {{"prog", "--noErrorLog", "--logFile", "run.log", "--ini", "missing.ini", "a"},
         "Couldn't open ini file missing.ini", set},
        {{"prog", "--noErrorLog", "--logFile", "run.log", "-ini", "a.ini", "--ini", "b.ini"},
         "--ini given more than once: a.ini and b.ini", set},
        // A later error of the command line does not hide the ini file's.
        {{"bad", "--noErrorLog", "--logFile", "run.log", "--bad", "--verb", "2"},
         "Line 3 of ini file bad.ini holds a zero byte", set},
        {{"bad", "--noErrorLog", "--logFile", "run.log", "--help"},
         "Line 3 of ini file bad.ini holds a zero byte", set},
        {{"bad", "--noErrorLog", "--logFile", "run.log"}, "Line 3 of ini file bad.ini holds a zero byte", set},
    };
    for (const Case& c : cases) {
        Table table;
        const std::string label = c.args[0] + " ... " + c.args.back();
        EXPECT_EQ(table.options.DoParseArgs(c.args, 1), c.error) << label;
        for (const auto& [name, value] : c.values)
            EXPECT_EQ(table.options.GetString(name, "<none>"), value) << label << " " << name;
    }
}

// An option first seen in the program's ini file can be set from the command line, yet ShowUsage
// never lists it.
TEST_F(CmdOptionsParse, IniOnlyOptionsTakeValuesButStayOutOfTheUsage)
{
    LumivexTest::WriteWholeFile("prog.ini", "sigma 2.5\n");
    Table table;
    EXPECT_EQ(table.options.DoParseArgs({"prog", "--sigma", "3", "a"}, 1), "");
    EXPECT_EQ(table.options.GetString("sigma", ""), "3");
    testing::internal::CaptureStdout();
    table.options.ShowUsage("prog", "file");
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("sigma"), std::string::npos);

    // Such an option takes its value as any other does, also one that runs
    // over words that look like options, and those name no ini file.
    Table quoted;
    // The quoted value runs over --ini, so no ini file is looked for.
    EXPECT_EQ(quoted.options.DoParseArgs({"prog", "--sigma", "\"o", "--ini", "x\"", "a"}, 1), "");
    EXPECT_EQ(quoted.options.GetString("sigma", ""), "o --ini x");
}

// An ini file names others with the key "ini", one a line: each file is read
// after the one that names it, and the files of two lines in line order, so
// that the values of a file read later replace those of the same keys, and
// the command line replaces them all. An empty value names none. A file that
// the chain cannot read ends the parse with an error that says where it was
// named; the files read before it keep their values, and none after it is
// read.
TEST_F(CmdOptionsParse, IniFileNamedInAnIniFile)
{
    // prog.ini names b.ini, which names c.ini. c.ini, read last, sets verb 3 and logFile c.log,
    // while debugCat b and jobErrorLog p come from the files that alone set them.
    LumivexTest::WriteWholeFile("prog.ini", "verb 1\nlogFile a.log\nini b.ini\njobErrorLog p\n");
    LumivexTest::WriteWholeFile("b.ini", "verb 2\nini c.ini\ndebugCat b\n");
    LumivexTest::WriteWholeFile("c.ini", "verb 3\nlogFile c.log\n");
    // loop.ini and d.ini name each other. The second visit is caught though it is spelled
    // ./loop.ini, and verb 6 from d.ini stays.
    LumivexTest::WriteWholeFile("loop.ini", "verb 4\nini d.ini\n");
    LumivexTest::WriteWholeFile("d.ini", "verb 6\nini ./loop.ini\n");
    LumivexTest::WriteWholeFile("lost.ini", "verb 5\nini lost/x.ini\n");
    // two.ini is read whole, then e.ini, then f.ini. So verb 9 comes from e.ini, debugCat f from
    // f.ini, and logFile two.log from two.ini.
    LumivexTest::WriteWholeFile("two.ini", "verb 8\nini e.ini\nini f.ini\nlogFile two.log\n");
    LumivexTest::WriteWholeFile("e.ini", "verb 9\ndebugCat e\n");
    LumivexTest::WriteWholeFile("f.ini", "jobErrorLog f\ndebugCat f\n");
    LumivexTest::WriteWholeFile("empty.ini", "ini e.ini\nini \"\"\n");
    // logFile half.log is set before missing.ini fails. e.ini is never read, so verb stays 0 and
    // debugCat "".
    LumivexTest::WriteWholeFile("half.ini", "logFile half.log\nini missing.ini\nini e.ini\n");
    struct Case
    {
        Args args;
        std::string error;
        Values values;
    };
    const Case cases[] = {
        {{"prog", "a"},
         "",
         {{"verb", "3"}, {"logFile", "c.log"}, {"debugCat", "b"}, {"jobErrorLog", "p"},
          {"ini", "c.ini"}}},
        {{"prog", "a", "--verb", "7", "--debugCat", "x"},
         "",
         {{"verb", "7"}, {"logFile", "c.log"}, {"debugCat", "x"}}},
        {{"prog", "--ini", "b.ini", "a"},
         "",
         {{"verb", "3"}, {"logFile", "c.log"}, {"debugCat", "b"}, {"jobErrorLog", ""},
          {"ini", "b.ini"}}},
        {{"prog", "--ini", "loop.ini", "a"},
         "Ini file ./loop.ini, named in ini file d.ini, is loop.ini, read already",
         {{"verb", "6"}}},
        {{"prog", "---ini", "lost.ini", "a"},
         "Couldn't open ini file lost/x.ini, named in ini file lost.ini",
         {{"verb", "5"}}},
        {{"prog", "--ini", "two.ini", "a"},
         "",
         {{"verb", "9"}, {"debugCat", "f"}, {"jobErrorLog", "f"}, {"logFile", "two.log"}}},
        {{"prog", "--ini", "two.ini", "a", "--debugCat", "x"}, "", {{"debugCat", "x"}}},
        {{"prog", "--ini", "empty.ini", "a"}, "", {{"verb", "9"}, {"debugCat", "e"}}},
        {{"prog", "--ini", "half.ini", "a"},
         "Couldn't open ini file missing.ini, named in ini file half.ini",
         {{"logFile", "half.log"}, {"verb", "0"}, {"debugCat", ""}}},
    };
    for (const Case& c : cases) {
        Table table;
        const std::string label = c.args[1] + " ... " + c.args.back();
        EXPECT_EQ(table.options.DoParseArgs(c.args, 1), c.error) << label;
        for (const auto& [name, value] : c.values)
            EXPECT_EQ(table.options.GetString(name, "<none>"), value) << label << " " << name;
    }
}

TEST(CmdOptions, Usage)
{
    Oskavi::CmdOptions options;
    options.Initialise(false, false, false);
    // The last argument false registers x without an environment default. The usage prints
    // hard|soft as its range.
    options.AddOption('x', "extra", "mode", "hard", "hard|soft", false);
    for (const char* hidden : {"verb", "debugCat", "logProperties", "logLayout", "showProgress",
                               "tmpPath", "noFeatureCache", "cudaDevice", "unknownName"})
        options.HideOption(hidden);
    // An option with a short letter is indented four blanks and shows "-x"; one without is
    // indented eight. A flag shows two blanks before its default, and a valued option shows its
    // argument name.
    testing::internal::CaptureStdout();
    options.ShowUsage("lumivex", "filename");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n"
              "Usage : lumivex filename\n"
              "\n"
              "  Options:\n"
              "    -h  --help\n"
              "        --version\n"
              "        --debug  [default: 0]\n"
              "        --logPriority DEBUG|INFO|WARN|ERROR\n"
              "        --logFile fileName\n"
              "        --noErrorLog  [default: 0]\n"
              "        --jobErrorLog fileName\n"
              "        --exitOnErrorLogged  [default: 0]\n"
              "        --logFlushOutput flag [default: 0]\n"
              "        --ini filename\n"
              "        --cudaOff  [default: 0]\n"
              "    -x  --extra mode [default: hard] [mode in hard|soft]\n");

    // Without Initialise, the table still lists verb and logLayout, so the constructor registers
    // them.
    Oskavi::CmdOptions fresh;
    testing::internal::CaptureStdout();
    fresh.ShowUsage("p", "f");
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("\n    -v  --verb level [default: 0]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n        --logLayout layoutPattern [default: %d{%a%d %H:%M:%S,%l} %-5p [%c %x] %m%n]\n"),
              std::string::npos)
        << text;
}

TEST(CmdOptions, RegisteredGroups)
{
    struct Case
    {
        bool video, filter, data;
        int nrOptions;
    };
    // The counts add 13 for Initialise's common options, 14 for the first group, 5 for the second,
    // 20 for the third, and 4.
    const Case cases[] = {
        {false, false, false, 13 + 4},
        {true, false, false, 13 + 14 + 4},
        {false, true, false, 13 + 5 + 4},
        {false, false, true, 13 + 20 + 4},
        {true, true, true, 13 + 14 + 5 + 20 + 4},
    };
    for (const Case& c : cases) {
        Oskavi::CmdOptions options;
        options.Initialise(c.video, c.filter, c.data);
        EXPECT_EQ(options.GetNrOptions(), c.nrOptions);
        // noFeatureCache ends the list in every combination.
        EXPECT_EQ(options.GetOptionNames().back(), "noFeatureCache");
    }
    Oskavi::CmdOptions options;
    options.Initialise(true, true, true);
    const std::vector<std::string>& names = options.GetOptionNames();
    EXPECT_EQ(names.front(), "verb");
    // ini is the last of the first 13 names, and wndWidth starts the group that follows.
    EXPECT_EQ(names[12], "ini");
    EXPECT_EQ(names[13], "wndWidth");
    EXPECT_EQ(options.GetString("s", ""), "");
    EXPECT_EQ(options.GetString("jmp", ""), "pos");
    EXPECT_EQ(options.GetString("disp", ""), "LogMagnitude");
    EXPECT_EQ(options.GetString("similarityStorePartSize", ""), "102400");
    EXPECT_EQ(options.GetString("showProgress", ""), "1");
    EXPECT_EQ(options.GetValue(0), "0");
    // An index past the end gives "".
    EXPECT_EQ(options.GetValue(options.GetNrOptions()), "");
}

TEST(CmdOptions, LookupRule)
{
    Oskavi::CmdOptions options;
    options.AddOption('q', "quality", "n", "1", nullptr, false);
    // The name "q" and the letter 'q' of quality both match "q". quality was registered first, so
    // 1 wins. The later "verb" is shadowed by the constructor's verb.
    options.AddOption(0, "q", "n", "2", nullptr, false);
    options.AddOption(0, "verb", "n", "second", nullptr, false);
    // A one-character name also matches a short letter, and the first match wins.
    EXPECT_EQ(options.GetString("q", ""), "1");
    // "v" matches verb's short letter.
    EXPECT_EQ(options.GetString("v", ""), "0");
    EXPECT_EQ(options.GetString("verb", ""), "0");
    EXPECT_EQ(options.GetString("nosuch", "fallback"), "fallback");
    EXPECT_EQ(options.GetString("", "fallback"), "fallback");
}

TEST(CmdOptions, DefaultsFromTheEnvironment)
{
    ::setenv("lumivexTestExact", "exact", 1);
    ::setenv("LUMIVEXTESTEXACT", "upper", 1);
    ::setenv("LUMIVEXTESTUPPER", "upper", 1);
    ::unsetenv("lumivexTestUpper");
    ::unsetenv("lumivexTestNone");
    ::unsetenv("LUMIVEXTESTNONE");
    Oskavi::CmdOptions options;
    // true asks for the environment. The exact name is tried first, then its upper-case form, so
    // the exact "exact" beats the upper-case "upper".
    options.AddOption(0, "lumivexTestExact", "x", "given", nullptr, true);
    options.AddOption(0, "lumivexTestUpper", "x", "given", nullptr, true);
    options.AddOption(0, "lumivexTestNone", "x", "given", nullptr, true);
    // Registered with false, so its own environment variable is ignored and the option keeps
    // "given".
    options.AddOption(0, "LUMIVEXTESTUPPER", "x", "given", nullptr, false);
    EXPECT_EQ(options.GetString("lumivexTestExact", ""), "exact");
    EXPECT_EQ(options.GetString("lumivexTestUpper", ""), "upper");
    EXPECT_EQ(options.GetString("lumivexTestNone", ""), "given");
    // Without the request the environment is never consulted.
    EXPECT_EQ(options.GetValue(options.GetNrOptions() - 1), "given");
    // The environment value is the default the usage text shows.
    testing::internal::CaptureStdout();
    options.ShowUsage("p", "f");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("--lumivexTestExact x [default: exact]"),
              std::string::npos);
    ::unsetenv("lumivexTestExact");
    ::unsetenv("LUMIVEXTESTEXACT");
    ::unsetenv("LUMIVEXTESTUPPER");
}

TEST(CmdOptions, BooleanRule)
{
    struct Case
    {
        const char* value;
        bool expected;
    };
    // A value is true when it starts, after any blanks, with a nonzero integer, or when it is
    // exactly "yes" or "true". "2abc", "-1" and " 3" are true; "0.9" reads as 0 and is false. Case
    // matters: "True" and "YES" are false.
    const Case cases[] = {
        {"1", true},   {"0", false},     {"2abc", true},  {"-1", true},   {"yes", true},
        {"true", true}, {"True", false}, {"YES", false},  {"on", false},  {"", false},
        {" 3", true},  {"0.9", false},
    };
    for (const Case& c : cases) {
        Oskavi::CmdOptions options;
        options.AddOption(0, "flag", "", c.value, nullptr, false);
        EXPECT_EQ(options.GetBool("flag"), c.expected) << '"' << c.value << '"';
    }
    Oskavi::CmdOptions options;
    // An option the table lacks reads false.
    EXPECT_FALSE(options.GetBool("noSuchOption"));
}

TEST_F(CmdOptionsParse, PositionalArguments)
{
    Table table;
    // "nil" and "empty" read as empty arguments, while "Nil" is kept as written.
    EXPECT_EQ(table.options.DoParseArgs({"prog", "nil", "empty", "a.jpg", "Nil"}, 1), "");
    EXPECT_EQ(table.options.GetArgument(0), "");
    EXPECT_EQ(table.options.GetArgument(1), "");
    EXPECT_EQ(table.options.GetArgument(2), "a.jpg");
    EXPECT_EQ(table.options.GetArgument(3), "Nil");
    testing::internal::CaptureStdout();
    // An index past the last argument gives "" and prints a notice to stdout.
    EXPECT_EQ(table.options.GetArgument(4), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CmdOptions: no argument 4\n");
}

} // namespace
