// The program run whole: its command line and ini file.

#include "support/DriverRunSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace LumivexTest;

const std::string sBanner = "Lumivex Extractor v4.0\n======================\n\n";

// The points that a plain run on small.jpg at dense points writes to o.txt
// with iniText as its lumivex.ini: what a run of the same settings in
// another spelling must write. The run must succeed.
std::string DensePointsWithIni(const std::string& iniText, const std::string& label)
{
    TempDir plain;
    CopyFixture(plain, "rocket_small.jpg", "small.jpg");
    LumivexTest::WriteWholeFile(plain.File("lumivex.ini"), iniText);
    EXPECT_EQ(RunLumivex({"small.jpg", "--output", "o.txt", "--detector", "densesampling"},
                         plain.Path())
                  .exitStatus,
              0)
        << label;
    return LumivexTest::ReadWholeFile(plain.File("o.txt"));
}

TEST(Driver, ExitStatusOfTheCommandLine)
{
    struct Case
    {
        std::vector<std::string> args;
        int exitStatus;
        const char* outputPart; // expected after the banner
    };
    const Case cases[] = {
        {{}, 1, "\nUsage : "},
        {{"-h"}, 1, "\nUsage : "},
        {{"--help", "a.jpg"}, 1, "\nUsage : "},
        {{"a.jpg", "--nosuch"}, 1, "\nUsage : "},
        {{"a.jpg", "--version"}, 1, "\nUsage : "},
        {{"--verb", "-1", "a.jpg"}, 1, "\nUsage : "},
        {{"--verb", "2", "nil"}, 0, ""},
        {{"--batch", "nil"}, 0, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const LumivexTest::ProcessResult result = RunLumivex(c.args, dir.Path());
        const std::string label = c.args.empty() ? std::string("(none)") : c.args[0];
        EXPECT_EQ(result.exitStatus, c.exitStatus) << label;
        EXPECT_EQ(result.out.rfind(sBanner, 0), 0u) << label << "\n" << result.out;
        EXPECT_TRUE(Contains(result.out, c.outputPart)) << label << "\n" << result.out;
    }
}

TEST(Driver, VersionLine)
{
    TempDir dir;
    const LumivexTest::ProcessResult result = RunLumivex({"--version", "--nosuch"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, sBanner + "Oskavi framework version 4.0\n");
    EXPECT_EQ(result.err, "");
}

// The option names of a usage text, in the order it lists them.
std::vector<std::string> UsageOptionNames(const std::string& usage)
{
    std::vector<std::string> names;
    size_t at = usage.find("  Options:\n");
    while ((at = usage.find("--", at)) != std::string::npos) {
        const size_t end = usage.find_first_of(" \n", at);
        names.push_back(usage.substr(at + 2, end - at - 2));
        at = end;
    }
    return names;
}

TEST(Driver, UsageListsTheVisibleOptions)
{
    TempDir dir;
    const LumivexTest::ProcessResult result = RunLumivex({"--help"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(Contains(result.out, " filename\n\n  Options:\n    -h  --help\n        --version\n"
                                     "        --logPriority DEBUG|INFO|WARN|ERROR\n"))
        << result.out;
    // The option table's own, the extraction options, then the driver's.
    const std::vector<std::string> visible = {
        "help", "version", "logPriority", "logFile", "noErrorLog", "jobErrorLog",
        "exitOnErrorLogged", "logFlushOutput", "ini", "cudaDevice", "cudaOff", "borderWidth",
        "loadRegions", "saveRegions", "descriptor", "output", "outputFormat", "keepLimited",
        "noRandomizeSeed", "codebook", "codebookMode", "codebookSigma", "codebookName",
        "pointSelector", "detector", "harrisThreshold", "harrisK", "laplaceThreshold", "ds_spacing",
        "ds_scales", "override", "batch", "descriptorReduce",
    };
    EXPECT_EQ(UsageOptionNames(result.out), visible) << result.out;
    EXPECT_TRUE(Contains(result.out, "        --cudaOff  [default: 0]\n"
                                     "        --borderWidth size [default: 0]\n"
                                     "        --loadRegions filename\n"))
        << result.out;
    EXPECT_TRUE(Contains(result.out, "        --keepLimited count [default: -1]\n"
                                     "        --noRandomizeSeed  [default: 0]\n"))
        << result.out;
    EXPECT_TRUE(Contains(result.out, "        --codebookMode name [default: hard]\n"))
        << result.out;
    EXPECT_TRUE(Contains(result.out, "        --detector mode [default: harrislaplace]\n"
                                     "        --harrisThreshold threshold [default: 1e-9]\n"
                                     "        --harrisK k [default: 0.06]\n"
                                     "        --laplaceThreshold threshold [default: 0.03]\n"
                                     "        --ds_spacing pixels [default: 6]\n"
                                     "        --ds_scales scale1+scale2+...\n"
                                     "        --override  [default: 1]\n"
                                     "        --batch  [default: 0]\n"
                                     "        --descriptorReduce filename\n"))
        << result.out;
}

TEST(Driver, ExtractionOptionsAreAccepted)
{
    // Hidden or not, every extraction option is known to the parser; flags
    // take no value.
    TempDir dir;
    const LumivexTest::ProcessResult result =
        RunLumivex({"--recGauss", "--extraBoxes", "boxes.txt", "--codebookName", "cb", "--featurePrefix",
                    "p_", "--surf-haar-size", "5", "--descriptorBinCount", "9", "--clusterInput",
                    "--descriptorPreSmoothing", "--noRandomizeSeed", "--batch", "nil"},
                   dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
}

// An ini file that cannot be used ends the run before any image, as one that
// cannot be opened does; the tail of a line too long to read whole never
// takes effect as an option of its own, nor does a setting on a line that
// holds a zero byte, and an ini file named on the command line is read or
// ends the run, with one dash, two or three, and is never passed over for
// another one named too.
TEST(Driver, IniFileThatCannotBeUsedEndsTheRun)
{
    using namespace std::string_literals;
    const std::string tooLong = "logFile " + std::string(99991, 'x') + "detector densesampling\n";
    struct Case
    {
        const char* name;
        const char* iniName; // the file that holds the text, a folder when the text is empty
        std::string text;
        std::vector<std::string> more;
        std::string error;
    };
    const Case cases[] = {
        {"named folder", "settings", "", {"--ini", "settings"}, "Couldn't open ini file settings"},
        {"named file", "settings", tooLong, {"--ini", "settings"},
         "Line 1 of ini file settings is longer than 99999 bytes"},
        {"program's own file", "lumivex.ini", tooLong, {},
         "Line 1 of ini file lumivex.ini is longer than 99999 bytes"},
        {"one byte more than the longest before a CR LF", "lumivex.ini",
         "verb 0\r\n#" + std::string(99999, 'x') + "\r\nds_spacing 16\r\n", {},
         "Line 2 of ini file lumivex.ini is longer than 99999 bytes"},
        {"zero byte", "lumivex.ini", "ds_spacing 1\0" "2\n"s, {},
         "Line 1 of ini file lumivex.ini holds a zero byte"},
        {"zero byte after the value", "lumivex.ini", "# spacing\nds_spacing \"12\" \0\n"s, {},
         "Line 2 of ini file lumivex.ini holds a zero byte"},
        {"zero byte in a named file", "settings", "# spacing\nds_spacing 1\0" "2\n"s,
         {"--ini", "settings"}, "Line 2 of ini file settings holds a zero byte"},
        {"text glued to the quote on the command line", nullptr, "",
         {"--ds_spacing", "\"12\"abc"}, "Quoted string not terminated"},
        {"missing file named with one dash", nullptr, "", {"-ini", "missing.ini"},
         "Couldn't open ini file missing.ini"},
        {"missing file named with three dashes", nullptr, "", {"---ini", "missing.ini"},
         "Couldn't open ini file missing.ini"},
        {"one dash without a value", nullptr, "", {"-ini"}, "Missing value for --ini"},
        {"named twice", "settings", "ds_spacing 16\n", {"--ini", "settings", "--ini", "other"},
         "--ini given more than once: settings and other"},
        {"named twice the same", "settings", "ds_spacing 16\n",
         {"-ini", "settings", "---ini", "settings"},
         "--ini given more than once: settings and settings"},
        {"four dashes", "settings", "ds_spacing 16\n", {"----ini", "settings"},
         "Unknown option ---ini"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        if (c.iniName && !c.text.empty())
            LumivexTest::WriteWholeFile(dir.File(c.iniName), c.text);
        else if (c.iniName)
            ::mkdir(dir.File(c.iniName).c_str(), 0755);
        std::vector<std::string> args = {"small.jpg", "--output", "small.txt"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        EXPECT_EQ(result.exitStatus, 1) << c.name;
        EXPECT_TRUE(Contains(result.out, "ERROR [Oskavi.CmdOptions ] " + c.error + "\n\nUsage : "))
            << c.name << "\n" << result.out;
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("small.txt"))) << c.name;
        EXPECT_EQ(ErrorLogMessages(dir), "- [Oskavi.CmdOptions ] " + c.error + "\n")
            << c.name;
    }
}

// The logging options of the command line take effect before the error of
// an ini file that cannot be used is logged: --noErrorLog keeps it out of
// errors.log, --exitOnErrorLogged ends the run with 42, and the log files
// named receive it. The ini file's error is the one told, also when the
// command line holds one of its own.
TEST(Driver, IniFileErrorIsLoggedAsTheCommandLineAsks)
{
    using namespace std::string_literals;
    struct Case
    {
        std::vector<std::string> more;
        int exitStatus;
        const char* errorLog; // what errors.log holds, "<absent>" when there is none
        const char* otherLog; // a log file named on the command line, when not null
    };
    const std::string zeroByte = "Line 2 of ini file lumivex.ini holds a zero byte";
    const std::string logged = "- [Oskavi.CmdOptions ] " + zeroByte + "\n";
    const Case cases[] = {
        {{"--noErrorLog"}, 1, "<absent>", nullptr},
        {{"--noErrorLog", "--jobErrorLog", "job.log"}, 1, "<absent>", nullptr},
        {{"--jobErrorLog", "job.log"}, 1, logged.c_str(), "job.log"},
        {{"--exitOnErrorLogged"}, 42, logged.c_str(), nullptr},
        {{"--noErrorLog", "--bad"}, 1, "<absent>", nullptr},
        {{"--noErrorLog", "-h"}, 1, "<absent>", nullptr},
        {{"--noErrorLog", "--verb", "-1"}, 1, "<absent>", nullptr},
    };
    for (const Case& c : cases) {
        const std::string label = c.more[0] + " " + c.more.back();
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        LumivexTest::WriteWholeFile(dir.File("lumivex.ini"),
                                    "verb 0\nds_spacing 1\0" "2\n"s);
        std::vector<std::string> args = {"small.jpg", "--output", "small.txt"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        EXPECT_EQ(result.exitStatus, c.exitStatus) << label;
        EXPECT_TRUE(Contains(result.out, "ERROR [Oskavi.CmdOptions ] " + zeroByte + "\n"))
            << label << "\n" << result.out;
        EXPECT_EQ(Contains(result.out, "\nUsage : "), c.exitStatus == 1) << label;
        EXPECT_EQ(ErrorLogMessages(dir), c.errorLog) << label;
        if (c.otherLog) {
            EXPECT_EQ(LumivexTest::StripLogTimeStamps(
                          LumivexTest::ReadWholeFile(dir.File(c.otherLog))),
                      logged)
                << label;
        }
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("small.txt"))) << label;
    }

    // The same for an ini file named on the command line that cannot be
    // opened, or that is named twice.
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{"--ini", "missing.ini", "--noErrorLog"},
          std::vector<std::string>{"--noErrorLog", "-ini", "a.ini", "--ini", "b.ini"}}) {
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        std::vector<std::string> args = {"small.jpg", "--output", "small.txt"};
        args.insert(args.end(), more.begin(), more.end());
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        EXPECT_EQ(result.exitStatus, 1) << more[1];
        EXPECT_TRUE(Contains(result.out, "ERROR [Oskavi.CmdOptions ] ")) << more[1];
        EXPECT_EQ(ErrorLogMessages(dir), "<absent>") << more[1];
    }

    // A log file named on the command line receives the error too.
    TempDir dir;
    LumivexTest::WriteWholeFile(dir.File("lumivex.ini"), "ds_spacing 1\0" "2\n"s);
    const LumivexTest::ProcessResult result =
        RunLumivex({"small.jpg", "--logFile", "run.log", "--logLayout", "%p %c: %m%n"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("run.log")),
              "ERROR Oskavi.CmdOptions: Line 1 of ini file lumivex.ini holds a zero byte\n");
}

// A quote is closed by another one, and a pair inside a quoted value goes
// only when it is a pair: a value or an image name on the command line is
// never read with a character cut off ("\"\"12\"" as 1, "\"small.jpgX" as
// small.jpg), and the run ends with the usage text instead, writing nothing.
TEST(Driver, QuoteThatIsNotClosedEndsTheRun)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<std::string> densePoints = {"--detector", "densesampling", "--output",
                                                  "o.txt"};
    const Case cases[] = {
        {"inner quote on the command line", {"small.jpg", "--ds_spacing", "\"\"12\""},
         "Quoted string not terminated"},
        {"inner quote of a value of entries", {"small.jpg", "--ds_spacing", "\"\"1", "2\""},
         "Quoted string not terminated"},
        {"lone quote as a value", {"small.jpg", "--ds_spacing", "\""},
         "Quoted string not terminated"},
        {"image name", {"\"small.jpgX"}, "Quoted string not terminated"},
        {"lone quote as the image", {"\""}, "Quoted string not terminated"},
        {"quote and a letter as the image", {"\"x"}, "Quoted string not terminated"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), densePoints.begin(), densePoints.end());
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        EXPECT_EQ(result.exitStatus, 1) << c.name;
        EXPECT_TRUE(Contains(result.out, "ERROR [Oskavi.CmdOptions ] " + c.error + "\n\nUsage : "))
            << c.name << "\n" << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "- [Oskavi.CmdOptions ] " + c.error + "\n") << c.name;
        EXPECT_EQ(LumivexTest::ListFolder(dir.Path()),
                  (std::vector<std::string>{"errors.log", "small.jpg"}))
            << c.name;
    }
}

// The quoting forms that work keep working: on the command line a value in
// one or two pairs of quotes, one given as several entries, and an image
// name in quotes; in the ini file a value in quotes runs to the next double
// quote, or to the line end when there is none, whatever follows it, and
// two double quotes before text open it too. Lines that set nothing may
// hold a zero byte, a byte-order mark before the first line is passed over,
// and a line is as long as the longest one whether it ends in LF or CR LF.
TEST(Driver, QuotedValuesAreReadAsWritten)
{
    using namespace std::string_literals;
    struct Case
    {
        const char* name;
        std::string iniText; // lumivex.ini, when not empty
        std::vector<std::string> args;
        const char* written; // the point file the run writes, or null
        const char* sameAs;  // the ini file of a run without quotes that writes the same bytes
    };
    const std::vector<std::string> image = {"small.jpg", "--output", "o.txt"};
    const Case cases[] = {
        {"negative number", "", {"small.jpg", "--keepLimited", "\"-1\"", "--output", "o.txt"},
         "o.txt", "keepLimited -1\n"},
        {"two pairs", "", {"small.jpg", "--ds_spacing", "\"\"12\"\"", "--output", "o.txt"},
         "o.txt", "ds_spacing 12\n"},
        {"two pairs in the ini file", "ds_spacing \"\"12\"\"\n", image, "o.txt",
         "ds_spacing 12\n"},
        {"blank in the ini file", "output \"my points.txt\"\n", {"small.jpg"}, "my points.txt",
         ""},
        {"entries joined", "", {"small.jpg", "--output", "\"my", "points.txt\""},
         "my points.txt", ""},
        {"image in quotes", "", {"\"small.jpg\"", "--output", "o.txt"}, "o.txt", ""},
        {"empty image in quotes", "", {"\"\"", "--output", "o.txt"}, nullptr, nullptr},
        {"tab after the quote", "ds_spacing \"20\"\t\n", image, "o.txt", "ds_spacing 20\n"},
        {"tab and a comment after the quote", "output \"q.txt\"\t# points\nds_spacing 20\n",
         {"small.jpg"}, "q.txt", "ds_spacing 20\n"},
        {"text glued to the quote", "ds_spacing \"16\"x\n", image, "o.txt", "ds_spacing 16\n"},
        {"quote never closed", "verb 0\nds_spacing \"16\n", image, "o.txt", "ds_spacing 16\n"},
        {"second quote never closed", "ds_spacing \"\"12\"\n", image, "o.txt",
         "ds_spacing 12\n"},
        {"second quote never closed in an output", "output \"\"q.txt\"\n", {"small.jpg"},
         "q.txt", ""},
        {"zero byte in a comment", "# a comment\0here\nds_spacing 16\n"s, image, "o.txt",
         "ds_spacing 16\n"},
        {"zero byte in a line without a blank", "ds_spacing\0" "20\nds_spacing 16\n"s, image,
         "o.txt", "ds_spacing 16\n"},
        {"byte-order mark", "\xEF\xBB\xBF" "ds_spacing 16\r\nverb 0\r\n", image, "o.txt",
         "ds_spacing 16\n"},
        {"byte-order mark before a comment", "\xEF\xBB\xBF" "# ds_spacing 20\nds_spacing 16\n",
         image, "o.txt", "ds_spacing 16\n"},
        {"longest comment with a CR LF line end",
         "#" + std::string(99998, 'x') + "\r\nds_spacing 16\r\n", image, "o.txt",
         "ds_spacing 16\n"},
        {"longest setting with a CR LF line end",
         "verb 0\r\nds_spacing 16" + std::string(99986, ' ') + "\r\n", image, "o.txt",
         "ds_spacing 16\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        if (!c.iniText.empty())
            LumivexTest::WriteWholeFile(dir.File("lumivex.ini"), c.iniText);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--detector", "densesampling"});
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << c.name << "\n" << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "") << c.name;
        if (!c.written) {
            EXPECT_FALSE(LumivexTest::PathExists(dir.File("o.txt"))) << c.name;
            continue;
        }
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File(c.written)),
                  DensePointsWithIni(c.sameAs, c.name))
            << c.name;
    }
}

// An ini file named with one, two or three dashes is read in place of the
// program's own.
TEST(Driver, IniFileNamedOnTheCommandLineIsRead)
{
    TempDir plain;
    CopyFixture(plain, "rocket_small.jpg", "small.jpg");
    LumivexTest::WriteWholeFile(plain.File("lumivex.ini"), "ds_spacing 16\n");
    const std::vector<std::string> args = {"small.jpg", "--output", "o.txt", "--detector",
                                           "densesampling"};
    ASSERT_EQ(RunLumivex(args, plain.Path()).exitStatus, 0);
    const std::string expected = LumivexTest::ReadWholeFile(plain.File("o.txt"));
    for (const char* dashes : {"-ini", "--ini", "---ini"}) {
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        LumivexTest::WriteWholeFile(dir.File("lumivex.ini"), "ds_spacing 20\n");
        LumivexTest::WriteWholeFile(dir.File("run.ini"), "ds_spacing 16\n");
        std::vector<std::string> named = args;
        named.insert(named.end(), {dashes, "run.ini"});
        const LumivexTest::ProcessResult result = RunLumivex(named, dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << dashes << "\n" << result.out;
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("o.txt")), expected) << dashes;
    }
}

// What a run leaves in its folder besides its ini file: each name with its
// bytes, errors.log without its time stamps.
std::vector<std::pair<std::string, std::string>> FolderAfterTheRun(const TempDir& dir)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : LumivexTest::ListFolder(dir.Path())) {
        if (name == "lumivex.ini")
            continue;
        files.emplace_back(name, name == "errors.log" ? ErrorLogMessages(dir)
                                                      : LumivexTest::ReadWholeFile(dir.File(name)));
    }
    return files;
}

// Two double quotes followed by a blank, a tab, a carriage return or another
// control byte are the empty value in the ini file, as they are at the line
// end, and the rest of the line (a comment, say) is not read: the run is the
// run of the empty value, byte for byte, in every file it leaves.
TEST(Driver, TwoQuotesBeforeWhiteSpaceAreTheEmptyValue)
{
    struct Case
    {
        const char* name;
        const char* iniText;
        const char* plainText; // the ini file of the run it must equal
        std::vector<std::string> args;
    };
    const std::vector<std::string> dense = {"small.jpg", "--output", "o.txt", "--detector",
                                            "densesampling"};
    const Case cases[] = {
        {"output and a tab before a comment", "output \"\"\t# no output yet\n", "output \"\"\n",
         {"small.jpg", "--detector", "densesampling"}},
        {"recGauss and a tab before a comment", "recGauss \"\"\t# off for now\n",
         "recGauss \"\"\n", {"small.jpg", "--output", "o.txt"}},
        {"descriptor and a tab before a comment", "descriptor \"\"\t# none yet\n",
         "descriptor \"\"\n", dense},
        {"output and a carriage return", "output \"\"\r# later\n", "output \"\"\n",
         {"small.jpg", "--detector", "densesampling"}},
        {"output and a control byte", "output \"\"\x01x.txt\n", "output \"\"\n",
         {"small.jpg", "--detector", "densesampling"}},
        {"descriptor and a delete byte", "descriptor \"\"\x7Fsift\n", "descriptor \"\"\n", dense},
        {"descriptor and a blank", "descriptor \"\" sift\n", "descriptor \"\"\n", dense},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        LumivexTest::WriteWholeFile(dir.File("lumivex.ini"), c.iniText);
        const LumivexTest::ProcessResult result = RunLumivex(c.args, dir.Path());
        TempDir plain;
        CopyFixture(plain, "rocket_small.jpg", "small.jpg");
        LumivexTest::WriteWholeFile(plain.File("lumivex.ini"), c.plainText);
        const LumivexTest::ProcessResult plainResult = RunLumivex(c.args, plain.Path());
        EXPECT_EQ(plainResult.exitStatus, 0) << c.name << "\n" << plainResult.out;
        EXPECT_EQ(result.exitStatus, plainResult.exitStatus) << c.name << "\n" << result.out;
        EXPECT_EQ(FolderAfterTheRun(dir), FolderAfterTheRun(plain)) << c.name;
    }
}

// A word that continues a quoted value on the command line is part of that
// value, also when it reads like the option that names the ini file: the
// run writes the file the value names and reads the program's own ini file,
// not the one the word would name, whether or not that one is there.
TEST(Driver, QuotedValueOnTheCommandLineNamesNoIniFile)
{
    const std::string expected = DensePointsWithIni("ds_spacing 16\n", "the plain run");
    ASSERT_FALSE(HasFailure());
    for (const char* dashes : {"-ini", "--ini", "---ini"}) {
        for (const bool present : {false, true}) {
            const std::string label = std::string(dashes) + (present ? " present" : " absent");
            TempDir dir;
            CopyFixture(dir, "rocket_small.jpg", "small.jpg");
            LumivexTest::WriteWholeFile(dir.File("lumivex.ini"), "ds_spacing 16\n");
            if (present)
                LumivexTest::WriteWholeFile(dir.File("x.txt\""), "ds_spacing 20\n");
            const LumivexTest::ProcessResult result =
                RunLumivex({"small.jpg", "--output", "\"o", dashes, "x.txt\"", "--detector",
                            "densesampling"},
                           dir.Path());
            EXPECT_EQ(result.exitStatus, 0) << label << "\n" << result.out;
            EXPECT_EQ(ErrorLogMessages(dir), "") << label;
            EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File(std::string("o ") + dashes + " x.txt")),
                      expected)
                << label;
        }
    }
}

// An ini file names others with the key "ini", one a line, each read after
// it: their values replace those of the same keys, an ini file they name is
// read the same way before the next line's file (depth first), and the
// command line replaces them all. An empty value names none and takes
// nothing away. A named file that cannot be opened, or one that the run
// reads already under any name, ends the run before the first image with an
// ERROR that names it and the file that named it, whichever line names it.
TEST(Driver, IniFileNamedInAnIniFileIsReadOrEndsTheRun)
{
    using Files = std::vector<std::pair<std::string, std::string>>;
    struct Case
    {
        const char* name;
        Files files;
        std::vector<std::string> more;
        const char* sameAs; // the ini file of a run that writes the same bytes
        std::string error;  // when sameAs is null
    };
    const Case cases[] = {
        {"named in the program's own", {{"lumivex.ini", "ds_spacing 20\nini b.ini\n"},
                                        {"b.ini", "ds_spacing 16\n"}},
         {}, "ds_spacing 16\n", ""},
        {"named in turn", {{"lumivex.ini", "ini b.ini\nds_spacing 20\n"},
                           {"b.ini", "ds_spacing 12\nini c.ini\n"},
                           {"c.ini", "ds_spacing 16\n"}},
         {}, "ds_spacing 16\n", ""},
        {"named in one named on the command line",
         {{"lumivex.ini", "ds_spacing 20\n"}, {"a.ini", "ini b.ini\n"},
          {"b.ini", "ds_spacing 16\n"}},
         {"--ini", "a.ini"}, "ds_spacing 16\n", ""},
        {"replaced by the command line", {{"lumivex.ini", "ini b.ini\n"},
                                          {"b.ini", "ds_spacing 12\n"}},
         {"--ds_spacing", "16"}, "ds_spacing 16\n", ""},
        {"the empty value", {{"lumivex.ini", "ds_spacing 16\nini \"\"\n"}}, {},
         "ds_spacing 16\n", ""},
        {"two lines", {{"lumivex.ini", "ini a.ini\nini b.ini\n"}, {"a.ini", "ds_spacing 16\n"},
                       {"b.ini", "ds_scales 2\n"}},
         {}, "ds_spacing 16\nds_scales 2\n", ""},
        {"two lines ended by CR LF",
         {{"lumivex.ini", "ini a.ini\r\nini b.ini\r\n"}, {"a.ini", "ds_spacing 16\r\n"},
          {"b.ini", "ds_scales 2\r\n"}},
         {}, "ds_spacing 16\nds_scales 2\n", ""},
        {"two lines in a file named on the command line",
         {{"run.ini", "ini a.ini\nds_spacing 20\nini b.ini\n"}, {"a.ini", "ds_spacing 16\n"},
          {"b.ini", "ds_scales 2\n"}},
         {"--ini", "run.ini"}, "ds_spacing 16\nds_scales 2\n", ""},
        {"a name, then the empty value",
         {{"lumivex.ini", "ini a.ini\nini \"\"\n"}, {"a.ini", "ds_spacing 16\n"}}, {},
         "ds_spacing 16\n", ""},
        {"the empty value, then a name",
         {{"lumivex.ini", "ini   \nini a.ini\n"}, {"a.ini", "ds_spacing 16\n"}}, {},
         "ds_spacing 16\n", ""},
        {"a second line's file after the files the first one's names",
         {{"lumivex.ini", "ds_spacing 20\nini a.ini\nini b.ini\n"},
          {"a.ini", "ds_spacing 12\nini c.ini\n"}, {"c.ini", "ds_spacing 14\n"},
          {"b.ini", "ds_spacing 16\n"}},
         {}, "ds_spacing 16\n", ""},
        {"the first of two missing",
         {{"lumivex.ini", "ini absent.ini\nini common.ini\n"}, {"common.ini", "ds_spacing 16\n"}},
         {}, nullptr, "Couldn't open ini file absent.ini, named in ini file lumivex.ini"},
        {"one file named twice",
         {{"lumivex.ini", "ini a.ini\nini a.ini\n"}, {"a.ini", "ds_spacing 16\n"}}, {}, nullptr,
         "Ini file a.ini, named in ini file lumivex.ini, is read already"},
        {"missing", {{"lumivex.ini", "ds_spacing 16\nini b.ini\n"}}, {}, nullptr,
         "Couldn't open ini file b.ini, named in ini file lumivex.ini"},
        {"missing further on", {{"a.ini", "ini b.ini\n"}, {"b.ini", "ini c.ini\n"}},
         {"-ini", "a.ini"}, nullptr, "Couldn't open ini file c.ini, named in ini file b.ini"},
        {"itself", {{"a.ini", "ds_spacing 16\nini a.ini\n"}}, {"--ini", "a.ini"}, nullptr,
         "Ini file a.ini, named in ini file a.ini, is read already"},
        {"a loop", {{"lumivex.ini", "ini b.ini\n"}, {"b.ini", "ini ./lumivex.ini\n"}}, {},
         nullptr, "Ini file ./lumivex.ini, named in ini file b.ini, is lumivex.ini, read already"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        for (const auto& [name, text] : c.files)
            LumivexTest::WriteWholeFile(dir.File(name), text);
        std::vector<std::string> args = {"small.jpg", "--output", "o.txt", "--detector",
                                         "densesampling"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        if (!c.sameAs) {
            EXPECT_EQ(result.exitStatus, 1) << c.name;
            EXPECT_TRUE(
                Contains(result.out, "ERROR [Oskavi.CmdOptions ] " + c.error + "\n\nUsage : "))
                << c.name << "\n" << result.out;
            EXPECT_EQ(ErrorLogMessages(dir), "- [Oskavi.CmdOptions ] " + c.error + "\n")
                << c.name;
            EXPECT_FALSE(LumivexTest::PathExists(dir.File("o.txt"))) << c.name;
            continue;
        }
        EXPECT_EQ(result.exitStatus, 0) << c.name << "\n" << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "") << c.name;
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("o.txt")),
                  DensePointsWithIni(c.sameAs, c.name))
            << c.name;
    }
}

// A file refused in an ini chain ends the run, and the ERROR that says so is
// logged as the files read before it ask, each read whole, lines after the
// "ini" line too, and as the command line asks over them. The files after
// it take no part, nor does a file refused for a line it cannot read whole.
TEST(Driver, IniFileRefusedInAChainIsLoggedAsTheFilesReadBeforeItAsk)
{
    using namespace std::string_literals;
    using Files = std::vector<std::pair<std::string, std::string>>;
    const std::string absent = "Couldn't open ini file absent.ini, named in ini file lumivex.ini";
    const std::string zeroByte = "Line 2 of ini file a.ini holds a zero byte";
    struct Case
    {
        const char* name;
        Files files;
        std::vector<std::string> more;
        std::string error;
        int exitStatus;
        std::string errorLog; // what errors.log holds, "<absent>" when there is none
        std::string chainLog; // what chain.log holds, "<absent>" when there is none
    };
    const std::string logged = "- [Oskavi.CmdOptions ] " + absent + "\n";
    const std::string chainLogged = "ERROR Oskavi.CmdOptions: " + absent + "\n";
    const Case cases[] = {
        {"options of the files before it",
         {{"lumivex.ini",
           "noErrorLog 1\nlogFile chain.log\nini a.ini\nini absent.ini\nini b.ini\n"},
          {"a.ini", "logLayout \"%p %c: %m%n\"\n"}, {"b.ini", "exitOnErrorLogged 1\n"}},
         {}, absent, 1, "<absent>", chainLogged},
        {"exitOnErrorLogged in a file before it",
         {{"lumivex.ini", "ini a.ini\nini absent.ini\n"}, {"a.ini", "exitOnErrorLogged 1\n"}},
         {}, absent, 42, logged, "<absent>"},
        {"a line after the ini line", {{"lumivex.ini", "ini absent.ini\nnoErrorLog 1\n"}}, {},
         absent, 1, "<absent>", "<absent>"},
        {"the command line over them",
         {{"lumivex.ini", "ini absent.ini\nlogFile other.log\n"}},
         {"--logFile", "chain.log", "--logLayout", "%p %c: %m%n"}, absent, 1, logged,
         chainLogged},
        {"none of a file refused for a zero byte",
         {{"lumivex.ini", "ini a.ini\n"}, {"a.ini", "noErrorLog 1\nds_spacing 1\0" "2\n"s}}, {},
         zeroByte, 1, "- [Oskavi.CmdOptions ] " + zeroByte + "\n", "<absent>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        for (const auto& [name, text] : c.files)
            LumivexTest::WriteWholeFile(dir.File(name), text);
        std::vector<std::string> args = {"small.jpg", "--output", "o.txt"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.out;
        EXPECT_TRUE(Contains(result.out, c.error + "\n")) << result.out;
        EXPECT_EQ(Contains(result.out, "\nUsage : "), c.exitStatus == 1) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), c.errorLog);
        EXPECT_EQ(LumivexTest::PathExists(dir.File("chain.log"))
                      ? LumivexTest::ReadWholeFile(dir.File("chain.log"))
                      : std::string("<absent>"),
                  c.chainLog);
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("other.log")));
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("o.txt")));
    }
}

// The parser keeps every positional argument and the run uses the first: the
// others are named in a WARN, and the run goes on as without them.
TEST(Driver, ArgumentsNotUsedAreNamed)
{
    const std::string warn = "WARN  [Sandbox.yorn.mainLumivex ] Arguments not used: ";
    const std::string rule = "; one run takes one image or, with --batch, one list file\n";
    struct Case
    {
        std::vector<std::string> args;
        std::string warning; // empty: none
    };
    const Case cases[] = {
        {{"a.png"}, ""},
        {{"a.png", "b.png"}, warn + "\"b.png\"" + rule},
        {{"a.png", "b.png", "c d.png"}, warn + "\"b.png\" \"c d.png\"" + rule},
        {{"a.png", "--override", "0"}, warn + "\"0\"" + rule},
        {{"--batch", "list.txt", "b.png"}, warn + "\"b.png\"" + rule},
        {{"a.png", "nil"}, warn + "\"nil\"" + rule},
        // Shown as outside text is: bytes that are not printable as "?",
        // and no more than 40 of them.
        {{"a.png", "b\tc.png", "d\ne.png"}, warn + "\"b?c.png\" \"d?e.png\"" + rule},
        {{"a.png", std::string(45, 'x') + ".png"},
         warn + "\"" + std::string(40, 'x') + "...\"" + rule},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CopyFixture(dir, "palette_gray.png", "a.png");
        CopyFixture(dir, "palette_gray.png", "b.png");
        LumivexTest::WriteWholeFile(dir.File("list.txt"), "a.png\n");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--detector", "dense", "--output", "out"});
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        const std::string label = c.args.back();
        EXPECT_EQ(result.exitStatus, 0) << label << "\n" << result.out;
        const std::string out = LumivexTest::StripLogTimeStamps(result.out);
        if (c.warning.empty())
            EXPECT_FALSE(Contains(out, "Arguments not used")) << label << "\n" << out;
        else
            EXPECT_TRUE(Contains(out, c.warning)) << label << "\n" << out;
        // Only the first argument was described.
        EXPECT_TRUE(Contains(out, "Loaded a.png at ")) << label << "\n" << out;
        EXPECT_FALSE(Contains(out, "Loaded b.png")) << label << "\n" << out;
        EXPECT_EQ(ErrorLogMessages(dir), "") << label;
    }
}

// A message that quotes a name or a value the user gave (on the command
// line, in a batch list) shows each control byte and each byte that is not
// ASCII as "?": a terminal escape, a carriage return or a zero byte of a
// name can neither redraw the terminal nor make a refused line look like
// another. The run ends as it does for a name without them.
TEST(Driver, UserTextInMessagesShowsControlAndNonAsciiBytesAsQuestionMarks)
{
    // An escape that turns the terminal red, a tab, DEL and "é" in UTF-8.
    const std::string image = "a\x1b[31mred\tname\x7f\xc3\xa9.jpg";
    const std::string imageShown = "a?[31mred?name???.jpg";
    const std::string notRead =
        "- [Oskavi.Persistency.FileSystem ] Unable to find " + imageShown +
        " in path \n"
        "- [Sandbox.yorn.mainLumivex ] [ERROR] Could not read input file: is it really a valid "
        "image? " +
        imageShown + "\n";
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::string errors;
    };
    const Case cases[] = {
        {"image on the command line", {image}, notRead},
        {"image in a batch list", {"--batch", "list.txt"}, notRead},
        {"unknown option", {"small.jpg", "--x\x1b[2J\r"},
         "- [Oskavi.CmdOptions ] Unknown option --x?[2J?\n"},
        {"ini file", {"small.jpg", "--ini", "\x1b]0;title\a.ini"},
         "- [Oskavi.CmdOptions ] Couldn't open ini file ?]0;title?.ini\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        LumivexTest::WriteWholeFile(dir.File("list.txt"), image + "\n");
        const LumivexTest::ProcessResult result = RunLumivex(c.args, dir.Path());
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(ErrorLogMessages(dir), c.errors);
        for (const char byte : result.out)
            EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte <= 0x7e))
                << static_cast<int>(static_cast<unsigned char>(byte)) << " in\n"
                << result.out;
    }
}

} // namespace
