#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
        {{"--verb", "2", "a.jpg"}, 0, ""},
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
        {{"a.jpg"}, nullptr, 0, "", false},
        {{"a.jpg", "--bad"}, nullptr, 1, "- [Oskavi.CmdOptions ] Unknown option --bad\n", true},
        {{"-h"}, nullptr, 1, "- [Oskavi.CmdOptions ] help\n", true},
        {{}, nullptr, 1, "- [Oskavi.CmdOptions ] Need more arguments: 0 found, 1 expected\n", true},
        {{"--version"}, nullptr, 1, "<absent>", false},
        {{"--noErrorLog", "a.jpg", "--bad"}, nullptr, 1, "<absent>", true},
        // With exitOnErrorLogged the logged error ends the run before the usage text.
        {{"--exitOnErrorLogged", "a.jpg", "--bad"}, nullptr, 42,
         "- [Oskavi.CmdOptions ] Unknown option --bad\n", false},
        {{"--exitOnErrorLogged", "--help"}, nullptr, 42, "- [Oskavi.CmdOptions ] help\n", false},
        {{"--exitOnErrorLogged", "a.jpg"}, nullptr, 0, "", false},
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
    result = RunLumivex({"a.jpg", "--noErrorLog"}, dir.Path());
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

} // namespace
