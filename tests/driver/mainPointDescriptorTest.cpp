#include "arrays/ArraySystem.h"

#include "support/CodebookFiles.h"
#include "support/JpegFixture.h"
#include "support/PngFixture.h"
#include "support/PointFileSupport.h"
#include "support/TestSupport.h"
#include "support/UnreadableNames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

using LumivexTest::RunLumivex;
using LumivexTest::TempDir;

const std::string sBanner = "Lumivex Extractor v4.0\n======================\n\n";

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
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

// What a run leaves in errors.log, without the time stamps of its lines.
std::string ErrorLogMessages(const TempDir& dir)
{
    const std::string path = dir.File("errors.log");
    if (!LumivexTest::PathExists(path))
        return "<absent>";
    return LumivexTest::StripLogTimeStamps(LumivexTest::ReadWholeFile(path));
}

TEST(Driver, ErrorLogAndExitStatus)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* iniFile; // lumivex.ini in the working folder, when not null
        int exitStatus;
        const char* errorLog;
        bool usagePrinted;
    };
    const Case cases[] = {
        {{"nil"}, nullptr, 0, "", false},
        {{"a.jpg", "--bad"}, nullptr, 1, "- [Oskavi.CmdOptions ] Unknown option --bad\n", true},
        {{"-h"}, nullptr, 1, "- [Oskavi.CmdOptions ] help\n", true},
        {{}, nullptr, 1, "- [Oskavi.CmdOptions ] Need more arguments: 0 found, 1 expected\n", true},
        {{"--version"}, nullptr, 1, "<absent>", false},
        {{"--noErrorLog", "a.jpg", "--bad"}, nullptr, 1, "<absent>", true},
        // With exitOnErrorLogged the logged error ends the run before the usage text.
        {{"--exitOnErrorLogged", "a.jpg", "--bad"}, nullptr, 42,
         "- [Oskavi.CmdOptions ] Unknown option --bad\n", false},
        {{"--exitOnErrorLogged", "--help"}, nullptr, 42, "- [Oskavi.CmdOptions ] help\n", false},
        {{"--exitOnErrorLogged", "nil"}, nullptr, 0, "", false},
        {{"a.jpg", "--bad"}, "exitOnErrorLogged yes\n", 42, "- [Oskavi.CmdOptions ] Unknown option --bad\n", false},
        {{"a.jpg", "--bad"}, "exitOnErrorLogged true\nlogPriority ERROR\n", 42,
         "- [Oskavi.CmdOptions ] Unknown option --bad\n", false},
        {{"a.jpg", "--bad"}, "exitOnErrorLogged on\n", 1, "- [Oskavi.CmdOptions ] Unknown option --bad\n", true},
        {{"--jobErrorLog", "job.log", "a.jpg", "--bad"}, nullptr, 1,
         "- [Oskavi.CmdOptions ] Unknown option --bad\n", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.iniFile)
            LumivexTest::WriteWholeFile(dir.File("lumivex.ini"), c.iniFile);
        const LumivexTest::ProcessResult result = RunLumivex(c.args, dir.Path());
        const std::string label = c.args.empty() ? std::string("(none)") : c.args[0];
        EXPECT_EQ(result.exitStatus, c.exitStatus) << label;
        EXPECT_EQ(ErrorLogMessages(dir), c.errorLog) << label;
        EXPECT_EQ(Contains(result.out, "\nUsage : "), c.usagePrinted) << label << "\n" << result.out;
    }
}

TEST(Driver, ErrorsAlsoReachTheConsoleAndTheJobErrorLog)
{
    TempDir dir;
    const LumivexTest::ProcessResult result =
        RunLumivex({"--jobErrorLog", "job.log", "a.jpg", "--bad"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(Contains(LumivexTest::StripLogTimeStamps(result.out),
                         "\nERROR [Oskavi.CmdOptions ] Unknown option --bad\n\nUsage : "))
        << result.out;
    EXPECT_EQ(LumivexTest::StripLogTimeStamps(LumivexTest::ReadWholeFile(dir.File("job.log"))),
              "- [Oskavi.CmdOptions ] Unknown option --bad\n");
}

TEST(Driver, UnwritableErrorLogEndsTheRun)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("errors.log").c_str(), 0755), 0);
    LumivexTest::ProcessResult result = RunLumivex({"a.jpg"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              "WARNING [LogSystem] failed to open errors.log for writing. You can 1) use log properties to "
              "write to another file; 2) run in another folder; 3) use option noErrorLog to not log to "
              "errors.log.\nShutting down for now...\n");
    result = RunLumivex({"nil", "--noErrorLog"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
}

TEST(Driver, LoggingSetUpFromFiles)
{
    // A properties file replaces the console set-up; the error log stays.
    TempDir dir;
    LumivexTest::WriteWholeFile(dir.File("log4cpp.properties"),
                                "log4cpp.rootCategory=INFO, F\n"
                                "log4cpp.appender.F=org.apache.log4j.FileAppender\n"
                                "log4cpp.appender.F.fileName=run.log\n"
                                "log4cpp.appender.F.layout=org.apache.log4j.PatternLayout\n"
                                "log4cpp.appender.F.layout.ConversionPattern=%p %c: %m%n\n");
    LumivexTest::ProcessResult result = RunLumivex({"a.jpg", "--bad"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(Contains(result.out, "Unknown option")) << result.out;
    EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("run.log")), "ERROR Oskavi.CmdOptions: Unknown option --bad\n");
    EXPECT_EQ(ErrorLogMessages(dir), "- [Oskavi.CmdOptions ] Unknown option --bad\n");

    // One that log4cpp rejects is reported and the console is used instead.
    LumivexTest::WriteWholeFile(dir.File("bad.properties"), "log4cpp.rootCategory=INFO, X\nlog4cpp.appender.X=Nothing\n");
    result = RunLumivex({"--logProperties", "bad.properties", "a.jpg", "--bad"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(Contains(result.err, "WARNING [LogSystem] log4cpp rejected the properties file bad.properties"))
        << result.err;
    EXPECT_TRUE(Contains(result.out, "ERROR [Oskavi.CmdOptions ] Unknown option --bad\n")) << result.out;

    // So is a layout it rejects.
    TempDir other;
    result = RunLumivex({"--logLayout", "%Q", "a.jpg", "--bad"}, other.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(Contains(result.err, "WARNING [LogSystem] invalid log layout \"%Q\"")) << result.err;
    EXPECT_TRUE(Contains(result.out, "ERROR [Oskavi.CmdOptions ] Unknown option --bad\n")) << result.out;
}

// The run's tests work on copies of the fixtures in their own folder, named
// as the run should see them.
void CopyFixture(const TempDir& dir, const std::string& fixture, const std::string& name)
{
    const std::string folder = name.substr(0, name.find_last_of('/') + 1);
    if (!folder.empty())
        ::mkdir(dir.File(folder).c_str(), 0755);
    LumivexTest::WriteWholeFile(dir.File(name),
                                LumivexTest::ReadWholeFile(LumivexTest::DataFile(fixture)));
}

// The unsigned 32-bit numbers of a BINDESC1 header after its 16 type bytes:
// values per point, descriptor length, points, bytes per value.
std::vector<std::uint32_t> BinaryHeaderCounts(const std::string& bytes)
{
    std::vector<std::uint32_t> counts(4, 0);
    if (bytes.size() >= 32)
        std::memcpy(counts.data(), bytes.data() + 16, 16);
    return counts;
}

// Equal as far as YORN1's six significant digits carry.
void ExpectNearRows(const std::vector<std::vector<double>>& actual,
                    const std::vector<std::vector<double>>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t r = 0; r < actual.size(); ++r) {
        ASSERT_EQ(actual[r].size(), expected[r].size()) << what << " row " << r;
        for (size_t c = 0; c < actual[r].size(); ++c)
            ASSERT_NEAR(actual[r][c], expected[r][c], 1e-5 * std::max(1.0, std::fabs(expected[r][c])))
                << what << " row " << r << " column " << c;
    }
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
// hold a zero byte, and a byte-order mark before the first line is passed
// over.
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
        TempDir plain;
        CopyFixture(plain, "rocket_small.jpg", "small.jpg");
        LumivexTest::WriteWholeFile(plain.File("lumivex.ini"), c.sameAs);
        ASSERT_EQ(RunLumivex({"small.jpg", "--output", "o.txt", "--detector", "densesampling"},
                             plain.Path())
                      .exitStatus,
                  0)
            << c.name;
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File(c.written)),
                  LumivexTest::ReadWholeFile(plain.File("o.txt")))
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

TEST(Driver, ExitStatusOfTheRun)
{
    struct Case
    {
        std::vector<std::string> args;
        int exitStatus;
        bool completed;
        std::string errorLog;
    };
    const std::string unknown =
        "- [Sandbox.yorn.mainLumivex ] detector \"nosuch\" is no detector; the detectors are "
        "harrislaplace, harrislaplace2, colorharrislaplace, laplacian, densesampling, dense, "
        "denseall and none\n";
    const Case cases[] = {
        {{"nil"}, 0, true, ""},
        {{"empty", "--output", "out.bin"}, 0, true, ""},
        {{"small.jpg", "--detector", "nosuch"}, 1, false, unknown},
        {{"small.jpg", "--detector", "nosuch", "--exitOnErrorLogged"}, 42, false, unknown},
        {{"missing.jpg"}, 1, false,
         "- [Oskavi.Persistency.FileSystem ] Unable to find missing.jpg in path \n"
         "- [Sandbox.yorn.mainLumivex ] [ERROR] Could not read input file: is it really a valid "
         "image? missing.jpg\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        const LumivexTest::ProcessResult result = RunLumivex(c.args, dir.Path());
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.args[0];
        EXPECT_EQ(Contains(result.out, "INFO  [Sandbox.yorn.mainLumivex ] Completed in 0h0m"),
                  c.completed)
            << c.args[0] << "\n" << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), c.errorLog) << c.args[0];
        EXPECT_EQ(LumivexTest::ListFolder(dir.Path()),
                  (std::vector<std::string>{"errors.log", "small.jpg"}))
            << c.args[0];
    }
}

TEST(Driver, ImageThatIsThereButCannotBeReadIsReportedWithItsReason)
{
    TempDir dir;
    for (const LumivexTest::UnreadableName& c : LumivexTest::MakeUnreadableNames(dir.Path())) {
        if (LumivexTest::Readable(dir.Path(), c.name))
            continue;
        std::remove(dir.File("errors.log").c_str());
        const LumivexTest::ProcessResult result = RunLumivex({c.name}, dir.Path());
        EXPECT_EQ(result.exitStatus, 1) << c.name;
        EXPECT_EQ(ErrorLogMessages(dir),
                  "- [Oskavi.Persistency.FileSystem ] Cannot read " + c.name + ": " + c.reason +
                      "\n- [Sandbox.yorn.mainLumivex ] [ERROR] Could not read input file: is it "
                      "really a valid image? " +
                      c.name + "\n")
            << c.name;
    }
}

// A PNG cut short in a batch: described with every row whose data the file
// holds (the count worked out here with zlib), and the batch goes on; one
// cut before its first whole row cannot be read and stops the batch.
TEST(Driver, PngCutShortIsDescribedWithEveryRowItsDataHolds)
{
    const std::string chelsea = LumivexTest::ReadWholeFile(LumivexTest::DataFile("chelsea.png"));
    // Its image data starts at byte 5,833, in chunks of 16 KiB.
    for (std::size_t cut : {5000, 9000, 12000, 120000}) {
        SCOPED_TRACE("cut to " + std::to_string(cut) + " bytes");
        TempDir dir;
        const std::string bytes = chelsea.substr(0, cut);
        LumivexTest::WriteWholeFile(dir.File("cut.png"), bytes);
        CopyFixture(dir, "rocket_small.jpg", "after.jpg");
        LumivexTest::WriteWholeFile(dir.File("list.txt"), "cut.png\nafter.jpg\n");
        const LumivexTest::ProcessResult result =
            RunLumivex({"--batch", "list.txt", "--detector", "densesampling", "--output", "out"},
                       dir.Path());
        const long long rows = LumivexTest::WholeRowsInImageData(bytes, 451 * 3);
        ASSERT_LT(rows, 300);
        if (rows == 0) {
            EXPECT_EQ(result.exitStatus, 1) << result.out;
            EXPECT_TRUE(Contains(result.out, "Could not read input file: is it really a valid "
                                             "image? cut.png"))
                << result.out;
            EXPECT_FALSE(Contains(result.out, "Loaded after.jpg at ")) << result.out;
            EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_TRUE(Contains(result.out, "WARN  [Oskavi.Core.Array.ReadPng ] Decoded " +
                                             std::to_string(rows) +
                                             " of 300 rows of cut.png before it ended or failed; "
                                             "the rows after them are left zero\n"))
            << result.out;
        EXPECT_TRUE(Contains(result.out, "Loaded cut.png at ")) << result.out;
        EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")),
                  (std::vector<std::string>{"after.bin", "cut.bin"}));
        EXPECT_EQ(ErrorLogMessages(dir), "");
    }
}

// A JPEG cut short is described as libjpeg completes it, and the log, the
// --logFile among it, says so in a WARN naming the file.
TEST(Driver, JpegCutShortIsDescribedWithAWarningInTheLog)
{
    const std::string rocket = LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket.jpg"));
    for (int percent : {30, 50, 80}) {
        SCOPED_TRACE("cut at " + std::to_string(percent) + " %");
        TempDir dir;
        LumivexTest::WriteWholeFile(dir.File("cut.jpg"),
                                    rocket.substr(0, rocket.size() * percent / 100));
        const LumivexTest::ProcessResult result =
            RunLumivex({"cut.jpg", "--detector", "densesampling", "--output", "cut.txt",
                        "--logFile", "run.log"},
                       dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        const std::string line = "\nWARN  [Oskavi.Core.Array.ReadJpgFromMemory ] libjpeg warned "
                                 "while decoding cut.jpg: Premature end of JPEG file";
        EXPECT_TRUE(Contains("\n" + LumivexTest::StripLogTimeStamps(result.out), line))
            << result.out;
        EXPECT_TRUE(Contains(
            "\n" + LumivexTest::StripLogTimeStamps(LumivexTest::ReadWholeFile(dir.File("run.log"))),
            line));
        EXPECT_TRUE(LumivexTest::PathExists(dir.File("cut.txt")));
        EXPECT_EQ(ErrorLogMessages(dir), "");
    }
}

TEST(Driver, ImageDeclaringMoreThan2To28PixelsCannotBeRead)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {"big.jpg",
         LumivexTest::WithFrameSize(
             LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket.jpg")), 65000, 65000),
         "[Oskavi.Core.Array.ReadJpgFromMemory ] Image of 65000 x 65000 pixels exceeds the limit "
         "of 268435456 pixels"},
        {"big.png", LumivexTest::MakePng({16385, 16384, 8, 2, 0, "", "", "\x01\x02\x03"}),
         "[Oskavi.Core.Array.ReadPng ] Image of 16385 x 16384 pixels exceeds the limit of "
         "268435456 pixels"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        LumivexTest::WriteWholeFile(dir.File(c.name), c.bytes);
        const LumivexTest::ProcessResult result = RunLumivex({c.name}, dir.Path());
        EXPECT_EQ(result.exitStatus, 1) << c.name;
        EXPECT_EQ(ErrorLogMessages(dir),
                  std::string("- ") + c.error +
                      "\n- [Sandbox.yorn.mainLumivex ] [ERROR] Could not read input file: is it "
                      "really a valid image? " +
                      c.name + "\n")
            << c.name;
    }
}

TEST(Driver, UnreadableImageStopsTheBatch)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "first.jpg");
    CopyFixture(dir, "truncated.jpg", "second.jpg");
    CopyFixture(dir, "rocket_small.jpg", "third.jpg");
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "first.jpg\nsecond.jpg\nthird.jpg\n");
    const LumivexTest::ProcessResult result =
        RunLumivex({"list.txt", "--batch", "--detector", "dense", "--output", "out"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), std::vector<std::string>{"first.bin"});
    EXPECT_TRUE(Contains(result.out, "Loaded first.jpg at ")) << result.out;
    EXPECT_FALSE(Contains(result.out, "third.jpg")) << result.out;
    EXPECT_FALSE(Contains(result.out, "Completed in")) << result.out;
    EXPECT_TRUE(Contains(ErrorLogMessages(dir),
                         "- [Sandbox.yorn.mainLumivex ] [ERROR] Could not read input file: is it "
                         "really a valid image? second.jpg\n"))
        << ErrorLogMessages(dir);
}

TEST(Driver, SiftAtHarrisLaplacePointsInBothFormats)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::ProcessResult result =
        RunLumivex({"small.jpg", "--descriptor", "sift", "--outputFormat", "binary", "--output",
                    "sift.bin", "--saveRegions", "regions.bin"},
                   dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), "");

    const std::string bytes = LumivexTest::ReadWholeFile(dir.File("sift.bin"));
    EXPECT_EQ(bytes.substr(0, 16), "BINDESC1CIRCLE  ");
    const std::vector<std::uint32_t> counts = BinaryHeaderCounts(bytes);
    const std::uint32_t n = counts[2];
    EXPECT_GT(n, 10u);
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{5, 128, n, 8}));
    EXPECT_EQ(bytes.size(), 32u + 8u * n * (5u + 128u));
    const LumivexTest::PointFileContents sift = LumivexTest::ReadPointFile(dir.File("sift.bin"));
    ASSERT_EQ(sift.points.size(), n);
    for (const std::vector<double>& point : sift.points) {
        // Positions in the 160 x 106 image, counted from 1.
        EXPECT_GE(point[0], 1.0);
        EXPECT_LE(point[0], 160.0);
        EXPECT_GE(point[1], 1.0);
        EXPECT_LE(point[1], 106.0);
        EXPECT_GT(point[2], 0.0);
    }

    // The saved regions are the same points, without descriptors.
    const std::string regionBytes = LumivexTest::ReadWholeFile(dir.File("regions.bin"));
    EXPECT_EQ(BinaryHeaderCounts(regionBytes), (std::vector<std::uint32_t>{5, 0, n, 8}));
    EXPECT_EQ(regionBytes.size(), 32u + 8u * n * 5u);
    EXPECT_EQ(LumivexTest::ReadPointFile(dir.File("regions.bin")).points, sift.points);

    // Loaded instead of detected, written as text: the same points and
    // descriptors, to the digits YORN1 keeps.
    result = RunLumivex({"small.jpg", "--loadRegions", "regions.bin", "--descriptor", "sift",
                         "--output", "sift.txt"},
                        dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string text = LumivexTest::ReadWholeFile(dir.File("sift.txt"));
    EXPECT_EQ(text.rfind("YORN1\n128\n" + std::to_string(n) + "\n<CIRCLE ", 0), 0u) << text.substr(0, 40);
    const LumivexTest::PointFileContents yorn = LumivexTest::ReadPointFile(dir.File("sift.txt"));
    EXPECT_EQ(yorn.regionType, "CIRCLE");
    ExpectNearRows(yorn.points, sift.points, "points");
    ExpectNearRows(yorn.descriptors, sift.descriptors, "descriptors");
}

// The BLAS works on one thread whatever the environment asks for: a product
// split over threads may end in other last bits. The program is run against
// the threaded OpenBLAS asked for 8 threads, with a stand-in for cblas_dgemm
// preloaded that records, at every product, how many threads the BLAS would
// split it over. Every product of a codebook encoding (dense SIFT descriptors
// weighted by the soft assignment onto themselves) must see one, and the
// encoding must be the one made with the serial OpenBLAS.
TEST(Driver, BlasIsHeldToOneThreadWhateverTheEnvironmentAsksFor)
{
    const std::string threadedDir = LUMIVEX_OPENBLAS_PTHREAD_DIR;
    ASSERT_TRUE(LumivexTest::PathExists(threadedDir + "/libopenblas.so.0"))
        << "no threaded OpenBLAS in " << threadedDir
        << ": scripts/install-deps.sh installs libopenblas0-pthread for the tests";
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    const std::vector<std::string> dense = {"small.jpg", "--detector", "none", "--descriptor",
                                            "dift", "--ds_scales", "4-4", "--outputFormat",
                                            "binary"};
    std::vector<std::string> args = dense;
    args.insert(args.end(), {"--output", "codebook.bin"});
    LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    args = dense;
    args.insert(args.end(), {"--codebook", "codebook.bin", "--codebookMode", "unc",
                             "--codebookSigma", "0.2", "--output", "serial.bin"});
    result = RunLumivex(args, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;

    args.back() = "threaded.bin";
    // The stand-in is loaded ahead of the sanitizer runtime, which would
    // otherwise refuse to start.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
        "verify_asan_link_order=0";
    result = RunLumivex(args, dir.Path(),
                        {"LD_LIBRARY_PATH=" + threadedDir,
                         std::string("LD_PRELOAD=") + LUMIVEX_BLAS_PROBE,
                         "LUMIVEX_BLAS_PROBE=" + dir.File("probe.txt"), "OPENBLAS_NUM_THREADS=8",
                         "OMP_NUM_THREADS", "GOTO_NUM_THREADS", asanOptions});
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;

    // One line per product: the BLAS's threads for it, its build (1: the
    // threaded one) and the threads of the process.
    std::istringstream probe(LumivexTest::ReadWholeFile(dir.File("probe.txt")));
    int blasThreads = 0;
    int build = 0;
    int processThreads = 0;
    int products = 0;
    while (probe >> blasThreads >> build >> processThreads) {
        ++products;
        ASSERT_EQ(build, 1) << "product " << products << " was not made by the threaded OpenBLAS";
        if (processThreads < 2)
            GTEST_SKIP() << "the threaded OpenBLAS started no worker here (one processor)";
        EXPECT_EQ(blasThreads, 1) << "product " << products << " of a process of "
                                  << processThreads << " threads";
    }
    EXPECT_GT(products, 0);
    EXPECT_TRUE(LumivexTest::ReadWholeFile(dir.File("threaded.bin")) ==
                LumivexTest::ReadWholeFile(dir.File("serial.bin")));
}

// Points whose values are not finite numbers keep them through a text point
// file: saved as YORN1 and loaded again, they are written as binary with the
// very bytes they were loaded from, and get zero descriptors.
TEST(Driver, NonFinitePointsSurviveATextPointFile)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> points = {
        nan, inf, 2, 0, 0,        // not finite
        -inf, -nan, 1.5, 0, -inf, // the signs kept
        20, 30, 2, 0, 0.25,       // inside the image
        1e300, 5, 1e-310, 0, -0.0 // far outside, a denormal scale, a negative zero
    };
    std::string binary = "BINDESC1CIRCLE  ";
    const std::uint32_t fields[4] = {5, 0, 4, 8};
    binary.append(reinterpret_cast<const char*>(fields), sizeof(fields));
    binary.append(reinterpret_cast<const char*>(points.data()), points.size() * sizeof(double));
    LumivexTest::WriteWholeFile(dir.File("in.bin"), binary);

    LumivexTest::ProcessResult result =
        RunLumivex({"small.jpg", "--loadRegions", "in.bin", "--saveRegions", "saved.txt"},
                   dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("saved.txt")),
              "YORN1\n0\n4\n<CIRCLE nan inf 2 0 0>;;\n<CIRCLE -inf -nan 1.5 0 -inf>;;\n"
              "<CIRCLE 20 30 2 0 0.25>;;\n<CIRCLE 1e+300 5 1e-310 0 -0>;;\n");

    result = RunLumivex({"small.jpg", "--loadRegions", "saved.txt", "--saveRegions", "back.bin",
                         "--outputFormat", "binary", "--descriptor", "sift", "--output", "sift.bin"},
                        dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("back.bin")), binary);
    const LumivexTest::PointFileContents sift = LumivexTest::ReadPointFile(dir.File("sift.bin"));
    ASSERT_EQ(sift.descriptors.size(), 4u);
    EXPECT_EQ(sift.descriptors[0], std::vector<double>(128, 0.0));
    EXPECT_EQ(sift.descriptors[1], std::vector<double>(128, 0.0));
    EXPECT_NE(sift.descriptors[2], std::vector<double>(128, 0.0));
    EXPECT_TRUE(Contains(result.out, "WARN  [Core.Feature.DoCalculateFISTDescriptors ] Out of "
                                     "range: 2 of 4 points"))
        << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), "");
}

// Loaded points keep their whole-image positions, so those that lay in a
// border cut off lie outside the region described; those whose window
// reaches none of its pixels get zero SIFT rows, and a WARN counts them.
TEST(Driver, LoadedPointsInACutBorderAreCountedInAWarning)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::ProcessResult result =
        RunLumivex({"small.jpg", "--saveRegions", "points.txt"}, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string warning =
        "WARN  [Core.Feature.DoCalculateFISTDescriptors ] Outside the image: ";
    const struct
    {
        const char* border;
        const char* region; // what the region described measures
        bool someOutside;   // whether some point's window misses it
    } cases[] = {{"0", "160x106", false}, {"10", "140x86", false}, {"30", "100x46", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.border);
        result = RunLumivex({"small.jpg", "--loadRegions", "points.txt", "--borderWidth", c.border,
                             "--descriptor", "sift", "--outputFormat", "binary", "--output",
                             "sift.bin"},
                            dir.Path());
        ASSERT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "");
        const LumivexTest::PointFileContents sift = LumivexTest::ReadPointFile(dir.File("sift.bin"));
        ASSERT_EQ(sift.descriptors.size(), 42u);
        const long long zero = std::count(sift.descriptors.begin(), sift.descriptors.end(),
                                          std::vector<double>(128, 0.0));
        const std::string out = LumivexTest::StripLogTimeStamps(result.out);
        EXPECT_EQ(zero > 0, c.someOutside);
        if (zero == 0) {
            EXPECT_FALSE(Contains(out, warning)) << out;
            continue;
        }
        EXPECT_TRUE(Contains(out, warning + std::to_string(zero) +
                                      " of 42 points lie so far outside the " + c.region +
                                      " region described (the image less any border cut off) "
                                      "that their window reaches none of its pixels; they get a "
                                      "zero descriptor\n"))
            << out;
    }
}

// A point file with a damaged line is one that cannot be read, as one cut
// short is: the image fails with the reader's ERROR, which names the file,
// its point file is not written, and the run goes on. A failed read logs no
// warning about a region type it never read.
TEST(Driver, DamagedTextPointFileFailsTheImage)
{
    const std::string header = "YORN1\n4\n2\n";
    const std::string good = "<CIRCLE 20 30 2 0 0>; 1 2 3 4;\n";
    const struct
    {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"cut short", header + good + "<CIRCLE 20 30 2 0 0>; 1 2",
         "Truncated YORN1 file: line 5 of points.txt, the last point line, is cut short"},
        {"cut after its first point line", "YORN1\n128\n564\n" + good,
         "Truncated YORN1 file: 564 points of 128 values cannot fit in the 31 bytes that follow "
         "the header of points.txt"},
        {"a point line missing", header + good,
         "Truncated YORN1 file: 1 of 2 point lines in points.txt"},
        {"short point part", header + "<CIRCLE 30 40>; 5 6;\n" + good,
         "Damaged YORN1 file: line 4 of points.txt: 2 point values, fewer than the 5 of x, y, scale, "
         "orientation and cornerness"},
        {"short descriptor part", header + "<CIRCLE 20 30 2 0 0>; 5 6;\n" + good,
         "Damaged YORN1 file: line 4 of points.txt: 2 descriptor values, not the 4 of the header"},
        {"long descriptor part", header + "<CIRCLE 20 30 2 0 0>; 5 6 7 8 9;\n" + good,
         "Damaged YORN1 file: line 4 of points.txt: 5 descriptor values, not the 4 of the header"},
        {"garbled value", header + "<CIRCLE 20 3O 2 0 0>; 1 2 3 4;\n" + good,
         "Damaged YORN1 file: line 4 of points.txt: \"3O\" is not a number"},
        // Read as 2 points, the third line unread, before the lines after the
        // count were looked at.
        {"more point lines than the count", header + good + good + good,
         "Damaged YORN1 file: line 6 of points.txt: \"<CIRCLE 20 30 2 0 0>; 1 2 3 4;\" after "
         "the 2 point lines of the header"},
        {"count with letters", "YORN1\n4\n2abc\n" + good + good,
         "Damaged YORN1 file: line 3 of points.txt: the point count \"2abc\" is not one whole "
         "number"},
        // A line that ends before its region word is whole names no region
        // type: it is damaged, not one of another type that stops the run.
        {"cut inside the region word", header + good + "<CIRC",
         "Truncated YORN1 file: line 5 of points.txt, the last point line, is cut short"},
        {"a line ending inside its region word", header + "<CIRC\n" + good,
         "Damaged YORN1 file: line 4 of points.txt: 0 point values, fewer than the 5 of x, y, "
         "scale, orientation and cornerness"},
        {"a blank line among the point lines", header + good + "\n" + good,
         "Damaged YORN1 file: line 5 of points.txt: 0 point values, fewer than the 5 of x, y, "
         "scale, orientation and cornerness"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        LumivexTest::WriteWholeFile(dir.File("points.txt"), c.bytes);
        const LumivexTest::ProcessResult result = RunLumivex(
            {"small.jpg", "--loadRegions", "points.txt", "--descriptor", "sift", "--output",
             "out.txt"},
            dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << c.name << "\n" << result.out;
        EXPECT_EQ(ErrorLogMessages(dir),
                  "- [Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer ] " +
                      std::string(c.error) +
                      "\n- [Sandbox.yorn.mainLumivex ] Extracting interest points/descriptors "
                      "failed somehow.\n")
            << c.name;
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.txt"))) << c.name;
        EXPECT_FALSE(Contains(result.out, "Data type of file read")) << c.name << "\n" << result.out;
    }
}

// A BINDESC1 point file ends where its header says, 32 + 8 x N x (E + D)
// bytes: one with bytes after that (a count below the points it holds, or
// anything appended) fails its image with the reader's ERROR naming the file
// and the byte at which the extra bytes begin, and a batch goes on with the
// next image. So does a header the reader refuses (fewer than 5 values per
// point, values of another size than 8 bytes, counts beyond int), naming the
// file. The files the program writes read back.
TEST(Driver, BinaryPointFileRefusedFailsItsImageNamingTheFile)
{
    TempDir dir;
    for (const char* image : {"a.jpg", "b.jpg", "c.jpg"})
        CopyFixture(dir, "rocket_small.jpg", image);
    LumivexTest::ProcessResult result =
        RunLumivex({"a.jpg", "--detector", "densesampling", "--ds_spacing", "20", "--descriptor",
                    "rgbhistogram", "--outputFormat", "binary", "--saveRegions", "regions.bin",
                    "--output", "described.bin"},
                   dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string saved = LumivexTest::ReadWholeFile(dir.File("regions.bin"));
    const std::uint32_t n = BinaryHeaderCounts(saved)[2];
    ASSERT_GT(n, 1u);
    ASSERT_EQ(BinaryHeaderCounts(saved), (std::vector<std::uint32_t>{5, 0, n, 8}));

    // The saved points and the described ones (with their descriptors) load
    // again.
    for (const char* file : {"regions.bin", "described.bin"}) {
        SCOPED_TRACE(file);
        ::remove(dir.File("again.bin").c_str());
        result = RunLumivex({"a.jpg", "--loadRegions", file, "--descriptor", "rgbhistogram",
                             "--outputFormat", "binary", "--output", "again.bin"},
                            dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "");
        EXPECT_TRUE(LumivexTest::ReadWholeFile(dir.File("again.bin")) ==
                    LumivexTest::ReadWholeFile(dir.File("described.bin")));
    }

    // The header's fields E, D, N and the bytes per value from byte 16.
    const auto withField = [&saved](int offset, std::uint32_t value) {
        std::string bytes = saved;
        std::memcpy(&bytes[offset], &value, 4);
        return bytes;
    };
    const std::string undercounted = withField(24, n - 1);
    const std::string promise = "Damaged BINDESC1 file: the header promises ";
    const struct
    {
        const char* name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"bytes after the points", saved + "junk",
         promise + std::to_string(n) + " points of 5 values and 0 descriptor values, but 4 bytes "
                                       "more follow them from byte " +
             std::to_string(32 + 40 * n) + " of regions/b.bin"},
        {"a point more than its count", undercounted,
         promise + std::to_string(n - 1) + " points of 5 values and 0 descriptor values, but 40 "
                                           "bytes more follow them from byte " +
             std::to_string(32 + 40 * (n - 1)) + " of regions/b.bin"},
        {"four values per point", withField(16, 4),
         "BINDESC1 file regions/b.bin holds 4 values per point, fewer than the 5 of x, y, scale, "
         "orientation and cornerness"},
        {"four bytes per value", withField(28, 4),
         "Can only read BINDESC1 with 8 bytes per element (double), not the 4 of regions/b.bin"},
        {"a count beyond int", withField(24, 0x80000000u),
         "BINDESC1 header counts out of range: 2147483648 points of 5 values and 0 descriptor "
         "values in regions/b.bin"},
    };
    ::mkdir(dir.File("regions").c_str(), 0755);
    LumivexTest::WriteWholeFile(dir.File("regions/a.bin"), saved);
    LumivexTest::WriteWholeFile(dir.File("regions/c.bin"), saved);
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "a.jpg\nb.jpg\nc.jpg\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::remove(dir.File("errors.log").c_str());
        std::filesystem::remove_all(dir.File("out"));
        LumivexTest::WriteWholeFile(dir.File("regions/b.bin"), c.bytes);
        result = RunLumivex({"--batch", "list.txt", "--loadRegions", "regions", "--output", "out"},
                            dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")),
                  (std::vector<std::string>{"a.bin", "c.bin"}));
        EXPECT_EQ(ErrorLogMessages(dir),
                  "- [Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer ] " + c.error +
                      "\n- [Sandbox.yorn.mainLumivex ] Extracting interest points/descriptors "
                      "failed somehow.\n");
    }
}

// A point file the program writes reads back whatever the length of its
// lines: 400,000 histogram bins per channel give one point line of 2.4 MB,
// taken again with --loadRegions (which describes the point anew, to the
// same file) and with --codebook (one codeword, so the image's one cell
// holds its one point).
TEST(Driver, PointFileOfLongLinesReadsBackAsPointsAndAsCodebook)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    const std::vector<std::string> histogram = {"--descriptor", "rgbhistogram",
                                                "--descriptorBinCount", "400000"};
    std::vector<std::string> args = {"small.jpg", "--detector", "densesampling", "--ds_spacing",
                                     "50", "--output", "points.txt"};
    args.insert(args.end(), histogram.begin(), histogram.end());
    LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string written = LumivexTest::ReadWholeFile(dir.File("points.txt"));
    ASSERT_EQ(written.compare(0, 17, "YORN1\n1200000\n1\n<"), 0) << written.substr(0, 40);
    ASSERT_GT(written.size(), 2400000u);

    args = {"small.jpg", "--loadRegions", "points.txt", "--output", "again.txt"};
    args.insert(args.end(), histogram.begin(), histogram.end());
    result = RunLumivex(args, dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), "");
    EXPECT_TRUE(LumivexTest::ReadWholeFile(dir.File("again.txt")) == written);

    args = {"small.jpg", "--detector", "densesampling", "--ds_spacing", "50",
            "--codebook", "points.txt", "--output", "coded.txt"};
    args.insert(args.end(), histogram.begin(), histogram.end());
    result = RunLumivex(args, dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), "");
    EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("coded.txt")),
              "YORN1\n1\n1\n<CIRCLE 1 1 0 0 0>; 1;\n");
}

// SURF describes its own grid: detected or loaded points are replaced by it,
// so each row holds a grid position and the descriptor computed there, the
// same file as without a detector.
TEST(Driver, SurfRowsAreTheGridWhateverThePointsWere)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    const std::vector<std::string> binary = {"--descriptor", "surf", "--outputFormat", "binary"};
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"grid.bin", {"--detector", "none"}},
        {"detected.bin", {"--saveRegions", "regions.bin"}},
        {"loaded.bin", {"--loadRegions", "regions.bin"}},
    };
    for (const auto& [output, points] : runs) {
        std::vector<std::string> args = {"small.jpg", "--output", output};
        args.insert(args.end(), points.begin(), points.end());
        args.insert(args.end(), binary.begin(), binary.end());
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        ASSERT_EQ(result.exitStatus, 0) << output << "\n" << result.out;
        EXPECT_EQ(Contains(result.out, "were replaced by the SURF grid"), output != "grid.bin")
            << output << "\n" << result.out;
    }
    EXPECT_EQ(ErrorLogMessages(dir), "");
    EXPECT_GT(LumivexTest::ReadPointFile(dir.File("regions.bin")).points.size(), 10u);

    // 160 x 106: 53 x 35 blocks, 26 x 17 cells, 23 x 14 positions 6 pixels
    // apart from 12 (13 counted from 1), scale and orientation 25.
    const std::string grid = LumivexTest::ReadWholeFile(dir.File("grid.bin"));
    const LumivexTest::PointFileContents contents = LumivexTest::ReadPointFile(dir.File("grid.bin"));
    ASSERT_EQ(contents.points.size(), 23u * 14u);
    EXPECT_EQ(contents.descriptorLength, 64);
    for (size_t k = 0; k < contents.points.size(); ++k)
        ASSERT_EQ(contents.points[k], (std::vector<double>{13.0 + 6 * (k % 23),
                                                           13.0 + 6 * (k / 23), 25, 25, 0}))
            << k;
    // Compared as a whole, without printing the bytes.
    for (const char* name : {"detected.bin", "loaded.bin"})
        EXPECT_TRUE(LumivexTest::ReadWholeFile(dir.File(name)) == grid) << name << " differs";
}

// A region descriptor's patch has the radius floor(10 scale + 0.5) and
// falls back to the radius-120 square when that does not fit the image and
// its border; a radius beyond the int range, at a scale from about 2.15e8,
// takes that square too, from the settings or from a loaded point file.
TEST(Driver, RegionDescriptorsAtHugeScalesTakeTheLargestPatch)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    const auto descriptors = [&dir](const std::vector<std::string>& more,
                                    const std::string& output) {
        std::vector<std::string> args = {"small.jpg", "--descriptor", "rgbhistogram",
                                         "--outputFormat", "binary", "--output", output};
        args.insert(args.end(), more.begin(), more.end());
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << output << "\n" << result.out;
        EXPECT_FALSE(Contains(result.out, "have no patch")) << output << "\n" << result.out;
        return LumivexTest::ReadPointFile(dir.File(output)).descriptors;
    };
    const std::vector<std::string> grid = {"--detector", "dense", "--ds_spacing", "20"};
    const auto at = [&grid](const char* scale) {
        std::vector<std::string> args = grid;
        args.insert(args.end(), {"--ds_scales", scale});
        return args;
    };
    // Scale 12 is radius 120 itself.
    const std::vector<std::vector<double>> largest = descriptors(at("12"), "12.bin");
    ASSERT_EQ(largest.size(), 48u);
    EXPECT_GT(std::accumulate(largest[0].begin(), largest[0].end(), 0.0), 2.9);
    EXPECT_EQ(descriptors(at("2e8"), "2e8.bin"), largest);
    EXPECT_EQ(descriptors(at("2.2e8"), "2.2e8.bin"), largest);
    EXPECT_EQ(descriptors(at("1e300"), "1e300.bin"), largest);

    std::string points = "YORN1\n0\n2\n<CIRCLE 1 1 2.2e8 0 0>;;\n<CIRCLE 1 1 12 0 0>;;\n";
    LumivexTest::WriteWholeFile(dir.File("points.txt"), points);
    const std::vector<std::vector<double>> loaded =
        descriptors({"--loadRegions", "points.txt"}, "loaded.bin");
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], loaded[1]);
    EXPECT_EQ(loaded[0], largest[0]);
}

TEST(Driver, BorderAndSubsampling)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    // Every pixel of the region inside a border of 10: (0, 0) of the region
    // is written as (11, 11).
    LumivexTest::ProcessResult result =
        RunLumivex({"small.jpg", "--detector", "denseall", "--borderWidth", "10", "--outputFormat",
                    "binary", "--output", "border.bin"},
                   dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const LumivexTest::PointFileContents border = LumivexTest::ReadPointFile(dir.File("border.bin"));
    ASSERT_EQ(border.points.size(), 140u * 86u);
    EXPECT_EQ(border.points.front(), (std::vector<double>{11, 11, 1.2, 0, 0}));
    EXPECT_EQ(border.points.back(), (std::vector<double>{150, 96, 1.2, 0, 0}));

    // keepLimited keeps that many of the points, in their order, the same
    // ones for the same seed.
    const std::vector<std::string> dense = {"small.jpg", "--detector", "dense", "--descriptor",
                                            "none", "--outputFormat", "binary"};
    auto run = [&](const std::vector<std::string>& more) {
        std::vector<std::string> args = dense;
        args.insert(args.end(), more.begin(), more.end());
        const LumivexTest::ProcessResult r = RunLumivex(args, dir.Path());
        EXPECT_EQ(r.exitStatus, 0) << r.out;
    };
    run({"--output", "all.bin"});
    run({"--output", "kept1.bin", "--keepLimited", "25", "--noRandomizeSeed"});
    run({"--output", "kept2.bin", "--keepLimited", "25", "--noRandomizeSeed"});
    const auto all = LumivexTest::ReadPointFile(dir.File("all.bin")).points;
    const auto kept = LumivexTest::ReadPointFile(dir.File("kept1.bin")).points;
    ASSERT_EQ(all.size(), 27u * 18u);
    ASSERT_EQ(kept.size(), 25u);
    EXPECT_EQ(LumivexTest::ReadPointFile(dir.File("kept2.bin")).points, kept);
    size_t at = 0;
    for (const std::vector<double>& point : kept) {
        while (at < all.size() && all[at] != point)
            ++at;
        EXPECT_LT(at, all.size()) << "kept point not in order";
    }
}

TEST(Driver, BatchNamesPointFilesAfterTheImageStems)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "photos/a.jpg");
    CopyFixture(dir, "palette_gray.png", "x.y/img.png");
    CopyFixture(dir, "rocket_small.jpg", "img.tar.jpg");
    CopyFixture(dir, "palette_gray.png", " c.png");
    CopyFixture(dir, "palette_gray.png", "other/a.png");
    LumivexTest::WriteWholeFile(dir.File("list.txt"),
                                "photos/a.jpg\n\n#b.jpg\nx.y/img.png\nimg.tar.jpg\n c.png\n"
                                "other/a.png\n");
    const LumivexTest::ProcessResult result =
        RunLumivex({"--batch", "list.txt", "--detector", "dense", "--outputFormat", "binary",
                    "--output", "out", "--saveRegions", "regions/"},
                   dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    const std::vector<std::string> written = {" c.bin", "a.bin", "img.bin", "img.tar.bin"};
    EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), written);
    EXPECT_EQ(LumivexTest::ListFolder(dir.File("regions")), written);
    // The second image of stem "a" replaced the first one's points, and said so.
    EXPECT_EQ(LumivexTest::ReadPointFile(dir.File("out/a.bin")).points.size(), 4u);
    EXPECT_EQ(LumivexTest::ReadPointFile(dir.File("out/img.tar.bin")).points.size(), 27u * 18u);
    const std::string out = LumivexTest::StripLogTimeStamps(result.out);
    EXPECT_TRUE(Contains(out, "WARN  [Sandbox.yorn.mainLumivex ] out/a.bin was already written for "
                              "photos/a.jpg in this run; other/a.png writes it again\n"))
        << out;
    EXPECT_TRUE(Contains(out, "WARN  [Sandbox.yorn.mainLumivex ] regions/a.bin was already written "
                              "for photos/a.jpg in this run; other/a.png writes it again\n"))
        << out;
    EXPECT_FALSE(Contains(out, "b.jpg")) << out;
    EXPECT_EQ(ErrorLogMessages(dir), "");
}

// The lines of a batch list may be of any length: a comment, or what follows
// a carriage return or zero byte that ends a line early, is passed over
// however long it is, and only the other lines name images.
TEST(Driver, BatchListLinesOfAnyLength)
{
    TempDir dir;
    CopyFixture(dir, "palette_gray.png", "a.png");
    CopyFixture(dir, "palette_gray.png", "b.png");
    const std::string tail(3 * 1048576, 'x');
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "#" + tail + "\na.png\r" + tail + "\n" +
                                                          std::string(1, '\0') + tail +
                                                          "\n\nb.png\n#" + tail);
    const LumivexTest::ProcessResult result =
        RunLumivex({"--batch", "list.txt", "--detector", "dense", "--output", "out"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out.substr(0, 2000);
    EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")),
              (std::vector<std::string>{"a.bin", "b.bin"}));
    EXPECT_EQ(ErrorLogMessages(dir), "");
}

// A batch list that is not there or cannot be read stops the run before its
// first image, after the persistency layer's ERROR that says why: a run over
// a list it never saw has not succeeded. An empty list, or one of comments
// only (a shard left empty), is a run of no images, as is the argument nil or
// empty, which names no list.
TEST(Driver, BatchListThatCannotBeReadStopsTheRun)
{
    const std::string noBuffer =
        "- [Oskavi.Persistency.File ] Can't get read buffer for invalid file\n";
    struct Case
    {
        std::string list;
        int exitStatus;
        std::string errorLog;
    };
    std::vector<Case> cases = {
        {"missing.txt", 1,
         "- [Oskavi.Persistency.FileSystem ] Unable to find missing.txt in path \n" + noBuffer},
        {"empty.txt", 0, ""},
        {"comments.txt", 0, ""},
        {"nil", 0, ""},
        {"empty", 0, ""},
    };
    {
        TempDir probe;
        for (const LumivexTest::UnreadableName& c : LumivexTest::MakeUnreadableNames(probe.Path()))
            if (!LumivexTest::Readable(probe.Path(), c.name))
                cases.push_back({c.name, 1,
                                 "- [Oskavi.Persistency.FileSystem ] Cannot read " + c.name + ": " +
                                     c.reason + "\n" + noBuffer});
    }
    for (const Case& c : cases) {
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        LumivexTest::WriteWholeFile(dir.File("empty.txt"), "");
        LumivexTest::WriteWholeFile(dir.File("comments.txt"), "# small.jpg\n\n");
        LumivexTest::MakeUnreadableNames(dir.Path());
        const LumivexTest::ProcessResult result =
            RunLumivex({"--batch", c.list, "--detector", "densesampling", "--output", "out"},
                       dir.Path());
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.list << "\n" << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), c.errorLog) << c.list;
        EXPECT_EQ(Contains(result.out, "INFO  [Sandbox.yorn.mainLumivex ] Completed in 0h0m"),
                  c.exitStatus == 0)
            << c.list << "\n" << result.out;
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out"))) << c.list;
    }
}

TEST(Driver, ThrownTextStopsTheRunInOrder)
{
    TempDir dir;
    CopyFixture(dir, "palette_gray.png", "a.png");
    CopyFixture(dir, "palette_gray.png", "b.png");
    CopyFixture(dir, "palette_gray.png", "c.png");
    ::mkdir(dir.File("regions").c_str(), 0755);
    LumivexTest::WriteWholeFile(dir.File("regions/a.bin"), "YORN1\n0\n1\n<CIRCLE 2 2 1 0 0>;;\n");
    LumivexTest::WriteWholeFile(dir.File("regions/b.bin"), "YORN1\n0\n1\n<ELLIPSE 2 2 1 0 0>;;\n");
    LumivexTest::WriteWholeFile(dir.File("regions/c.bin"), "YORN1\n0\n1\n<CIRCLE 2 2 1 0 0>;;\n");
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "a.png\nb.png\nc.png\n");
    const LumivexTest::ProcessResult result =
        RunLumivex({"--batch", "list.txt", "--loadRegions", "regions", "--output", "out"},
                   dir.Path());
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), std::vector<std::string>{"a.bin"});
    EXPECT_TRUE(Contains(ErrorLogMessages(dir),
                         "- [Sandbox.yorn.mainLumivex ] Stopped at b.png: Unsupported "
                         "serialization type!\n"))
        << ErrorLogMessages(dir);
    EXPECT_FALSE(Contains(result.out, "Completed in")) << result.out;
    EXPECT_FALSE(Contains(result.out, "Loaded c.png")) << result.out;
    EXPECT_EQ(result.err, "");
}

// In a batch, a --loadRegions line whose whole region word is another than
// "<CIRCLE" stops the run at its image; a line that ends before its region
// word is whole (cut inside it, or blank) is a damaged line: it fails its
// image only, and the images after it are described.
TEST(Driver, RegionWordOfALoadedPointLineStopsTheRunOnlyWhenWhole)
{
    const struct
    {
        const char* name;
        std::string b; // the point file of the second image
        bool stops;
        const char* error; // the reader's ERROR of a damaged line
    } cases[] = {
        {"another region", "YORN1\n0\n1\n<ELLIPSE 2 2 1 0 0>;;\n", true, nullptr},
        {"a longer word", "YORN1\n0\n1\n<CIRCLEX 2 2 1 0 0>;;\n", true, nullptr},
        {"cut after another whole word", "YORN1\n0\n1\n<ELLIPSE 2", true, nullptr},
        {"cut inside the region word", "YORN1\n0\n1\n<CIRC", false,
         "Truncated YORN1 file: line 4 of regions/b.bin, the last point line, is cut short"},
        {"a blank line", "YORN1\n0\n2\n<CIRCLE 2 2 1 0 0>;;\n\n<CIRCLE 2 2 1 0 0>;;\n", false,
         "Damaged YORN1 file: line 5 of regions/b.bin: 0 point values, fewer than the 5 of x, "
         "y, scale, orientation and cornerness"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const char* image : {"a.png", "b.png", "c.png"})
            CopyFixture(dir, "palette_gray.png", image);
        ::mkdir(dir.File("regions").c_str(), 0755);
        const std::string good = "YORN1\n0\n1\n<CIRCLE 2 2 1 0 0>;;\n";
        LumivexTest::WriteWholeFile(dir.File("regions/a.bin"), good);
        LumivexTest::WriteWholeFile(dir.File("regions/b.bin"), c.b);
        LumivexTest::WriteWholeFile(dir.File("regions/c.bin"), good);
        LumivexTest::WriteWholeFile(dir.File("list.txt"), "a.png\nb.png\nc.png\n");
        const LumivexTest::ProcessResult result =
            RunLumivex({"--batch", "list.txt", "--loadRegions", "regions", "--output", "out"},
                       dir.Path());
        if (c.stops) {
            EXPECT_EQ(result.exitStatus, 1) << result.out;
            EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), std::vector<std::string>{"a.bin"});
            EXPECT_TRUE(Contains(ErrorLogMessages(dir),
                                 "- [Sandbox.yorn.mainLumivex ] Stopped at b.png: Unsupported "
                                 "serialization type!\n"))
                << ErrorLogMessages(dir);
            continue;
        }
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")),
                  (std::vector<std::string>{"a.bin", "c.bin"}));
        EXPECT_EQ(ErrorLogMessages(dir),
                  "- [Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer ] " +
                      std::string(c.error) +
                      "\n- [Sandbox.yorn.mainLumivex ] Extracting interest points/descriptors "
                      "failed somehow.\n");
        EXPECT_TRUE(Contains(result.out, "Completed in")) << result.out;
    }
}

// A point file that cannot be written fails the image, and the ERROR names
// it: a full device, or a file that exists while the ini file forbids
// replacing it (which keeps its contents).
TEST(Driver, PointFileThatCannotBeWrittenFailsTheImage)
{
    struct Case
    {
        const char* output;
        const char* ini; // lumivex.ini, when not null
        const char* errors;
    };
    const Case cases[] = {
        {"/dev/full", nullptr,
         "- [Oskavi.Util.IOBufferFile ] Failed to complete /dev/full\n"
         "- [Oskavi.Core.Feature.InterestPointFeature ] Could not write the point file /dev/full\n"},
        {"out.txt", "override 0\n",
         "- [Oskavi.Persistency.FileSystem ] out.txt already exists, will not override!\n"
         "- [Oskavi.Persistency.File ] Can't get write buffer for invalid file\n"
         "- [Oskavi.Core.Feature.InterestPointFeature ] Could not write the point file out.txt\n"},
    };
    for (const Case& c : cases) {
        if (c.output[0] == '/' && !LumivexTest::PathExists(c.output))
            continue; // no full device here
        TempDir dir;
        CopyFixture(dir, "palette_gray.png", "a.png");
        if (c.ini)
            LumivexTest::WriteWholeFile(dir.File("lumivex.ini"), c.ini);
        LumivexTest::WriteWholeFile(dir.File("out.txt"), "kept");
        const LumivexTest::ProcessResult result =
            RunLumivex({"a.png", "--detector", "dense", "--output", c.output}, dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << c.output << "\n" << result.out;
        EXPECT_EQ(ErrorLogMessages(dir),
                  std::string(c.errors) +
                      "- [Sandbox.yorn.mainLumivex ] Extracting interest points/descriptors "
                      "failed somehow.\n")
            << c.output;
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out.txt")), "kept") << c.output;
    }
}

TEST(Driver, CodebookWritesOneHistogramPerPyramidCell)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::ProcessResult result = RunLumivex(
        {"small.jpg", "--descriptor", "sift", "--outputFormat", "binary", "--output", "sift.bin"},
        dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const LumivexTest::PointFileContents sift = LumivexTest::ReadPointFile(dir.File("sift.bin"));
    const std::size_t k = sift.descriptors.size();
    ASSERT_GT(k, 4u);
    // Every descriptor is its own nearest codeword only when no two are equal.
    std::vector<std::vector<double>> sorted = sift.descriptors;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

    // The image's own descriptors as codebook: each point votes for its own
    // codeword, so the whole-image cell holds 1/k everywhere and each
    // codeword lands in exactly one quadrant, with equal shares there.
    result = RunLumivex({"small.jpg", "--descriptor", "sift", "--codebook", "sift.bin",
                         "--pointSelector", "pyramid-1x1-2x2", "--outputFormat", "binary",
                         "--output", "cells.bin"},
                        dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), "");
    const LumivexTest::PointFileContents cells = LumivexTest::ReadPointFile(dir.File("cells.bin"));
    ASSERT_EQ(cells.descriptorLength, static_cast<int>(k));
    ASSERT_EQ(cells.descriptors.size(), 5u);
    // A cell row's point is (0, 0), written 1-based like every position.
    for (const std::vector<double>& point : cells.points)
        EXPECT_EQ(point, (std::vector<double>{1, 1, 0, 0, 0}));
    for (std::size_t w = 0; w < k; ++w)
        EXPECT_NEAR(cells.descriptors[0][w], 1.0 / k, 1e-15) << "codeword " << w;
    std::vector<int> quadrants(k, 0);
    for (std::size_t c = 1; c < 5; ++c) {
        const std::vector<double>& cell = cells.descriptors[c];
        const std::size_t members = k - std::count(cell.begin(), cell.end(), 0.0);
        for (std::size_t w = 0; w < k; ++w) {
            if (cell[w] == 0.0)
                continue;
            ++quadrants[w];
            EXPECT_NEAR(cell[w], 1.0 / members, 1e-15) << "cell " << c << " codeword " << w;
        }
    }
    EXPECT_EQ(quadrants, std::vector<int>(k, 1));

    // Codewords of another length stop the run at the first image.
    LumivexTest::WriteWholeFile(dir.File("short.txt"), "YORN1\n2\n1\n<CIRCLE 1 1 1 0 0>; 0 1;\n");
    result = RunLumivex({"small.jpg", "--descriptor", "sift", "--codebook", "short.txt",
                         "--output", "short.bin"},
                        dir.Path());
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_FALSE(LumivexTest::PathExists(dir.File("short.bin")));
    EXPECT_TRUE(Contains(ErrorLogMessages(dir),
                         "- [Sandbox.yorn.mainLumivex ] Stopped at small.jpg: Dimensionality "
                         "mismatch!\n"))
        << ErrorLogMessages(dir);
}

// An image in which the detector finds no point is encoded as an image whose
// cells are all empty: one zero row per cell, as long as the encoding, so
// that one row per cell per image stays true across a batch. "hardindex"
// writes a row per point, so none.
TEST(Driver, CodebookGivesAnImageWithoutPointsAZeroRowPerCell)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::PngFixture flat;
    flat.width = 16;
    flat.height = 16;
    flat.pixels.assign(16 * 16, '\x80');
    LumivexTest::WriteWholeFile(dir.File("flat.png"), LumivexTest::MakePng(flat));
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "small.jpg\nflat.png\n");
    std::string words = "YORN1\n128\n3\n";
    for (int w = 0; w < 3; ++w) {
        words += "<CIRCLE 1 1 1 0 0>;";
        for (int v = 0; v < 128; ++v)
            words += " " + std::to_string((v * (w + 3)) % 41);
        words += ";\n";
    }
    LumivexTest::WriteWholeFile(dir.File("words.txt"), words);

    struct Case
    {
        const char* name;
        std::vector<std::string> options;
        std::size_t cells; // rows of the flat image
        int length;        // of each row
        double corner;     // where a row's point (0, 0) is written
    };
    const Case cases[] = {
        {"hard, 1x1 and 2x2", {"--pointSelector", "pyramid-1x1-2x2"}, 5, 3, 1},
        {"hard, whole image", {}, 1, 3, 1},
        {"hard, two grid cells, text", {"--pointSelector", "P2x2#0+P2x2#3", "--outputFormat", ""}, 2, 3, 1},
        {"unc", {"--codebookMode", "unc", "--codebookSigma", "50", "--pointSelector", "pyramid-1x1-2x2"}, 5, 3, 1},
        {"sig0", {"--codebookMode", "sig0", "--pointSelector", "pyramid-1x1-2x2"}, 5, 3 * 128, 1},
        {"border of 2", {"--borderWidth", "2", "--pointSelector", "pyramid-1x1-2x2"}, 5, 3, 3},
        {"hardindex", {"--codebookMode", "hardindex", "--pointSelector", "pyramid-1x1-2x2"}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::remove(dir.File("out/small.bin").c_str());
        ::remove(dir.File("out/flat.bin").c_str());
        std::vector<std::string> args = {"--batch",    "list.txt",  "--descriptor",  "sift",
                                         "--codebook", "words.txt", "--outputFormat", "binary",
                                         "--output",   "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        ASSERT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "");
        // The image with points has a row per cell as well.
        const LumivexTest::PointFileContents small =
            LumivexTest::ReadPointFile(dir.File("out/small.bin"));
        if (c.cells > 0) {
            EXPECT_EQ(small.points.size(), c.cells);
            EXPECT_EQ(small.descriptorLength, c.length);
        }
        const std::string bytes = LumivexTest::ReadWholeFile(dir.File("out/flat.bin"));
        const LumivexTest::PointFileContents empty =
            LumivexTest::ReadPointFile(dir.File("out/flat.bin"));
        ASSERT_EQ(empty.points.size(), c.cells);
        EXPECT_EQ(empty.descriptorLength, c.length);
        for (std::size_t r = 0; r < c.cells; ++r) {
            EXPECT_EQ(empty.points[r], (std::vector<double>{c.corner, c.corner, 0, 0, 0})) << r;
            EXPECT_EQ(empty.descriptors[r], std::vector<double>(c.length, 0.0)) << r;
        }
        if (c.options.size() > 3 && c.options[3] == "") {
            std::string text = "YORN1\n3\n2\n";
            for (std::size_t r = 0; r < c.cells; ++r)
                text += "<CIRCLE 1 1 0 0 0>; 0 0 0;\n";
            EXPECT_EQ(bytes, text);
        } else {
            EXPECT_EQ(BinaryHeaderCounts(bytes),
                      (std::vector<std::uint32_t>{5, static_cast<std::uint32_t>(c.length),
                                                  static_cast<std::uint32_t>(c.cells), 8}));
        }
    }
}

// How a codebook run takes a pointSelector: refused (sameAs null), the run
// stopping before the first image with nothing written and an ERROR that
// names the value, or as the plain cell list sameAs, whose rows it writes
// byte for byte.
struct PointSelectorCase
{
    const char* pointSelector;
    const char* sameAs;
    std::size_t rows;
};

void ExpectPointSelectorsTaken(const std::vector<PointSelectorCase>& cases)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::WriteWholeFile(
        dir.File("words.raw"),
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 2, nr: 1\n"
        "0.5 0.5 0.5 0.5 0.5 0.5\n1 0 1 0 1 0\n");
    const auto run = [&dir](const std::string& pointSelector, const std::string& output) {
        ::remove(dir.File("errors.log").c_str());
        return RunLumivex({"small.jpg", "--descriptor", "rgbhistogram", "--descriptorBinCount",
                           "2", "--codebook", "words.raw", "--pointSelector", pointSelector,
                           "--outputFormat", "binary", "--output", output},
                          dir.Path());
    };
    for (const PointSelectorCase& c : cases) {
        const std::string label = std::string("\"") + c.pointSelector + "\"";
        ::remove(dir.File("out.bin").c_str());
        LumivexTest::ProcessResult result = run(c.pointSelector, "out.bin");
        if (!c.sameAs) {
            EXPECT_EQ(result.exitStatus, 1) << label << "\n" << result.out;
            const std::string stopped = "- [Sandbox.yorn.mainLumivex ] Stopped before the "
                                        "first image: Unknown pointSelector " +
                                        label + ": ";
            const std::string errors = ErrorLogMessages(dir);
            EXPECT_EQ(errors.compare(0, stopped.size(), stopped), 0) << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.bin"))) << label;
            EXPECT_FALSE(Contains(result.out, "Loaded small.jpg")) << label;
            continue;
        }
        EXPECT_EQ(result.exitStatus, 0) << label << "\n" << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "") << label;
        EXPECT_EQ(LumivexTest::ReadPointFile(dir.File("out.bin")).descriptors.size(), c.rows)
            << label;
        result = run(c.sameAs, "plain.bin");
        ASSERT_EQ(result.exitStatus, 0) << c.sameAs;
        EXPECT_TRUE(LumivexTest::ReadWholeFile(dir.File("out.bin")) ==
                      LumivexTest::ReadWholeFile(dir.File("plain.bin")))
            << label;
    }
}

// A pointSelector that yields no cell, holds cells after an empty piece or
// has a cell that goes on after its last number stops the run before the
// first image, as an unknown cell does; the texts that read as a plain list
// write the rows of that list.
TEST(Driver, PointSelectorsThatLoseCellsStopTheRun)
{
    ExpectPointSelectorsTaken({
        {"+", nullptr, 0},
        {"++P1x1#0", nullptr, 0},
        {"P1x1#0+++P2x2#0", nullptr, 0},
        {"P1x1#0abc", nullptr, 0},
        {"P1x1#0 abc", nullptr, 0},
        {"P1x1#0+P2x2#", nullptr, 0},
        {"+P1x1#0", "P1x1#0", 1},
        {"P1x1#0+", "P1x1#0", 1},
        {"P1x1#0++P2x2#1", "P1x1#0+P2x2#1", 2},
        {"P1x1#0 + P2x2#3 ", "P1x1#0+P2x2#3", 2},
        {"pyramid-1x1-2x2", "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3", 5},
    });
}

// Every field of a cell is read whole, white space around it aside: a field
// that is missing or is not wholly a number of its kind stops the run before
// the first image instead of being read by its leading number, and every
// spelling that is taken writes the bytes of its plain one.
TEST(Driver, PointSelectorCellFieldsAreReadWhole)
{
    ExpectPointSelectorsTaken({
        // Grid sizes and cell numbers.
        {"P2.5x2#0", nullptr, 0},
        {"P2abcx2#0", nullptr, 0},
        {"P2x2abc#1", nullptr, 0},
        {"P2x2.9#0", nullptr, 0},
        {"P2x2", nullptr, 0},
        {"P2#0", nullptr, 0},
        {"P2x0x10#0", nullptr, 0},
        {"P2e10x1#0", nullptr, 0},
        {"P1x1#99999999999", nullptr, 0},
        {"P1x1#0+P2x2.5#0", nullptr, 0},
        // Box bounds.
        {"Babc#5/1#5", nullptr, 0},
        {"B5abc#5/1#5", nullptr, 0},
        {"B1#nan/1#5", nullptr, 0},
        {"B1#5/-NaN#5", nullptr, 0},
        {"B0x10#50/1#50", nullptr, 0},
        {"B1#infinite/1#50", nullptr, 0},
        {"B#50/1#50", nullptr, 0},
        {"B1#50//1#50", nullptr, 0},
        // A delimiter doubled or standing first leaves a field empty.
        {"Px2x2#0", nullptr, 0},
        {"P2x#2#0", nullptr, 0},
        {"B#1#80/1#50", nullptr, 0},
        {"B1#/80/1#50", nullptr, 0},
        {"B1#80/#1#50", nullptr, 0},
        // Whole numbers in other forms, and infinite bounds in every field.
        {"P2.0x2#0", "P2x2#0", 1},
        {"P1e1x1#3", "P10x1#3", 1},
        {"P2x20e-1#3", "P2x2#3", 1},
        {"B1#30/1#inf", "B1#30/1#1000000", 1},
        {"B1#inf/1#30", "B1#1000000/1#30", 1},
        // (A bound's own "+" sign would cut the cell list there.)
        {"B1#30/-INF#Infinity", "B1#30/-1000000#1000000", 1},
        {"B-inf#inf/-inf#inf", "P1x1#0", 1},
        {"B-1e999#1e999/-1e999#1e999", "P1x1#0", 1},
        // The spellings that worked before write what they wrote.
        {"P1x1#0", "", 1},
        {" P 2 x 2 # 3 ", "P2x2#3", 1},
        // Beyond the grid and before it: an empty cell.
        {"P2x2#4", "B0#0/0#0", 1},
        {"P2x2#-1", "B0#0/0#0", 1},
        {"B 1 # 100 / 1 # 50 ", "B1#100/1#50", 1},
        {"B1#100.0/1#5e1", "B1#100/1#50", 1},
        {"pyramid-1x1", "P1x1#0", 1},
        {"pyramid-1x1-2x2", "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3", 5},
        {"pyramid-1x1-2x2-3x1", "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P3x1#0+P3x1#1+P3x1#2", 8},
        {"pyramid-1x1-1x3", "P1x1#0+P1x3#0+P1x3#1+P1x3#2", 4},
        {"pyramid-1x1-2x2-1x3", "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P1x3#0+P1x3#1+P1x3#2", 8},
        {"pyramid-1x1-2x2-4x4",
         "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P4x4#0+P4x4#1+P4x4#2+P4x4#3+P4x4#4+P4x4#5+P4x4#6+"
         "P4x4#7+P4x4#8+P4x4#9+P4x4#10+P4x4#11+P4x4#12+P4x4#13+P4x4#14+P4x4#15",
         21},
        {"pyramid-1x1-2x2-4x4-1x3",
         "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P4x4#0+P4x4#1+P4x4#2+P4x4#3+P4x4#4+P4x4#5+P4x4#6+"
         "P4x4#7+P4x4#8+P4x4#9+P4x4#10+P4x4#11+P4x4#12+P4x4#13+P4x4#14+P4x4#15+P1x3#0+P1x3#1+"
         "P1x3#2",
         24},
    });
}

// A refused pointSelector is named in the message that stops the run, with
// the cell that fails (its place in the list counted from 1) or the cells
// that would be lost, each shown as outside text is.
TEST(Driver, RefusedPointSelectorIsNamedWithItsCell)
{
    const std::string cell =
        ", is neither a grid cell P<nx>x<ny>#<cell> (nx and ny whole numbers from 1, cell an "
        "integer) nor a box B<x1>#<x2>/<y1>#<y2> (each bound a decimal number or inf)";
    const struct
    {
        std::string pointSelector;
        std::string refusal; // after "Unknown pointSelector "
    } cases[] = {
        {"pyramid-2x2", "\"pyramid-2x2\": its cell 1, \"pyramid-2x2\"" + cell},
        {"P1x1#0+P2x2#0+P2.5x2#0", "\"P1x1#0+P2x2#0+P2.5x2#0\": its cell 3, \"P2.5x2#0\"" + cell},
        {"B1#100/1#50+B1#nan/1#5", "\"B1#100/1#50+B1#nan/1#5\": its cell 2, \"B1#nan/1#5\"" + cell},
        {" P1x1#0 + P2x2 ", "\" P1x1#0 + P2x2 \": its cell 2, \"P2x2 \"" + cell},
        // Control bytes are shown as '?', and a long value is cut after 40
        // bytes; the cell is shown whole.
        {"P1x1#0+P\x01\t", "\"P1x1#0+P??\": its cell 2, \"P??\"" + cell},
        {"P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P3x1#0+B1#2/3",
         "\"P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P3x1#...\": its cell 7, \"B1#2/3\"" + cell},
        {"+", "\"+\": it names no cell"},
        {"P1x1#0+++P2x2#0", "\"P1x1#0+++P2x2#0\": an empty piece (a \"+\" doubled, or one too "
                            "many at the start) ends its cells, and \"P2x2#0\" after it would "
                            "be left out"},
        {"++P1x1#0", "\"++P1x1#0\": an empty piece (a \"+\" doubled, or one too many at the "
                     "start) ends its cells, and \"P1x1#0\" after it would be left out"},
    };
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::WriteWholeFile(
        dir.File("words.raw"),
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 2, nr: 1\n"
        "0.5 0.5 0.5 0.5 0.5 0.5\n1 0 1 0 1 0\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointSelector);
        ::remove(dir.File("errors.log").c_str());
        const LumivexTest::ProcessResult result =
            RunLumivex({"small.jpg", "--descriptor", "rgbhistogram", "--descriptorBinCount", "2",
                        "--codebook", "words.raw", "--pointSelector", c.pointSelector,
                        "--output", "out.txt"},
                       dir.Path());
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "- [Sandbox.yorn.mainLumivex ] Stopped before the first "
                                         "image: Unknown pointSelector " +
                                             c.refusal + "\n");
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.txt")));
    }
}

// A raw array record of 8-bit RGB values whose header says width x height and
// nr, followed by the value bytes given.
std::string RawImageRecord(const std::string& sizes, const std::string& values)
{
    std::string header = "version: 1, binary: 1, type: uint8, elemSize: 3, " + sizes;
    header.resize(200, '\0');
    return header + values;
}

TEST(Driver, DamagedRawImageIsAnImageThatCannotBeRead)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"short.raw", RawImageRecord("width: 64, height: 64, nr: 1", std::string(10, '\x7f')),
         "read 10 bytes instead of 12288"},
        // Cut short whatever size it declares: 120 GB here, more than memory
        // holds, which a file that holds its values would fail for.
        {"cut.raw", RawImageRecord("width: 200000, height: 200000, nr: 1", std::string(10, '\x7f')),
         "read 10 bytes instead of 120000000000"},
        // 3 x (2^31 - 1)^2 values, beyond a 64-bit count: no memory holds it.
        {"uncountable.raw", RawImageRecord("width: 2147483647, height: 2147483647, nr: 1", ""),
         "Array of 2147483647 x 2147483647 (nr 1) cannot be held"},
        {"empty.raw",
         "version: 1, binary: 0, type: uint8, elemSize: 3, width: 0, height: 4, nr: "
         "9223372036854775807\n",
         "Header declares 9223372036854775807 empty arrays of 0 x 4; a record holds at most one"},
        // Read as the pixel (44, 0, 0) before a value was checked against
        // its type.
        {"a300.raw",
         "version: 1, binary: 0, type: uint8, elemSize: 3, width: 1, height: 1, nr: 1\n300 0 0\n",
         "Out of the range of uint8 at line 2 of a300.raw: \"300\" (value 1 of 3)"},
        // Read as the pixel (1, 2, 3) before the text after the values was
        // looked at.
        {"garbage.raw",
         "version: 1, binary: 0, type: uint8, elemSize: 3, width: 1, height: 1, nr: 1\n"
         "1 2 3 4 5 6 garbage\n",
         "Text after the last value at line 2 of garbage.raw: \"4\" (the header declares 3 values)"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        LumivexTest::WriteWholeFile(dir.File(c.name), c.bytes);
        const LumivexTest::ProcessResult result =
            RunLumivex({c.name, "--detector", "dense", "--output", "out.txt"}, dir.Path());
        EXPECT_EQ(result.exitStatus, 1) << c.name;
        EXPECT_EQ(ErrorLogMessages(dir),
                  "- [Oskavi.Core.Array.ReadRaw ] " + c.message +
                      "\n- [Sandbox.yorn.mainLumivex ] [ERROR] Could not read input file: is it "
                      "really a valid image? " + c.name + "\n")
            << c.name;
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.txt"))) << c.name;
    }
}

// A version 3 raw record of 8-bit RGB values: one zlib block of all the rows
// (one piece), as the layout of a compressed record has it.
std::string CompressedRawImage(int width, int height, const std::string& values)
{
    std::string header = "version: 3, binary: 1, type: uint8, elemSize: 3, width: " +
                         std::to_string(width) + ", height: " + std::to_string(height) +
                         ", nr: 1, zlib: " + std::to_string(height);
    header.resize(200, '\0');
    std::vector<Bytef> packed(compressBound(values.size()));
    uLongf packedSize = packed.size();
    if (compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(values.data()),
                 values.size()) != Z_OK)
        return "";
    const std::int32_t pieces = 1;
    const std::int64_t blockBytes = static_cast<std::int64_t>(values.size());
    const std::int32_t length = static_cast<std::int32_t>(packedSize);
    std::string block(reinterpret_cast<const char*>(&pieces), 4);
    block.append(reinterpret_cast<const char*>(&blockBytes), 8);
    block.append(reinterpret_cast<const char*>(&length), 4);
    block.append(reinterpret_cast<const char*>(packed.data()), packedSize);
    return header + block;
}

// A raw image file given to a run, and how the run takes it.
struct RawImageCase
{
    const char* name;
    std::string bytes;
    std::string message; // empty: described as plain.raw; else the reader's ERROR
};

// Runs rgbhistogram at dense points on each case in the folder that holds
// plain.raw: a case without a message writes the bytes plain.raw writes, one
// with a message is an image that cannot be read, refused with that ERROR on
// the category and no file written. Then a batch of plain.raw, the refused
// image and the accepted one stops at the refused one: the images after it
// are not read.
void ExpectRawImagesDescribedAsPlainOrRefused(const TempDir& dir,
                                              const std::vector<RawImageCase>& cases,
                                              const std::string& category,
                                              const std::string& refused,
                                              const std::string& accepted)
{
    const std::vector<std::string> args = {"--detector", "densesampling", "--ds_spacing", "6",
                                           "--descriptor", "rgbhistogram", "--output", "out.txt"};
    std::vector<std::string> run = args;
    run.insert(run.begin(), "plain.raw");
    LumivexTest::ProcessResult result = RunLumivex(run, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string expected = LumivexTest::ReadWholeFile(dir.File("out.txt"));
    ASSERT_TRUE(Contains(expected, "\n")) << expected;

    for (const RawImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::remove(dir.File("errors.log").c_str());
        ::remove(dir.File("out.txt").c_str());
        LumivexTest::WriteWholeFile(dir.File(c.name), c.bytes);
        run = args;
        run.insert(run.begin(), c.name);
        result = RunLumivex(run, dir.Path());
        if (c.message.empty()) {
            EXPECT_EQ(result.exitStatus, 0) << result.out;
            EXPECT_EQ(ErrorLogMessages(dir), "");
            EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out.txt")), expected);
            continue;
        }
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir),
                  "- [" + category + " ] " + c.message +
                      "\n- [Sandbox.yorn.mainLumivex ] [ERROR] Could not read input file: is it "
                      "really a valid image? " + c.name + "\n");
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.txt")));
    }

    ::remove(dir.File("errors.log").c_str());
    LumivexTest::WriteWholeFile(dir.File("list.txt"),
                                "plain.raw\n" + refused + "\n" + accepted + "\n");
    run = {"list.txt", "--batch", "--detector", "densesampling", "--ds_spacing", "6", "--output",
           "out"};
    result = RunLumivex(run, dir.Path());
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), std::vector<std::string>{"plain.bin"});
    EXPECT_FALSE(Contains(result.out, accepted)) << result.out;
}

// A raw image in binary or compressed form ends where its header says: any
// byte after its values makes an image that cannot be read, with an ERROR
// naming the file and the byte at which the extra bytes begin, and the batch
// stops there. An image of twice the rows its header declares is no longer
// described as its top half.
TEST(Driver, RawImageWithBytesAfterItsValuesCannotBeRead)
{
    const int side = 24;
    std::string values;
    for (int i = 0; i < side * side * 3; ++i)
        values += static_cast<char>((i * 37 + (i / (side * 3)) * 11) % 256);
    const std::string plain = RawImageRecord("width: 24, height: 24, nr: 1", values);
    const std::string compressed = CompressedRawImage(side, side, values);
    ASSERT_FALSE(compressed.empty());
    TempDir dir;
    LumivexTest::WriteWholeFile(dir.File("plain.raw"), plain);

    // The values end at byte 200 + 24 x 24 x 3 = 1928 of the plain form.
    const std::string end = std::to_string(compressed.size());
    const std::vector<RawImageCase> cases = {
        {"zlib.raw", compressed, ""},
        {"junk.raw", plain + "junk more values",
         "Bytes after the last value at byte 1928 of junk.raw: 16 bytes (the header declares "
         "1728 values)"},
        {"tall.raw", RawImageRecord("width: 24, height: 12, nr: 1", values),
         "Bytes after the last value at byte 1064 of tall.raw: 864 bytes (the header declares "
         "864 values)"},
        {"zjunk.raw", compressed + "junk",
         "Bytes after the last value at byte " + end + " of zjunk.raw: 4 bytes (the header "
         "declares 1728 values)"},
        {"zblocks.raw", compressed + compressed.substr(200),
         "Bytes after the last value at byte " + end + " of zblocks.raw: " +
             std::to_string(compressed.size() - 200) + " bytes (the header declares 1728 values)"},
    };
    ExpectRawImagesDescribedAsPlainOrRefused(dir, cases, "Oskavi.Core.Array.ReadRaw",
                                             "zjunk.raw", "zlib.raw");
}

// A raw image's header is read whole: a number followed by more than white
// space (after the last field, on the text form's header line however long,
// or in the binary forms' padding), or a version 3 header of compressed
// blocks that names another compressor than zlib, makes an image that cannot
// be read, and the batch stops there. Every spelling that is taken describes
// the image as its plain file does: white space as the header pattern allows
// it, carriage returns, signs and leading zeros, any binary number other than
// 0, a version 3 header of plain values whatever compressor it names. A file
// named .png or .jpg is known for a raw image by the same header rule.
TEST(Driver, RawImageHeaderIsReadWhole)
{
    const int side = 24;
    std::string bytes;
    std::string text;
    for (int i = 0; i < side * side * 3; ++i) {
        const int value = (i * 37 + (i / (side * 3)) * 11) % 256;
        bytes += static_cast<char>(value);
        text += std::to_string(value) + ((i + 1) % (side * 3) == 0 ? "\n" : " ");
    }
    const std::string fields = "type: uint8, elemSize: 3, width: 24, height: 24, nr: 1";
    const auto padded = [](std::string header) {
        header.resize(200, '\0');
        return header;
    };
    const std::string textHeader = "version: 1, binary: 0, " + fields;
    std::string crlf = textHeader + "\r\n";
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    TempDir dir;
    LumivexTest::WriteWholeFile(dir.File("plain.raw"),
                                padded("version: 1, binary: 1, " + fields) + bytes);
    const std::vector<RawImageCase> cases = {
        {"text.raw", textHeader + "\n" + text, ""},
        {"crlf.raw", crlf, ""},
        {"long.raw", textHeader + std::string(300, ' ') + "\n" + text, ""},
        {"binary2.raw", padded("version: 1, binary: 2, " + fields) + bytes, ""},
        {"spelled.raw",
         padded("version:1,binary: -1,type:uint8,elemSize: 03,width:\t+24,height: 024,nr:1 \r\n") +
             bytes,
         ""},
        {"v3.raw", padded("version: 3, binary: 1, " + fields + ", zlib: 0") + bytes, ""},
        {"bzip.raw", padded("version: 3, binary: 1, " + fields + ", bzip: 0") + bytes, ""},
        {"gzip.raw", padded("version: 3, binary: 1, " + fields + ", gzip: 0") + bytes, ""},
        {"spelled.png",
         padded("version:1,binary: -1,type:uint8,elemSize: 03,width:\t+24,height: 024,nr:1 \r\n") +
             bytes,
         ""},
        {"tab.jpg", padded("version:\t1, binary: 1, " + fields) + bytes, ""},
        {"text.png", "version:1, binary: 0, " + fields + "\n" + text, ""},
        {"bzip.png", padded("version:3, binary: 1, " + fields + ", bzip: 0") + bytes, ""},
        // Read as two images of one pixel, the last one described.
        {"nr29.raw",
         "version: 1, binary: 0, type: uint8, elemSize: 3, width: 1, height: 1, nr: 2.9\n"
         "1 2 3\n4 5 6\n",
         "Text after the header's last field at line 1 of nr29.raw: \".9\""},
        {"nr1abc.raw", padded("version: 1, binary: 1, " + fields + "abc") + bytes,
         "Text after the header's last field at line 1 of nr1abc.raw: \"abc\""},
        {"field.raw", padded("version: 1, binary: 1, " + fields + ", width: 5") + bytes,
         "Text after the header's last field at line 1 of field.raw: \", width: 5\""},
        // Values past byte 200 of the header line, read as the image's.
        {"header200.raw",
         textHeader + std::string(210 - textHeader.size(), ' ') + text.substr(0, text.size() - 1) +
             "\n",
         "Text after the header's last field at line 1 of header200.raw: \"" +
             text.substr(0, 40) + "...\""},
        {"zlib.raw", padded("version: 3, binary: 1, " + fields + ", zlib: 0.5") + bytes,
         "Text after the header's last field at line 1 of zlib.raw: \".5\""},
        {"gzip24.raw", padded("version: 3, binary: 1, " + fields + ", gzip: 24") + bytes,
         "Unknown compressor at line 1 of gzip24.raw: \"gzip\" (only zlib is read)"},
        {"bzip1.raw", padded("version: 3, binary: 1, " + fields + ", bzip: 1") + bytes,
         "Unknown compressor at line 1 of bzip1.raw: \"bzip\" (only zlib is read)"},
        {"bzip1.png", padded("version:3, binary: 1, " + fields + ", bzip: 1") + bytes,
         "Unknown compressor at line 1 of bzip1.png: \"bzip\" (only zlib is read)"},
    };
    ExpectRawImagesDescribedAsPlainOrRefused(dir, cases, "Oskavi.Core.Array.ReadRawHeader",
                                             "nr29.raw", "text.raw");
}

// Runs the batch of list.txt in dir at dense points, whose first images
// memory cannot hold and whose last is small.jpg: once with
// --exitOnErrorLogged, which the first ERROR, firstError, must end with 42
// before any file is written, and once without, which must go on past them,
// describe small.jpg and end with 0. The errors.log messages of that run are
// one line each, all of them in expectedErrors, where an entry that ends in
// "(" stands for a line that begins with it (the allocator's report goes on
// with figures of this machine).
void ExpectBatchGoesOnPastImagesMemoryCannotHold(const TempDir& dir,
                                                 const std::string& firstError,
                                                 const std::vector<std::string>& expectedErrors)
{
    for (const bool exitOnErrorLogged : {false, true}) {
        SCOPED_TRACE(exitOnErrorLogged ? "with --exitOnErrorLogged" : "");
        ::remove(dir.File("errors.log").c_str());
        std::filesystem::remove_all(dir.File("out"));
        std::vector<std::string> args = {"--batch", "list.txt", "--detector", "dense",
                                         "--output", "out"};
        if (exitOnErrorLogged)
            args.push_back("--exitOnErrorLogged");
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        const std::string errors = ErrorLogMessages(dir);
        if (exitOnErrorLogged) {
            EXPECT_EQ(result.exitStatus, 42) << result.out;
            EXPECT_EQ(errors, firstError + "\n");
            EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        std::vector<std::string> lines;
        std::istringstream stream(errors);
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        ASSERT_EQ(lines.size(), expectedErrors.size()) << errors;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& expected = expectedErrors[i];
            if (!expected.empty() && expected.back() == '(')
                EXPECT_EQ(lines[i].substr(0, expected.size()), expected) << errors;
            else
                EXPECT_EQ(lines[i], expected) << errors;
        }
        EXPECT_TRUE(Contains(result.out, "Loaded small.jpg at ")) << result.out;
        EXPECT_TRUE(Contains(result.out, "Completed in ")) << result.out;
        EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), std::vector<std::string>{"small.bin"});
    }
}

std::string RanOutWhileReading(const std::string& name)
{
    return "- [Sandbox.yorn.mainLumivex ] Memory ran out while reading the image " + name +
           "; its points are not written";
}

// A raw image that its file holds and memory cannot (a sparse file of 200000
// x 200000 pixels, 120 GB) fails for want of memory, as a JPEG or PNG one
// does, before a byte of it is read: the batch goes on to the next image and
// the run succeeds. With --exitOnErrorLogged the reader's ERROR ends it.
TEST(Driver, RawImageTooLargeForMemoryFailsAndTheBatchGoesOn)
{
    const std::uint64_t declared = 3ull * 200000 * 200000;
    if (Oskavi::Core::Array::ArraySystem::AvailableMemoryBytes() >= declared)
        GTEST_SKIP() << "a machine with " << declared << " bytes free could hold the image";
    TempDir dir;
    LumivexTest::WriteWholeFile(dir.File("huge.raw"),
                                RawImageRecord("width: 200000, height: 200000, nr: 1", ""));
    std::filesystem::resize_file(dir.File("huge.raw"), 200 + declared);
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "huge.raw\nsmall.jpg\n");
    const std::string refused =
        "- [Oskavi.Core.Array.ReadRaw ] Array of 200000 x 200000 does not fit in memory";
    ExpectBatchGoesOnPastImagesMemoryCannotHold(
        dir, refused,
        {refused, "- [Oskavi.Core.Array.ArraySystem ] Couldn't allocate 120000000000 x 1 (",
         RanOutWhileReading("huge.raw")});
}

// An image file of more than 2 GiB (a sparse file, so that the test takes no
// disk) is more than the decoders take whole: it fails as an image that
// memory cannot hold does, before a byte of it is read, and the batch goes
// on to the next image and succeeds. With --exitOnErrorLogged the reader's
// ERROR ends it.
TEST(Driver, ImageFileOver2GiBFailsAndTheBatchGoesOn)
{
    TempDir dir;
    const std::uint64_t bytes = 2147483648ull;
    for (const char* name : {"huge.png", "huge.jpg"}) {
        LumivexTest::WriteWholeFile(dir.File(name), std::string("\x89PNG\r\n\x1a\n", 8));
        std::filesystem::resize_file(dir.File(name), bytes);
    }
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "huge.png\nhuge.jpg\nsmall.jpg\n");
    const auto tooLarge = [](const std::string& name) {
        return "- [Oskavi.Core.Array.ReadImage ] File of 2147483648 bytes is too large to read: " +
               name;
    };
    const std::string allocator =
        "- [Oskavi.Core.Array.ArraySystem ] Couldn't allocate 2147483648 x 1 (";
    // Per image: the reader's ERROR, the allocator's, then the driver's.
    ExpectBatchGoesOnPastImagesMemoryCannotHold(
        dir, tooLarge("huge.png"),
        {tooLarge("huge.png"), allocator, RanOutWhileReading("huge.png"), tooLarge("huge.jpg"),
         allocator, RanOutWhileReading("huge.jpg")});
}

// A codebook or reduction file that the options name and that yields no
// matrix stops the run before its first image: a run without it would write
// per-point descriptors, or unreduced ones, where encodings were asked for.
// The last ERROR is the driver's, after the reader's own report of the cause.
TEST(Driver, CodebookOrReductionThatCannotBeReadStopsTheRun)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    const std::vector<std::string> args = {"small.jpg", "--descriptor", "sift", "--outputFormat",
                                           "binary", "--output", "out.bin"};
    LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    LumivexTest::WriteWholeFile(dir.File("words.bin"), LumivexTest::ReadWholeFile(dir.File("out.bin")));
    const std::string withoutCodebook = LumivexTest::ReadWholeFile(dir.File("out.bin"));

    std::string codeword(128 * 8, '\0');
    const double nan = std::nan("");
    std::memcpy(&codeword[8 * 5], &nan, sizeof(nan));
    std::string points(5 * 8, '\0');
    std::string bindesc = std::string("BINDESC1") + "CIRCLE  ";
    for (std::uint32_t count : {5u, 128u, 1u, 8u})
        bindesc.append(reinterpret_cast<const char*>(&count), 4);
    std::string realHeader = "version: 1, binary: 1, type: real64, elemSize: 1, width: 128, "
                             "height: 10, nr: 1";
    realHeader.resize(200, '\0');
    std::string text = "version: 1, binary: 0, type: real64, elemSize: 1, width: 128, height: 1, "
                       "nr: 1\n0 inf ";
    for (int i = 2; i < 128; ++i)
        text += "0 ";
    std::string tableHeader = "oskavitableversion: 2, columns: 2, size: 3\n";
    tableHeader.resize(1152, '\0');
    LumivexTest::WriteWholeFile(dir.File("short.raw"), realHeader + std::string(16, '\x01'));
    // Ten codewords of 0.5 under a header whose nr is not a whole number.
    std::string notWhole = "version: 1, binary: 1, type: real64, elemSize: 1, width: 128, "
                           "height: 10, nr: 1.5";
    notWhole.resize(200, '\0');
    const double half = 0.5;
    for (int i = 0; i < 1280; ++i)
        notWhole.append(reinterpret_cast<const char*>(&half), sizeof(half));
    LumivexTest::WriteWholeFile(dir.File("nr.raw"), notWhole);
    LumivexTest::WriteWholeFile(dir.File("ids.tab"),
                                tableHeader + "version: 1, binary: 0, type: uint64, elemSize: 1, "
                                              "width: 3, height: 0, nr: 9223372036854775807\n");
    LumivexTest::WriteWholeFile(dir.File("text.raw"), text);
    // 128 values and one more.
    std::string extra = "version: 1, binary: 0, type: real64, elemSize: 1, width: 128, height: 1, "
                        "nr: 1\n";
    for (int i = 0; i < 129; ++i)
        extra += "0.5 ";
    LumivexTest::WriteWholeFile(dir.File("extra.raw"), extra + "\n");
    LumivexTest::WriteWholeFile(dir.File("nan.bin"), bindesc + points + codeword);
    LumivexTest::WriteWholeFile(dir.File("empty.bin"), "");
    LumivexTest::WriteWholeFile(dir.File("cut.bin"), withoutCodebook.substr(0, 1000));
    // A text codebook whose second codeword lost 100 of its 128 values.
    std::string whole = "<CIRCLE 10 20 2 0 0>;";
    std::string damaged = whole;
    for (int i = 0; i < 128; ++i) {
        whole += " " + std::to_string(i);
        if (i < 28)
            damaged += " " + std::to_string(i);
    }
    LumivexTest::WriteWholeFile(dir.File("damaged.txt"),
                                "YORN1\n128\n3\n" + whole + ";\n" + damaged + ";\n" + whole + ";\n");
    // A text codebook of 2 codewords whose header counts 1.
    LumivexTest::WriteWholeFile(dir.File("uncounted.txt"),
                                "YORN1\n128\n1\n" + whole + ";\n" + whole + ";\n");
    // Text codebooks with a blank line among the codewords, and cut inside
    // the region word of the last.
    LumivexTest::WriteWholeFile(dir.File("blank.txt"),
                                "YORN1\n128\n3\n" + whole + ";\n\n" + whole + ";\n");
    LumivexTest::WriteWholeFile(dir.File("cutword.txt"), "YORN1\n128\n2\n" + whole + ";\n<CIRC");
    ::mkdir(dir.File("folder.raw").c_str(), 0755);

    const std::string driver = "- [Sandbox.yorn.mainLumivex ] ";
    struct Case
    {
        std::string file;
        std::string error; // the driver's, once the option is given
    };
    const Case cases[] = {
        {"missing.raw", "IOBuffer is 0"},
        {"folder.raw", "IOBuffer is 0"},
        {"empty.bin", "no values read from empty.bin"},
        {"cut.bin", "no values read from cut.bin"},
        {"damaged.txt", "no values read from damaged.txt"},
        {"uncounted.txt", "no values read from uncounted.txt"},
        {"blank.txt", "no values read from blank.txt"},
        {"cutword.txt", "no values read from cutword.txt"},
        {"short.raw", "no values read from short.raw"},
        {"nr.raw", "no values read from nr.raw"},
        {"ids.tab", "no values read from ids.tab"},
        {"text.raw", "value inf at row 0, column 1 of text.raw is not finite"},
        {"extra.raw", "no values read from extra.raw"},
        {"nan.bin", "value nan at row 0, column 5 of nan.bin is not finite"},
    };
    // Named on the command line or in the ini file; as codebook, or as
    // reduction matrix beside a codebook that can be read.
    const struct
    {
        const char* name;
        const char* option;
        bool inIniFile;
    } ways[] = {
        {"codebook", "codebook", false},
        {"codebook in ini", "codebook", true},
        {"reduction", "descriptorReduce", false},
        {"reduction in ini", "descriptorReduce", true},
    };
    for (const auto& way : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.name) + " " + c.file);
            ::remove(dir.File("errors.log").c_str());
            ::remove(dir.File("out.bin").c_str());
            ::remove(dir.File("lumivex.ini").c_str());
            std::vector<std::string> run = args;
            const bool reduce = std::string(way.option) == "descriptorReduce";
            if (reduce)
                run.insert(run.end(), {"--codebook", "words.bin"});
            if (way.inIniFile)
                LumivexTest::WriteWholeFile(dir.File("lumivex.ini"),
                                            std::string(way.option) + " " + c.file + "\n");
            else
                run.insert(run.end(), {std::string("--") + way.option, c.file});
            result = RunLumivex(run, dir.Path());
            EXPECT_EQ(result.exitStatus, 1) << result.out;
            const std::string errors = ErrorLogMessages(dir);
            const std::string last = driver + (reduce ? "SetCodebook-reduce: " : "SetCodebook: ") +
                                     c.error + "\n";
            EXPECT_TRUE(errors.size() >= last.size() &&
                        errors.compare(errors.size() - last.size(), last.size(), last) == 0)
                << errors;
            EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.bin")));
            EXPECT_FALSE(Contains(result.out, "Loaded codebook")) << result.out;
            EXPECT_FALSE(Contains(result.out, "Loaded small.jpg")) << result.out;
        }
    }

    // Without a codebook a reduction file is not read: the run is the one
    // without either.
    ::remove(dir.File("errors.log").c_str());
    ::remove(dir.File("lumivex.ini").c_str());
    std::vector<std::string> run = args;
    run.insert(run.end(), {"--descriptorReduce", "missing.raw"});
    result = RunLumivex(run, dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), "");
    EXPECT_TRUE(LumivexTest::ReadWholeFile(dir.File("out.bin")) == withoutCodebook);
}

// A codebook or reduction file in binary form ends where its header says: a
// BINDESC1 file after its descriptors, a raw array file after its values or
// compressed blocks, a table file after its last column. Any byte after that
// stops the run before its first image, with the reader's ERROR naming the
// file and the byte at which the extra bytes begin. The same files without
// them give the codewords of the text codebook.
TEST(Driver, BinaryCodebookWithBytesAfterItsDataStopsTheRun)
{
    using LumivexTest::CodebookKind;
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    // Two codewords of rgbhistogram's 6 values, and a reduction that keeps
    // them as they are.
    const std::vector<std::vector<double>> rows = {{0.5, 0.5, 0.5, 0.5, 0.5, 0.5},
                                                   {1, 0, 1, 0, 1, 0}};
    std::vector<std::vector<double>> identity(6, std::vector<double>(6, 0.0));
    for (int i = 0; i < 6; ++i)
        identity[i][i] = 1.0;
    const auto words = LumivexTest::MatrixOf(rows);
    const auto keep = LumivexTest::MatrixOf(identity);
    LumivexTest::WriteWholeFile(
        dir.File("words.raw"),
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 2, nr: 1\n"
        "0.5 0.5 0.5 0.5 0.5 0.5\n1 0 1 0 1 0\n");
    const std::vector<std::string> args = {"small.jpg", "--detector", "densesampling",
                                           "--ds_spacing", "20", "--descriptor", "rgbhistogram",
                                           "--descriptorBinCount", "2", "--output", "out.txt"};
    std::vector<std::string> run = args;
    run.insert(run.end(), {"--codebook", "words.raw"});
    LumivexTest::ProcessResult result = RunLumivex(run, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string expected = LumivexTest::ReadWholeFile(dir.File("out.txt"));

    const std::string driver = "- [Sandbox.yorn.mainLumivex ] ";
    const std::string col2 = "- [Oskavi.Core.Table.Read ] col2 has different size than col1\n";
    struct Case
    {
        CodebookKind kind;
        const char* file;
        const char* keepFile;
        // Where the data of the codebook and of the reduction end, counted
        // from the layouts; -1 for the compressed form: its file size.
        long long wordsEnd, keepEnd;
        std::string reader; // the reader's ERROR line up to "at byte "
        std::string declares; // the rest of it, for the codebook and for the reduction
        std::string keepDeclares;
        std::string after;  // the lines between the reader's and the driver's
    };
    const std::string raw = "- [Oskavi.Core.Array.ReadRaw ] Bytes after the last value at byte ";
    const std::string bindesc =
        "- [Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer ] Damaged BINDESC1 file: the "
        "header promises ";
    const Case cases[] = {
        // 32 + 8 x 2 x (5 + 6) and 32 + 8 x 6 x (5 + 6).
        {CodebookKind::Bindesc1, "words.bin", "keep.bin", 208, 560, bindesc, "2 points of 5 values and 6 "
         "descriptor values, but ", "6 points of 5 values and 6 descriptor values, but ", ""},
        // 200 + 2 x 6 x 8 and 200 + 6 x 6 x 8.
        {CodebookKind::Raw, "words.plain", "keep.plain", 296, 488, raw, "(the header declares 12 values)",
         "(the header declares 36 values)", ""},
        {CodebookKind::RawCompressed, "words.zlib", "keep.zlib", -1, -1, raw, "(the header declares 12 values)",
         "(the header declares 36 values)", ""},
        // 1152 + (200 + 2 x 2 x 8) + 296 and 1152 + (200 + 2 x 6 x 8) + 488.
        {CodebookKind::Table, "words.tab", "keep.tab", 1680, 1936, raw, "(the header declares 12 values)",
         "(the header declares 36 values)", col2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(LumivexTest::CodebookKindName(c.kind));
        const std::string wordBytes = LumivexTest::CodebookFileBytes(*words, c.kind);
        const std::string keepBytes = LumivexTest::CodebookFileBytes(*keep, c.kind);
        const long long wordsEnd = c.wordsEnd >= 0 ? c.wordsEnd : wordBytes.size();
        const long long keepEnd = c.keepEnd >= 0 ? c.keepEnd : keepBytes.size();
        ASSERT_EQ(static_cast<long long>(wordBytes.size()), wordsEnd);
        ASSERT_EQ(static_cast<long long>(keepBytes.size()), keepEnd);
        const std::string keepFile = c.keepFile;
        const bool isBindesc = c.kind == CodebookKind::Bindesc1;
        // The reader's line for the file with "junk" after its data.
        const auto readerLine = [&](const std::string& file, long long end, const std::string& declares) {
            if (isBindesc)
                return c.reader + declares + "4 bytes more follow them from byte " +
                       std::to_string(end) + " of " + file + "\n";
            return c.reader + std::to_string(end) + " of " + file + ": 4 bytes " + declares + "\n";
        };
        const struct
        {
            std::string codebook, reduction; // the files named
            std::string bytes;               // of the file given junk, empty: none
            std::string errors;
        } runs[] = {
            {c.file, "", "", ""},
            {c.file, keepFile, "", ""},
            {c.file, "", wordBytes + "junk",
             readerLine(c.file, wordsEnd, c.declares) + c.after + driver +
                 "SetCodebook: no values read from " + c.file + "\n"},
            {c.file, keepFile, keepBytes + "junk",
             readerLine(keepFile, keepEnd, c.keepDeclares) + c.after + driver +
                 "SetCodebook-reduce: no values read from " + keepFile + "\n"},
        };
        for (const auto& r : runs) {
            SCOPED_TRACE(r.codebook + " " + r.reduction + (r.bytes.empty() ? "" : " with junk"));
            ::remove(dir.File("errors.log").c_str());
            ::remove(dir.File("out.txt").c_str());
            LumivexTest::WriteWholeFile(dir.File(c.file), wordBytes);
            LumivexTest::WriteWholeFile(dir.File(keepFile), keepBytes);
            if (!r.bytes.empty())
                LumivexTest::WriteWholeFile(dir.File(r.reduction.empty() ? r.codebook : r.reduction),
                                            r.bytes);
            run = args;
            run.insert(run.end(), {"--codebook", r.codebook});
            if (!r.reduction.empty())
                run.insert(run.end(), {"--descriptorReduce", r.reduction});
            result = RunLumivex(run, dir.Path());
            if (r.errors.empty()) {
                EXPECT_EQ(result.exitStatus, 0) << result.out;
                EXPECT_EQ(ErrorLogMessages(dir), "");
                EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out.txt")), expected);
                continue;
            }
            EXPECT_EQ(result.exitStatus, 1) << result.out;
            EXPECT_EQ(ErrorLogMessages(dir), r.errors);
            EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.txt")));
            EXPECT_FALSE(Contains(result.out, "Loaded small.jpg")) << result.out;
        }
    }
}

// The raw array file the program writes, outlier.raw (the plane of a pure
// yellow region's opponent channel, 25 x 25 values around a point of scale
// 1.2), reads back whole: as the codebook of 25 hue histogram bins.
TEST(Driver, OutlierDumpReadsBackAsACodebook)
{
    TempDir dir;
    LumivexTest::PngFixture yellow;
    yellow.width = 40;
    yellow.height = 40;
    yellow.colorType = 2;
    for (int i = 0; i < 40 * 40; ++i)
        yellow.pixels += std::string("\xff\xff\0", 3);
    LumivexTest::WriteWholeFile(dir.File("yellow.png"), LumivexTest::MakePng(yellow));
    LumivexTest::ProcessResult result =
        RunLumivex({"yellow.png", "--detector", "densesampling", "--ds_spacing", "6",
                    "--descriptor", "opponenthistogram", "--output", "out.txt"},
                   dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string dump = LumivexTest::ReadWholeFile(dir.File("outlier.raw"));
    std::string header =
        "version: 1, binary: 1, type: real64, elemSize: 1, width: 25, height: 25, nr: 1";
    header.resize(200, '\0');
    ASSERT_EQ(dump.substr(0, 200), header);
    ASSERT_EQ(dump.size(), 200u + 25 * 25 * 8);

    result = RunLumivex({"yellow.png", "--detector", "densesampling", "--ds_spacing", "6",
                         "--descriptor", "huehistogram", "--descriptorBinCount", "25",
                         "--codebook", "outlier.raw", "--output", "coded.txt"},
                        dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), "");
    EXPECT_TRUE(Contains(result.out, "Loaded codebook")) << result.out;
    EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("coded.txt")).compare(0, 12, "YORN1\n25\n1\n<"),
              0);
}

// The two codewords of six values (a two-bin RGB histogram) that every
// codebook spelling below holds, one per line.
const std::string kTwoCodewords = "0.5 0.5 0.5 0.5 0.5 0.5\n1 0 1 0 1 0\n";

// What a codebook run over small.jpg (copied into dir), dense two-bin RGB
// histograms encoded on kTwoCodewords, writes with the raw codebook
// words.raw as the writer spells it; empty when that run fails. args then
// names `codebook` and out.txt in its place, for a spelling under test to
// give the same.
std::string EncodingOnTwoCodewords(const TempDir& dir, const std::string& codebook,
                                   std::vector<std::string>& args)
{
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::WriteWholeFile(
        dir.File("words.raw"),
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 2, nr: 1\n" +
            kTwoCodewords);
    args = {"small.jpg", "--detector", "densesampling", "--ds_spacing", "20", "--descriptor",
            "rgbhistogram", "--descriptorBinCount", "2", "--codebook", "words.raw", "--output",
            "raw.txt"};
    const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    args[args.size() - 3] = codebook;
    args.back() = "out.txt";
    return result.exitStatus == 0 ? LumivexTest::ReadWholeFile(dir.File("raw.txt")) : "";
}

// A table codebook in text form takes exactly the values its columns
// declare, as a raw codebook does: values after them on a column's last line,
// or text after the last column, stop the run before its first image with the
// raw reader's ERROR naming the file, the line and the word. White space after
// them plays no part, however long the line it makes: the table then gives
// the codewords of the same raw codebook. So do the old form's info and name
// lines, however long.
TEST(Driver, TextTableCodebookTakesExactlyTheValuesOfItsColumns)
{
    TempDir dir;
    std::vector<std::string> args;
    const std::string expected = EncodingOnTwoCodewords(dir, "words.tab", args);
    ASSERT_FALSE(expected.empty());
    LumivexTest::ProcessResult result;
    // The codewords without the line feed of the last, so that text can
    // follow the last value on its line.
    const std::string words = kTwoCodewords.substr(0, kTwoCodewords.size() - 1);

    // The same codewords in a table, with the text given after the last
    // identifier (line 4), after the last codeword (line 7) and after the
    // table.
    std::string header = "oskavitableversion: 2, columns: 2, size: 2\n";
    header.resize(1152, '\0');
    const auto table = [&](const std::string& afterIds, const std::string& afterWords,
                           const std::string& afterTable) {
        return header + "version: 1, binary: 0, type: uint64, elemSize: 1, width: 2, height: 2, nr: 1\n"
                        "0 0\n0 1" + afterIds +
               "\nversion: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 2, nr: 1\n" +
               words + afterWords + "\n" + afterTable;
    };
    const std::string blanks(2 * 1048576, ' ');
    const std::string oldForm = "Oskavi::Table\n" + std::string(2 * 1048576, 'i') + "\nobject\n" +
                                std::string(2 * 1048576, 'n') + "\n\n\n\n\n\n\n\n" +
                                table("", "", "").substr(1152);
    const std::string raw = "- [Oskavi.Core.Array.ReadRaw ] Text after the last value at line ";
    const std::string col1 = "- [Oskavi.Core.Table.Read ] col1 has different size than header\n";
    const std::string col2 = "- [Oskavi.Core.Table.Read ] col2 has different size than col1\n";
    const std::string none =
        "- [Sandbox.yorn.mainLumivex ] SetCodebook: no values read from words.tab\n";
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string errors; // empty: the codewords of words.raw
    };
    const Case cases[] = {
        {"white space after each column", table(" \t", "\r", "\n \t\n"), ""},
        {"2 MiB of blanks after each column", table(blanks, blanks, blanks), ""},
        {"old form with an info line and a name of 2 MiB", oldForm, ""},
        {"an identifier more", table(" 2", "", ""),
         raw + "4 of words.tab: \"2\" (the header declares 4 values)\n" + col1 + col2 + none},
        {"a value more on the last codeword's line", table("", " 0", ""),
         raw + "7 of words.tab: \"0\" (the header declares 12 values)\n" + col2 + none},
        {"a codeword more after the table", table("", "", "1 1 1 1 1 1\n"),
         raw + "8 of words.tab: \"1\" (the header declares 12 values)\n" + col2 + none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::remove(dir.File("errors.log").c_str());
        ::remove(dir.File("out.txt").c_str());
        LumivexTest::WriteWholeFile(dir.File("words.tab"), c.bytes);
        result = RunLumivex(args, dir.Path());
        if (c.errors.empty()) {
            EXPECT_EQ(result.exitStatus, 0) << result.out;
            EXPECT_EQ(ErrorLogMessages(dir), "");
            EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out.txt")), expected);
            continue;
        }
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), c.errors);
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.txt")));
    }
}

// The first line of a table codebook's header begins with its pattern, and
// both numbers are read whole: columns, which is not used, may be any whole
// number, and size is a whole number of rows from 0 to 2147483647. What a
// blank or a comma sets off after the size is not read. A size out of range,
// or one that runs on into other text, stops the run before its first image
// with an ERROR naming the file; every spelling that is taken gives the
// codewords of the same raw codebook.
TEST(Driver, TableCodebookHeaderIsReadWhole)
{
    TempDir dir;
    std::vector<std::string> args;
    const std::string expected = EncodingOnTwoCodewords(dir, "words.tab", args);
    ASSERT_FALSE(expected.empty());
    LumivexTest::ProcessResult result;
    const std::string& words = kTwoCodewords;

    // The table the README's Python writes, with the header text given.
    const auto table = [&](const std::string& headerText) {
        std::string header = headerText;
        header.resize(1152, '\0');
        return header +
               "version: 1, binary: 0, type: uint64, elemSize: 1, width: 2, height: 2, nr: 1\n"
               "0 0 \n0 0 \n"
               "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 2, nr: 1\n" +
               words;
    };
    const std::string none =
        "- [Sandbox.yorn.mainLumivex ] SetCodebook: no values read from words.tab\n";
    const std::string refused = "- [Oskavi.Core.Table.Read ] Header of words.tab is not compatible: ";
    struct Case
    {
        const char* name;
        std::string header;
        std::string error; // empty: the codewords of words.raw
    };
    const Case cases[] = {
        {"as the README writes it", "oskavitableversion: 2, columns: 2, size: 2\n", ""},
        {"no blanks, no line feed", "oskavitableversion:2,columns:2,size:2", ""},
        {"signs, leading zeros, carriage returns and names",
         "oskavitableversion: 2, columns: +2, size: 02 \r\ncolumn1: object\r\ninfo: two words\r\n",
         ""},
        {"columns 1", "oskavitableversion: 2, columns: 1, size: 2\n", ""},
        {"columns 3", "oskavitableversion: 2, columns: 3, size: 2\n", ""},
        {"columns 9", "oskavitableversion: 2, columns: 9, size: 2\n", ""},
        {"columns -7", "oskavitableversion: 2, columns: -7, size: 2\n", ""},
        {"columns 2 + 2^32", "oskavitableversion: 2, columns: 4294967298, size: 2\n", ""},
        {"another key after the size", "oskavitableversion: 2, columns: 2, size: 2, dim: 6\n", ""},
        {"a word after the size", "oskavitableversion: 2, columns: 2, size: 2 x\n", ""},
        {"a tab and a word after the size", "oskavitableversion: 2, columns: 2, size: 2\tx\n", ""},
        {"a comma after the size", "oskavitableversion: 2, columns: 3, size: 2,\ninfo: words\n",
         ""},
        {"size 2abc", "oskavitableversion: 2, columns: 2, size: 2abc\n",
         "size==2abc (should be a whole number from 0 to 2147483647), startPos==0"},
        {"size 2x, dim: 6", "oskavitableversion: 2, columns: 3, size: 2x, dim: 6\n",
         "size==2x (should be a whole number from 0 to 2147483647), startPos==0"},
        {"size 2.9", "oskavitableversion: 2, columns: 2, size: 2.9\n",
         "size==2.9 (should be a whole number from 0 to 2147483647), startPos==0"},
        {"size 2 + 2^32", "oskavitableversion: 2, columns: 2, size: 4294967298\n",
         "size==4294967298 (should be 0 to 2147483647), startPos==0"},
        {"size -2", "oskavitableversion: 2, columns: 2, size: -2, dim: 6\n",
         "size==-2 (should be 0 to 2147483647), startPos==0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::remove(dir.File("errors.log").c_str());
        ::remove(dir.File("out.txt").c_str());
        LumivexTest::WriteWholeFile(dir.File("words.tab"), table(c.header));
        result = RunLumivex(args, dir.Path());
        if (c.error.empty()) {
            EXPECT_EQ(result.exitStatus, 0) << result.out;
            EXPECT_EQ(ErrorLogMessages(dir), "");
            EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out.txt")), expected);
            continue;
        }
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), refused + c.error + "\n" + none);
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.txt")));
        EXPECT_FALSE(Contains(result.out, "Loaded small.jpg")) << result.out;
    }
}

// A codebook is known for a raw array file as the raw header reader reads
// its version: "version:", whatever white space follows (none included).
// Every such spelling gives the codewords of the raw codebook as the writer
// spells it, whatever the file's name; none is taken for a table file.
TEST(Driver, RawCodebookIsKnownByItsHeaderReader)
{
    TempDir dir;
    std::vector<std::string> args;
    const std::string expected = EncodingOnTwoCodewords(dir, "words.cb", args);
    ASSERT_FALSE(expected.empty());
    LumivexTest::ProcessResult result;
    const std::string fields = ", type: real64, elemSize: 1, width: 6, height: 2, nr: 1";
    const std::string& words = kTwoCodewords;
    std::string values;
    for (const double v : {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0})
        values.append(reinterpret_cast<const char*>(&v), sizeof(v));
    const auto padded = [](std::string header) {
        header.resize(200, '\0');
        return header;
    };

    const std::pair<const char*, std::string> cases[] = {
        {"text, no blank", "version:1, binary: 0" + fields + "\n" + words},
        {"text, a tab", "version:\t1, binary: 0" + fields + "\n" + words},
        {"binary, no blank", padded("version:1, binary: 1" + fields) + values},
        {"binary, blanks and a tab", padded("version: \t 1, binary: 1" + fields) + values},
        {"version 3 of plain values, no blank",
         padded("version:3, binary: 1" + fields + ", zlib: 0") + values},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ::remove(dir.File("errors.log").c_str());
        ::remove(dir.File("out.txt").c_str());
        LumivexTest::WriteWholeFile(dir.File("words.cb"), c.second);
        result = RunLumivex(args, dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "");
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out.txt")), expected);
    }
}

// FNV-1a over the bytes: a fingerprint of a file written before the codebook
// modes were checked, to show that what they write has not changed by a bit.
std::uint64_t Fingerprint(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Every codebook mode this program can serve writes what it wrote before;
// any other ends the run before the first image with an ERROR that names the
// mode and, where no setting helps, the modes that can be served. The
// codebook is every fifth SIFT descriptor of the image: whole numbers, so
// that every distance to a codeword is exact whatever kernel the BLAS picks.
TEST(Driver, CodebookModesThatCannotBeServedStopTheRun)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::ProcessResult result = RunLumivex(
        {"small.jpg", "--descriptor", "sift", "--outputFormat", "binary", "--output", "sift.bin"},
        dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const LumivexTest::PointFileContents sift = LumivexTest::ReadPointFile(dir.File("sift.bin"));
    ASSERT_EQ(sift.descriptors.size(), 42u);
    std::string words = "YORN1\n128\n9\n";
    for (std::size_t r = 0; r < sift.descriptors.size(); r += 5) {
        words += "<CIRCLE 1 1 1 0 0>;";
        for (const double v : sift.descriptors[r]) {
            ASSERT_EQ(v, std::floor(v));
            words += " " + std::to_string(static_cast<long long>(v));
        }
        words += ";\n";
    }
    LumivexTest::WriteWholeFile(dir.File("words.txt"), words);

    const std::string pipeline = "- [Oskavi.Core.Feature.InterestPointFeature ] codebookMode ";
    const std::string served = "; the modes that can be served are hard, hardmatrix, hardindex, "
                               "unc (with codebookSigma), sig...\n";
    const std::string statistics = " needs the difference statistics of the codebook (lower "
                                   "bounds, upper bounds and spreads of the residuals, 9 x 128 "
                                   "each), and none are loaded";
    struct Case
    {
        std::vector<std::string> mode; // the options that choose it
        std::uint64_t fingerprint;     // of the file written, when served
        std::string error;             // errors.log, when not
    };
    const Case cases[] = {
        {{}, 0x4865c1b9660f188fULL, ""},
        {{"--codebookMode", "hard"}, 0x4865c1b9660f188fULL, ""},
        {{"--codebookMode", "hardmatrix"}, 0x4865c1b9660f188fULL, ""},
        {{"--codebookMode", "hardindex"}, 0xebb33171567d99d4ULL, ""},
        {{"--codebookMode", "unc", "--codebookSigma", "100"}, 0x526622585e51fc79ULL, ""},
        {{"--codebookMode", "sig0"}, 0x8e9a45196082afbfULL, ""},
        {{"--codebookMode", "sig2"}, 0x493bfe1a4973a67eULL, ""},
        {{"--codebookMode", "sig"}, 0x8d78962a1cbdc7e8ULL, ""},
        {{"--codebookMode", "sigma"}, 0x8d78962a1cbdc7e8ULL, ""},
        {{"--codebookMode", "Hard"}, 0, pipeline + "\"Hard\" is no codebook mode" + served},
        {{"--codebookMode", "hardidx"}, 0, pipeline + "\"hardidx\" is no codebook mode" + served},
        {{"--codebookMode", "soft"}, 0, pipeline + "\"soft\" is no codebook mode" + served},
        {{"--codebookMode", ""}, 0, pipeline + "\"\" is no codebook mode" + served},
        {{"--codebookMode", "fisher"}, 0, pipeline + "fisher needs a quantizer, and none is set" + served},
        {{"--codebookMode", "kdhard"}, 0, pipeline + "kdhard needs a quantizer, and none is set" + served},
        {{"--codebookMode", "closestword"}, 0,
         pipeline + "closestword needs a quantizer, and none is set" + served},
        {{"--codebookMode", "closestword5"}, 0,
         pipeline + "closestword5 needs a quantizer, and none is set" + served},
        {{"--codebookMode", "forest"}, 0,
         pipeline + "forest needs a random-forest codebook, and none is loaded" + served},
        {{"--codebookMode", "sdc"}, 0, pipeline + "sdc" + statistics + served},
        {{"--codebookMode", "mdc8"}, 0, pipeline + "mdc8" + statistics + served},
        {{"--codebookMode", "unc"}, 0,
         pipeline + "unc needs a kernel width: codebookSigma is empty, 0 or too close to 0\n"},
    };
    for (const Case& c : cases) {
        const std::string label = c.mode.empty() ? std::string("(default)") : c.mode[1];
        ::remove(dir.File("errors.log").c_str());
        ::remove(dir.File("out.bin").c_str());
        std::vector<std::string> args = {"small.jpg", "--descriptor", "sift", "--codebook",
                                         "words.txt", "--pointSelector", "pyramid-1x1-2x2",
                                         "--outputFormat", "binary", "--output", "out.bin"};
        args.insert(args.end(), c.mode.begin(), c.mode.end());
        result = RunLumivex(args, dir.Path());
        EXPECT_EQ(ErrorLogMessages(dir), c.error) << label;
        if (c.error.empty()) {
            EXPECT_EQ(result.exitStatus, 0) << label << "\n" << result.out;
            EXPECT_EQ(Fingerprint(LumivexTest::ReadWholeFile(dir.File("out.bin"))), c.fingerprint)
                << label;
        } else {
            EXPECT_EQ(result.exitStatus, 1) << label << "\n" << result.out;
            EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.bin"))) << label;
            EXPECT_FALSE(Contains(result.out, "Loaded small.jpg")) << label << "\n" << result.out;
        }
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

} // namespace
