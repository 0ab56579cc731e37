// The program run whole: logging and exit statuses, images and raw images.

#include "arrays/ArraySystem.h"

#include "support/DriverRunSupport.h"
#include "support/JpegFixture.h"
#include "support/PngFixture.h"
#include "support/PointFileSupport.h"
#include "support/TestSupport.h"
#include "support/UnreadableNames.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace LumivexTest;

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

// What the run tells on standard error when a log file that the options name
// cannot be opened.
std::string LogFileRefusal(const std::string& what, const std::string& name,
                           const std::string& reason, const std::string& option)
{
    return "WARNING [LogSystem] failed to open " + what + " " + name + " for writing (" + reason +
           "). You can 1) name a file in a folder that exists and can be written; 2) leave out "
           "option " +
           option + ".\nShutting down for now...\n";
}

// A --logFile, or a --jobErrorLog that the run writes (not with
// --noErrorLog), that cannot be opened for appending ends the run at set-up
// with exit status 1 and a message naming it, as an errors.log that cannot
// be, before any image: a log that receives nothing would lose the run's
// errors without a word. Whatever else the command line holds, and from the
// ini file or beside a log4cpp.properties file too. An empty name names no
// log file.
TEST(Driver, LogFileThatCannotBeOpenedEndsTheRun)
{
    const std::string missing = "No such file or directory";
    const std::string folder = "Is a directory";
    const std::string logFile = "the log file";
    const std::string jobLog = "the job error log";
    struct Case
    {
        const char* name;
        std::vector<std::string> more;
        const char* iniText;    // lumivex.ini, when not null
        bool properties;        // a log4cpp.properties file in the folder
        std::string refusal;    // what standard error holds; empty for a run that succeeds
    };
    const Case cases[] = {
        {"in a missing folder", {"--logFile", "missing/run.log"}, nullptr, false,
         LogFileRefusal(logFile, "missing/run.log", missing, "logFile")},
        {"a folder", {"--logFile", "logs"}, nullptr, false,
         LogFileRefusal(logFile, "logs", folder, "logFile")},
        {"with --noErrorLog", {"--noErrorLog", "--logFile", "logs"}, nullptr, false,
         LogFileRefusal(logFile, "logs", folder, "logFile")},
        {"with --exitOnErrorLogged", {"--exitOnErrorLogged", "--logFile", "logs"}, nullptr, false,
         LogFileRefusal(logFile, "logs", folder, "logFile")},
        {"with --help", {"--logFile", "logs", "--help"}, nullptr, false,
         LogFileRefusal(logFile, "logs", folder, "logFile")},
        {"from the ini file", {}, "logFile missing/run.log\n", false,
         LogFileRefusal(logFile, "missing/run.log", missing, "logFile")},
        {"beside a properties file", {"--logFile", "logs"}, nullptr, true,
         LogFileRefusal(logFile, "logs", folder, "logFile")},
        {"control bytes in its name", {"--logFile", "missing/\x1b[2Jrun.log"}, nullptr, false,
         LogFileRefusal(logFile, "missing/?[2Jrun.log", missing, "logFile")},
        {"job error log in a missing folder", {"--jobErrorLog", "missing/job.log"}, nullptr,
         false, LogFileRefusal(jobLog, "missing/job.log", missing, "jobErrorLog")},
        {"job error log a folder", {"--jobErrorLog", "logs"}, nullptr, false,
         LogFileRefusal(jobLog, "logs", folder, "jobErrorLog")},
        {"job error log with --exitOnErrorLogged", {"--exitOnErrorLogged", "--jobErrorLog", "logs"},
         nullptr, false, LogFileRefusal(jobLog, "logs", folder, "jobErrorLog")},
        // Without the error log the job error log is not written, so it is
        // not opened either.
        {"job error log with --noErrorLog", {"--noErrorLog", "--jobErrorLog", "logs"}, nullptr,
         false, ""},
        {"an empty name", {"--logFile", "", "--jobErrorLog", "\"\""}, nullptr, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        ASSERT_EQ(::mkdir(dir.File("logs").c_str(), 0755), 0);
        if (c.iniText)
            LumivexTest::WriteWholeFile(dir.File("lumivex.ini"), c.iniText);
        if (c.properties)
            LumivexTest::WriteWholeFile(dir.File("log4cpp.properties"),
                                        "log4cpp.rootCategory=INFO, F\n"
                                        "log4cpp.appender.F=org.apache.log4j.FileAppender\n"
                                        "log4cpp.appender.F.fileName=run.log\n"
                                        "log4cpp.appender.F.layout=org.apache.log4j.PatternLayout\n"
                                        "log4cpp.appender.F.layout.ConversionPattern="
                                        "%p %c: %m%n\n");
        std::vector<std::string> args = {"small.jpg", "--output", "o.txt"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const ProcessResult result = RunLumivex(args, dir.Path());
        EXPECT_EQ(result.err, c.refusal);
        if (c.refusal.empty()) {
            EXPECT_EQ(result.exitStatus, 0) << result.out;
            EXPECT_TRUE(LumivexTest::PathExists(dir.File("o.txt")));
            EXPECT_EQ(LumivexTest::ListFolder(dir.File("logs")), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        // Nothing of the run has happened: no usage text, no image.
        EXPECT_EQ(result.out, "Lumivex Extractor v4.0\n======================\n\n");
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("o.txt")));
        EXPECT_EQ(LumivexTest::ListFolder(dir.File("logs")), std::vector<std::string>{});
    }

    // "--version" ends the run before logging is set up: no log is opened.
    TempDir dir;
    const ProcessResult version =
        RunLumivex({"--version", "--logFile", "missing/run.log"}, dir.Path());
    EXPECT_EQ(version.exitStatus, 1);
    EXPECT_EQ(version.err, "");

    // A file that exists and cannot be written is refused as the system
    // refuses it: a run without the right to write it ends, one with the
    // right (a superuser's) appends to it.
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::WriteWholeFile(dir.File("kept.log"), "kept\n");
    ASSERT_EQ(::chmod(dir.File("kept.log").c_str(), 0444), 0);
    const int probe = ::open(dir.File("kept.log").c_str(), O_WRONLY | O_APPEND);
    const bool writable = probe >= 0;
    if (writable)
        ::close(probe);
    const ProcessResult readOnly = RunLumivex({"small.jpg", "--logFile", "kept.log"}, dir.Path());
    EXPECT_EQ(readOnly.exitStatus, writable ? 0 : 1);
    EXPECT_EQ(readOnly.err, writable ? std::string()
                                     : LogFileRefusal(logFile, "kept.log", "Permission denied",
                                                      "logFile"));
    EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("kept.log")).size() > 5, writable);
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

// A library's text in a warning, here log4cpp's refusal of a properties file
// in the working folder that names an appender type of its own, is shown as
// a name is: each control byte as '?', and cut after 4096 bytes with "...".
TEST(Driver, LibraryTextInAWarningIsShownAsANameIs)
{
    const std::string before =
        "WARNING [LogSystem] log4cpp rejected the properties file ./log4cpp.properties (";
    const std::string after = "), using the console instead\n";
    for (const std::string& type : {std::string("No\x1b[2J\rthing"), std::string(5000, 'Q')}) {
        SCOPED_TRACE(type.substr(0, 20));
        TempDir dir;
        LumivexTest::WriteWholeFile(dir.File("log4cpp.properties"),
                                    "log4cpp.rootCategory=INFO, X\nlog4cpp.appender.X=" + type +
                                        "\n");
        const LumivexTest::ProcessResult result = RunLumivex({"nil"}, dir.Path());
        EXPECT_EQ(result.exitStatus, 0);
        ASSERT_GT(result.err.size(), before.size() + after.size()) << result.err;
        EXPECT_EQ(result.err.substr(0, before.size()), before);
        EXPECT_EQ(result.err.substr(result.err.size() - after.size()), after);
        const std::string shown =
            result.err.substr(before.size(), result.err.size() - before.size() - after.size());
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [](char c) { return c < 0x20 || c > 0x7e; }),
                  0)
            << shown;
        if (type.size() > 4096) {
            EXPECT_EQ(shown.size(), 4099u);
            EXPECT_EQ(shown.substr(4096), "...");
        } else {
            EXPECT_TRUE(Contains(shown, "No?[2J?thing")) << shown;
        }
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
        EXPECT_EQ(HasCompletedLine(result.out), c.completed)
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

// A binary raw array of no values (width or height 0) in a file that ends
// inside its 200-byte header area is cut short, as one with values is: as an
// image it cannot be read, and --exitOnErrorLogged ends the run on the
// reader's ERROR naming the file; as a codebook it stops the run; as a column
// of a table codebook it is named at its byte of the table file. A text
// header of no values, which has no header area, is read whole without its
// line feed as with it.
TEST(Driver, EmptyRawArrayCutInsideItsHeaderAreaIsCutShort)
{
    TempDir dir;
    const auto cutAt = [](const std::string& header, std::size_t size) {
        std::string bytes = header;
        bytes.resize(size, '\0');
        return bytes;
    };
    const std::string image = "version: 1, binary: 1, type: uint8, elemSize: 3, width: 0, "
                              "height: 4, nr: 1";
    WriteWholeFile(dir.File("empty.raw"), cutAt(image, 150));
    const std::string refused =
        "- [Oskavi.Core.Array.ReadRaw ] Header area cut short at byte 150 of empty.raw: the "
        "values start at byte 200\n";
    const std::vector<std::string> args = {"empty.raw", "--detector", "dense", "--output",
                                           "out.txt"};
    ProcessResult result = RunLumivex(args, dir.Path());
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), refused + "- [Sandbox.yorn.mainLumivex ] [ERROR] Could not "
                                               "read input file: is it really a valid image? "
                                               "empty.raw\n");
    ::remove(dir.File("errors.log").c_str());
    std::vector<std::string> exiting = args;
    exiting.push_back("--exitOnErrorLogged");
    result = RunLumivex(exiting, dir.Path());
    EXPECT_EQ(result.exitStatus, 42) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), refused);
    EXPECT_FALSE(PathExists(dir.File("out.txt")));

    // A compressed record of no rows, cut in the same way.
    ::remove(dir.File("errors.log").c_str());
    WriteWholeFile(dir.File("empty.raw"),
                   cutAt("version: 3, binary: 1, type: uint8, elemSize: 3, width: 4, height: 0, "
                         "nr: 1, zlib: 1",
                         150));
    result = RunLumivex(exiting, dir.Path());
    EXPECT_EQ(result.exitStatus, 42) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), refused);

    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    const std::vector<std::string> encode = {"small.jpg", "--descriptor", "sift", "--codebook",
                                             "", "--output", "out.txt"};
    WriteWholeFile(dir.File("cb.raw"),
                   cutAt("version: 1, binary: 1, type: real64, elemSize: 1, width: 128, height: "
                         "0, nr: 1",
                         100));
    ::remove(dir.File("errors.log").c_str());
    std::vector<std::string> run = encode;
    run[4] = "cb.raw";
    result = RunLumivex(run, dir.Path());
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir),
              "- [Oskavi.Core.Array.ReadRaw ] Header area cut short at byte 100 of cb.raw: the "
              "values start at byte 200\n- [Sandbox.yorn.mainLumivex ] SetCodebook: no values "
              "read from cb.raw\n");

    // A table of no rows whose identifier column, a binary record at byte
    // 1152, is cut inside its header area.
    std::string table = "oskavitableversion: 2, columns: 2, size: 0\n";
    table.resize(1152, '\0');
    WriteWholeFile(dir.File("cb.tab"),
                   table + cutAt("version: 1, binary: 1, type: uint64, elemSize: 1, width: 0, "
                                 "height: 2, nr: 1",
                                 150));
    ::remove(dir.File("errors.log").c_str());
    run[4] = "cb.tab";
    result = RunLumivex(run, dir.Path());
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_TRUE(Contains(ErrorLogMessages(dir),
                         "- [Oskavi.Core.Array.ReadRaw ] Header area cut short at byte 1302 of "
                         "cb.tab: the values start at byte 1352\n"))
        << ErrorLogMessages(dir);
    EXPECT_FALSE(Contains(ErrorLogMessages(dir), "SetPosition")) << ErrorLogMessages(dir);

    // The text form: its header is a line, and all of it is there.
    const std::string text = "version: 1, binary: 0, type: uint8, elemSize: 3, width: 0, "
                             "height: 4, nr: 1";
    std::string withLineFeed;
    for (const std::string& bytes : {text + "\n", text}) {
        ::remove(dir.File("errors.log").c_str());
        WriteWholeFile(dir.File("empty.raw"), bytes);
        result = RunLumivex(args, dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        const std::string errors = ErrorLogMessages(dir);
        EXPECT_FALSE(Contains(errors, "ReadRaw")) << errors;
        if (withLineFeed.empty()) {
            withLineFeed = errors;
        } else {
            EXPECT_EQ(errors, withLineFeed);
        }
    }
}

// A version 3 raw record of 8-bit RGB values: one zlib block of all the rows
// (one piece), as the layout of a compressed record has it.
// The text given after the header's last field, in its 200-byte area.
std::string CompressedRawImage(int width, int height, const std::string& values,
                               const std::string& afterHeader = "")
{
    std::string header = "version: 3, binary: 1, type: uint8, elemSize: 3, width: " +
                         std::to_string(width) + ", height: " + std::to_string(height) +
                         ", nr: 1, zlib: " + std::to_string(height) + afterHeader;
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
    std::string category = ""; // the ERROR's, when not the one the cases share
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
                  "- [" + (c.category.empty() ? category : c.category) + " ] " + c.message +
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

// A raw image's header is read whole: a last field that runs on into other
// text, or a binary header of compressed blocks that names another
// compressor than zlib, makes an image that cannot be read, and the batch
// stops there. Every spelling that is taken describes the image as its plain
// file does: white space as the header pattern allows it, carriage returns,
// signs and leading zeros, any binary number other than 0, text that a blank
// or a comma sets off after the last field (up to the text form's line feed,
// or the binary forms' zero byte, past which nothing is read), values from
// byte 199 of a text header line on, a version 3 header of plain values
// whatever compressor it names, and a text header of version 3 whatever
// compressor and rows per block (of any size) it names. A file named .png or
// .jpg is known for a raw image by the same header rule.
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
        {"text-bzip.raw", "version: 3, binary: 0, " + fields + ", bzip: 5\n" + text, ""},
        {"text-gzip.raw", "version: 3, binary: 0, " + fields + ", gzip: 1\n" + text, ""},
        {"text-ZLIB.raw", "version: 3, binary: 0, " + fields + ", ZLIB: 2\n" + text, ""},
        {"text-abcd.png", "version: 3, binary: 0, " + fields + ", abcd: 3\n" + text, ""},
        {"text-extra.raw", textHeader + ", extra: 5\n" + text, ""},
        {"text-x.raw", textHeader + " x\r\n" + text, ""},
        {"text-info.raw", textHeader + ", info: my codebook\n" + text, ""},
        // The rows per block play no part in the text form, whatever their
        // size.
        {"text-rows-huge.raw",
         "version: 3, binary: 0, " + fields + ", zlib: 99999999999999999999\n" + text, ""},
        {"text-rows-huge-negative.raw",
         "version: 3, binary: 0, " + fields + ", zlib: -99999999999999999999\n" + text, ""},
        // The values start at byte 199 of a longer header line.
        {"header200.raw",
         textHeader + std::string(210 - textHeader.size(), ' ') + text.substr(0, text.size() - 1) +
             "\n",
         ""},
        {"field.raw", padded("version: 1, binary: 1, " + fields + ", width: 5") + bytes, ""},
        {"junk.raw",
         padded("version: 1, binary: 1, " + fields + std::string(1, '\0') + "junk") + bytes, ""},
        {"level.raw", CompressedRawImage(side, side, bytes, ", level: 6"), ""},
        // Read as two images of one pixel, the last one described.
        {"nr29.raw",
         "version: 1, binary: 0, type: uint8, elemSize: 3, width: 1, height: 1, nr: 2.9\n"
         "1 2 3\n4 5 6\n",
         "Not a whole number at line 1 of nr29.raw: \"2.9\" (the last field of header type 1)"},
        {"nr1abc.raw", padded("version: 1, binary: 1, " + fields + "abc") + bytes,
         "Not a whole number at line 1 of nr1abc.raw: \"1abc\" (the last field of header type "
         "1)"},
        // From byte 199 of the header line on, an info text is read as
        // values; one that runs across that byte is cut there.
        {"info199.raw",
         textHeader + ", info:" + std::string(199 - textHeader.size() - 7, ' ') +
             std::string(300, 'i') + "\n" + text,
         "Not a number at line 1 of info199.raw: \"" + std::string(40, 'i') +
             "...\" (value 1 of 1728)",
         "Oskavi.Core.Array.ReadRaw"},
        {"info300.raw", textHeader + ", info: " + std::string(300, 'i') + "\n" + text,
         "Value cut where the header text ends, at byte 199 of line 1 of info300.raw: \"" +
             std::string(40, 'i') + "...\" before it, \"" + std::string(40, 'i') +
             "...\" after it"},
        {"zlib.raw", padded("version: 3, binary: 1, " + fields + ", zlib: 0.5") + bytes,
         "Not a whole number at line 1 of zlib.raw: \"0.5\" (the last field of header type 3)"},
        {"text-gzip2x.raw", "version: 3, binary: 0, " + fields + ", gzip: 2x\n" + text,
         "Not a whole number at line 1 of text-gzip2x.raw: \"2x\" (the last field of header "
         "type 3)"},
        {"gzip24.raw", padded("version: 3, binary: 1, " + fields + ", gzip: 24") + bytes,
         "Unknown compressor at line 1 of gzip24.raw: \"gzip\" (only zlib is read)"},
        {"bzip1.raw", padded("version: 3, binary: 1, " + fields + ", bzip: 1") + bytes,
         "Unknown compressor at line 1 of bzip1.raw: \"bzip\" (only zlib is read)"},
        {"bzip1.png", padded("version:3, binary: 1, " + fields + ", bzip: 1") + bytes,
         "Unknown compressor at line 1 of bzip1.png: \"bzip\" (only zlib is read)"},
        // A version is named as it is written, with the file.
        {"v4.raw", padded("version: 4, binary: 1, " + fields) + bytes,
         "Unknown version 4 at line 1 of v4.raw"},
        {"v20.raw", "version: 99999999999999999999, binary: 0, " + fields + "\n" + text,
         "Unknown version 99999999999999999999 at line 1 of v20.raw"},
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
    // The reader names the limit; nothing was asked of memory, so no
    // allocator's ERROR says that an allocation failed.
    const auto tooLarge = [](const std::string& name) {
        return "- [Oskavi.Core.Array.ReadImage ] File of 2147483648 bytes is too large to read: " +
               name + "; the readers of .jpg, .jpeg and .png files take at most 2147483647 bytes";
    };
    // Per image: the reader's ERROR, then the driver's.
    ExpectBatchGoesOnPastImagesMemoryCannotHold(
        dir, tooLarge("huge.png"),
        {tooLarge("huge.png"), RanOutWhileReading("huge.png"), tooLarge("huge.jpg"),
         RanOutWhileReading("huge.jpg")});
}

} // namespace
